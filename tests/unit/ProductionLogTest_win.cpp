// QuelmPair-log.csv on the disk: a new file's mark and header, lines added to what is there, a cut-off last
// line left on its own, and a file that cannot be written told once without stopping anything.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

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
    ProductionLog log{path};
};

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

struct Blocker {
    const char* what;
    DWORD error;  // the system's error the message names
    // Makes the file unwritable; returns what undoes it.
    std::function<std::function<void()>(const std::u16string& path)> block;
};

TEST_F(ProductionLogFile, AFileThatCannotBeWrittenIsToldOnceAndProductionGoesOn) {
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
        ProductionLog blocked(file);
        RecordingPrompts told;
        const std::function<void()> undo = blocker.block(file);
        const HWND owner = GetDesktopWindow();
        EXPECT_FALSE(blocked.Append(attemptFor(u"M310", 1), told, owner)) << blocker.what;
        EXPECT_FALSE(blocked.Append(attemptFor(u"M310", 2), told, owner)) << blocker.what;
        ASSERT_EQ(told.events.size(), 1u) << blocker.what << ": told once per run";
        const PromptEvent& message = told.events[0];
        EXPECT_EQ(message.kind, PromptEvent::Kind::Message);
        EXPECT_EQ(message.caption, u"Warning");
        EXPECT_EQ(message.icon, PromptIcon::Warning);
        EXPECT_EQ(message.owner, owner);
        EXPECT_NE(message.text.find(file), std::u16string::npos) << narrow(message.text);
        EXPECT_NE(message.text.find(u"(error " + widen(std::to_string(blocker.error)) + u")"), std::u16string::npos)
            << blocker.what << ": " << narrow(message.text);
        undo();
        if (blocker.error == ERROR_PATH_NOT_FOUND) continue;
        EXPECT_EQ(place.read(u"QuelmPair-log.csv"), std::string(Bom) + "kept\r\n") << blocker.what;
        // Once the file can be written again the record goes on, and says nothing more.
        EXPECT_TRUE(blocked.Append(attemptFor(u"M310", 3), told, owner)) << blocker.what;
        EXPECT_EQ(told.events.size(), 1u);
        const std::string text = place.read(u"QuelmPair-log.csv");
        EXPECT_EQ(text.compare(0, 9, std::string(Bom) + "kept\r\n"), 0) << text;
        EXPECT_NE(text.find(",3,"), std::string::npos) << text;
    }
}

}  // namespace
