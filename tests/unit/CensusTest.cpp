/*
 * Checks how receivers are recognised from their HID device paths and how a run of the chooser
 * turns what it finds into one outcome. The rule tests pass paths straight to MatchCensusRule and
 * CountInterface. The run tests give RunChooser a RecordingSystem that supplies lists of paths and
 * writes down waits, debug lines, messages and opened programs as text, so that one comparison
 * covers both content and order. The last tests cover the length limits on paths and the folder
 * taken from the launcher's own path.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "launcher/ChooserRun.h"
#include "tests/support/TextConversions.h"

namespace {

using enum ReceiverCounter;

// Builds a device path around one collection part. The instance and interface class that follow
// are the same for each call, so two paths made here differ in nothing but the part a rule looks
// at.
std::u16string hidPath(const std::string& collection) {
    return widen("\\\\?\\hid#" + collection + "#7&1d2ae0e&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}");
}

// Reads one path per line and skips blank lines. A file that cannot be opened gives an empty list.
std::vector<std::u16string> wineDevicePaths() {
    std::ifstream in(QUELM_TEST_DATA_DIR "/hid-paths-wine.txt");
    std::vector<std::u16string> paths;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) paths.push_back(widen(line));
    return paths;
}

struct RuleCase {
    std::string path;  // a whole device path
    int rule;          // 0: none holds
};

// Covers the rules one by one, then letter case, collection and interface forms, priority between
// rules, and input that must not match. A case expecting 0 means that no rule may claim the path.
TEST(CensusRules, FirstRuleThatHoldsCountsThePath) {
    const std::string tail = "#7&1d2ae0e&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
    const RuleCase cases[] = {
        // Each rule, in the case SetupAPI reports (lower) and as the fragments are written (upper).
        {"\\\\?\\hid#vid_3a7d&pid_2000&col01" + tail, 1},
        {"\\\\?\\HID#VID_3A7D&PID_2001" + tail, 2},
        {"\\\\?\\hid#vid_3a7d&pid_2002&col02" + tail, 2},
        {"\\\\?\\hid#vid_1bcf&pid_0501&col01" + tail, 3},
        {"\\\\?\\hid#vid_1bcf&pid_05c2&mi_00" + tail, 4},
        {"\\\\?\\hid#vid_04fc&pid_0538&col01" + tail, 5},
        {"\\\\?\\hid#vid_04fc&pid_05da&col01" + tail, 6},
        {"\\\\?\\hid#vid_04fc&pid_05d8&mi_00&col01" + tail, 7},
        {"\\\\?\\hid#vid_1bcf&pid_0501&col02" + tail, 8},
        {"\\\\?\\hid#vid_1bcf&pid_05c2&mi_01" + tail, 9},
        {"\\\\?\\hid#vid_04fc&pid_0538&col02" + tail, 10},
        {"\\\\?\\hid#vid_04fc&pid_05da&col02" + tail, 11},
        {"\\\\?\\hid#vid_04fc&pid_05d8&mi_01" + tail, 12},
        {"\\\\?\\hid#vid_3a7d&pid_2003" + tail, 13},
        {"\\\\?\\hid#vid_3a7d&pid_2004" + tail, 13},
        {"\\\\?\\hid#vid_3a7d&pid_2005" + tail, 13},
        {"\\\\?\\hid#vid_3a7d&pid_2006" + tail, 13},
        {"\\\\?\\hid#vid_3a7d&pid_2007" + tail, 13},
        {"\\\\?\\hid#vid_3a7d&pid_2008&col01" + tail, 13},
        {"\\\\?\\hid#vid_3a7d&pid_2010" + tail, 14},
        {"\\\\?\\hid#vid_3a7d&pid_1100&mi_02" + tail, 14},
        // Case of each letter on its own.
        {"\\\\?\\hid#Vid_1bCf&PiD_0501&cOl01" + tail, 3},
        {"\\\\?\\HID#VID_04FC&PID_05D8&MI_01" + tail, 12},
        // Collections and interfaces: a receiver's fragment alone, or with the wrong form, is no match.
        {"\\\\?\\hid#vid_1bcf&pid_0501" + tail, 0},
        {"\\\\?\\hid#vid_1bcf&pid_0501&col03" + tail, 0},
        {"\\\\?\\hid#vid_1bcf&pid_0501&mi_00" + tail, 0},
        {"\\\\?\\hid#vid_1bcf&pid_05c2&col01" + tail, 0},
        {"\\\\?\\hid#vid_1bcf&pid_05c2&mi_02" + tail, 0},
        {"\\\\?\\hid#vid_04fc&pid_05d8&col01" + tail, 0},
        {"\\\\?\\hid#vid_04fc&pid_05d8&mi_02&col02" + tail, 0},
        {"\\\\?\\hid#vid_04fc&pid_05da&mi_00" + tail, 0},
        // COL01 and the identifiers may be anywhere in the path, apart.
        {"\\\\?\\hid#vid_04fc&pid_0538#col01", 5},
        {"col02 vid_1bcf&pid_0501", 8},
        // Order: the first rule that holds decides, whatever else the path holds.
        {"vid_1bcf&pid_0501&col01&col02", 3},
        {"vid_1bcf&pid_0501&col02 vid_3a7d&pid_2000", 1},
        {"vid_3a7d&pid_2010 vid_3a7d&pid_2003", 13},
        {"vid_04fc&pid_05d8&mi_01 vid_04fc&pid_05d8&mi_00", 7},
        // Near misses and garbage.
        {"\\\\?\\hid#vid_3a7d&pid_2009" + tail, 0},
        {"\\\\?\\hid#vid_3a7d&pid_200" + tail, 0},
        {"\\\\?\\hid#vid_3a7e&pid_2000" + tail, 0},
        {"\\\\?\\hid#vid_3a7d_pid_2000" + tail, 0},
        {"vid_1bcf & pid_0501 & col01", 0},
        {"", 0},
        {"\x01\x02\xc3\xbf garbage \xe5\xa5\x8e", 0},
        {"VID_1BCF&PID_050", 0},
        {"\\\\?\\usb#vid_0781&pid_5567#4c530001230118102351&0#{a5dcbf10-6530-11d2-901f-00c04fb951ed}", 0},
    };
    for (const RuleCase& c : cases) {
        const CensusRule* rule = MatchCensusRule(widen(c.path));
        // MatchCensusRule returns null when nothing matches; that becomes 0 here, so both kinds of
        // case share one comparison.
        EXPECT_EQ(rule ? rule->number : 0, c.rule) << c.path;
    }
    // Wine's own devices must match no rule, because the decision tests mix them into their lists
    // and expect counts that come from the receivers alone.
    for (const std::u16string& path : wineDevicePaths()) EXPECT_EQ(MatchCensusRule(path), nullptr) << narrow(path);
}

// The position in the table is the priority, so moving a row changes which rule wins. Rules 3 to 7
// share SunDevice and rules 8 to 12 share SunDevice2, the first and second collections or
// interfaces of the same receivers.
TEST(CensusRules, TableIsInRuleOrderWithEachRulesCounter) {
    const ReceiverCounter counters[] = {BkDevice24G, BkDevice5G, SunDevice,  SunDevice,  SunDevice,
                                        SunDevice,   SunDevice,  SunDevice2, SunDevice2, SunDevice2,
                                        SunDevice2,  SunDevice2, SocDevice,  EntryDevice};
    const auto rules = CensusRules();
    // Must stop the test on a mismatch: the loop runs over the rules and would read past the end
    // of counters if the table were longer.
    ASSERT_EQ(rules.size(), std::size(counters));
    for (size_t k = 0; k < rules.size(); ++k) {
        EXPECT_EQ(rules[k].number, static_cast<int>(k + 1));
        EXPECT_EQ(rules[k].counter, counters[k]) << "rule " << k + 1;
    }
}

// CountInterface returns the number of the rule it counted under, or 0 for a path without a rule,
// which leaves the counters alone.
TEST(CensusRules, CountInterfaceAddsOneToTheRulesCounter) {
    CensusCounts counts;
    EXPECT_EQ(CountInterface(counts, hidPath("vid_1bcf&pid_0501&col02")), 8);
    EXPECT_EQ(CountInterface(counts, hidPath("vid_1bcf&pid_0501&col02")), 8);
    EXPECT_EQ(CountInterface(counts, hidPath("vid_3a7d&pid_1100")), 14);
    EXPECT_EQ(CountInterface(counts, u"garbage"), 0);
    // Two paths under rule 8 give 2 at index 1 (SunDevice2), and one under rule 14 gives 1 at
    // index 5 (EntryDevice).
    const std::array<uint32_t, 6> expected{0, 2, 0, 0, 0, 1};
    EXPECT_EQ(counts.counters, expected);
}

// The system as a transcript: each census hands out the next list of paths (the last one again when
// the lists run out).
class RecordingSystem : public ChooserSystem {
public:
    // Needs at least one list before a run, even if that list is empty, because a census indexes
    // into it.
    std::vector<std::vector<std::u16string>> censuses;
    std::vector<std::string> transcript;
    // When false, the wide debug lines are dropped. Tests with many paths use this to compare just
    // the waits, the totals and the outcome.
    bool recordFindLines = true;
    // Counts the censuses taken. They leave no line of their own in the transcript, so tests check
    // this number separately.
    int enumerations = 0;

    // Returns at once, so the pauses of 500 and 3000 milliseconds appear in the transcript but
    // cost the tests no time.
    void Wait(uint32_t milliseconds) override { transcript.push_back("wait " + std::to_string(milliseconds)); }
    void EnumerateHidInterfaces(const std::function<void(std::u16string_view devicePath)>& visit) override {
        // Uses the count before it is raised: with two lists, calls one, two and three get lists
        // 0, 1 and 1. If censuses were empty, size() - 1 would wrap round to a huge index.
        const size_t at = std::min(static_cast<size_t>(enumerations++), censuses.size() - 1);
        for (const std::u16string& path : censuses[at]) visit(path);
    }
    // The prefixes W and A keep wide and narrow debug output apart, so a line sent through the
    // wrong call fails the comparison.
    void DebugOutputW(std::u16string_view line) override {
        if (recordFindLines) transcript.push_back("W " + narrow(std::u16string(line)));
    }
    void DebugOutputA(std::string_view line) override { transcript.push_back("A " + std::string(line)); }
    void ShowMessage(std::u16string_view caption, std::u16string_view text) override {
        transcript.push_back("message " + narrow(std::u16string(caption)) + " | " + narrow(std::u16string(text)));
    }
    void Open(const std::u16string& path) override { transcript.push_back("open " + narrow(path)); }
};

// Gives the whole transcript entry, with the A prefix that DebugOutputA adds. The arguments follow
// the order of the printed fields, and the line ends in a bare newline, unlike the families line,
// which ends in a carriage return and a newline.
std::string pairLine(int sun, int sun2, int bk24, int bk5, int soc, int entry) {
    return "A Pair: SunDevice=" + std::to_string(sun) + ", SunDevice2=" + std::to_string(sun2) +
           ", BkDevice24G=" + std::to_string(bk24) + ", BkDevice5G=" + std::to_string(bk5) +
           " g_dwSOCDevice=" + std::to_string(soc) + " g_dwEntryDevice=" + std::to_string(entry) + "\n";
}
std::string familiesLine(int families) { return "A nFlag: " + std::to_string(families) + "\r\n"; }
// The runs of spaces around the text belong to the expected message and are compared exactly.
const std::string moreThanOne =
    "message Tips |       Find more than one quelm device, Please keep only one device.      ";
const std::string noneFound = "message Tips |       No Quelm Wireless Device detected!      ";
// Ends in a backslash because the variant's folder name is appended to it directly.
const std::string folder = "C:\\Tools\\";
std::string started(const std::string& variant) { return "open C:\\Tools\\" + variant + "\\QuelmPair.exe"; }

struct DecisionCase {
    const char* name;
    std::vector<std::string> collections;  // each a HID path's collection part, besides Wine's own devices
    std::string pair;
    // Counts families, not receivers or nonzero counters: SunDevice and SunDevice2 make one
    // family, and so do BkDevice24G and BkDevice5G. Totals of 2 and 2 for the Sunplus pair are
    // therefore still one family, and four is the largest number.
    int families;
    std::string outcome;
};

// One family starts its variant, however many receivers it has; several families give the message
// to keep one, and none gives the message that nothing was found.
TEST(ChooserRun, DecidesByTheFamiliesPresent) {
    const DecisionCase cases[] = {
        {"one 1BCF:0501",
         {"vid_1bcf&pid_0501&col01", "vid_1bcf&pid_0501&col02"},
         pairLine(1, 1, 0, 0, 0, 0),
         1,
         started("Amber24")},
        {"second collection only", {"vid_1bcf&pid_0501&col02"}, pairLine(0, 1, 0, 0, 0, 0), 1, started("Amber24")},
        {"second interface only", {"vid_04fc&pid_05d8&mi_01"}, pairLine(0, 1, 0, 0, 0, 0), 1, started("Amber24")},
        {"two Sunplus receivers",
         {"vid_1bcf&pid_0501&col01", "vid_1bcf&pid_0501&col02", "vid_1bcf&pid_05c2&mi_00", "vid_1bcf&pid_05c2&mi_01"},
         pairLine(2, 2, 0, 0, 0, 0),
         1,
         started("Amber24")},
        {"upper case", {"VID_04FC&PID_05DA&COL01"}, pairLine(1, 0, 0, 0, 0, 0), 1, started("Amber24")},
        {"2002 alone", {"vid_3a7d&pid_2002"}, pairLine(0, 0, 0, 1, 0, 0), 1, started("Dune24")},
        {"2000 and 2001",
         {"vid_3a7d&pid_2000&col01", "vid_3a7d&pid_2001"},
         pairLine(0, 0, 1, 1, 0, 0),
         1,
         started("Dune24")},
        {"2003 alone", {"vid_3a7d&pid_2003"}, pairLine(0, 0, 0, 0, 1, 0), 1, started("Cobalt")},
        {"1100 alone", {"vid_3a7d&pid_1100"}, pairLine(0, 0, 0, 0, 0, 1), 1, started("Flint")},
        {"2.4G/5G and entry", {"vid_3a7d&pid_2000", "vid_3a7d&pid_2010"}, pairLine(0, 0, 1, 0, 0, 1), 2, moreThanOne},
        {"Sunplus second collection and SOC",
         {"vid_1bcf&pid_0501&col02", "vid_3a7d&pid_2008"},
         pairLine(0, 1, 0, 0, 1, 0),
         2,
         moreThanOne},
        {"all four families",
         {"vid_04fc&pid_0538&col01", "vid_3a7d&pid_2001", "vid_3a7d&pid_2004", "vid_3a7d&pid_2010"},
         pairLine(1, 0, 0, 1, 1, 1),
         4,
         moreThanOne},
        {"garbage",
         {"vid_1bcf&pid_0502&col01", "vid_3a7d&pid_2009", "#####"},
         pairLine(0, 0, 0, 0, 0, 0),
         0,
         noneFound},
    };
    for (const DecisionCase& c : cases) {
        RecordingSystem system;
        system.recordFindLines = false;
        std::vector<std::u16string> paths = wineDevicePaths();
        // The receivers come after Wine's devices, so a census that stopped at the first path
        // without a rule would miss them.
        for (const std::string& collection : c.collections) paths.push_back(hidPath(collection));
        system.censuses = {paths};
        RunChooser(system, widen(folder), 1033);
        std::vector<std::string> expected = {"wait 500"};
        // With no family found, the chooser pauses and takes a second census. The single list is
        // handed out again, so the result stays at zero and two enumerations are expected.
        if (c.families == 0) expected.push_back("wait 3000");
        expected.insert(expected.end(), {c.pair, familiesLine(c.families), c.outcome});
        EXPECT_EQ(system.transcript, expected) << c.name;
        EXPECT_EQ(system.enumerations, c.families == 0 ? 2 : 1) << c.name;
    }
}

// Find lines keep the letter case of the path and are written for paths that match no rule too.
// Both receivers here fall under rule 13, so the count is 2 but the family is one, and its variant
// starts.
TEST(ChooserRun, WritesEachInterfaceFoundInEnumerationOrder) {
    RecordingSystem system;
    system.censuses = {{hidPath("vid_3a7d&pid_2003"), u"garbage", hidPath("VID_3A7D&PID_2005")}};
    RunChooser(system, widen(folder), 1033);
    const std::vector<std::string> expected = {
        "wait 500",
        "W find: " + narrow(hidPath("vid_3a7d&pid_2003")) + "\n",
        "W find: garbage\n",
        "W find: " + narrow(hidPath("VID_3A7D&PID_2005")) + "\n",
        pairLine(0, 0, 0, 0, 2, 0),
        familiesLine(1),
        started("Cobalt"),
    };
    EXPECT_EQ(system.transcript, expected);
}

TEST(ChooserRun, SecondCensusAddsToWhatTheFirstFound) {
    // Nothing at first: the second census, after the pause, decides.
    RecordingSystem late;
    late.censuses = {wineDevicePaths(), {hidPath("vid_3a7d&pid_2010")}};
    late.recordFindLines = false;
    RunChooser(late, widen(folder), 1033);
    const std::vector<std::string> expected = {"wait 500", "wait 3000", pairLine(0, 0, 0, 0, 0, 1), familiesLine(1),
                                               started("Flint")};
    EXPECT_EQ(late.transcript, expected);

    // Found at first: no pause and no second census.
    RecordingSystem early;
    // The second list holds another family. Had it been read, two families would have ended in a
    // message instead of a start.
    early.censuses = {{hidPath("vid_3a7d&pid_2010")}, {hidPath("vid_1bcf&pid_0501&col01")}};
    RunChooser(early, widen(folder), 1033);
    EXPECT_EQ(early.enumerations, 1);
    EXPECT_EQ(early.transcript.back(), started("Flint"));
}

struct MessageCase {
    uint16_t language;
    bool moreThanOne;
    std::string message;
};

TEST(ChooserRun, MessagesInTheSystemsDefaultLanguage) {
    const MessageCase cases[] = {
        {2052, true, "message 提示 |       检测到多个奎姆接收器，请只保留一个奎姆接收器      "},
        {2052, false, "message 提示 |       未检测到奎姆无线设备！      "},
        {1033, true, moreThanOne},
        {1033, false, noneFound},
        // Chinese (Taiwan) and the neutral Chinese are not Chinese (PRC).
        {1028, true, moreThanOne},
        {4, false, noneFound},
        {0, false, noneFound},
    };
    for (const MessageCase& c : cases) {
        RecordingSystem system;
        // Two receivers from different families bring up one message, and an empty list the other.
        // The empty list is still one entry in censuses, as the recording system requires.
        system.censuses = {c.moreThanOne ? std::vector{hidPath("vid_3a7d&pid_2000"), hidPath("vid_3a7d&pid_2003")}
                                         : std::vector<std::u16string>{}};
        RunChooser(system, widen(folder), c.language);
        EXPECT_EQ(system.transcript.back(), c.message) << c.language;
        // Checking the last line alone would miss a message shown earlier, so the message lines
        // are counted as well.
        EXPECT_EQ(std::count_if(system.transcript.begin(), system.transcript.end(),
                                [](const std::string& line) { return line.starts_with("message"); }),
                  1);
    }
}

// Without a folder the census and both summary lines still happen, but nothing is opened and no
// message is shown.
TEST(ChooserRun, StartsNothingWithoutItsOwnFolder) {
    RecordingSystem system;
    system.censuses = {{hidPath("vid_1bcf&pid_0501&col01")}};
    RunChooser(system, std::nullopt, 1033);
    const std::vector<std::string> expected = {"wait 500",
                                               "W find: " + narrow(hidPath("vid_1bcf&pid_0501&col01")) + "\n",
                                               pairLine(1, 0, 0, 0, 0, 0), familiesLine(1)};
    EXPECT_EQ(system.transcript, expected);
}

TEST(ChooserRun, VariantPathThatWouldNotFitStartsNothing) {
    // "Amber24\QuelmPair.exe" is 21 characters: a folder of 238 makes a path of 259, which fits.
    for (size_t folderLength : {238u, 239u, 248u}) {
        // The drive, colon and first backslash take three characters and the closing backslash
        // one, which leaves folderLength - 4 letters.
        const std::u16string longFolder = u"C:\\" + std::u16string(folderLength - 4, u'a') + u"\\";
        ASSERT_EQ(longFolder.size(), folderLength);
        RecordingSystem system;
        system.censuses = {{hidPath("vid_1bcf&pid_0501&col01")}};
        RunChooser(system, longFolder, 1033);
        const bool fits = folderLength + 21 <= 259;
        EXPECT_EQ(system.transcript.back().starts_with("open "), fits) << folderLength;
        if (fits) {
            EXPECT_EQ(system.transcript.back(), "open " + narrow(longFolder) + "Amber24\\QuelmPair.exe");
        }
    }
    // The shortest variant folder fits where the longest does not.
    EXPECT_TRUE(VariantPath(std::u16string(240, u'a'), Variant::Flint));
    // "Flint\QuelmPair.exe" is 19 characters, so 240 + 19 = 259 fits, while 240 + 21 = 261 for
    // Amber24 does not and gives no path.
    EXPECT_FALSE(VariantPath(std::u16string(240, u'a'), Variant::Amber24));
}

TEST(ChooserRun, ThousandsOfInterfaces) {
    RecordingSystem system;
    system.recordFindLines = false;
    const std::vector<std::u16string> wine = wineDevicePaths();
    std::vector<std::u16string> paths;
    for (int k = 0; k < 3000; ++k) {
        paths.insert(paths.end(), wine.begin(), wine.end());
        paths.push_back(hidPath("vid_1bcf&pid_0501&col01"));
        paths.push_back(hidPath("vid_1bcf&pid_0501&col02"));
        // Holds for 1000 of the 3000 rounds. Together with one first collection per round that
        // makes 4000 for SunDevice, against 3000 for SunDevice2.
        if (k % 3 == 0) paths.push_back(hidPath("vid_04fc&pid_05d8&mi_00"));
    }
    system.censuses = {paths};
    RunChooser(system, widen(folder), 1033);
    const std::vector<std::string> expected = {"wait 500", pairLine(4000, 3000, 0, 0, 0, 0), familiesLine(1),
                                               started("Amber24")};
    EXPECT_EQ(system.transcript, expected);
}

TEST(ChooserRun, LongPathsAreCutInTheirFindLineOnly) {
    // The identifying fragment sits past the point where the find line is cut.
    const std::u16string path = u"\\\\?\\hid#" + std::u16string(300, u'x') + u"#vid_3a7d&pid_2006";
    RecordingSystem system;
    system.censuses = {{path}};
    RunChooser(system, widen(folder), 1033);
    ASSERT_GE(system.transcript.size(), 2u);
    // The cut at 259 counts the six characters of "find: ", leaving 253 of the path and no
    // newline. The identifiers start at character 309 of the path, yet the variant still starts,
    // because matching uses the uncut path.
    EXPECT_EQ(system.transcript[1], "W " + narrow((u"find: " + path).substr(0, 259)));
    EXPECT_EQ(system.transcript.back(), started("Cobalt"));
}

struct FolderCase {
    std::u16string modulePath;
    std::optional<std::u16string> folder;
};

TEST(LauncherFolder, DriveAndDirectoryOfItsOwnPath) {
    // 3 + 244 + 12 = 259 characters, the longest path accepted here. Its folder is the first 248,
    // closing backslash included.
    const std::u16string longName = u"C:\\" + std::u16string(244, u'd') + u"\\chooser.exe";  // 259
    const FolderCase cases[] = {
        {u"C:\\Tools\\chooser.exe", u"C:\\Tools\\"},
        {u"C:\\chooser.exe", u"C:\\"},
        {u"Z:\\tmp\\station\\a.b\\chooser.exe", u"Z:\\tmp\\station\\a.b\\"},
        {u"C:/Tools/chooser.exe", u"C:/Tools/"},
        {u"\\\\server\\share\\chooser.exe", u"\\\\server\\share\\"},
        {longName, longName.substr(0, 248)},
        // A path that filled the buffer may be cut; one without a folder would start from the current one.
        {longName + u"x", std::nullopt},
        {u"chooser.exe", std::nullopt},
        {u"C:chooser.exe", std::nullopt},
        {u"", std::nullopt},
    };
    // The folder keeps its closing separator, slash or backslash as it came, so that a variant's
    // name can follow it directly.
    for (const FolderCase& c : cases) EXPECT_EQ(LauncherFolder(c.modulePath), c.folder) << narrow(c.modulePath);
}

}  // namespace
