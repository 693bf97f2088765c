// The write pages' action against the simulated receiver: every check, face, question and message in its
// order, the serial counter in memory and in the file, and the production record's attempt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "receiver/CodeWriter.h"
#include "receiver/WriteAction.h"
#include "simulator/RecordingPacer.h"
#include "simulator/SimulatedDriverIo.h"
#include "station/LeaseBook.h"
#include "tests/support/RecordingPrompts.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TextConversions.h"

namespace {

// Supplies the device paths the action sees as plugged in. Tests replace the list to change the
// receiver, and an empty list means that none is attached.
class AttachedReceivers : public HidInterfaces {
public:
    std::vector<std::u16string> paths;
    // Visits the paths in list order and stops at the first one the visitor accepts. The result is
    // false when the visitor accepts none or the list is empty.
    bool findPath(const std::function<bool(const std::u16string&)>& visit) override {
        for (const std::u16string& path : paths)
            if (visit(path)) return true;
        return false;
    }
};

// Builds a Windows HID device path around the identifiers, which have to come in the form
// vid_1bcf&pid_05c2.
std::u16string receiverPath(const std::string& vidPid) {
    return widen("\\\\?\\hid#" + vidPid + "&col01#7&1d2ae0e&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}");
}

// Turns a face into the words the expected event lists use. The switch has no default, so a
// compiler can warn when an enumerator is added without a name here.
const char* faceName(WriteFace face) {
    switch (face) {
        case WriteFace::Succeeded: return "succeeded";
        case WriteFace::SeveralReceivers: return "several receivers";
        case WriteFace::ModelUnsupported: return "model unsupported";
        case WriteFace::WriteFailed: return "write failed";
        case WriteFace::NoModelChosen: return "choose a model";
        case WriteFace::ReceiverUnsupported: return "receiver unsupported";
    }
    return "?";
}

// Only the address is used: Owner() returns it as a window that is not null, so prompts with an
// owner can be told from prompts without one.
int pageOwner = 0;

// The fixture is itself the page and the attempt recorder handed to the action. Its callbacks
// append to the same events list as the simulated driver, the pacer and the prompts, so one list
// shows the order of everything that happened.
class WriteActionTest : public testing::Test, public WritePageSide, public AttemptRecorder {
protected:
    WriteActionTest() {
        // The members, the counter store included, are constructed before this body runs. The
        // store therefore gets the path while the file does not exist yet, and the contents matter
        // only from its first use.
        dir.write(u"QuelmPair.xml", "<QuelmPair><RFID>100</RFID></QuelmPair>");
        //      name          id      workmode
        addModel("Q310", 0x0310, 0x00A1, "ABCDE");
        // Partner of Q310 in the group tests: work modes A9 and A1 are the two that the written
        // group combines.
        addModel("Q520", 0x0520, 0x00A9);
        addModel("NoId", 0x0000, 0x00A3);  // an empty id attribute: a legal id 0
        // The model that a group may not contain; the group test expects a refusal for it after
        // the question is answered Yes.
        addModel("C2600", 0x2600, 0x00A1);
        // W6 and Keys differ in what a 04FC:0538 receiver takes: work mode A6 is turned away
        // there, A2 is written.
        addModel("W6", 0x0606, 0x00A6);
        addModel("Keys", 0x0800, 0x00A2);
        hid.paths = {receiverPath("vid_1bcf&pid_05c2")};
    }

    // Appends a model with the same two identifier pairs as all the others, 04FC:0538 as the old
    // one and 1BCF:0501 as the new one, so the bytes in the receiver show which pair a write
    // chose. The order of the calls is the order of the table, which makes Q310 model 0.
    void addModel(const char* name, uint16_t id, uint16_t workmode, const char* string = "") {
        ST_MODEL_CODE code{};
        code.id = id;
        code.oldvid = 0x04FC;
        code.oldpid = 0x0538;
        code.newvid = 0x1BCF;
        code.newpid = 0x0501;
        code.workmode = workmode;
        code.marker = ModelTable::LoadedModelMarker;
        // Copying one byte less than the field holds keeps the terminating zero from the
        // initialisation above, and a longer name is cut.
        strncpy(code.name, name, sizeof code.name - 1);
        strncpy(code.string, string, sizeof code.string - 1);
        ASSERT_TRUE(models.appendModel(code, {widen(name), u"", u"", u""}));
    }

    // The page's side, recorded among the receiver's requests.
    void ShowFace(WriteFace face) override { events.push_back(std::string("face: ") + faceName(face) + counters()); }
    void SetWriting(bool on) override {
        writing = on;
        events.push_back(on ? "writing: on" : "writing: off");
    }
    bool IsWriting() const override { return writing; }
    void Redraw() override { events.push_back("redraw" + counters()); }
    OwnerWindow Owner() override { return &pageOwner; }
    // The event is noted with the counters as they stand at this moment, which lets a test see
    // whether the record came before or after the counter in memory moved.
    void Record(WriteAttempt attempt) override {
        events.push_back("record" + counters());
        attempts.push_back(std::move(attempt));
    }

    // What the model file and memory hold at this moment.
    std::string counters() const {
        // The file is read anew on each call, so the text shows what is saved at that moment and
        // not what memory believes.
        const std::string text = dir.read(u"QuelmPair.xml");
        // The number starts 6 characters on, after <RFID>, and runs to the next angle bracket:
        // <RFID>102</RFID> gives 102. The element has to be present, which is why even the damaged
        // file in the tests below keeps it.
        const size_t at = text.find("<RFID>");
        return " (file " + text.substr(at + 6, text.find('<', at + 6) - at - 6) + ", counter " +
               std::to_string(models.rfidCounter) + ")";
    }
    // The events without the block's register traffic and its short waits.
    std::vector<std::string> milestones() const {
        std::vector<std::string> kept;
        for (const std::string& e : events) {
            // The wait of 1000 stays in because it is the pause between the record and the success
            // face; the other waits are dropped with the register requests.
            const bool traffic = e.starts_with("send: COMMAND") || e.starts_with("send: READ") ||
                                 e.starts_with("recv: READ") || (e.starts_with("sleep: ") && e != "sleep: 1000");
            if (!traffic) kept.push_back(e);
        }
        return kept;
    }

    // The presence flag is handed to the action separately from the attached paths, so a test has
    // to set both to describe an absent receiver.
    void single(const std::u16string& selected, bool present = true) {
        StartSingleWrite(services, *this, present, selected);
    }
    void group(const std::vector<std::u16string>& selected) { StartGroupWrite(services, *this, true, selected); }

    // Has to stay ahead of the members below: the prompts take a reference to it, and the driver
    // and the pacer append to it through their callbacks.
    std::vector<std::string> events;
    SimulatedDriverIo io{[this](const std::string& line) { events.push_back(line); }};
    // The pacer supplies this fixed date, and it is the date the attempt's record is expected to
    // carry.
    RecordingPacer pacer{[this](const std::string& line) { events.push_back(line); }, {2024, 3, 5}};
    RecordingPrompts prompts{events};
    DriverChannel channel{io, pacer, prompts};
    TempDirectory dir;
    // As loaded from the file above, before the counter store takes it.
    ModelTable models{[] {
        ModelTable loaded;
        loaded.rfidCounter = 100;
        return loaded;
    }()};
    AttachedReceivers hid;
    MessageTexts messages{MessageTexts::Language::English};
    CounterStore counter{dir.file(u"QuelmPair.xml"), models, messages, {true, true}};
    // Bundles the objects above for the action, with the fixture as recorder, so it has to be
    // declared after all of them.
    WriteServices services{models, hid, channel, pacer, prompts, counter, *this};
    std::vector<WriteAttempt> attempts;
    bool writing = false;
};

// Ends in none because this message is shown without an owner window. A failed group write shows
// the same words with an owner, and that line is spelled out in its case.
const std::string invalidId = "message: Warning |    Invalid Device ID   | none";

// The serial is in the file before the block's first request, and the window painted over the question;
// memory advances after the pause, and the record has its line before the face.
TEST_F(WriteActionTest, ASingleWriteSavesItsSerialBeforeWritingItAndRecordsBeforeTheFace) {
    single(u"Q310");
    // A write moves the counter by two, from 100 to 102. The file already says 102 at the redraw
    // while memory still says 100, and the two agree again only at the success face.
    const std::vector<std::string> expected = {
        "send: COUNT 00",
        "recv: COUNT 01",
        "writing: on",
        "ask: 提示 | 您确定将接收器配置成 0310 的接收器吗?   | owner -> yes",
        "redraw (file 102, counter 100)",
        "record (file 102, counter 100)",
        "sleep: 1000",
        "face: succeeded (file 102, counter 102)",
        "writing: off",
    };
    // Searches the complete event list, since milestones() leaves out the register requests. If
    // the redraw were missing, its position would be the end of the list and the comparison below
    // would fail.
    const auto firstRequest = std::find_if(events.begin(), events.end(), [](const std::string& e) {
        return e.starts_with("send: COMMAND") || e.starts_with("send: READ");
    });
    ASSERT_NE(firstRequest, events.end());
    EXPECT_GT(firstRequest - events.begin(),
              std::find(events.begin(), events.end(), "redraw (file 102, counter 100)") - events.begin());
    EXPECT_EQ(milestones(), expected);
    EXPECT_EQ(models.rfidCounter, 102);
    EXPECT_EQ(io.openHandles, 0) << "the channel outlived the action";
    ASSERT_EQ(attempts.size(), 1u);
    const WriteAttempt& a = attempts[0];
    EXPECT_EQ(a.page, u"2.4G");
    ASSERT_EQ(a.models.size(), 1u);
    EXPECT_EQ(a.models[0].name, u"Q310");
    EXPECT_EQ(a.models[0].id, 0x0310);
    EXPECT_EQ(a.serial, 100) << "the serial the block carried, not the advanced counter";
    EXPECT_EQ(a.dateWritten.year, 2024);
    EXPECT_EQ(a.dateWritten.month, 3);
    EXPECT_EQ(a.dateWritten.day, 5);
    EXPECT_EQ(a.pair, IdentifierPair::New);
    EXPECT_EQ(a.receiver, u"1BCF:05C2");
    EXPECT_EQ(a.outcome, WriteOutcome::Done);
    EXPECT_EQ(a.failedRegister, -1);
    // The receiver holds the serial the record names.
    EXPECT_EQ(io.receiver().registers[11][0], 100);
}

// A station of a line's store: the gate moves the counter to the first serial of the lease it holds, and the
// block, the record and the file all carry that serial, not the counter from before the lease.
TEST_F(WriteActionTest, AStationWritesTheSerialOfItsLease) {
    // Passes the question for a serial on to the lease book and ignores the notice of where the
    // counter stands, which this test does not need.
    struct BookLeases final : SerialLeases {
        explicit BookLeases(LeaseBook& book) : book(book) {}
        std::optional<uint16_t> SerialFor(uint16_t counter, std::u16string& refusal) override {
            return book.SerialFor(counter, refusal);
        }
        void CounterAt(uint16_t) override {}
        LeaseBook& book;
    };
    StationState held;
    held.storeId = "6f1c2b0e-0d7a-4c1e-9a53-2f8d1e6b7c01";
    // The lease begins at 3000 while the counter still stands at 100, so a serial taken from
    // before the lease cannot be mistaken for one taken from it.
    held.current = HeldLease{{3000, 3006}, false};
    LeaseBook book(dir.file(u"state"), held);
    BookLeases leases(book);
    // A second store over the same file and the same table, this time with leases. The services
    // below use it in place of the fixture's own store.
    CounterStore leased{dir.file(u"QuelmPair.xml"), models, messages, {true, true}, FileSystem::systemFiles(), &leases};
    WriteServices station{models, hid, channel, pacer, prompts, leased, *this};

    StartSingleWrite(station, *this, true, u"Q310");
    StartGroupWrite(station, *this, true, {u"Q310", u"Q520"});
    ASSERT_EQ(attempts.size(), 2u);
    EXPECT_EQ(attempts[0].serial, 3000);
    EXPECT_EQ(attempts[1].serial, 3002);
    // The serial is split over two registers: 3002 is 0x0BBA, so register 11 holds 0xBA and
    // register 24 holds 0x0B. The fixture's serial of 100 fits into the low byte, so only a larger
    // one tests both halves.
    EXPECT_EQ(io.receiver().registers[11][0], 3002 & 0xFF) << "the block carried the counter from before the lease";
    EXPECT_EQ(io.receiver().registers[24][0], 3002 >> 8);
    EXPECT_EQ(models.rfidCounter, 3004);
    EXPECT_TRUE(book.state().current->begun);
}

// One way for a single write to end. The outcome is compared only when an attempt is recorded, and
// the failing register doubles as the value expected in the record, with -1 for none.
struct SingleCase {
    const char* what;
    std::vector<std::string> attached;  // vid_xxxx&pid_yyyy
    bool present;
    bool installed;
    int receiverCount;
    int failingRegister;  // -1: none
    bool answer;
    const char* selected;
    std::vector<std::string> expected;  // milestones
    bool recorded;
    WriteOutcome outcome;
};

// Every way the single write stops, with what the operator sees; the counter stays where it was.
TEST_F(WriteActionTest, SingleWriteStopsAsTheOperatorIsShown) {
    const std::string count = "send: COUNT 00";
    const SingleCase cases[] = {
        {"no receiver",
         {},
         false,
         true,
         1,
         -1,
         true,
         "Q310",
         {"face: write failed (file 100, counter 100)"},
         false,
         {}},
        {"driver missing",
         {"vid_1bcf&pid_05c2"},
         true,
         false,
         1,
         -1,
         true,
         "Q310",
         {"face: write failed (file 100, counter 100)"},
         false,
         {}},
        {"two receivers",
         {"vid_1bcf&pid_05c2"},
         true,
         true,
         2,
         -1,
         true,
         "Q310",
         {count, "recv: COUNT 02", "face: several receivers (file 100, counter 100)"},
         false,
         {}},
        {"work mode A1 on 05D8",
         {"vid_04fc&pid_05d8"},
         true,
         true,
         1,
         -1,
         true,
         "Q310",
         {count, "recv: COUNT 01", "face: model unsupported (file 100, counter 100)"},
         false,
         {}},
        {"work mode A6 on 0538",
         {"vid_04fc&pid_0538"},
         true,
         true,
         1,
         -1,
         true,
         "W6",
         {count, "recv: COUNT 01", "face: model unsupported (file 100, counter 100)"},
         false,
         {}},
        {"a name longer than 9 bytes, on 05DA",
         {"vid_04fc&pid_05da"},
         true,
         true,
         1,
         -1,
         true,
         "Q310 Wireless",
         {count, "recv: COUNT 01", invalidId, "face: model unsupported (file 100, counter 100)"},
         false,
         {}},
        // Not found goes on as work mode 0, and the write is asked of no model: not of model 0, which is here.
        {"a name not in the table, on 1BCF",
         {"vid_1bcf&pid_0501"},
         true,
         true,
         1,
         -1,
         true,
         "Q310 Wireless",
         {count, "recv: COUNT 01", invalidId, "writing: on", invalidId, "record (file 100, counter 100)",
          "face: write failed (file 100, counter 100)", "writing: off"},
         true,
         WriteOutcome::Failed},
        {"nothing selected",
         {"vid_1bcf&pid_0501"},
         true,
         true,
         1,
         -1,
         true,
         "",
         {count, "recv: COUNT 01", invalidId, "writing: on", invalidId, "record (file 100, counter 100)",
          "face: write failed (file 100, counter 100)", "writing: off"},
         true,
         WriteOutcome::Failed},
        {"the operator answers No",
         {"vid_1bcf&pid_05c2"},
         true,
         true,
         1,
         -1,
         false,
         "Q310",
         {count, "recv: COUNT 01", "writing: on", "ask: 提示 | 您确定将接收器配置成 0310 的接收器吗?   | owner -> no",
          "record (file 100, counter 100)", "writing: off"},
         true,
         WriteOutcome::Declined},
        {"a register that never verifies",
         {"vid_1bcf&pid_05c2"},
         true,
         true,
         1,
         31,
         true,
         "Q310",
         {count, "recv: COUNT 01", "writing: on", "ask: 提示 | 您确定将接收器配置成 0310 的接收器吗?   | owner -> yes",
          "redraw (file 102, counter 100)", "message: 警告 | Error: 03 1f 5a 4d\n | none",
          "record (file 100, counter 100)", "face: write failed (file 100, counter 100)", "writing: off"},
         true,
         WriteOutcome::Failed},
    };
    // The cases share one fixture, so what a case changes is set again here. The counter and the
    // file are not, because each case has to leave both at 100. In the last case the file reaches
    // 102 before the block is sent and is back at 100 when the failure is recorded.
    for (const SingleCase& c : cases) {
        events.clear();
        attempts.clear();
        // The reset comes before the receiver count and the failing register are set, so that it
        // cannot undo them.
        QmReceiver_Reset(&io.receiver());
        hid.paths.clear();
        for (const std::string& receiver : c.attached) hid.paths.push_back(receiverPath(receiver));
        io.installed = c.installed;
        io.receiver().receiverCount = static_cast<uint8_t>(c.receiverCount);
        // Makes one register fail on every try. The case uses register 31, which the expected
        // error message shows in hexadecimal as 1f.
        if (c.failingRegister >= 0) io.receiver().failsLeft[c.failingRegister] = QM_FAIL_ALWAYS;
        // Queues one answer. The cases that stop before the question never use it.
        prompts.answers = {c.answer};
        single(widen(c.selected), c.present);
        EXPECT_EQ(milestones(), c.expected) << c.what;
        EXPECT_EQ(models.rfidCounter, 100) << c.what;
        EXPECT_EQ(io.openHandles, 0) << c.what;
        EXPECT_FALSE(writing) << c.what;
        // Has to stop the test on failure, as the lines below read the first attempt.
        ASSERT_EQ(attempts.size(), c.recorded ? 1u : 0u) << c.what;
        if (!c.recorded) continue;
        EXPECT_EQ(attempts[0].outcome, c.outcome) << c.what;
        EXPECT_EQ(attempts[0].failedRegister, c.failingRegister) << c.what;
        EXPECT_EQ(attempts[0].models[0].name, widen(c.selected)) << c.what;
        // Of the recorded cases only those with Q310 name a model in the table. For the others the
        // record keeps the name as selected and leaves the id without a value.
        EXPECT_EQ(attempts[0].models[0].id.has_value(), std::string(c.selected) == "Q310") << c.what;
    }
}

TEST_F(WriteActionTest, A04FCReceiverTakesTheOldPairWithAQuestionWithoutOwner) {
    // Keys has work mode A2, one of those this receiver takes, so the write gets past the work
    // mode check.
    hid.paths = {receiverPath("vid_04fc&pid_0538")};
    single(u"Keys");
    // For a 04FC receiver the question has no owner window, whereas the 1BCF cases above expect
    // one.
    EXPECT_EQ(prompts.events.at(0).owner, nullptr);
    // The old pair 04FC:0538 puts 04 into register 7 and 38 into register 10. The new pair would
    // have put 1B and 01 there.
    EXPECT_EQ(io.receiver().registers[7][0], 0x04) << "oldvid's high byte";
    EXPECT_EQ(io.receiver().registers[10][0], 0x38) << "oldpid's low byte";
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_EQ(attempts[0].pair, IdentifierPair::Old);
    EXPECT_EQ(attempts[0].receiver, u"04FC:0538");
    EXPECT_EQ(models.rfidCounter, 102);
}

TEST_F(WriteActionTest, AModelWithIdZeroIsStillWrittenWhenChosen) {
    single(u"NoId");
    // The fourth event, after the two lines for the receiver count and the one that turns writing
    // on.
    EXPECT_EQ(events.at(3), "ask: 提示 | 您确定将接收器配置成 0000 的接收器吗?   | owner -> yes");
    ASSERT_EQ(attempts.size(), 1u);
    // The id may be absent in a record, so a value of 0 here is different from the missing id of a
    // name that was not found.
    EXPECT_EQ(attempts[0].models[0].id, 0);
    EXPECT_EQ(attempts[0].outcome, WriteOutcome::Done);
}

// One way for a group write to end. A recorded value of -1 also means that the outcome and the
// recorded models are not looked at.
struct GroupCase {
    const char* what;
    std::vector<std::string> attached;
    int receiverCount;
    bool answer;
    std::vector<std::u16string> selected;
    std::vector<std::string> expected;
    int recorded;  // -1: no attempt; else the outcome
};

TEST_F(WriteActionTest, GroupWriteStopsAsTheOperatorIsShown) {
    const std::string count = "send: COUNT 00", one = "recv: COUNT 01";
    const std::string asked = "ask: 提示 | 您确定将接收器配置成 0310 0520 共用吗?  | owner -> yes";
    // The case that writes has to stay last, because the checks after the loop read the registers
    // it leaves behind.
    const GroupCase cases[] = {
        {"nothing selected",
         {"vid_1bcf&pid_05c2"},
         1,
         true,
         {},
         {count, one, "face: choose a model (file 100, counter 100)"},
         -1},
        {"two receivers",
         {"vid_1bcf&pid_05c2"},
         2,
         true,
         {u"Q310"},
         {count, "recv: COUNT 02", "face: several receivers (file 100, counter 100)"},
         -1},
        {"a 04FC receiver",
         {"vid_04fc&pid_0538"},
         1,
         true,
         {u"Q310", u"Q520"},
         {count, one, "face: receiver unsupported (file 100, counter 100)"},
         -1},
        {"names are looked up first",
         {"vid_04fc&pid_05d8"},
         1,
         true,
         {u"Q310", u"Gone"},
         {count, one, invalidId, "face: receiver unsupported (file 100, counter 100)"},
         -1},
        {"group with 2600",
         {"vid_1bcf&pid_05c2"},
         1,
         true,
         {u"Q310", u"C2600"},
         {count, one, "writing: on", "ask: 提示 | 您确定将接收器配置成 0310 2600 共用吗?  | owner -> yes",
          "message: 提示 | 该写码组合不能包含2600型号     | owner", "record (file 100, counter 100)", "writing: off"},
         static_cast<int>(WriteOutcome::Refused)},
        // The entry not found is no model, not model 0 (which the table holds): the group fails.
        {"a name not found",
         {"vid_1bcf&pid_05c2"},
         1,
         true,
         {u"Q310", u"Gone"},
         {count, one, invalidId, "writing: on", "ask: 提示 | 您确定将接收器配置成 0310 ???? 共用吗?  | owner -> yes",
          invalidId, "message: Warning |    Invalid Device ID   | owner", "record (file 100, counter 100)",
          "face: write failed (file 100, counter 100)", "writing: off"},
         static_cast<int>(WriteOutcome::Failed)},
        {"answered No",
         {"vid_1bcf&pid_05c2"},
         1,
         false,
         {u"Q310", u"Q520"},
         {count, one, "writing: on", "ask: 提示 | 您确定将接收器配置成 0310 0520 共用吗?  | owner -> no",
          "record (file 100, counter 100)", "writing: off"},
         static_cast<int>(WriteOutcome::Declined)},
        {"written",
         {"vid_1bcf&pid_05c2"},
         1,
         true,
         {u"Q310", u"Q520"},
         {count, one, "writing: on", asked, "redraw (file 102, counter 100)", "record (file 102, counter 100)",
          "sleep: 1000", "face: succeeded (file 102, counter 102)", "writing: off"},
         static_cast<int>(WriteOutcome::Done)},
    };
    for (const GroupCase& c : cases) {
        events.clear();
        attempts.clear();
        QmReceiver_Reset(&io.receiver());
        // Counter and file are put back together, so each case starts from 100 in both wherever it
        // stands in the list.
        models.rfidCounter = 100;
        dir.write(u"QuelmPair.xml", "<QuelmPair><RFID>100</RFID></QuelmPair>");
        hid.paths.clear();
        for (const std::string& receiver : c.attached) hid.paths.push_back(receiverPath(receiver));
        io.receiver().receiverCount = static_cast<uint8_t>(c.receiverCount);
        prompts.answers = {c.answer};
        group(c.selected);
        EXPECT_EQ(milestones(), c.expected) << c.what;
        EXPECT_EQ(io.openHandles, 0) << c.what;
        ASSERT_EQ(attempts.size(), c.recorded < 0 ? 0u : 1u) << c.what;
        if (c.recorded < 0) continue;
        EXPECT_EQ(static_cast<int>(attempts[0].outcome), c.recorded) << c.what;
        // Group writes are recorded under the page name T6, single writes under 2.4G.
        EXPECT_EQ(attempts[0].page, u"T6") << c.what;
        ASSERT_EQ(attempts[0].models.size(), c.selected.size()) << c.what;
        // The record keeps the names in the order of selection, including one that was not found
        // in the table.
        for (size_t k = 0; k < c.selected.size(); ++k) EXPECT_EQ(attempts[0].models[k].name, c.selected[k]) << c.what;
    }
    // The last case wrote the combined block: work modes A1 and A9 make A3 with product 05C2.
    EXPECT_EQ(io.receiver().registers[13][0], 0xA3);
    // Register 10 holds the product's low byte. Both models carry 0501, which would give 01, so C2
    // shows that the group's own product was written.
    EXPECT_EQ(io.receiver().registers[10][0], 0xC2);
}

// A counter that cannot be saved refuses the write after the Yes: a message that says why, no request to
// the receiver, a record line; the next press writes once the file can be saved again.
TEST_F(WriteActionTest, AWriteWhoseSerialCannotBeSavedIsRefusedAndTheNextPressTriesAgain) {
    dir.write(u"QuelmPair.xml", "<QuelmPair><RFID>100</RFID>");  // not well-formed: nothing can be saved
    const std::string refused =
        "message: QuelmPair | Nothing was written. Before every write the serial counter is "
        "saved into " +
        narrow(dir.file(u"QuelmPair.xml"));
    // The flag hides the member function of the same name inside the loop, hence the call through
    // this. Both kinds of write run against the same damaged file.
    for (const bool group : {false, true}) {
        events.clear();
        if (group) this->group({u"Q310", u"Q520"});
        else
            single(u"Q310");
        const std::vector<std::string> kept = milestones();
        // The seven are the two lines for the receiver count, writing on, the question, the
        // message, the record and writing off. There is neither a redraw nor a face, since the
        // refusal comes before the first and replaces the second.
        ASSERT_EQ(kept.size(), 7u) << testing::PrintToString(kept);
        EXPECT_TRUE(kept[3].starts_with("ask: ")) << kept[3];
        // Only the beginning is compared, up to the file's path; the rest of the message is left
        // open.
        EXPECT_EQ(kept[4].substr(0, refused.size()), refused);
        EXPECT_EQ(kept[5], "record (file 100, counter 100)");
        EXPECT_EQ(kept[6], "writing: off");
        // Counts in the complete list, because milestones() would hide the very register requests
        // that must not appear.
        EXPECT_EQ(
            std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.starts_with("send: "); }),
            1)
            << "only the receiver count went out";
        // The attempts are not cleared between the two rounds, so the latest one is the one to
        // look at.
        ASSERT_EQ(attempts.back().outcome, WriteOutcome::Refused);
        EXPECT_EQ(models.rfidCounter, 100);
    }
    dir.write(u"QuelmPair.xml", "<QuelmPair><RFID>100</RFID></QuelmPair>");
    single(u"Q310");
    EXPECT_EQ(attempts.back().outcome, WriteOutcome::Done);
    EXPECT_EQ(models.rfidCounter, 102);
    // Comparing the whole file shows that the save changed the number and nothing around it.
    EXPECT_EQ(dir.read(u"QuelmPair.xml"), "<QuelmPair><RFID>102</RFID></QuelmPair>");
}

TEST_F(WriteActionTest, WorkModesEachReceiverKindTakes) {
    const struct {
        const char* receiver;
        std::vector<uint16_t> allowed;
    } kinds[] = {
        {"vid_04fc&pid_05d8", {0xA3, 0xA4, 0xA5, 0xA6, 0xA9, 0xE6}},
        {"vid_04fc&pid_0538", {0xA0, 0xA1, 0xA2}},
        {"vid_04fc&pid_05da", {0xA0, 0xA1, 0xA2}},
    };
    for (const auto& kind : kinds) {
        // WorkModeAllowed learns the kind of receiver from the attached paths, so the list has to
        // be set before the modes are tried.
        hid.paths = {receiverPath(kind.receiver)};
        // Goes beyond one byte on purpose: a check that looked only at the low byte would take
        // 0x1A1 for A1 on a 0538 receiver.
        for (unsigned mode = 0; mode <= 0x1FF; ++mode) {
            const bool allowed = std::find(kind.allowed.begin(), kind.allowed.end(), mode) != kind.allowed.end();
            EXPECT_EQ(WorkModeAllowed(hid, static_cast<uint16_t>(mode)), allowed) << kind.receiver << " " << mode;
        }
    }
    hid.paths = {receiverPath("vid_1bcf&pid_0501")};
    // A 1BCF receiver takes modes the others turn away: 0 and FFFF are in none of the lists above,
    // and A6 is missing from two of them.
    for (unsigned mode : {0u, 0xA6u, 0xFFFFu}) EXPECT_TRUE(WorkModeAllowed(hid, static_cast<uint16_t>(mode)));
}

}  // namespace
