// The production record's queue: no line lost while the record cannot be written, every line in the order of
// its attempt, the side file carried over to the next run without a line lost or doubled whenever a run stops,
// and the operator told once per failure spell, once when the kept lines are in, and of lines lost.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/ModelTableFile.h"
#include "receiver/ProductionRecord.h"
#include "receiver/RecordQueue.h"
#include "tests/support/MemoryRecordFiles.h"
#include "tests/support/RecordingPrompts.h"
#include "tests/support/TextConversions.h"

namespace {

// The scripted cases expect these paths in the messages, though QueueRun does not hand them to the
// queue: they have to match the paths that MemoryRecordFiles gives for its two files.
constexpr char RecordPath[] = "C:\\Line\\QuelmPair-log.csv";
constexpr char SidePath[] = "C:\\Line\\QuelmPair-log.pending.csv";

// Short texts with every placeholder, so that a case shows what each message was told.
MessageTexts shortTexts() {
    // The number of lines is %2 in the second text and %1 in the third; a path and, where
    // something failed, the reason fill the other places.
    MessageTexts texts;
    texts.msg_record_not_written = u"not written: %1 | %2";
    texts.msg_record_written_again = u"written again: %1 | %2";
    texts.msg_record_lines_lost = u"lost: %1 | %2 | %3";
    return texts;
}

// A run of the program over the two files: steps one per word group, separated by ";".
//   add X            a write attempt's line "X\r\n"
//   flush            the start's flush, without a new line
//   close            the program closes
//   restart          the next run, over the same files
//   lock F           every request on F (record or side) fails, as when a spreadsheet holds it
//   full F N         F may grow by N bytes more (each line here takes 3)
//   stuck side       the side file cannot be removed
//   free F           F works again
class QueueRun {
public:
    // The first queue is built here, so a script can begin with any step. The files are the
    // caller's and have to outlive the run.
    explicit QueueRun(MemoryRecordFiles& files) : files(files) { restart(); }

    // Carries out the steps from left to right, going on from the state an earlier call left. In
    // "add A; add B" the second piece is " add B", whose leading blank the word reading skips. An
    // empty step between two semicolons has no verb and fails the test as unknown.
    void run(const std::string& script) {
        std::istringstream steps(script);
        std::string step;
        while (std::getline(steps, step, ';')) {
            std::istringstream words(step);
            std::string verb, what, count;
            words >> verb >> what >> count;
            if (verb == "add") {
                queue->Add(what + "\r\n", prompts, nullptr);
            } else if (verb == "flush") {
                queue->Flush(prompts, nullptr);
            } else if (verb == "close") {
                queue->Close(prompts, nullptr);
            } else if (verb == "restart") {
                // Without a close before it, this stands for a killed program: the next queue is
                // given the files and the texts, but none of the lines the old one held in memory.
                // The prompts live on, so told() covers the runs together.
                restart();
            } else if (verb == "lock") {
                file(what).failure = u"held by another program";
            } else if (verb == "full") {
                // Sets the room left from now on, not the file's total size. After "full record 4"
                // one line of three bytes fits, and the byte left over takes no part of the next
                // line.
                file(what).room = std::stoul(count);
            } else if (verb == "stuck") {
                file(what).removeFailure = u"in use";
            } else if (verb == "free") {
                file(what).failure.clear();
                file(what).removeFailure.clear();
                file(what).room = SIZE_MAX;
            } else {
                ADD_FAILURE() << "unknown step " << step;
            }
        }
    }

    std::vector<std::string> told() const {
        std::vector<std::string> texts;
        for (const std::u16string& text : prompts.texts()) texts.push_back(narrow(text));
        return texts;
    }

    MemoryRecordFiles& files;
    MessageTexts texts = shortTexts();
    RecordingPrompts prompts;
    // Declared after texts and prompts, so it is destroyed before them and what it was built with
    // is still there.
    std::unique_ptr<RecordQueue> queue;

private:
    void restart() { queue = std::make_unique<RecordQueue>(files, texts); }
    MemoryRecordFiles::File& file(const std::string& name) { return name == "side" ? files.side : files.record; }
};

const std::string lockedRecord = std::string("not written: ") + RecordPath + " | held by another program";
const std::string lockedSide = std::string("not written: ") + SidePath + " | held by another program";
// The count is of the kept lines that went in by the end of the spell, lines from the side file
// among them, without the new line whose Add ended it: A and B kept, then C added, gives 2.
std::string writtenAgain(int count) {
    return std::string("written again: ") + RecordPath + " | " + std::to_string(count);
}

// An empty record or side means that the file is not put on the disk at all, so the case of an
// empty side file has to give it the mark as content. In sideAfter "-" is a missing file, while ""
// would be one without bytes.
struct QueueCase {
    const char* what;
    std::string record, side;  // the files before the run; a side file given is on the disk
    std::string script;
    std::string recordAfter;
    std::string sideAfter;  // "-" when it is gone
    std::vector<std::string> told;
};

// The full-disk case shows how a spell is counted. With no room A and B are kept, and the one
// message goes out. With 4 bytes, adding C lets A in and leaves B and C waiting, so the spell is
// still on and nothing is told. With the room back, adding D writes B, C and D and reports 3: A is
// counted, D is not.
TEST(RecordQueue, KeepsEveryLineAndWritesThemInOrder) {
    // A spell belongs to one queue object. If the record is still locked after a restart, the
    // message comes again; lines left by an earlier run go in without a message when this run has
    // had no failure. With both files locked from the start the single message names the side
    // file, which is read before the record is tried.
    const QueueCase cases[] = {
        {"all goes well", "", "", "add A; add B; close", "A\r\nB\r\n", "-", {}},
        {"fail, fail, succeed: all in order, told once and once again",
         "",
         "",
         "lock record; add A; add B; free record; add C",
         "A\r\nB\r\nC\r\n",
         "-",
         {lockedRecord, writtenAgain(2)}},
        {"lines before the lock stay where they are",
         "0\r\n",
         "",
         "add A; lock record; add B; free record; add C",
         "0\r\nA\r\nB\r\nC\r\n",
         "-",
         {lockedRecord, writtenAgain(1)}},
        {"each failure spell is told, and its end",
         "",
         "",
         "lock record; add A; free record; add B; lock record; add C; add D; add E; free record; add F",
         "A\r\nB\r\nC\r\nD\r\nE\r\nF\r\n",
         "-",
         {lockedRecord, writtenAgain(1), lockedRecord, writtenAgain(3)}},
        {"a full disk takes whole lines only, and the spell goes on until all are in",
         "",
         "",
         "full record 0; add A; add B; full record 4; add C; free record; add D",
         "A\r\nB\r\nC\r\nD\r\n",
         "-",
         {std::string("not written: ") + RecordPath + " | the disk is full", writtenAgain(3)}},
        {"lines kept: they are in the side file, and the close tells nothing",
         "0\r\n",
         "",
         "lock record; add A; add B; close",
         "0\r\n",
         "A\r\nB\r\n",
         {lockedRecord}},
        {"close with nothing kept leaves no side file",
         "",
         "",
         "lock record; add A; free record; add B; close",
         "A\r\nB\r\n",
         "-",
         {lockedRecord, writtenAgain(1)}},
        {"start with a side file: its lines go in first, and the side file goes",
         "0\r\n",
         "X\r\nY\r\n",
         "flush; add A",
         "0\r\nX\r\nY\r\nA\r\n",
         "-",
         {}},
        {"start with a side file while the record is locked: the new lines wait behind its lines",
         "0\r\n",
         "X\r\nY\r\n",
         "lock record; flush; add A; free record; add B",
         "0\r\nX\r\nY\r\nA\r\nB\r\n",
         "-",
         {lockedRecord, writtenAgain(3)}},
        {"the side file's lines first, even when the start's flush did not come",
         "",
         "X\r\n",
         "add A",
         "X\r\nA\r\n",
         "-",
         {}},
        {"close, restart: the kept lines reach the record in the next run",
         "0\r\n",
         "",
         "lock record; add A; add B; close; restart; free record; flush; add C",
         "0\r\nA\r\nB\r\nC\r\n",
         "-",
         {lockedRecord}},
        {"closed while the side file's lines wait: the new ones go behind them",
         "",
         "X\r\n",
         "lock record; add A; close",
         "",
         "X\r\nA\r\n",
         {lockedRecord}},
        {"closed while the side file's lines wait for room: only the lines it lacks are added to it",
         "",
         "X\r\n",
         "full record 0; add A; close",
         "",
         "X\r\nA\r\n",
         {std::string("not written: ") + RecordPath + " | the disk is full"}},
        {"locked over two runs, then all in order",
         "",
         "",
         "lock record; add A; close; restart; add B; close; restart; free record; add C",
         "A\r\nB\r\nC\r\n",
         "-",
         {lockedRecord, lockedRecord}},
        {"killed during a spell: the kept lines are in the side file already",
         "0\r\n",
         "",
         "lock record; add A; add B; restart; free record; flush",
         "0\r\nA\r\nB\r\n",
         "-",
         {lockedRecord}},
        {"side file unwritable too: the operator is told at the close how many are lost",
         "",
         "",
         "lock record; lock side; add A; add B; close",
         "",
         "-",
         {lockedSide, std::string("lost: 2 | ") + SidePath + " | held by another program"}},
        {"side file with room for one line: the other is lost",
         "",
         "",
         "lock record; full side 3; add A; add B; close",
         "",
         "A\r\n",
         {lockedRecord, std::string("lost: 1 | ") + SidePath + " | the disk is full"}},
        {"side file that cannot be read at start: nothing overtakes its lines",
         "",
         "X\r\n",
         "lock side; flush; add A; free side; add B",
         "X\r\nA\r\nB\r\n",
         "-",
         {lockedSide, writtenAgain(2)}},
        {"side file that cannot be removed: its lines are in, the later ones wait until it goes",
         "",
         "X\r\n",
         "stuck side; flush; add A; free side; add B",
         "X\r\nA\r\nB\r\n",
         "-",
         {std::string("not written: ") + SidePath + " | in use", writtenAgain(1)}},
        {"side file that cannot be removed, then closed: the next run writes only what the record lacks",
         "",
         "X\r\n",
         "stuck side; flush; add A; close; restart; free side; flush",
         "X\r\nA\r\n",
         "-",
         {std::string("not written: ") + SidePath + " | in use"}},
        // A run stopped (killed, or the power cut) part-way through taking the side file.
        {"stopped after the side file's lines went in, before it was removed: none doubled",
         "0\r\nX\r\nY\r\n",
         "X\r\nY\r\n",
         "flush; add A",
         "0\r\nX\r\nY\r\nA\r\n",
         "-",
         {}},
        {"stopped after the first of them went in: the rest follow",
         "0\r\nX\r\n",
         "X\r\nY\r\nZ\r\n",
         "flush",
         "0\r\nX\r\nY\r\nZ\r\n",
         "-",
         {}},
        {"only the side file's first lines count, not a line like its last",
         "Y\r\n",
         "X\r\nY\r\n",
         "flush",
         "Y\r\nX\r\nY\r\n",
         "-",
         {}},
        {"a side file with the mark and the header: only its lines go in",
         "",
         "\xEF\xBB\xBF" + ProductionHeaderLine() + "X\r\n",
         "flush",
         "X\r\n",
         "-",
         {}},
        {"an empty side file goes", "0\r\n", "\xEF\xBB\xBF", "flush", "0\r\n", "-", {}},
    };
    for (const QueueCase& c : cases) {
        MemoryRecordFiles files;
        if (!c.record.empty()) files.record.put(c.record);
        if (!c.side.empty()) files.side.put(c.side);
        QueueRun run(files);
        run.run(c.script);
        EXPECT_EQ(files.record.bytes, c.recordAfter) << c.what;
        EXPECT_EQ(files.side.exists ? files.side.bytes : "-", c.sideAfter) << c.what;
        EXPECT_EQ(run.told(), c.told) << c.what;
    }
}

// The side file's lines alone, then the side file removed, and only then the next line: a run stopped at any
// point leaves the record ending with the side file's first lines, which the next start sees.
TEST(RecordQueue, RemovesTheSideFileBeforeAnyOtherLineFollowsItsLines) {
    MemoryRecordFiles files;
    files.side.put("X\r\nY\r\n");
    QueueRun run(files);
    run.run("add A");
    // The numbers are lines offered and lines taken. The record is read because the side file has
    // lines: its end is compared with their beginning, so a record ending in X with X, Y, Z
    // waiting gets just Y and Z. Were A appended together with X and Y, the record would no longer
    // end with the side file's first lines, and a stop before the removal would double them.
    const std::vector<std::string> expected = {"read side", "read record", "append record 2 -> 2", "remove side",
                                               "append record 1 -> 1"};
    EXPECT_EQ(files.transcript, expected);
    EXPECT_EQ(files.record.bytes, "X\r\nY\r\nA\r\n");
}

// A kept line goes to the side file at once; the kept lines are tried again before each new line and go in
// together, once each, then the side file goes, then the new line.
TEST(RecordQueue, RetriesTheKeptLinesBeforeEachNewLine) {
    MemoryRecordFiles files;
    QueueRun run(files);
    // Adding B tries A again; as that fails, B is not offered to the record, where it would
    // overtake A, and goes straight to the side file.
    run.run("lock record; add A; add B");
    EXPECT_EQ(run.queue->keptLines(), 2u);
    run.run("free record; add C");
    EXPECT_EQ(run.queue->keptLines(), 0u);
    // The side file is looked for once, on the first Add. When A fails again, B alone is added to
    // the side file, which has A already. Then A and B go in as one append of 2, the side file is
    // removed, and C follows in an append of its own.
    const std::vector<std::string> expected = {
        "read side",          "append record 1 -> 0", "append side 1 -> 1", "append record 1 -> 0",
        "append side 1 -> 1", "append record 2 -> 2", "remove side",        "append record 1 -> 1"};
    EXPECT_EQ(files.transcript, expected);
}

TEST(RecordQueue, TellsWithTheProgramsCaptionAndAWarning) {
    MemoryRecordFiles files;
    const MessageTexts texts(MessageTexts::Language::English);
    RecordingPrompts prompts;
    RecordQueue queue(files, texts);
    // Just an address to recognise: the prompts must receive the same pointer that the caller
    // gave.
    int owner = 0;
    // This Add goes through and looks at the side file while that still works. The later failure
    // is therefore met at the record, and the message names the record, not the side file.
    ASSERT_TRUE(queue.Add("0\r\n", prompts, &owner));
    files.record.failure = u"Access is denied. (error 5)";
    files.side.failure = u"The disk is full. (error 112)";
    EXPECT_FALSE(queue.Add("A\r\n", prompts, &owner));
    queue.Close(prompts, &owner);
    const std::vector<PromptEvent> expected = {
        {PromptEvent::Kind::Message, &owner, ApplicationName,
         FillIn(texts.msg_record_not_written, {u"C:\\Line\\QuelmPair-log.csv", u"Access is denied. (error 5)"}),
         PromptIcon::Warning, true},
        {PromptEvent::Kind::Message, &owner, ApplicationName,
         FillIn(texts.msg_record_lines_lost,
                {u"1", u"C:\\Line\\QuelmPair-log.pending.csv", u"The disk is full. (error 112)"}),
         PromptIcon::Warning, true},
    };
    EXPECT_EQ(prompts.events, expected);
}

TEST(RecordQueue, AddAnswersWhetherTheLineIsInTheRecord) {
    MemoryRecordFiles files;
    RecordingPrompts prompts;
    const MessageTexts texts;
    RecordQueue queue(files, texts);
    EXPECT_TRUE(queue.Add("A\r\n", prompts, nullptr));
    files.record.failure = u"locked";
    // False means kept, not refused: the later Flush writes B without a second Add.
    EXPECT_FALSE(queue.Add("B\r\n", prompts, nullptr));
    EXPECT_FALSE(queue.Flush(prompts, nullptr));
    files.record.failure.clear();
    EXPECT_TRUE(queue.Flush(prompts, nullptr));
    EXPECT_EQ(files.record.bytes, "A\r\nB\r\n");
}

// A line is cut after a line end that stands outside quotes. In the doubled-quotes case the two
// quotes after a close the field and open it again, so the CR LF behind them is still inside, and
// the one after ,1 ends the line.
TEST(RecordQueue, SplitsARecordsTextIntoWholeLines) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> lines;
    };
    const std::string header = ProductionHeaderLine();
    // A cut-off last line is completed because the next line written would otherwise be joined to
    // it: b,2 gets CR LF, and b with a lone CR gets just the LF it lacks. The header is dropped as
    // the first line; further down it is kept like other text.
    const Case cases[] = {
        {"nothing", "", {}},
        {"the mark alone", "\xEF\xBB\xBF", {}},
        {"mark and header", "\xEF\xBB\xBF" + header, {}},
        {"lines after them", "\xEF\xBB\xBF" + header + "a,1\r\nb,2\r\n", {"a,1\r\n", "b,2\r\n"}},
        {"without mark and header", "a,1\r\nb,2\r\n", {"a,1\r\n", "b,2\r\n"}},
        {"the header only where it is the first line", "a,1\r\n" + header, {"a,1\r\n", header}},
        {"a line end inside quotes belongs to its field", "\"x\r\ny\",1\r\nb\r\n", {"\"x\r\ny\",1\r\n", "b\r\n"}},
        {"doubled quotes inside quotes", "\"a\"\"\r\n\",1\r\nb\r\n", {"\"a\"\"\r\n\",1\r\n", "b\r\n"}},
        {"LF alone ends a line too", "a\nb\r\n", {"a\n", "b\r\n"}},
        {"empty lines dropped", "\r\na\r\n\n\r\nb\r\n", {"a\r\n", "b\r\n"}},
        {"a cut-off last line gets its line end", "a\r\nb,2", {"a\r\n", "b,2\r\n"}},
        {"cut off after its CR", "a\r\nb\r", {"a\r\n", "b\r\n"}},
        {"a CR alone at the end is nothing", "a\r\n\r", {"a\r\n"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitRecordLines(c.text), c.lines) << c.what;
}

// The extension gives way to .pending.csv whatever its case, so RECORD.CSV loses its capitals
// there. A name without an extension has the ending added, and an empty path yields the ending
// alone.
TEST(RecordQueue, SideFileStandsBesideTheRecord) {
    struct Case {
        std::u16string record;
        const char* side;
    };
    const Case cases[] = {
        {u"C:\\Program Files\\QuelmPair\\Amber24\\QuelmPair-log.csv",
         "C:\\Program Files\\QuelmPair\\Amber24\\QuelmPair-log.pending.csv"},
        {u"D:\\x\\RECORD.CSV", "D:\\x\\RECORD.pending.csv"},
        {u"log", "log.pending.csv"},
        {u"", ".pending.csv"},
    };
    for (const Case& c : cases) EXPECT_EQ(narrow(RecordSideFilePath(c.record)), c.side) << narrow(c.record);
}

}  // namespace
