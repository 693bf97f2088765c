// The counter saved after every advance: what reaches the file, and what the operator is told when it
// does not.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "model/CounterStore.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TextConversions.h"

namespace {

const std::string withCounter(const std::string& counter) {
    return "<QuelmPair><Device name='a' id='1'/><RFID>" + counter + "</RFID></QuelmPair>";
}

TEST(CounterStore, EveryAdvanceReachesTheFileAtOnce) {
    TempDirectory dir;
    dir.write(u"QuelmPair.xml", withCounter("100"));
    ModelTable table;
    table.rfidCounter = 100;
    CounterStore store(dir.file(u"QuelmPair.xml"), table);
    EXPECT_FALSE(store.AdvanceAndSave());
    EXPECT_EQ(dir.read(u"QuelmPair.xml"), withCounter("102"));
    EXPECT_FALSE(store.AdvanceAndSave());
    EXPECT_EQ(table.rfidCounter, 104);
    EXPECT_EQ(dir.read(u"QuelmPair.xml"), withCounter("104"));
    // The close saves what is in memory once more: nothing to tell.
    EXPECT_FALSE(store.Save());
    EXPECT_EQ(dir.read(u"QuelmPair.xml"), withCounter("104"));
}

// A counter that does not reach the file is told once a run, naming the file; the advance in memory stands,
// so the serial numbers of this run stay unique, and the file is left as it was.
TEST(CounterStore, ACounterThatDoesNotReachTheFileIsToldOnceWithItsPath) {
    const struct {
        const char* what;
        const char* content;  // nullptr: no file
        bool readOnly;
        const char* reason;  // a part of the text after the path
    } cases[] = {
        {"no RFID element", "<QuelmPair><Device name='a'/></QuelmPair>", false, "RFID"},
        {"not well-formed", "<QuelmPair><RFID>100</RFID>", false, ""},
        {"no file", nullptr, false, ""},
        {"read-only file", "<QuelmPair><RFID>100</RFID></QuelmPair>", true, ""},
    };
    for (const auto& c : cases) {
        TempDirectory dir;
        if (c.content) dir.write(u"QuelmPair.xml", c.content);
        const std::filesystem::path file = dir.path(u"QuelmPair.xml");
        const auto writable = std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                              std::filesystem::perms::others_write;
        if (c.readOnly) std::filesystem::permissions(file, writable, std::filesystem::perm_options::remove);
        ModelTable table;
        table.rfidCounter = 100;
        CounterStore store(dir.file(u"QuelmPair.xml"), table);

        const std::optional<std::u16string> told = store.AdvanceAndSave();
        ASSERT_TRUE(told) << c.what;
        EXPECT_NE(told->find(dir.file(u"QuelmPair.xml")), std::u16string::npos) << c.what << ": " << narrow(*told);
        EXPECT_NE(told->find(widen(c.reason)), std::u16string::npos) << c.what << ": " << narrow(*told);
        EXPECT_EQ(table.rfidCounter, 102) << c.what;
        EXPECT_FALSE(store.AdvanceAndSave()) << c.what << ": told a second time";
        EXPECT_FALSE(store.Save()) << c.what << ": told again at the close";
        EXPECT_EQ(table.rfidCounter, 104) << c.what;
        if (c.readOnly) std::filesystem::permissions(file, writable, std::filesystem::perm_options::add);
        if (c.content) EXPECT_EQ(dir.read(u"QuelmPair.xml"), c.content) << c.what;
        else
            EXPECT_EQ(dir.fileCount(), 0u) << c.what;
    }
}

}  // namespace
