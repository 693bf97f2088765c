// The driver channel and the configuration block against the simulated receiver model: the
// requests, answers and waits as the receiver sees them, and the registers it ends up holding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <vector>

#include "model/ModelTableFile.h"
#include "receiver/CodeWriter.h"
#include "receiver/DriverChannel.h"
#include "simulator/RecordingPacer.h"
#include "simulator/SimulatedDriverIo.h"
#include "tests/support/RecordingPrompts.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/UserLocale936.h"

namespace {

using Register = std::tuple<int, int, int>;  // address, first byte, second byte

// Runs the writer and channel against a simulated receiver, with no device or real waiting. The
// I/O, the pacer and the prompts all append to one list, so a test can check the order of
// requests, sleeps and messages against each other. Member order matters: the list comes before
// the objects that write to it, and the table and channel before the writer built on them.
class ReceiverBench : public testing::Test {
protected:
    std::vector<std::string> events;
    SimulatedDriverIo io{[this](const std::string& line) { events.push_back(line); }};
    // The fixed date makes the block's date registers predictable: 2024 is 0x07E8, so register 14
    // holds 07 E8, and March 5 puts 03 05 in register 15.
    RecordingPacer pacer{[this](const std::string& line) { events.push_back(line); }, {2024, 3, 5}};
    RecordingPrompts prompts{events};
    DriverChannel channel{io, pacer, prompts};
    ModelTable table;
    CodeWriter writer{table, channel, pacer, prompts};

    // Appends a model as the loader would leave it. The slot index is taken before the list grows,
    // so the first model added is found at index 0 and the next at 1. The identifiers and custom
    // words have distinct bytes, so a swapped byte or a mixed-up pair shows in the registers.
    void addModel(uint16_t id, uint16_t workmode, const char* name = "", const char* string = "",
                  uint16_t newvid = 0x1BCF, uint16_t newpid = 0x0501) {
        ST_MODEL_CODE code{};
        code.id = id;
        code.oldvid = 0x04FC;
        code.oldpid = 0x05D8;
        code.newvid = newvid;
        code.newpid = newpid;
        code.workmode = workmode;
        code.cus1 = 0x1234;
        code.cus2 = 0x00FF;
        // Lookups pass over a slot without this marker, even when its id matches.
        code.marker = ModelTable::LoadedModelMarker;
        // The struct starts zeroed and the copy stops one byte short, so text that fills the field
        // still ends in a zero.
        strncpy(code.string, string, sizeof code.string - 1);
        strncpy(code.name, name, sizeof code.name - 1);
        table.slots[static_cast<size_t>(table.modelCount())] = code;
        table.modelList.push_back({});
    }

    // Searching backwards from position 0 can match only at the start, so this drops the events
    // that begin with the prefix and keeps the others in order.
    std::vector<std::string> eventsWithout(const std::string& prefix) const {
        std::vector<std::string> kept;
        for (const std::string& e : events)
            if (e.rfind(prefix, 0) != 0) kept.push_back(e);
        return kept;
    }
    // The verified writes in the order they reached the receiver.
    std::vector<Register> storedRegisters() const {
        // The log also holds the read-back commands. Taking only the write commands leaves
        // repeated stores of one register next to each other, which the removal of duplicates
        // below depends on.
        std::vector<Register> stored;
        const QmReceiver& r = const_cast<SimulatedDriverIo&>(io).receiver();
        for (uint32_t k = 0; k < r.logLength; ++k) {
            const QmLogEntry& e = r.log[k];
            if (e.kind == QM_REQUEST_COMMAND && e.input[0] == REG_CMD_WRITE)
                stored.emplace_back(e.input[1], e.input[2], e.input[3]);
        }
        // Only neighbours that are equal in address and both bytes collapse. This also merges the
        // preamble's store of register 0 with the first verified write, which carries the same 00
        // FF.
        stored.erase(std::unique(stored.begin(), stored.end()), stored.end());  // retries store again
        return stored;
    }
    // Byte 0 is the value's first byte and byte 1 its second, which for most registers of the
    // block is the complement of the first.
    int registerValue(int address, int byte) { return io.receiver().registers[address][byte]; }
};

// One attempt is a write (04), a read-back command (03) with the same bytes, and a read whose
// answer must match. The waits of 30, 15 and 15 ms make up the 60.
TEST_F(ReceiverBench, VerifiedWriteTakesThreeRequestsAndSixtyMilliseconds) {
    ASSERT_TRUE(channel.Open().openedNow);
    EXPECT_EQ(channel.WriteRegister(0x1F, 0x5A, 0x4D), 1);
    const std::vector<std::string> expected = {
        "send: COMMAND 04 1f 5a 4d", "sleep: 30", "send: COMMAND 03 1f 5a 4d", "sleep: 15", "send: READ 00 00",
        "recv: READ 5a 4d",          "sleep: 15"};
    EXPECT_EQ(events, expected);
}

// A clean write costs 3 requests and 60 ms, and each further attempt adds 3 requests and 100 ms:
// 160 ms for two attempts, 260 for three. A register that never verifies also stops at 260, so no
// retry pause follows the last attempt, only the message.
TEST_F(ReceiverBench, RegisterThatFailsIsRetriedUpToThreeTimes) {
    struct Case {
        int failures;
        int result;
        size_t requests;
        int sleptMs;
        bool message;
    };
    for (const Case& c :
         {Case{1, 1, 6, 160, false}, Case{2, 1, 9, 260, false}, Case{QM_FAIL_ALWAYS, 0, 9, 260, true}}) {
        events.clear();
        // The reset clears failure counts left by the previous case, so it has to come before the
        // new count is set.
        QmReceiver_Reset(&io.receiver());
        io.receiver().failsLeft[0x1F] = c.failures;
        channel.Open();
        EXPECT_EQ(channel.WriteRegister(0x1F, 0x5A, 0x4D), c.result) << c.failures;
        size_t requests = 0;
        int slept = 0;
        for (const std::string& e : events) {
            if (e.rfind("send:", 0) == 0) ++requests;
            if (e.rfind("sleep: ", 0) == 0) slept += std::stoi(e.substr(7));
        }
        EXPECT_EQ(requests, c.requests) << c.failures;
        EXPECT_EQ(slept, c.sleptMs) << c.failures;
        // Compares in both directions: the message must be the last event when the write fails,
        // and must not be when a retry succeeds.
        EXPECT_EQ(events.back() == "message: 警告 | Error: 03 1f 5a 4d\n | none", c.message) << events.back();
    }
}

// A count of 0 can mean that no receiver is paired or that the request was refused; the caller
// can't tell them apart. The write uses zeros because an untouched, zeroed answer buffer would
// match them, so success has to depend on the request itself being accepted.
TEST_F(ReceiverBench, RejectedRequestsNeverVerify) {
    channel.Open();
    io.receiver().rejecting = 1;
    EXPECT_EQ(channel.QueryReceiverCount(), 0);
    EXPECT_EQ(channel.WriteRegister(0, 0, 0), 0) << "a refused read proves nothing, even of zeros";
    io.receiver().rejecting = 0;
    io.receiver().receiverCount = 3;
    EXPECT_EQ(channel.QueryReceiverCount(), 3);
}

// Without a handle, commands return quietly and send nothing, and closing still reports 1. Opening
// twice keeps a single handle and only the first call says it opened it, so one close is enough
// and a second does no harm.
TEST_F(ReceiverBench, OpenCloseAndTheNullHandle) {
    io.installed = false;
    EXPECT_FALSE(channel.Open().open);
    EXPECT_FALSE(channel.IsOpen());
    channel.SendPairCommand();
    EXPECT_EQ(channel.QueryReceiverCount(), 0);
    EXPECT_TRUE(events.empty()) << "no request without a handle";
    EXPECT_EQ(channel.Close(), 1);

    io.installed = true;
    const DriverChannel::OpenResult first = channel.Open();
    EXPECT_TRUE(first.open && first.openedNow);
    const DriverChannel::OpenResult again = channel.Open();
    EXPECT_TRUE(again.open);
    EXPECT_FALSE(again.openedNow);
    EXPECT_EQ(io.openHandles, 1);
    channel.SendPairCommand();
    EXPECT_EQ(events, std::vector<std::string>{"send: PAIR 08 00 03 00"});
    EXPECT_EQ(channel.Close(), 1);
    EXPECT_EQ(io.openHandles, 0);
    EXPECT_EQ(channel.Close(), 1);
}

// Follows one model through the whole block. The order is part of what is checked: register 24
// goes out straight after 12, the string registers 32 to 35 come before 25 to 31, and 56 is last.
TEST_F(ReceiverBench, FullBlockWritesTheRegistersInOrder) {
    addModel(0x0310, 0x01A1, "Q310", "ABCDE");
    table.rfidCounter = 0x00FF;
    channel.Open();
    ASSERT_EQ(writer.WriteModelCode(nullptr, 0x0310, IdentifierPair::New), CodeWriter::Written);

    // Most registers hold a byte and its complement: VID 1BCF gives 7 = 1B E4 and 8 = CF 30.
    // Serial 00FF puts FF in 11, and work mode 01A1 leaves only A1 in 13. Registers 14 and 15
    // carry the plain date. For the string, 32 holds twice the length plus 2 (5 letters give 12),
    // then the letters follow in pairs, with a zero filling the odd place in 35.
    const std::vector<Register> expected = {
        {0, 0x00, 0xFF},  {7, 0x1B, 0xE4},  {8, 0xCF, 0x30},  {9, 0x05, 0xFA},  {10, 0x01, 0xFE}, {11, 0xFF, 0x00},
        {12, 0x00, 0xFF}, {24, 0x00, 0xFF}, {13, 0xA1, 0x5E}, {14, 0x07, 0xE8}, {15, 0x03, 0x05}, {16, 0x12, 0xED},
        {17, 0x34, 0xCB}, {18, 0x00, 0xFF}, {19, 0xFF, 0x00}, {20, 0x00, 0xFF}, {21, 0x00, 0xFF}, {22, 0x00, 0xFF},
        {23, 0x00, 0xFF}, {32, 12, 3},      {33, 0x41, 0x42}, {34, 0x43, 0x44}, {35, 0x45, 0x00}, {25, 0, 0},
        {26, 0, 0},       {27, 0, 0},       {28, 0, 0},       {29, 0, 0},       {30, 0, 0},       {31, 0x5A, 0x4D},
        {48, 0x00, 0xFF}, {49, 0x00, 0xFF}, {50, 0x00, 0xFF}, {51, 0x00, 0xFF}, {52, 0x00, 0xFF}, {53, 0x00, 0xFF},
        {54, 0x00, 0xFF}, {55, 0x00, 0xFF}, {56, 0x43, 0xBC}};
    // The preamble stores register 0 once before the verified writes begin.
    std::vector<Register> stored = storedRegisters();
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored, expected) << "39 verified writes in this order";
    EXPECT_EQ(events.front(), "ask: 提示 | 您确定将接收器配置成 0310 的接收器吗?   | none -> yes");

    // Before the verified writes come a command 01 with a read, then one store of register 0 that
    // is read back with its own waits. These events start at index 1, because the question to the
    // user is event 0.
    const std::vector<std::string> preamble = {
        "send: COMMAND 01 00 00 00", "sleep: 30", "send: READ 00 00",          "recv: READ 00 00", "sleep: 10",
        "send: COMMAND 04 00 00 ff", "sleep: 30", "send: COMMAND 03 00 00 ff", "sleep: 20",        "send: READ 00 00",
        "recv: READ 00 ff",          "sleep: 10"};
    EXPECT_TRUE(std::equal(preamble.begin(), preamble.end(), events.begin() + 1));
    EXPECT_EQ(registerValue(56, 0), 0x43);
}

// Covers the edges of the string area and a missing VID. An even length gets a closing register of
// zeros, an empty string writes no string registers but still writes 31, and a new VID of 0 leaves
// out 7 to 10, the PID registers included, although the PID is set.
TEST_F(ReceiverBench, StringsAndIdentifiersShapeTheBlock) {
    struct Case {
        const char* string;
        uint16_t newvid;
        std::vector<Register> present;
        std::vector<int> absent;
    };
    // Lengths 4 and 30 give 2 * 4 + 2 = 10 and 2 * 30 + 2 = 62 in register 32. Thirty letters fill
    // 33 to 47 exactly, so no closing zeros follow and 48 keeps its fixed 00 FF; a 31st letter
    // would have no room.
    const Case cases[] = {
        {"ABCD", 0x1BCF, {{32, 10, 3}, {33, 0x41, 0x42}, {34, 0x43, 0x44}, {35, 0, 0}}, {36}},
        {"", 0x1BCF, {{31, 0x5A, 0x4D}}, {32, 33}},
        {"ABCDE", 0, {{11, 0x02, 0xFD}}, {7, 8, 9, 10}},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", 0x1BCF, {{32, 62, 3}, {47, 0x32, 0x33}, {48, 0x00, 0xFF}}, {}},
    };
    for (const Case& c : cases) {
        ModelTable fresh;
        // Replaced in place, since the writer keeps working on this same table object. A new table
        // also starts every case from the same serial, whose low byte is the 02 expected in
        // register 11.
        table = fresh;
        addModel(0x0310, 0x00A1, "Q", c.string, c.newvid);
        QmReceiver_Reset(&io.receiver());
        events.clear();
        channel.Open();
        ASSERT_EQ(writer.WriteModelCode(nullptr, 0x0310, IdentifierPair::New), CodeWriter::Written) << c.string;
        for (const auto& [address, first, second] : c.present) {
            EXPECT_EQ(registerValue(address, 0), first) << c.string << " register " << address;
            EXPECT_EQ(registerValue(address, 1), second) << c.string << " register " << address;
        }
        for (int address : c.absent) EXPECT_FALSE(io.receiver().written[address]) << c.string << " " << address;
    }
}

// The length is checked only when the string's turn comes, so the registers up to 23 are already
// stored when the call returns 0. A caller that wants no partial block must keep the string within
// 30 bytes beforehand.
TEST_F(ReceiverBench, OverlongStringStopsAfterTheCustomWords) {
    channel.Open();
    const char string[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234";  // 31 bytes
    EXPECT_EQ(writer.WriteConfigBlock(100, 1, 1, 0, 0, 0, 0, 0xA1, string, 31), 0);
    EXPECT_EQ(events.back(), "message: Warning |   The length of string is more than 30  | none");
    EXPECT_TRUE(io.receiver().written[23]);
    EXPECT_FALSE(io.receiver().written[32]);
}

// The two lowest and two highest serials are refused before the first request, so the receiver
// keeps its old contents. A table counter of 0 reaches the same check through the model write and
// comes back as a failure.
TEST_F(ReceiverBench, SerialOutsideItsRangeSendsNothing) {
    channel.Open();
    for (uint16_t serial : {0, 1, 0xFFFE, 0xFFFF})
        EXPECT_EQ(writer.WriteConfigBlock(serial, 1, 1, 0, 0, 0, 0, 0, nullptr, 0), 0);
    EXPECT_TRUE(events.empty());
    addModel(0x0310, 0xA1);
    table.rfidCounter = 0;
    EXPECT_EQ(writer.WriteModelCode(nullptr, 0x0310, IdentifierPair::New), CodeWriter::Failed);
}

// The production record names the register that never verified and the date the block carries; a block
// that never began names neither, and each entry point starts a fresh report.
TEST_F(ReceiverBench, TheBlockReportNamesTheRegisterThatFailed) {
    addModel(0x0310, 0xA1, "Q310", "ABCDE");
    addModel(0x0520, 0xA9);
    struct Case {
        const char* what;
        int failingRegister;  // -1: none
        uint16_t serial;
        std::vector<int32_t> ids;
        bool answer;
        int result;
        bool started;
        int failedRegister;
    };
    // The last three cases also make register 7 fail, so a report of -1 shows that the block never
    // began, not that the register worked. The string case needs model 0310, whose five letters
    // use register 34; 0520 has no string.
    const Case cases[] = {
        {"written", -1, 100, {0x0310}, true, CodeWriter::Written, true, -1},
        {"vid high byte", 7, 100, {0x0310}, true, CodeWriter::Failed, true, 7},
        {"a string register", 34, 100, {0x0310}, true, CodeWriter::Failed, true, 34},
        {"the last one", 56, 100, {0x0520}, true, CodeWriter::Failed, true, 56},
        {"group, serial low byte", 11, 100, {0x0310, 0x0520}, true, CodeWriter::Failed, true, 11},
        {"declined", 7, 100, {0x0310}, false, CodeWriter::Declined, false, -1},
        {"unknown model", 7, 100, {UnknownModelId}, true, CodeWriter::Failed, false, -1},
        {"serial out of range", 7, 0xFFFF, {0x0310}, true, CodeWriter::Failed, false, -1},
    };
    for (const Case& c : cases) {
        // What an earlier attempt reported must not show through.
        QmReceiver_Reset(&io.receiver());
        channel.Open();
        // This first attempt leaves a report that names register 9. None of the cases expects 9,
        // so a stale report can't pass for a new one.
        io.receiver().failsLeft[9] = QM_FAIL_ALWAYS;
        table.rfidCounter = 100;
        ASSERT_EQ(writer.WriteModelCode(nullptr, 0x0310, IdentifierPair::New), CodeWriter::Failed);
        ASSERT_EQ(writer.lastBlock().failedRegister, 9);

        // Clears the failure on register 9. The channel stays open across the reset, so the second
        // attempt needs no new open.
        QmReceiver_Reset(&io.receiver());
        if (c.failingRegister >= 0) io.receiver().failsLeft[c.failingRegister] = QM_FAIL_ALWAYS;
        table.rfidCounter = c.serial;
        prompts.answers = {c.answer};
        const int result = c.ids.size() == 1
                               ? writer.WriteModelCode(nullptr, c.ids[0], IdentifierPair::New)
                               : writer.WriteModelGroup(nullptr, c.ids.data(), static_cast<int>(c.ids.size()));
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(writer.lastBlock().started, c.started) << c.what;
        EXPECT_EQ(writer.lastBlock().failedRegister, c.failedRegister) << c.what;
        if (c.started) {
            EXPECT_EQ(writer.lastBlock().date.year, 2024) << c.what;
            EXPECT_EQ(writer.lastBlock().date.month, 3) << c.what;
            EXPECT_EQ(writer.lastBlock().date.day, 5) << c.what;
        }
    }
}

// The old pair is 04FC and 05D8, so register 7 starts with 04 and register 10 with D8, where the
// new pair would give 1B and 01.
TEST_F(ReceiverBench, OldPairIsWrittenForTheOldIdentifiers) {
    addModel(0x0310, 0xA1);
    channel.Open();
    ASSERT_EQ(writer.WriteModelCode(nullptr, 0x0310, IdentifierPair::Old), CodeWriter::Written);
    EXPECT_EQ(registerValue(7, 0), 0x04);
    EXPECT_EQ(registerValue(10, 0), 0xD8);
}

// Two models share id 0310 and the lower slot wins. A name has to match in full: the 11-letter
// name isn't cut down to the 9 bytes a slot holds. Each of the five failed lookups, the empty and
// null names included, returns -1 and shows one message.
TEST_F(ReceiverBench, LookupsFindTheFirstLoadedModel) {
    addModel(0x0310, 0xA1, "First");
    addModel(0x0310, 0xA9, "Second");
    addModel(0x0520, 0xA2, "123456789");
    EXPECT_EQ(writer.FindModelById(0x0310), 0);
    EXPECT_EQ(writer.FindModelByName(u"Second"), 1);
    EXPECT_EQ(writer.FindModelByName(u"123456789"), 2);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(writer.FindModelByName(u"123456789AB"), -1) << "the slot keeps 9 bytes only";
    EXPECT_EQ(writer.FindModelByName(u""), -1);
    EXPECT_EQ(writer.FindModelByName(nullptr), -1);
    EXPECT_EQ(writer.FindModelById(0x9999), -1);
    EXPECT_EQ(writer.FindModelById(UnknownModelId), -1);
    EXPECT_EQ(events.size(), 5u);
    EXPECT_EQ(events.back(), "message: Warning |    Invalid Device ID   | none");
    // Clearing the marker takes the slot out of the search without ending it, so the second model
    // with the same id is now found.
    table.slots[0].marker = 0;
    EXPECT_EQ(writer.FindModelById(0x0310), 1) << "a slot without the marker holds no model";
}

// The classes work as bits: A1 is 1, A9 is 2, A2 is 4 and A0 is 8, while A3 is 1 + 2, A4 is 8 + 2
// and A5 is 1 + 2 + 4. The whole 16-bit mode counts, so 01A1 isn't A1. An unlisted mode and an
// unknown id both give 16, which lies outside those bits.
TEST_F(ReceiverBench, WorkModeClasses) {
    const std::pair<uint16_t, unsigned> cases[] = {{0xA0, 8},  {0xA1, 1},   {0xA2, 4},   {0xA3, 3}, {0xA4, 10},
                                                   {0xA5, 7},  {0xA7, 0},   {0xE6, 0},   {0xA9, 2}, {0xA6, 16},
                                                   {0xA8, 16}, {0x1A1, 16}, {0x0000, 16}};
    for (const auto& [workmode, expected] : cases) {
        table = ModelTable{};
        addModel(0x0100, workmode);
        EXPECT_EQ(writer.WorkModeClass(0x0100), expected) << std::hex << workmode;
    }
    EXPECT_EQ(writer.WorkModeClass(0x4444), 16u);
}

// The expected modes are those whose class is the OR of the members' classes. A1 with A9 gives 1 |
// 2 = 3, which is A3; A0 with A7 gives 8 | 0 = 8, which stays A0. A0 with A2 gives 12, which no
// mode has, so register 13 gets 00 and the PID isn't written, yet the call still reports success.
TEST_F(ReceiverBench, GroupsCombineTheirWorkModes) {
    struct Case {
        std::vector<uint16_t> workmodes;
        int workmode, pid;  // register 13's first byte, register 10's (PID low byte); -1: not written
    };
    const Case cases[] = {{{0xA1, 0xA9}, 0xA3, 0xC2}, {{0xA0, 0xA2}, 0x00, -1},   {{0xA1, 0xA1}, 0xA1, 0x01},
                          {{0xA2, 0xA5}, 0xA5, 0xC2}, {{0xA0, 0xA7}, 0xA0, 0x01}, {{0xA4, 0xE6}, 0xA4, 0xC2}};
    for (const Case& c : cases) {
        table = ModelTable{};
        std::vector<int32_t> ids;
        for (uint16_t workmode : c.workmodes) {
            // Ids count up from 0x1000 so that each member finds its own slot; with equal ids the
            // lookup would return the first slot for both.
            ids.push_back(0x1000 + static_cast<int32_t>(ids.size()));
            addModel(static_cast<uint16_t>(ids.back()), workmode);
        }
        QmReceiver_Reset(&io.receiver());
        channel.Open();
        ASSERT_EQ(writer.WriteModelGroup(nullptr, ids.data(), static_cast<int>(ids.size())), CodeWriter::Written);
        EXPECT_EQ(registerValue(13, 0), c.workmode);
        if (c.pid < 0) EXPECT_FALSE(io.receiver().written[10]);
        else
            EXPECT_EQ(registerValue(10, 0), c.pid);
        EXPECT_FALSE(io.receiver().written[32]) << "a group writes no string";
    }
}

// The question comes first and the checks after it, so a group that can't be written is still
// asked about. A group with 2600 counts as declined, while a bad model or a null list counts as
// failed.
TEST_F(ReceiverBench, GroupRefusalsAndFailures) {
    addModel(0x2600, 0xA1);
    addModel(0x0100, 0xA1);
    addModel(0x0200, 0xA6);
    // The prompts record only whether an owner was passed, so the address of a plain int will do.
    int owner = 0;
    channel.Open();

    const int32_t with2600[] = {0x0100, 0x2600};
    EXPECT_EQ(writer.WriteModelGroup(&owner, with2600, 2), CodeWriter::Declined);
    EXPECT_EQ(events, (std::vector<std::string>{"ask: 提示 | 您确定将接收器配置成 0100 2600 共用吗?  | owner -> yes",
                                                "message: 提示 | 该写码组合不能包含2600型号     | owner"}));

    events.clear();
    const int32_t withA6[] = {0x0100, 0x0200, UnknownModelId};
    EXPECT_EQ(writer.WriteModelGroup(&owner, withA6, 3), CodeWriter::Failed);
    // The first message comes from the lookup of the unknown id, which has no owner to show it on;
    // the second is the group's own, shown on the caller's window.
    EXPECT_EQ(eventsWithout("ask:"), (std::vector<std::string>{"message: Warning |    Invalid Device ID   | none",
                                                               "message: Warning |    Invalid Device ID   | owner"}));
    EXPECT_EQ(events.front(), "ask: 提示 | 您确定将接收器配置成 0100 0200 ???? 共用吗?  | owner -> yes");

    events.clear();
    prompts.answers = {false};
    EXPECT_EQ(writer.WriteModelGroup(&owner, with2600, 2), CodeWriter::Declined);
    EXPECT_EQ(events.size(), 1u) << "a No ends it before any check";
    EXPECT_EQ(writer.WriteModelGroup(&owner, nullptr, 2), CodeWriter::Failed);
    // Opening the channel sends nothing either, so an empty log shows that none of the four calls
    // reached the receiver.
    EXPECT_EQ(io.receiver().logLength, 0u);
}

// At five characters an id, a hundred ids make 500 characters, and the question must carry them
// uncut. The ids needn't be in the table, because the No ends the call before any lookup.
TEST_F(ReceiverBench, GroupQuestionNamesEveryId) {
    std::vector<int32_t> ids;
    std::string expected = "ask: 提示 | 您确定将接收器配置成 ";
    for (int k = 0; k < 100; ++k) {
        ids.push_back(0x0A00 + k);
        char text[8];
        snprintf(text, sizeof text, "%04x ", 0x0A00 + k);
        expected += text;
    }
    prompts.answers = {false};
    EXPECT_EQ(writer.WriteModelGroup(nullptr, ids.data(), 100), CodeWriter::Declined);
    EXPECT_EQ(events.front(), expected + "共用吗?  | none -> no");
}

// Where the user's locale differs from the system's, lookups convert with the thread's code page, as
// the model table file filled the slots, so a Chinese list name finds its slot.
class ReceiverBenchUserLocale936 : public InUserLocale936<ReceiverBench> {};

// The third lookup asks for the text that slot 0 holds as its string, not its name. It must fail,
// and it accounts for the single message.
TEST_F(ReceiverBenchUserLocale936, LookupsAndTheNameStringUseTheThreadsCodePage) {
    // 无线鼠标 and 鼠标 in code page 936.
    addModel(0x0100, 0xA1, "\xCE\xDE\xCF\xDF\xCA\xF3\xB1\xEA", "\xCA\xF3\xB1\xEA");
    addModel(0x0200, 0xA1, "\xA8\xA6");  // é
    EXPECT_EQ(writer.FindModelByName(u"\u65E0\u7EBF\u9F20\u6807"), 0);
    EXPECT_EQ(writer.FindModelByName(u"\u00E9"), 1);
    EXPECT_EQ(writer.FindModelByName(u"\u9F20\u6807"), -1);
    EXPECT_EQ(events, std::vector<std::string>{"message: Warning |    Invalid Device ID   | none"});
}

// Follows a string from the UTF-8 file to the registers. Its two characters take six bytes in the
// file but four in code page 936, so register 32 holds 2 * 4 + 2 = 10 and the pairs are CA F3 and
// B1 EA, closed by zeros.
TEST_F(ReceiverBenchUserLocale936, TheBlockCarriesTheNameStringInTheThreadsCodePage) {
    TempDirectory dir;
    // 鼠标 and 无线鼠标 in UTF-8.
    dir.write(u"QuelmPair.xml",
              "<?xml version='1.0' encoding='UTF-8'?><QuelmPair><Device name='\xE6\x97\xA0\xE7\xBA\xBF"
              "\xE9\xBC\xA0\xE6\xA0\x87' id='0310' workmode='A1' newvid='1BCF' newpid='0501' "
              "string='\xE9\xBC\xA0\xE6\xA0\x87'/></QuelmPair>");
    LoadModelTable(dir.file(u"QuelmPair.xml"), table, prompts);
    ASSERT_EQ(table.modelCount(), 1);
    ASSERT_EQ(writer.FindModelByName(u"\u65E0\u7EBF\u9F20\u6807"), 0);
    channel.Open();
    ASSERT_EQ(writer.WriteModelCode(nullptr, 0x0310, IdentifierPair::New), CodeWriter::Written);
    const std::vector<Register> expected = {{32, 10, 3}, {33, 0xCA, 0xF3}, {34, 0xB1, 0xEA}, {35, 0, 0}};
    for (const auto& [address, first, second] : expected) {
        EXPECT_EQ(registerValue(address, 0), first) << "register " << address;
        EXPECT_EQ(registerValue(address, 1), second) << "register " << address;
    }
}

// The wording tells the two paths apart: a list of one asks the single-model question, not the one
// about sharing. The No then ends the call as declined.
TEST_F(ReceiverBench, SingleModelGroupIsASingleWriteWithTheNewPair) {
    addModel(0x0310, 0xA1);
    channel.Open();
    const int32_t one[] = {0x0310};
    prompts.answers = {false};
    EXPECT_EQ(writer.WriteModelGroup(nullptr, one, 1), CodeWriter::Declined);
    EXPECT_EQ(events.front(), "ask: 提示 | 您确定将接收器配置成 0310 的接收器吗?   | none -> no");
}

}  // namespace
