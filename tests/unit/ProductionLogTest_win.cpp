// QuelmPair-log.csv on the disk: a new file's mark and header, lines added to what is there, a cut-off last
// line left on its own, and a file that cannot be written told once a spell without stopping anything or losing
// a line: the lines kept and written in order once it can be, or carried over in the side file to the next run.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/ModelTableFile.h"
#include "pages/ProductionLog.h"
#include "platform/win32/Handles.h"
#include "platform/win32/WideText.h"
#include "tests/support/RecordingPrompts.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TextConversions.h"

namespace {

constexpr char Bom[] = "\xEF\xBB\xBF";

WriteAttempt attemptFor(const char16_t* model, uint16_t serial) {
    WriteAttempt attempt;
    attempt.page = u"2.4G";
    attempt.models = {{model, 0x0310}};
    attempt.serial = serial;
    attempt.dateWritten = {2024, 3, 5};
    attempt.receiver = u"1BCF:0501";
    attempt.outcome = WriteOutcome::Done;
    return attempt;
}

std::string isoNow() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    char text[32];
    snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", now.wYear, now.wMonth, now.wDay, now.wHour,
             now.wMinute, now.wSecond);
    return text;
}

std::string thisComputer() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    GetComputerNameW(name, &length);
    return narrow(fromWide(name));
}

class ProductionLogFile : public testing::Test {
protected:
    // The line the log should have written for the attempt, with the stamp it gave it.
    static std::string stamped(WriteAttempt attempt, const std::string& line) {
        const size_t comma = line.find(',');
        attempt.time = {};
        attempt.computer = widen(thisComputer());
        std::string expected = FormatProductionLine(attempt);
        return line.substr(0, comma) + expected.substr(expected.find(','));
    }

    // The lines after the mark and header, split at CRLF.
    std::string body() const {
        const std::string text = folder.read(u"QuelmPair-log.csv");
        const std::string head = std::string(Bom) + ProductionHeaderLine();
        return text.compare(0, head.size(), head) == 0 ? text.substr(head.size()) : "<no header> " + text;
    }

    TempDirectory folder;
    std::u16string path = folder.file(u"QuelmPair-log.csv");
    RecordingPrompts prompts;
    MessageTexts texts;
    ProductionLog log{path, texts};
};

// Another program's handle on the file that shares nothing, as a spreadsheet that has it open holds it.
UniqueHandle lockedByAnotherProgram(const std::u16string& file) {
    UniqueHandle lock(
        CreateFileW(wide(file), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(lock) << narrow(file);
    return lock;
}

TEST_F(ProductionLogFile, ANewFileGetsTheMarkTheHeaderAndTheLine) {
    const std::string before = isoNow();
    ASSERT_TRUE(log.Append(attemptFor(u"M310", 17), prompts, nullptr));
    const std::string after = isoNow();
    const std::string line = body();
    // Stamped with the local time of the append and this computer's name.
    const std::string time = line.substr(0, line.find(','));
    EXPECT_GE(time, before);
    EXPECT_LE(time, after);
    EXPECT_EQ(line, stamped(attemptFor(u"M310", 17), line));
    EXPECT_NE(line.find("," + thisComputer() + ",2.4G,M310,0x0310,17,"), std::string::npos) << line;
    EXPECT_TRUE(prompts.events.empty());
}

TEST_F(ProductionLogFile, AddsToWhatIsThere) {
    struct Case {
        const char* what;
        std::string existing;   // the file's bytes before the append
        std::string separator;  // what must come between them and the new line
    };
    const std::string header = std::string(Bom) + ProductionHeaderLine();
    const Case cases[] = {
        {"an empty file gets the header", "", header},
        {"whole lines kept", header + "earlier,line\r\n", ""},
        {"a line ended by LF alone", header + "earlier,line\n", ""},
        {"a file without our header is left as it is", "someone's,notes\r\n", ""},
        {"a line cut off by a power cut stays on its own", header + "2024-03-05T08:09:07,LINE-3,2.4", "\r\n"},
        {"a line cut off after its CR", header + "earlier,line\r", "\r\n"},
        {"a cut-off header", "\xEF\xBB\xBFtime,comp", "\r\n"},
    };
    for (const Case& c : cases) {
        folder.write(u"QuelmPair-log.csv", c.existing);
        ASSERT_TRUE(log.Append(attemptFor(u"K20", 9), prompts, nullptr)) << c.what;
        const std::string text = folder.read(u"QuelmPair-log.csv");
        ASSERT_EQ(text.compare(0, c.existing.size(), c.existing), 0) << c.what << ": the earlier bytes changed";
        const std::string added = text.substr(c.existing.size());
        ASSERT_EQ(added.compare(0, c.separator.size(), c.separator), 0) << c.what << ": " << added;
        const std::string line = added.substr(c.separator.size());
        EXPECT_EQ(line, stamped(attemptFor(u"K20", 9), line)) << c.what;
    }
    EXPECT_TRUE(prompts.events.empty());
}

TEST_F(ProductionLogFile, LinesFollowEachOtherInOrder) {
    for (uint16_t serial = 1; serial <= 3; ++serial)
        ASSERT_TRUE(log.Append(attemptFor(u"M310", serial), prompts, nullptr));
    const std::string lines = body();
    const size_t first = lines.find(",1,"), second = lines.find(",2,"), third = lines.find(",3,");
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_NE(third, std::string::npos);
    size_t ends = 0;
    for (size_t at = lines.find("\r\n"); at != std::string::npos; at = lines.find("\r\n", at + 2)) ++ends;
    EXPECT_EQ(ends, 3u);
}

// A viewer that reads the file and lets others write it does not stop the record.
TEST_F(ProductionLogFile, AReaderSharingTheFileDoesNotStopIt) {
    ASSERT_TRUE(log.Append(attemptFor(u"M310", 1), prompts, nullptr));
    const UniqueHandle reader(CreateFileW(wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(reader);
    EXPECT_TRUE(log.Append(attemptFor(u"M310", 2), prompts, nullptr));
    EXPECT_NE(body().find(",2,"), std::string::npos);
    EXPECT_TRUE(prompts.events.empty());
}

// The lines of a spreadsheet's hours are kept while it holds the file, each with the time of its own attempt,
// and go in, in order, before the first line after it lets go.
TEST_F(ProductionLogFile, LinesKeptWhileAnotherProgramHoldsTheFileGoInInOrder) {
    ASSERT_TRUE(log.Append(attemptFor(u"M310", 1), prompts, nullptr));
    const std::string before = folder.read(u"QuelmPair-log.csv");
    UniqueHandle lock = lockedByAnotherProgram(path);
    const std::string keptFrom = isoNow();
    EXPECT_FALSE(log.Append(attemptFor(u"M310", 2), prompts, nullptr));
    EXPECT_FALSE(log.Append(attemptFor(u"K20", 3), prompts, nullptr));
    const std::string keptTo = isoNow();
    // A second later at least, so that a line stamped when it reached the file would show a later time.
    Sleep(1100);
    lock.reset();
    EXPECT_EQ(folder.read(u"QuelmPair-log.csv"), before);
    EXPECT_TRUE(log.Append(attemptFor(u"M310", 4), prompts, nullptr));

    const std::string lines = body();
    std::vector<std::string> rows;
    for (size_t at = 0; at < lines.size();) {
        const size_t end = lines.find("\r\n", at);
        rows.push_back(lines.substr(at, end - at + 2));
        at = end + 2;
    }
    ASSERT_EQ(rows.size(), 4u) << lines;
    const std::pair<const char16_t*, uint16_t> attempts[] = {{u"M310", 1}, {u"M310", 2}, {u"K20", 3}, {u"M310", 4}};
    for (size_t k = 0; k < rows.size(); ++k)
        EXPECT_EQ(rows[k], stamped(attemptFor(attempts[k].first, attempts[k].second), rows[k])) << k;
    for (const size_t kept : {1u, 2u}) {
        const std::string time = rows[kept].substr(0, rows[kept].find(','));
        EXPECT_GE(time, keptFrom) << rows[kept];
        EXPECT_LE(time, keptTo) << rows[kept] << ": stamped when it reached the file, not at its attempt";
    }
    // Told once when it could not, with the file and the system's reason, and once when the kept lines are in.
    ASSERT_EQ(prompts.events.size(), 2u);
    for (const PromptEvent& event : prompts.events) {
        EXPECT_EQ(event.caption, ApplicationName);
        EXPECT_EQ(event.icon, PromptIcon::Warning);
    }
    const std::u16string& notWritten = prompts.events[0].text;
    EXPECT_NE(notWritten.find(path), std::u16string::npos) << narrow(notWritten);
    EXPECT_NE(notWritten.find(u"(error 32)"), std::u16string::npos) << narrow(notWritten);
    EXPECT_EQ(prompts.events[1].text, FillIn(texts.msg_record_written_again, {path, u"2"}));
    EXPECT_FALSE(folder.exists(u"QuelmPair-log.pending.csv"));
}

struct Blocker {
    const char* what;
    DWORD error;  // the system's error the message names
    // Makes the file unwritable; returns what undoes it.
    std::function<std::function<void()>(const std::u16string& path)> block;
};

TEST_F(ProductionLogFile, AFileThatCannotBeWrittenIsToldOnceAndItsLinesFollowLater) {
    const Blocker blockers[] = {
        {"locked by a spreadsheet", ERROR_SHARING_VIOLATION,
         [](const std::u16string& file) -> std::function<void()> {
             auto lock = std::make_shared<UniqueHandle>(CreateFileW(
                 wide(file), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
             EXPECT_TRUE(*lock);
             return [lock] { lock->reset(); };
         }},
        // (A read-only file would be refused the same way, but Wine running as root writes it all the same.)
        {"a folder in its place", ERROR_ACCESS_DENIED,
         [](const std::u16string& file) -> std::function<void()> {
             const std::u16string kept = file + u".kept";
             EXPECT_TRUE(MoveFileW(wide(file), wide(kept)));
             EXPECT_TRUE(CreateDirectoryW(wide(file), nullptr));
             return [file, kept] {
                 RemoveDirectoryW(wide(file));
                 MoveFileW(wide(kept), wide(file));
             };
         }},
        {"its folder gone", ERROR_PATH_NOT_FOUND, [](const std::u16string&) -> std::function<void()> { return [] {}; }},
    };
    for (const Blocker& blocker : blockers) {
        TempDirectory place;
        const std::u16string file = blocker.error == ERROR_PATH_NOT_FOUND ? place.file(u"gone/QuelmPair-log.csv")
                                                                          : place.file(u"QuelmPair-log.csv");
        if (blocker.error != ERROR_PATH_NOT_FOUND) place.write(u"QuelmPair-log.csv", std::string(Bom) + "kept\r\n");
        ProductionLog blocked(file, texts);
        RecordingPrompts told;
        const std::function<void()> undo = blocker.block(file);
        const HWND owner = GetDesktopWindow();
        EXPECT_FALSE(blocked.Append(attemptFor(u"M310", 1), told, owner)) << blocker.what;
        EXPECT_FALSE(blocked.Append(attemptFor(u"M310", 2), told, owner)) << blocker.what;
        ASSERT_EQ(told.events.size(), 1u) << blocker.what << ": told once until it can be written again";
        const PromptEvent& message = told.events[0];
        EXPECT_EQ(message.kind, PromptEvent::Kind::Message);
        EXPECT_EQ(message.caption, ApplicationName);
        EXPECT_EQ(message.icon, PromptIcon::Warning);
        EXPECT_EQ(message.owner, owner);
        EXPECT_NE(message.text.find(file), std::u16string::npos) << narrow(message.text);
        EXPECT_NE(message.text.find(u"(error " + widen(std::to_string(blocker.error)) + u")"), std::u16string::npos)
            << blocker.what << ": " << narrow(message.text);
        undo();
        if (blocker.error == ERROR_PATH_NOT_FOUND) continue;
        EXPECT_EQ(place.read(u"QuelmPair-log.csv"), std::string(Bom) + "kept\r\n") << blocker.what;
        // Once the file can be written again the kept lines go in first, in order, and the operator hears of it.
        EXPECT_TRUE(blocked.Append(attemptFor(u"M310", 3), told, owner)) << blocker.what;
        ASSERT_EQ(told.events.size(), 2u) << blocker.what;
        EXPECT_EQ(told.events[1].text, FillIn(texts.msg_record_written_again, {file, u"2"})) << blocker.what;
        EXPECT_EQ(told.events[1].owner, owner);
        const std::string text = place.read(u"QuelmPair-log.csv");
        EXPECT_EQ(text.compare(0, 9, std::string(Bom) + "kept\r\n"), 0) << text;
        const size_t first = text.find(",1,"), second = text.find(",2,"), third = text.find(",3,");
        EXPECT_LT(first, second) << text;
        EXPECT_LT(second, third) << text;
        EXPECT_NE(third, std::string::npos) << text;
    }
}

// At the close the lines still kept wait in the side file beside the record, a file like it; the next start
// puts them into the record before anything of its own, and the side file goes.
TEST_F(ProductionLogFile, KeptLinesWaitInTheSideFileForTheNextStart) {
    ASSERT_TRUE(log.Append(attemptFor(u"M310", 1), prompts, nullptr));
    const std::string before = folder.read(u"QuelmPair-log.csv");
    {
        const UniqueHandle lock = lockedByAnotherProgram(path);
        EXPECT_FALSE(log.Append(attemptFor(u"M310", 2), prompts, nullptr));
        EXPECT_FALSE(log.Append(attemptFor(u"K20", 3), prompts, nullptr));
        log.Close(prompts, nullptr);
    }
    EXPECT_EQ(folder.read(u"QuelmPair-log.csv"), before);
    EXPECT_EQ(prompts.events.size(), 1u) << "nothing more to tell at the close";
    const std::string head = std::string(Bom) + ProductionHeaderLine();
    const std::string side = folder.read(u"QuelmPair-log.pending.csv");
    ASSERT_EQ(side.compare(0, head.size(), head), 0) << side;
    const std::string waiting = side.substr(head.size());
    const size_t second = waiting.find("\r\n") + 2;
    EXPECT_EQ(waiting.substr(0, second), stamped(attemptFor(u"M310", 2), waiting.substr(0, second)));
    EXPECT_EQ(waiting.substr(second), stamped(attemptFor(u"K20", 3), waiting.substr(second)));

    RecordingPrompts nextRun;
    ProductionLog next{path, texts};
    next.Start(nextRun, nullptr);
    EXPECT_EQ(folder.read(u"QuelmPair-log.csv"), before + waiting);
    EXPECT_FALSE(folder.exists(u"QuelmPair-log.pending.csv"));
    ASSERT_TRUE(next.Append(attemptFor(u"M310", 4), nextRun, nullptr));
    const std::string after = folder.read(u"QuelmPair-log.csv");
    EXPECT_EQ(after.compare(0, before.size() + waiting.size(), before + waiting), 0) << after;
    EXPECT_NE(after.find(",4,", before.size() + waiting.size()), std::string::npos) << after;
    EXPECT_TRUE(nextRun.events.empty());
}

// The last run stopped somewhere while it put the side file into the record: the next start adds only what
// the record lacks, and removes the side file.
TEST_F(ProductionLogFile, AtStartTheSideFileGoesInOnceWhereverTheLastRunStopped) {
    struct Case {
        const char* what;
        std::string record;  // after the mark and header
        std::string expected;
    };
    const std::string x = "2024-03-05T08:00:00,LINE-3,2.4G,M310,0x0310,7,2024-03-05,new,1BCF:0501,done,\r\n";
    const std::string y = "2024-03-05T08:00:05,LINE-3,2.4G,M310,0x0310,9,2024-03-05,new,1BCF:0501,done,\r\n";
    const std::string earlier = "2024-03-05T07:00:00,LINE-3,2.4G,M310,0x0310,5,2024-03-05,new,1BCF:0501,done,\r\n";
    const std::string head = std::string(Bom) + ProductionHeaderLine();
    const Case cases[] = {
        {"none of its lines in", earlier, earlier + x + y},
        {"stopped before removing it", earlier + x + y, earlier + x + y},
        {"stopped after its first line", earlier + x, earlier + x + y},
        {"a record cut off by a power cut", earlier + "2024-03-05T07:59", earlier + "2024-03-05T07:59\r\n" + x + y},
    };
    for (const Case& c : cases) {
        folder.write(u"QuelmPair-log.csv", head + c.record);
        folder.write(u"QuelmPair-log.pending.csv", head + x + y);
        ProductionLog next{path, texts};
        next.Start(prompts, nullptr);
        EXPECT_EQ(folder.read(u"QuelmPair-log.csv"), head + c.expected) << c.what;
        EXPECT_FALSE(folder.exists(u"QuelmPair-log.pending.csv")) << c.what;
    }
    EXPECT_TRUE(prompts.events.empty());
}

// Only when even the side file cannot take the kept lines are they lost, and the operator is told how many.
TEST_F(ProductionLogFile, LinesThatEvenTheSideFileCannotTakeAreCounted) {
    ASSERT_TRUE(log.Append(attemptFor(u"M310", 1), prompts, nullptr));
    const std::string before = folder.read(u"QuelmPair-log.csv");
    const std::u16string sidePath = folder.file(u"QuelmPair-log.pending.csv");
    {
        const UniqueHandle recordLock = lockedByAnotherProgram(path);
        const UniqueHandle sideLock = lockedByAnotherProgram(sidePath);
        EXPECT_FALSE(log.Append(attemptFor(u"M310", 2), prompts, nullptr));
        EXPECT_FALSE(log.Append(attemptFor(u"K20", 3), prompts, nullptr));
        log.Close(prompts, nullptr);
    }
    EXPECT_EQ(folder.read(u"QuelmPair-log.csv"), before);
    EXPECT_EQ(folder.read(u"QuelmPair-log.pending.csv"), "");
    ASSERT_EQ(prompts.events.size(), 2u);
    const std::u16string& lost = prompts.events[1].text;
    const std::u16string pattern = texts.msg_record_lines_lost;
    const std::u16string told = FillIn(pattern.substr(0, pattern.find(u"%3")), {u"2", sidePath});
    EXPECT_EQ(lost.compare(0, told.size(), told), 0) << narrow(lost);
    EXPECT_NE(lost.find(u"(error 32)"), std::u16string::npos) << narrow(lost);
    EXPECT_EQ(prompts.events[1].caption, ApplicationName);
    EXPECT_EQ(prompts.events[1].icon, PromptIcon::Warning);
}

}  // namespace
