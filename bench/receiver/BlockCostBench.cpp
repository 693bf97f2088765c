// The receiver code's own cost: full configuration blocks written to a receiver that answers at
// once, with waits that are counted, not slept. What is left is the time our code spends per block,
// to set against the protocol's waits.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>

#include "bench/receiver/BenchPrompts.h"
#include "receiver/CodeWriter.h"
#include "receiver/DriverChannel.h"
#include "tests/support/CountingPacer.h"
#include "tests/support/FullBlockModel.h"

namespace {

// The cheapest receiver the channel can talk to: a register file, a selected register, no log.
class InstantReceiverIo : public DeviceIo {
public:
    DeviceHandle open(const std::u16string&) override { return this; }
    void close(DeviceHandle) override {}
    bool control(DeviceHandle, uint32_t code, void* input, uint32_t, void* output, uint32_t) override {
        const auto* bytes = static_cast<const uint8_t*>(input);
        switch (code) {
            case IOCTL_REGISTER_COMMAND:
                if (bytes[0] == REG_CMD_WRITE) registers[bytes[1]] = {bytes[2], bytes[3]};
                if (bytes[0] == REG_CMD_READ || bytes[0] == REG_CMD_BEGIN) selected = bytes[1];
                return true;
            case IOCTL_REGISTER_READ:
                static_cast<uint8_t*>(output)[0] = registers[selected][0];
                static_cast<uint8_t*>(output)[1] = registers[selected][1];
                return true;
            case IOCTL_RECEIVER_COUNT: static_cast<uint8_t*>(output)[0] = 1; return true;
            default: return true;
        }
    }

private:
    std::array<std::array<uint8_t, 2>, 256> registers{};
    uint8_t selected = 0;
};

void FullBlock(benchmark::State& state) {
    const ModelTable table = fullBlockModelTable();
    InstantReceiverIo io;
    CountingPacer pacer;
    YesPrompts prompts;
    DriverChannel channel(io, pacer, prompts);
    channel.Open();
    CodeWriter writer(table, channel, pacer, prompts);
    for (auto _ : state) {
        const int result = writer.WriteModelCode(nullptr, FullBlockModelId, IdentifierPair::New);
        benchmark::DoNotOptimize(result);
    }
    if (prompts.messages != 0) state.SkipWithError("a block failed");
    // The waits of one block, for the comparison: time per block / (waits_ms_per_block * 1e6 ns).
    state.counters["waits_ms_per_block"] =
        static_cast<double>(pacer.waitedMs) / static_cast<double>(state.iterations());
    state.counters["verified_writes"] = FullBlockWrites;
}
BENCHMARK(FullBlock)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
