/*
 * Carries requests to the receiver's driver over the one handle that Open sets and Close clears.
 * Every request goes through send, and WriteRegister combines the register requests into store,
 * select and read back, with pauses between, until the bytes match or the attempts run out.
 */
#include "receiver/DriverChannel.h"

#include <cstdio>

#include "text/Ascii.h"

namespace {

constexpr uint32_t AfterStore = 30, AfterSelect = 15, AfterRead = 15, BeforeRetry = 40;
constexpr int Attempts = 3;

}  // namespace

DriverChannel::OpenResult DriverChannel::Open() {
    // A repeated Open keeps the handle; the second flag is true only for the call that opened it.
    if (handle != nullptr) return {true, false};
    handle = io.open(DriverDevicePath);
    return {handle != nullptr, handle != nullptr};
}

int DriverChannel::Close() {
    if (handle != nullptr) {
        io.close(handle);
        handle = nullptr;
    }
    return 1;
}

// With no open handle a request is skipped, as if the driver had not answered.
bool DriverChannel::send(uint32_t code, void* input, uint32_t inputLength, void* output, uint32_t outputLength) {
    return handle != nullptr && io.control(handle, code, input, inputLength, output, outputLength);
}

uint8_t DriverChannel::QueryReceiverCount() {
    // Stays zero when the request is skipped for want of a handle.
    uint8_t count = 0;
    send(IOCTL_RECEIVER_COUNT, &count, 1, &count, 1);
    return count;
}

void DriverChannel::SendPairCommand() {
    uint8_t request[4] = {8, 0, 3, 0};
    send(IOCTL_PAIR, request, sizeof request, nullptr, 0);
}

void DriverChannel::SendRegisterCommand(uint8_t code, uint8_t address, uint8_t first, uint8_t second) {
    uint8_t request[4] = {code, address, first, second};
    send(IOCTL_REGISTER_COMMAND, request, sizeof request, nullptr, 0);
}

RegisterBytes DriverChannel::ReadRegisterBytes() {
    uint8_t response[2] = {0, 0};
    const bool received = send(IOCTL_REGISTER_READ, response, sizeof response, response, sizeof response);
    return {response[0], response[1], received};
}

int DriverChannel::WriteRegister(uint8_t address, uint8_t first, uint8_t second) {
    // Each attempt pauses 60 ms in all and the two retries add 40 ms each, so a register that
    // never verifies costs at least 260 ms.
    for (int attempt = 0;; ++attempt) {
        SendRegisterCommand(REG_CMD_WRITE, address, first, second);
        pacer.sleep(AfterStore);
        SendRegisterCommand(REG_CMD_READ, address, first, second);
        pacer.sleep(AfterSelect);
        const RegisterBytes response = ReadRegisterBytes();
        pacer.sleep(AfterRead);
        // A rejected read proves nothing, whatever the buffer held.
        if (response.received && response.first == first && response.second == second) return 1;
        if (attempt == Attempts - 1) break;
        pacer.sleep(BeforeRetry);
    }
    char text[32];
    snprintf(text, sizeof text, "Error: %02x %02x %02x %02x\n", REG_CMD_READ, address, first, second);
    // The user is told here, so a caller only has to stop on 0.
    prompts.showMessage(nullptr, u"警告", asciiText(text), PromptIcon::Warning);
    return 0;
}
