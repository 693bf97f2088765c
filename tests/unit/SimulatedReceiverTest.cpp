/*
 * Sends requests to the model of a receiver and checks the statuses, the answered bytes, the
 * registers and the log they leave. A helper packs the bytes into one buffer, hands it to
 * QmReceiver_Handle for input and output, and takes the answer out of it. The model keeps its
 * state between requests: a write command stores two bytes, a read command selects a register, and
 * a read returns the selected one, so a read-back needs the three in that order. Control requests
 * set the count, faults and reject mode or fetch and trim the log, and are not logged themselves.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "simulator/ReceiverModel.h"
#include "simulator/ReceiverText.h"

namespace {

// The receiver model driven the way the driver drives it: one buffer per request, used for input
// and output alike.
class Receiver {
public:
    // Reset brings the model to the state the tests start from: a count of 1, register 0 selected,
    // no faults and an empty log.
    Receiver() : model_(std::make_unique<QmReceiver>()) { QmReceiver_Reset(model_.get()); }

    QmReceiver& model() { return *model_; }

    // The lengths are passed apart from the buffer's size, so a case can state a wrong one over
    // the same bytes. The model is given a place for the returned length even when the caller does
    // not ask for it.
    QmStatus request(uint32_t code, std::vector<uint8_t>& buffer, uint32_t inputLength, uint32_t outputLength,
                     uint32_t* returned = nullptr) {
        uint32_t ignored = 0;
        return QmReceiver_Handle(model_.get(), code, buffer.data(), inputLength, buffer.data(), outputLength,
                                 returned ? returned : &ignored);
    }
    // The byte sent is 0, and the caller's count is overwritten whatever the status. A rejected
    // request therefore yields 0, which tells it from the 1 of a fresh receiver.
    QmStatus count(uint8_t& count) {
        std::vector<uint8_t> buffer{0};
        const QmStatus status = request(QM_IOCTL_RECEIVER_COUNT, buffer, 1, 1);
        count = buffer[0];
        return status;
    }
    QmStatus pair() {
        std::vector<uint8_t> buffer{8, 0, 3, 0};
        return request(QM_IOCTL_PAIR, buffer, 4, 0);
    }
    QmStatus command(uint8_t code, uint8_t address, uint8_t first, uint8_t second) {
        std::vector<uint8_t> buffer{code, address, first, second};
        return request(QM_IOCTL_REGISTER_COMMAND, buffer, 4, 0);
    }
    // The bytes the read returns; a failed read leaves the (0xEE, 0xEE) it was given.
    std::array<uint8_t, 2> read() {
        // These two bytes are also the request's input, which is why the log shows ee ee as sent.
        std::vector<uint8_t> buffer{0xEE, 0xEE};
        request(QM_IOCTL_REGISTER_READ, buffer, 2, 2);
        return {buffer[0], buffer[1]};
    }
    // A verified write's first attempt: store, select, read back.
    std::array<uint8_t, 2> writeAndReadBack(uint8_t address, uint8_t first, uint8_t second) {
        // Storing does not select, so without the second command the read would answer from
        // whichever register was chosen before. The data bytes of the read command have no effect
        // beyond the log.
        command(QM_REG_CMD_WRITE, address, first, second);
        command(QM_REG_CMD_READ, address, first, second);
        return read();
    }
    QmStatus control(QmControlCommand command, int32_t first = 0, int32_t second = 0, uint8_t* output = nullptr,
                     uint32_t outputLength = 0, uint32_t* returned = nullptr) {
        QmControlRequest request{static_cast<uint32_t>(command), first, second};
        // Large enough for the request and for the answer that overwrites it, whichever is longer.
        std::vector<uint8_t> buffer(sizeof request > outputLength ? sizeof request : outputLength);
        std::memcpy(buffer.data(), &request, sizeof request);
        uint32_t count = 0;
        const QmStatus status = QmReceiver_Handle(model_.get(), QM_IOCTL_SIMULATOR_CONTROL, buffer.data(),
                                                  sizeof request, buffer.data(), outputLength, &count);
        // Copied whatever the status, so the output holds an answer only when the status is OK.
        if (output) std::memcpy(output, buffer.data(), outputLength);
        if (returned) *returned = count;
        return status;
    }
    // Reads the model directly, so looking at the log neither adds to it nor goes through the
    // control requests under test.
    std::string log() const { return formatReceiverLog(model_->log, model_->logLength); }
    std::string registers() const { return formatWrittenRegisters(model_->registers, model_->written); }

private:
    std::unique_ptr<QmReceiver> model_;
};

using Bytes = std::array<uint8_t, 2>;

TEST(SimulatedReceiver, StartsWithOneReceiverAndZeroRegisters) {
    Receiver receiver;
    uint8_t count = 0xFF;
    EXPECT_EQ(receiver.count(count), QM_STATUS_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(receiver.read(), (Bytes{0, 0})) << "register 0 is selected until a read command selects another";
    EXPECT_EQ(receiver.registers(), "");
}

TEST(SimulatedReceiver, AVerifiedWriteStoresSelectsAndReadsBack) {
    Receiver receiver;
    EXPECT_EQ(receiver.writeAndReadBack(0x1f, 0x5a, 0x4d), (Bytes{0x5a, 0x4d}));
    EXPECT_EQ(receiver.writeAndReadBack(0x02, 0x00, 0xff), (Bytes{0x00, 0xff}));
    EXPECT_EQ(receiver.registers(), "reg 02: 00 ff\nreg 1f: 5a 4d\n")
        << "a register written with zeros still counts as written";
    EXPECT_EQ(receiver.log(),
              "send: COMMAND 04 1f 5a 4d\n"
              "send: COMMAND 03 1f 5a 4d\n"
              "send: READ ee ee\n"
              "recv: READ 5a 4d\n"
              "send: COMMAND 04 02 00 ff\n"
              "send: COMMAND 03 02 00 ff\n"
              "send: READ ee ee\n"
              "recv: READ 00 ff\n");
}

TEST(SimulatedReceiver, ReadReturnsTheSelectedRegisterNotTheLastWritten) {
    Receiver receiver;
    receiver.command(QM_REG_CMD_WRITE, 7, 1, 2);
    receiver.command(QM_REG_CMD_WRITE, 8, 3, 4);
    // Register 8 was written last, so an answer of 3, 4 would mean that the read follows the
    // writes instead of the selection.
    receiver.command(QM_REG_CMD_READ, 7, 0, 0);
    EXPECT_EQ(receiver.read(), (Bytes{1, 2}));
    EXPECT_EQ(receiver.read(), (Bytes{1, 2})) << "the selection stays until the next read command";
}

TEST(SimulatedReceiver, BeginAndUnknownCommandCodesAreLoggedAndChangeNothing) {
    Receiver receiver;
    for (uint8_t code : {uint8_t{QM_REG_CMD_BEGIN}, uint8_t{0}, uint8_t{2}, uint8_t{5}, uint8_t{0xff}})
        EXPECT_EQ(receiver.command(code, 9, 0x11, 0x22), QM_STATUS_OK) << int{code};
    EXPECT_EQ(receiver.registers(), "");
    EXPECT_EQ(receiver.read(), (Bytes{0, 0})) << "no command selected register 9";
    // Five commands and one read: the sent and received bytes of a read share one entry, though
    // they print as two lines.
    EXPECT_EQ(receiver.model().logLength, 6u);
    EXPECT_EQ(receiver.log().substr(0, 26), "send: COMMAND 01 09 11 22\n");
}

TEST(SimulatedReceiver, PairIsLoggedWithItsBytesAndAnswersNothing) {
    Receiver receiver;
    EXPECT_EQ(receiver.pair(), QM_STATUS_OK);
    EXPECT_EQ(receiver.log(), "send: PAIR 08 00 03 00\n");
}

TEST(SimulatedReceiver, ReportsTheCountItIsGiven) {
    struct Case {
        int count;
        const char* log;
    };
    for (const Case& c : {Case{0, "send: COUNT 00\nrecv: COUNT 00\n"}, Case{2, "send: COUNT 00\nrecv: COUNT 02\n"},
                          Case{255, "send: COUNT 00\nrecv: COUNT ff\n"}}) {
        Receiver receiver;
        // The control request leaves no entry of its own, so the expected logs hold the count
        // request alone. 255 is the most that the one-byte answer can carry.
        ASSERT_EQ(receiver.control(QM_CONTROL_SET_COUNT, c.count), QM_STATUS_OK);
        uint8_t count = 0xEE;
        EXPECT_EQ(receiver.count(count), QM_STATUS_OK);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(receiver.log(), c.log);
    }
}

struct FailureCase {
    int times;
    const char* secondBytes;  // the second byte of four read-backs of a register holding 5a 4d
};

class SimulatedReceiverFailures : public testing::TestWithParam<FailureCase> {};

// A count of 3 gives bad bad bad ok: a read-back of the faulty register uses up one failure, and
// the reads of 0x20 in between use up none. Four attempts are one more than the largest finite
// count, so the return to the right byte is seen as well.
TEST_P(SimulatedReceiverFailures, AlterTheSecondByteOfTheNextReadBacks) {
    Receiver receiver;
    // The first value is the register's address, the second how many of its read-backs are to
    // fail.
    ASSERT_EQ(receiver.control(QM_CONTROL_SET_FAIL, 0x1f, GetParam().times), QM_STATUS_OK);
    std::string seen;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const Bytes bytes = receiver.writeAndReadBack(0x1f, 0x5a, 0x4d);
        EXPECT_EQ(bytes[0], 0x5a) << "only the second byte differs";
        seen += bytes[1] == 0x4d ? "ok " : "bad ";
        // Reads of other registers are not verifications of this one.
        EXPECT_EQ(receiver.writeAndReadBack(0x20, 1, 2), (Bytes{1, 2}));
    }
    EXPECT_EQ(seen, GetParam().secondBytes);
    EXPECT_EQ(receiver.registers(), "reg 1f: 5a 4d\nreg 20: 01 02\n") << "the stored value is right all along";
}

INSTANTIATE_TEST_SUITE_P(Counts, SimulatedReceiverFailures,
                         testing::Values(FailureCase{0, "ok ok ok ok "}, FailureCase{1, "bad ok ok ok "},
                                         FailureCase{3, "bad bad bad ok "},
                                         FailureCase{QM_FAIL_ALWAYS, "bad bad bad bad "}));

// A fixed wrong byte would equal one of the 256 stored values and pass as right. The model's wrong
// byte depends on the stored one: a later test sees 0x44 come back as 0xBB, its complement, and a
// byte never equals its complement.
TEST(SimulatedReceiver, AFailedReadBackDiffersWhateverTheStoredByte) {
    for (int second = 0; second < 256; ++second) {
        Receiver receiver;
        receiver.control(QM_CONTROL_SET_FAIL, 3, 1);
        EXPECT_NE(receiver.writeAndReadBack(3, 0, static_cast<uint8_t>(second))[1], second);
    }
}

TEST(SimulatedReceiver, RejectModeFailsEveryRequestWithoutEffectAndLogsOnlyWhatWasSent) {
    Receiver receiver;
    receiver.command(QM_REG_CMD_WRITE, 4, 0x44, 0x55);
    // Control requests still work in reject mode; otherwise it could not be switched off below.
    ASSERT_EQ(receiver.control(QM_CONTROL_SET_REJECT, 1), QM_STATUS_OK);
    uint8_t count = 0;
    EXPECT_EQ(receiver.count(count), QM_STATUS_REJECTED);
    EXPECT_EQ(count, 0) << "the count byte stays as the program set it";
    EXPECT_EQ(receiver.pair(), QM_STATUS_REJECTED);
    EXPECT_EQ(receiver.command(QM_REG_CMD_WRITE, 4, 0x66, 0x77), QM_STATUS_REJECTED);
    EXPECT_EQ(receiver.command(QM_REG_CMD_READ, 4, 0, 0), QM_STATUS_REJECTED);
    EXPECT_EQ(receiver.read(), (Bytes{0xEE, 0xEE})) << "the read buffer is left as it was";

    ASSERT_EQ(receiver.control(QM_CONTROL_SET_REJECT, 0), QM_STATUS_OK);
    EXPECT_EQ(receiver.registers(), "reg 04: 44 55\n");
    EXPECT_EQ(receiver.read(), (Bytes{0, 0})) << "the rejected read command selected nothing";
    EXPECT_EQ(receiver.log(),
              "send: COMMAND 04 04 44 55\n"
              "send: COUNT 00\n"
              "send: PAIR 08 00 03 00\n"
              "send: COMMAND 04 04 66 77\n"
              "send: COMMAND 03 04 00 00\n"
              "send: READ ee ee\n"
              "send: READ ee ee\n"
              "recv: READ 00 00\n");
}

TEST(SimulatedReceiver, RefusesWrongBufferLengthsWithoutLoggingThem) {
    struct Case {
        uint32_t code;
        uint32_t inputLength;
        uint32_t outputLength;
    };
    // For count, pair, command and read the lengths have to match exactly, so longer ones are
    // refused as well as shorter ones: a pair request takes 4 in and 0 out, and 3 in, 5 in or 1
    // out fail.
    const Case cases[] = {
        {QM_IOCTL_RECEIVER_COUNT, 0, 1},
        {QM_IOCTL_RECEIVER_COUNT, 1, 0},
        {QM_IOCTL_RECEIVER_COUNT, 2, 2},
        {QM_IOCTL_PAIR, 3, 0},
        {QM_IOCTL_PAIR, 4, 1},
        {QM_IOCTL_PAIR, 5, 0},
        {QM_IOCTL_REGISTER_COMMAND, 3, 0},
        {QM_IOCTL_REGISTER_COMMAND, 4, 4},
        {QM_IOCTL_REGISTER_COMMAND, 8, 0},
        {QM_IOCTL_REGISTER_READ, 2, 1},
        {QM_IOCTL_REGISTER_READ, 1, 2},
        {QM_IOCTL_REGISTER_READ, 4, 4},
        {QM_IOCTL_SIMULATOR_CONTROL, 11, 0},
    };
    for (const Case& c : cases) {
        Receiver receiver;
        // Begins with a valid command to store 2, 3 in register 1, so a command carried out in
        // spite of its length would show in registers(). The 99 below shows in the same way that
        // the model itself sets the returned length to 0 on a refusal.
        std::vector<uint8_t> buffer{QM_REG_CMD_WRITE, 1, 2, 3, 0xEE, 0xEE, 0xEE, 0xEE};
        uint32_t returned = 99;
        EXPECT_EQ(receiver.request(c.code, buffer, c.inputLength, c.outputLength, &returned),
                  QM_STATUS_INVALID_PARAMETER)
            << std::hex << c.code << " " << c.inputLength << "/" << c.outputLength;
        EXPECT_EQ(returned, 0u);
        EXPECT_EQ(buffer, (std::vector<uint8_t>{QM_REG_CMD_WRITE, 1, 2, 3, 0xEE, 0xEE, 0xEE, 0xEE}));
        EXPECT_EQ(receiver.model().logLength, 0u);
        EXPECT_EQ(receiver.registers(), "");
    }
}

TEST(SimulatedReceiver, RefusesUnknownCodesEvenInRejectMode) {
    Receiver receiver;
    // The code is checked before the mode: an unknown one gets its own status instead of REJECTED
    // and, unlike a rejected request, leaves no log entry.
    receiver.control(QM_CONTROL_SET_REJECT, 1);
    std::vector<uint8_t> buffer{0, 0, 0, 0};
    // Neighbours of the channel's codes: another function, another method, another device type.
    for (uint32_t code : {0x222410u, 0x222424u, 0x222415u, 0x122414u})
        EXPECT_EQ(receiver.request(code, buffer, 4, 0), QM_STATUS_UNKNOWN_REQUEST) << std::hex << code;
    EXPECT_EQ(receiver.model().logLength, 0u);
}

TEST(SimulatedReceiver, KeepsTheFirstRequestsOfAFullLogAndCountsTheRest) {
    Receiver receiver;
    for (int i = 0; i < QM_LOG_CAPACITY; ++i) receiver.pair();
    // Store, select and read are three requests past the capacity, hence the 3 counted as dropped.
    // The last slot still holds a pair afterwards, so a full log keeps its beginning and does not
    // wrap round.
    EXPECT_EQ(receiver.writeAndReadBack(5, 6, 7), (Bytes{6, 7})) << "a full log does not stop the receiver";
    EXPECT_EQ(receiver.model().logLength, uint32_t{QM_LOG_CAPACITY});
    EXPECT_EQ(receiver.model().logDropped, 3u);
    EXPECT_EQ(receiver.model().log[QM_LOG_CAPACITY - 1].kind, QM_REQUEST_PAIR);
    receiver.control(QM_CONTROL_RESET);
    EXPECT_EQ(receiver.model().logLength, 0u);
    EXPECT_EQ(receiver.model().logDropped, 0u);
}

TEST(SimulatedReceiver, ResetRestoresTheFreshReceiver) {
    Receiver receiver;
    receiver.writeAndReadBack(9, 1, 2);
    receiver.control(QM_CONTROL_SET_COUNT, 4);
    receiver.control(QM_CONTROL_SET_FAIL, 9, QM_FAIL_ALWAYS);
    receiver.control(QM_CONTROL_SET_REJECT, 1);
    ASSERT_EQ(receiver.control(QM_CONTROL_RESET), QM_STATUS_OK);

    uint8_t count = 0;
    EXPECT_EQ(receiver.count(count), QM_STATUS_OK);
    EXPECT_EQ(count, 1);
    // Read before register 9 is selected again: had the reset cleared nothing, this would still
    // return 1, 2.
    EXPECT_EQ(receiver.read(), (Bytes{0, 0}));
    EXPECT_EQ(receiver.writeAndReadBack(9, 1, 2), (Bytes{1, 2})) << "the fault is gone";
    EXPECT_EQ(receiver.registers(), "reg 09: 01 02\n");
}

TEST(SimulatedReceiver, ControlRefusesValuesOutOfRange) {
    struct Case {
        uint32_t command;
        int32_t first;
        int32_t second;
    };
    // Counts and addresses are refused just outside 0 to 255. The log is empty in these cases, so
    // forgetting one entry or one dropped request asks for more than there is. 0 and the value
    // after QM_CONTROL_FORGET_LOG are no commands.
    const Case cases[] = {
        {QM_CONTROL_SET_COUNT, -1, 0},     {QM_CONTROL_SET_COUNT, 256, 0},
        {QM_CONTROL_SET_FAIL, -1, 1},      {QM_CONTROL_SET_FAIL, 256, 1},
        {QM_CONTROL_SET_FAIL, 1, -2},      {QM_CONTROL_SET_REJECT, 2, 0},
        {QM_CONTROL_READ_LOG, -1, 0},      {0, 0, 0},
        {QM_CONTROL_FORGET_LOG, 1, 0},     {QM_CONTROL_FORGET_LOG, -1, 0},
        {QM_CONTROL_FORGET_LOG, 0, 1},     {QM_CONTROL_FORGET_LOG, 0, -1},
        {QM_CONTROL_FORGET_LOG + 1, 0, 0},
    };
    for (const Case& c : cases) {
        Receiver receiver;
        // With 64 bytes of room the READ_LOG case is refused for its -1, not for an answer too
        // short to hold the header.
        EXPECT_EQ(receiver.control(static_cast<QmControlCommand>(c.command), c.first, c.second, nullptr, 64),
                  QM_STATUS_INVALID_PARAMETER)
            << c.command << " " << c.first << " " << c.second;
        uint8_t count = 0;
        // A count of 1 also shows that the refused value 2 did not turn reject mode on, which
        // would have left 0 here.
        receiver.count(count);
        EXPECT_EQ(count, 1);
    }
}

TEST(SimulatedReceiver, ReadsTheLogInPiecesThatFitTheAnswer) {
    Receiver receiver;
    // Address and entry index are equal here, which lets input[1], the command's address byte,
    // identify the entries below.
    for (uint8_t address = 0; address < 5; ++address) receiver.command(QM_REG_CMD_WRITE, address, address, 0);
    // Room for the header and two entries, plus a few bytes too few for a third.
    const uint32_t room = sizeof(QmLogHeader) + 2 * sizeof(QmLogEntry) + sizeof(QmLogEntry) - 1;
    struct Case {
        int32_t first;
        uint32_t startsAt;
        uint32_t count;
    };
    // With room for two entries, a start at 3 gives 3 and 4, and a start at 4 just the last. A
    // start past the end is brought back to 5 with a count of 0. The header's length stays 5
    // throughout, so a reader can go on from first + count until it reaches length.
    for (const Case& c : {Case{0, 0, 2}, Case{3, 3, 2}, Case{4, 4, 1}, Case{5, 5, 0}, Case{9, 5, 0}}) {
        std::vector<uint8_t> answer(room);
        uint32_t returned = 0;
        ASSERT_EQ(receiver.control(QM_CONTROL_READ_LOG, c.first, 0, answer.data(), room, &returned), QM_STATUS_OK);
        QmLogHeader header;
        std::memcpy(&header, answer.data(), sizeof header);
        EXPECT_EQ(header.length, 5u);
        EXPECT_EQ(header.first, c.startsAt) << c.first;
        ASSERT_EQ(header.count, c.count) << c.first;
        EXPECT_EQ(returned, sizeof header + c.count * sizeof(QmLogEntry));
        for (uint32_t i = 0; i < header.count; ++i) {
            QmLogEntry entry;
            std::memcpy(&entry, answer.data() + sizeof header + i * sizeof entry, sizeof entry);
            EXPECT_EQ(entry.input[1], c.startsAt + i) << "entry " << i << " from " << c.first;
        }
    }
    std::vector<uint8_t> tooSmall(sizeof(QmLogHeader) - 1);
    EXPECT_EQ(receiver.control(QM_CONTROL_READ_LOG, 0, 0, tooSmall.data(), static_cast<uint32_t>(tooSmall.size())),
              QM_STATUS_INVALID_PARAMETER);
}

TEST(SimulatedReceiver, ForgetsWhatWasReadAndKeepsWhatCameAfter) {
    Receiver receiver;
    receiver.control(QM_CONTROL_SET_FAIL, 2, QM_FAIL_ALWAYS);
    receiver.control(QM_CONTROL_SET_COUNT, 3);
    receiver.writeAndReadBack(1, 0x11, 0x22);
    const std::string firstRead = receiver.log();
    receiver.pair();  // after the read: not forgotten
    // 3 is what the first look at the log covered: store, select and read. They are taken from the
    // front and the pair logged since stays, so a reader that forgets just the number it has read
    // loses nothing.
    ASSERT_EQ(receiver.control(QM_CONTROL_FORGET_LOG, 3, 0), QM_STATUS_OK);
    EXPECT_EQ(receiver.log(), "send: PAIR 08 00 03 00\n");
    EXPECT_NE(firstRead.find("recv: READ 11 22"), std::string::npos) << firstRead;

    EXPECT_EQ(receiver.writeAndReadBack(2, 0x33, 0x44), (Bytes{0x33, 0xBB})) << "the fault stays";
    uint8_t count = 0;
    receiver.count(count);
    EXPECT_EQ(count, 3) << "the count stays";
    EXPECT_EQ(receiver.registers(), "reg 01: 11 22\nreg 02: 33 44\n") << "the registers stay";
    ASSERT_EQ(receiver.control(QM_CONTROL_FORGET_LOG, static_cast<int32_t>(receiver.model().logLength), 0),
              QM_STATUS_OK);
    EXPECT_EQ(receiver.log(), "");
}

TEST(SimulatedReceiver, ForgetsTheDroppedRequestsItIsToldOf) {
    Receiver receiver;
    for (int i = 0; i < QM_LOG_CAPACITY + 5; ++i) receiver.pair();
    // The first value counts entries, the second dropped requests: of the 5 dropped, 3 are taken
    // off.
    ASSERT_EQ(receiver.control(QM_CONTROL_FORGET_LOG, QM_LOG_CAPACITY, 3), QM_STATUS_OK);
    EXPECT_EQ(receiver.model().logLength, 0u);
    EXPECT_EQ(receiver.model().logDropped, 2u) << "two requests dropped after the read stay counted";
    receiver.pair();
    EXPECT_EQ(receiver.model().logLength, 1u) << "the log takes requests again";
}

TEST(SimulatedReceiver, ReadsTheRegisterFile) {
    Receiver receiver;
    // The highest address, so the answer has to carry the table to its end.
    receiver.command(QM_REG_CMD_WRITE, 0xff, 0xab, 0xcd);
    QmRegisterFile file;
    uint32_t returned = 0;
    ASSERT_EQ(
        receiver.control(QM_CONTROL_READ_REGISTERS, 0, 0, reinterpret_cast<uint8_t*>(&file), sizeof file, &returned),
        QM_STATUS_OK);
    EXPECT_EQ(returned, sizeof file);
    EXPECT_EQ(formatWrittenRegisters(file.values, file.written), "reg ff: ab cd\n");
}

TEST(SimulatedReceiver, FormatsEachKindOfRequestLikeTheBlockPreview) {
    struct Case {
        QmLogEntry entry;
        const char* text;
    };
    // In an entry the kind is followed by the numbers of input and output bytes. With no output
    // bytes the recv line is left out, as in the second case. Bytes print as two lower-case hex
    // digits, so 0x0b gives 0b.
    const Case cases[] = {
        {{QM_REQUEST_COUNT, 1, 1, 0, {0}, {2}, {}}, "send: COUNT 00\nrecv: COUNT 02\n"},
        {{QM_REQUEST_COUNT, 1, 0, 1, {0}, {}, {}}, "send: COUNT 00\n"},
        {{QM_REQUEST_PAIR, 4, 0, 0, {8, 0, 3, 0}, {}, {}}, "send: PAIR 08 00 03 00\n"},
        {{QM_REQUEST_COMMAND, 4, 0, 0, {3, 0xab, 0xcd, 0xef}, {}, {}}, "send: COMMAND 03 ab cd ef\n"},
        {{QM_REQUEST_READ, 2, 2, 0, {0, 0}, {0xa0, 0x0b}, {}}, "send: READ 00 00\nrecv: READ a0 0b\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatReceiverLog(&c.entry, 1), c.text);
}

}  // namespace
