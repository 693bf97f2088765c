// The serial counter saved before every write: what reaches the file and when, what a write is refused
// with, and what the operator is told when the counter cannot be put back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "model/CounterStore.h"
#include "tests/support/FailingFiles.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TextConversions.h"

namespace {

std::string withCounter(const std::string& counter) {
    return "<QuelmPair><Device name='a' id='1'/><RFID>" + counter + "</RFID></QuelmPair>";
}

const MessageTexts texts(MessageTexts::Language::English);
constexpr CounterStore::Setting loadedElevated{true, true};

struct CounterFile {
    explicit CounterFile(const std::string& content = withCounter("100")) {
        dir.write(u"QuelmPair.xml", content);
        table.rfidCounter = 100;
    }
    std::u16string path() const { return dir.file(u"QuelmPair.xml"); }
    std::string content() const { return dir.read(u"QuelmPair.xml"); }
    TempDirectory dir;
    ModelTable table;
};

// A write: the file holds the counter after it before the first register, memory follows after the block.
TEST(CounterStore, ASerialIsInTheFileBeforeItIsWritten) {
    CounterFile file;
    CounterStore store(file.path(), file.table, texts, loadedElevated);
    EXPECT_FALSE(store.Reserve());
    EXPECT_EQ(file.content(), withCounter("102"));
    EXPECT_EQ(file.table.rfidCounter, 100) << "the block carries the serial in memory";
    store.Commit();
    EXPECT_EQ(file.table.rfidCounter, 102);
    // The close finds the file as memory has it: nothing to write, nothing to tell.
    file.dir.write(u"QuelmPair.xml", withCounter("102 "));
    EXPECT_FALSE(store.SaveAtClose());
    EXPECT_EQ(file.content(), withCounter("102 ")) << "saved at the close although nothing changed";

    // A block that failed gives its serial back to the file.
    EXPECT_FALSE(store.Reserve());
    EXPECT_EQ(file.content(), withCounter("104"));
    EXPECT_FALSE(store.Release());
    EXPECT_EQ(file.content(), withCounter("102"));
    EXPECT_EQ(file.table.rfidCounter, 102);
}

// The load failed (a scanner held the file), so memory holds the default 2: writing it back would hand out
// every serial since 2 again. Neither a write nor the close touches the file, however readable it is now.
TEST(CounterStore, ACounterThatDidNotComeFromTheFileIsNeverWritten) {
    CounterFile file(withCounter("5000"));
    file.table.rfidCounter = ModelTable::FirstRfid;
    CounterStore store(file.path(), file.table, texts, {false, true});
    const std::optional<std::u16string> refusal = store.Reserve();
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find(texts.msg_counter_not_read), std::u16string::npos) << narrow(*refusal);
    EXPECT_NE(refusal->find(file.path()), std::u16string::npos) << narrow(*refusal);
    EXPECT_FALSE(store.SaveAtClose());
    EXPECT_EQ(file.content(), withCounter("5000"));
}

// A save that fails refuses the write, with the file, the system's reason and the advice that fits the
// failure and the program's rights. Each case fails one step of the save the way the system does.
TEST(CounterStore, ARefusedWriteSaysWhatToDo) {
    const struct {
        const char* what;
        FailingFiles::Step step;
        SystemError::Code error;
        bool readOnlyFile;
        bool elevated;
        std::u16string MessageTexts::*advice;
    } cases[] = {
        {"started directly: no new file in the folder", FailingFiles::Step::CreateNew, SystemError::accessDenied, false,
         false, &MessageTexts::msg_advice_start_menu},
        {"elevated, and still no right", FailingFiles::Step::CreateNew, SystemError::accessDenied, false, true,
         &MessageTexts::msg_advice_no_rights},
        {"full disk", FailingFiles::Step::Write, SystemError::diskFull, false, false,
         &MessageTexts::msg_advice_disk_full},
        {"held open by an editor", FailingFiles::Step::Read, SystemError::inUse, false, false,
         &MessageTexts::msg_advice_in_use},
        {"read-only file", FailingFiles::Step::Nothing, 0, true, false, &MessageTexts::msg_advice_read_only},
        {"a failing device, elevated", FailingFiles::Step::Flush, SystemError::deviceFault, false, true,
         &MessageTexts::msg_advice_other},
    };
    for (const auto& c : cases) {
        CounterFile file;
        const std::filesystem::path path = file.dir.path(u"QuelmPair.xml");
        const auto writable = std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                              std::filesystem::perms::others_write;
        if (c.readOnlyFile) std::filesystem::permissions(path, writable, std::filesystem::perm_options::remove);
        FailingFiles files(c.step, c.error);
        CounterStore store(file.path(), file.table, texts, {true, c.elevated}, files);

        const std::optional<std::u16string> refusal = store.Reserve();
        ASSERT_TRUE(refusal) << c.what;
        EXPECT_EQ(refusal->find(u"Nothing was written."), 0u) << c.what << ": " << narrow(*refusal);
        EXPECT_NE(refusal->find(file.path()), std::u16string::npos) << c.what;
        EXPECT_NE(refusal->find(texts.*c.advice), std::u16string::npos) << c.what << ": " << narrow(*refusal);
        if (c.error != 0) {
            EXPECT_NE(refusal->find(SystemError::text(c.error)), std::u16string::npos)
                << c.what << ": " << narrow(*refusal);
        }
        if (c.readOnlyFile) std::filesystem::permissions(path, writable, std::filesystem::perm_options::add);
        EXPECT_EQ(file.content(), withCounter("100")) << c.what;
        EXPECT_EQ(file.table.rfidCounter, 100) << c.what;

        // Every press tries again: once the file can be saved, writing resumes by itself.
        files.mend();
        EXPECT_FALSE(store.Reserve()) << c.what;
        EXPECT_EQ(file.content(), withCounter("102")) << c.what;
    }
}

// A serial that cannot be given back is skipped, never repeated, and the operator is told once a spell of
// failures: again after a save has reached the file in between.
TEST(CounterStore, AFailedPutBackIsToldOncePerSpell) {
    CounterFile file;
    FailingFiles files(FailingFiles::Step::Nothing, 0);
    CounterStore store(file.path(), file.table, texts, loadedElevated, files);
    ASSERT_FALSE(store.Reserve());
    files.failFrom(FailingFiles::Step::Replace, SystemError::deviceFault);
    const std::optional<std::u16string> told = store.Release();
    ASSERT_TRUE(told);
    EXPECT_NE(told->find(file.path()), std::u16string::npos) << narrow(*told);
    EXPECT_NE(told->find(u"at most one is skipped"), std::u16string::npos) << narrow(*told);
    EXPECT_EQ(file.content(), withCounter("102")) << "a gap, not a repeat";
    EXPECT_FALSE(store.SaveAtClose()) << "told twice in one spell";

    files.mend();
    ASSERT_FALSE(store.Reserve()) << "the same serial again: it never went into a finished block";
    EXPECT_EQ(file.content(), withCounter("102"));
    files.failFrom(FailingFiles::Step::Replace, SystemError::deviceFault);
    EXPECT_TRUE(store.Release()) << "a new spell after a save that reached the file";
    EXPECT_FALSE(store.Release());
    // The close puts the file back to memory once it can.
    files.mend();
    EXPECT_FALSE(store.SaveAtClose());
    EXPECT_EQ(file.content(), withCounter("100"));
}

}  // namespace
