// Full configuration blocks written through the Windows adapters to the simulated receiver driver,
// with the protocol's real waits: how much the program adds to the time the waits take.
//
//   block_on_driver.exe [BLOCKS]     (default 5)
//
// Needs the driver running in the Wine prefix (simulator/setup-prefix.sh). Prints one line a block
// and the median; the figure that matters is the block's time over the sum of its waits. A bare
// request is timed first: the transport to the driver, which no code of ours can shorten.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/receiver/BenchPrompts.h"
#include "platform/win32/Win32DeviceIo.h"
#include "platform/win32/Win32Pacer.h"
#include "receiver/CodeWriter.h"
#include "receiver/DriverChannel.h"
#include "simulator/ReceiverModel.h"
#include "tests/support/FullBlockModel.h"

namespace {

double seconds(LONGLONG ticks) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(ticks) / static_cast<double>(frequency.QuadPart);
}

LONGLONG now() {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}

// The real waits, summed as asked for and as they took.
class TimedPacer : public Pacer {
public:
    void sleep(uint32_t milliseconds) override {
        askedMs += milliseconds;
        const LONGLONG start = now();
        system.sleep(milliseconds);
        sleptTicks += now() - start;
    }
    LocalDate today() override { return system.today(); }

    uint64_t askedMs = 0;
    LONGLONG sleptTicks = 0;

private:
    Win32Pacer system;
};

// Counts the requests that cross to the driver.
class CountingDeviceIo : public Win32DeviceIo {
public:
    bool control(DeviceHandle device, uint32_t code, void* input, uint32_t inputLength, void* output,
                 uint32_t outputLength) override {
        ++requests;
        return Win32DeviceIo::control(device, code, input, inputLength, output, outputLength);
    }
    int requests = 0;
};

struct BlockTiming {
    double totalMs;
    double waitsMs;  // as asked for
    double sleptMs;  // as they took
    int requests;
    double ratio() const { return totalMs / waitsMs; }
};

}  // namespace

int main(int argc, char** argv) {
    const int blocks = argc > 1 ? std::atoi(argv[1]) : 5;
    if (blocks < 1) {
        std::fputs("usage: block_on_driver [BLOCKS]\n", stderr);
        return 2;
    }
    const ModelTable table = fullBlockModelTable();
    CountingDeviceIo io;
    TimedPacer pacer;
    YesPrompts prompts;
    DriverChannel channel(io, pacer, prompts);
    if (!channel.Open().open) {
        std::fputs("block_on_driver: " QM_DEVICE_PATH " cannot be opened; is the simulated driver running?\n", stderr);
        return 1;
    }
    CodeWriter writer(table, channel, pacer, prompts);

    // The transport alone: bare requests, no code of ours between them.
    constexpr int kBareRequests = 500;
    const LONGLONG bareStart = now();
    for (int k = 0; k < kBareRequests; ++k) channel.QueryReceiverCount();
    const double bareMs = seconds(now() - bareStart) * 1000 / kBareRequests;
    std::printf("a bare request to the driver: %.3f ms\n", bareMs);

    std::vector<BlockTiming> timings;
    for (int block = 1; block <= blocks; ++block) {
        pacer.askedMs = 0;
        pacer.sleptTicks = 0;
        io.requests = 0;
        const LONGLONG start = now();
        const int result = writer.WriteModelCode(nullptr, FullBlockModelId, IdentifierPair::New);
        const BlockTiming timing{seconds(now() - start) * 1000, static_cast<double>(pacer.askedMs),
                                 seconds(pacer.sleptTicks) * 1000, io.requests};
        if (result != CodeWriter::Written || prompts.messages != 0) {
            std::fprintf(stderr, "block_on_driver: block %d failed\n", block);
            return 1;
        }
        std::printf(
            "block %d: %.1f ms, waits %.0f ms, in Sleep %.1f ms, outside Sleep %.1f ms for %d requests, "
            "time/waits %.4f\n",
            block, timing.totalMs, timing.waitsMs, timing.sleptMs, timing.totalMs - timing.sleptMs, timing.requests,
            timing.ratio());
        timings.push_back(timing);
    }
    std::sort(timings.begin(), timings.end(),
              [](const BlockTiming& a, const BlockTiming& b) { return a.ratio() < b.ratio(); });
    const BlockTiming& median = timings[timings.size() / 2];
    const double outsideMs = median.totalMs - median.sleptMs;
    std::printf(
        "median of %d blocks (%d verified writes each): time/waits %.4f (+%.2f%%): Sleep's overshoot +%.2f%%, "
        "outside Sleep +%.2f%% (%.3f ms a request)\n",
        blocks, FullBlockWrites, median.ratio(), (median.ratio() - 1) * 100,
        (median.sleptMs / median.waitsMs - 1) * 100, outsideMs / median.waitsMs * 100, outsideMs / median.requests);
    return 0;
}
