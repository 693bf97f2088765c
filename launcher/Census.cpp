/*
 * Sorts device paths into receiver counters by a rule table, then turns the counters into a
 * variant and the path of its program. CountInterface is fed one path at a time and adds to a
 * CensusCounts that the caller owns. FoldSecondInterface has to run after the last path and before
 * CountFamilies and ChooseVariant, because those two never read SunDevice2. The remaining
 * functions build the debug lines, paths and message texts, and keep no state.
 */
#include "launcher/Census.h"

#include <algorithm>
#include <cstdio>

#include "text/Ascii.h"

namespace {

using enum ReceiverCounter;

// Collections 01 and 02 (interfaces 00 and 01) are two views of one Sunplus receiver, so the two
// are counted apart and only the first decides unless it is missing.
constexpr CensusRule Rules[] = {
    {1, {u"VID_3A7D&PID_2000"}, {}, BkDevice24G},
    {2, {u"VID_3A7D&PID_2001", u"VID_3A7D&PID_2002"}, {}, BkDevice5G},
    {3, {u"VID_1BCF&PID_0501"}, u"COL01", SunDevice},
    {4, {u"VID_1BCF&PID_05C2&MI_00"}, {}, SunDevice},
    {5, {u"VID_04FC&PID_0538"}, u"COL01", SunDevice},
    {6, {u"VID_04FC&PID_05DA"}, u"COL01", SunDevice},
    {7, {u"VID_04FC&PID_05D8&MI_00"}, {}, SunDevice},
    {8, {u"VID_1BCF&PID_0501"}, u"COL02", SunDevice2},
    {9, {u"VID_1BCF&PID_05C2&MI_01"}, {}, SunDevice2},
    {10, {u"VID_04FC&PID_0538"}, u"COL02", SunDevice2},
    {11, {u"VID_04FC&PID_05DA"}, u"COL02", SunDevice2},
    {12, {u"VID_04FC&PID_05D8&MI_01"}, {}, SunDevice2},
    {13,
     {u"VID_3A7D&PID_2003", u"VID_3A7D&PID_2004", u"VID_3A7D&PID_2005", u"VID_3A7D&PID_2006", u"VID_3A7D&PID_2007",
      u"VID_3A7D&PID_2008"},
     {},
     SocDevice},
    {14, {u"VID_3A7D&PID_2010", u"VID_3A7D&PID_1100"}, {}, EntryDevice},
};

// A rule holds when the path contains its extra fragment, if it has one, and at least one fragment
// of anyOf. A path with VID_1BCF&PID_0501 but neither COL01 nor COL02 therefore matches nothing.
// Empty entries name no device and are skipped.
bool Holds(const CensusRule& rule, std::u16string_view path) {
    if (!rule.alsoContains.empty() && !containsIgnoringAsciiCase(path, rule.alsoContains)) return false;
    for (std::u16string_view fragment : rule.anyOf)
        if (!fragment.empty() && containsIgnoringAsciiCase(path, fragment)) return true;
    return false;
}

// What snprintf left in a buffer of the launcher's size.
std::string Written(const char* line, int length) {
    // snprintf returns the length the whole text would have had, which can exceed the buffer, or a
    // negative number on failure. The clamp keeps the copy within the characters really written;
    // failure gives an empty string.
    return std::string(line, length < 0 ? 0 : std::min(static_cast<size_t>(length), LauncherTextLimit));
}

// The counters print as the signed numbers of the launcher's format.
int Printed(uint32_t counter) { return static_cast<int>(counter); }

}  // namespace

// Unlike CountFamilies, this also sees SunDevice2: with only that counter at 1 it answers false,
// though CountFamilies gives 0 until the fold.
bool CensusCounts::AllZero() const {
    for (uint32_t counter : counters)
        if (counter != 0) return false;
    return true;
}

std::span<const CensusRule> CensusRules() { return Rules; }

// The first matching rule wins, so table order would decide between rules that overlap.
const CensusRule* MatchCensusRule(std::u16string_view devicePath) {
    for (const CensusRule& rule : Rules)
        if (Holds(rule, devicePath)) return &rule;
    return nullptr;
}

// Returns the number of the rule that counted the path. Rule numbers start at 1, which leaves 0
// free to mean that nothing matched and no counter changed.
int CountInterface(CensusCounts& counts, std::u16string_view devicePath) {
    const CensusRule* rule = MatchCensusRule(devicePath);
    if (!rule) return 0;
    ++counts[rule->counter];
    return rule->number;
}

std::u16string FindDebugLine(std::u16string_view devicePath) {
    std::u16string line = u"find: ";
    line += devicePath;
    line += u'\n';
    // The cut takes the end of the line, so a path longer than LauncherTextLimit - 7 loses the
    // newline as well.
    if (line.size() > LauncherTextLimit) line.resize(LauncherTextLimit);
    return line;
}

std::string CountersDebugLine(const CensusCounts& counts) {
    char line[LauncherTextLimit + 1];
    const int length = std::snprintf(
        line, sizeof line,
        "Pair: SunDevice=%d, SunDevice2=%d, BkDevice24G=%d, BkDevice5G=%d g_dwSOCDevice=%d g_dwEntryDevice=%d\n",
        Printed(counts[SunDevice]), Printed(counts[SunDevice2]), Printed(counts[BkDevice24G]),
        Printed(counts[BkDevice5G]), Printed(counts[SocDevice]), Printed(counts[EntryDevice]));
    return Written(line, length);
}

std::string FamiliesDebugLine(int families) {
    char line[LauncherTextLimit + 1];
    return Written(line, std::snprintf(line, sizeof line, "nFlag: %d\r\n", families));
}

// Copies rather than adds, since both counters may describe the same receiver: 0 and 1 become 1
// and 1, while 1 and 1 stay as they are.
void FoldSecondInterface(CensusCounts& counts) {
    if (counts[SunDevice] == 0) counts[SunDevice] = counts[SunDevice2];
}

// Counts kinds, not receivers, and both BkDevice counters share one kind. SunDevice 3, BkDevice24G
// 1 and BkDevice5G 1 give 2.
int CountFamilies(const CensusCounts& counts) {
    return (counts[SunDevice] > 0 ? 1 : 0) + (counts[BkDevice24G] > 0 || counts[BkDevice5G] > 0 ? 1 : 0) +
           (counts[SocDevice] > 0 ? 1 : 0) + (counts[EntryDevice] > 0 ? 1 : 0);
}

// The order of the tests matters only when several families are present: SunDevice beats
// SocDevice, then EntryDevice, then the BkDevice pair.
std::optional<Variant> ChooseVariant(const CensusCounts& counts) {
    if (counts[SunDevice] > 0) return Variant::Amber24;
    if (counts[SocDevice] > 0) return Variant::Cobalt;
    if (counts[EntryDevice] > 0) return Variant::Flint;
    if (counts[BkDevice24G] > 0 || counts[BkDevice5G] > 0) return Variant::Dune24;
    return std::nullopt;
}

std::u16string_view VariantFolderName(Variant variant) {
    switch (variant) {
        case Variant::Amber24: return u"Amber24";
        case Variant::Cobalt: return u"Cobalt";
        case Variant::Flint: return u"Flint";
        case Variant::Dune24: return u"Dune24";
    }
    return {};
}

std::optional<std::u16string> LauncherFolder(std::u16string_view modulePath) {
    // A path this long leaves no room for a terminator in a buffer of that size, so it may have
    // been cut short.
    if (modulePath.size() >= ModulePathBuffer) return std::nullopt;
    const size_t separator = modulePath.find_last_of(u"\\/");
    // Without a folder the variant's path would be taken from the current directory.
    if (separator == std::u16string_view::npos) return std::nullopt;
    // The separator stays, because VariantPath appends the folder name directly:
    // "C:\App\start.exe" gives "C:\App\", and later "C:\App\Cobalt\QuelmPair.exe".
    return std::u16string(modulePath.substr(0, separator + 1));
}

std::optional<std::u16string> VariantPath(std::u16string_view launcherFolder, Variant variant) {
    std::u16string path(launcherFolder);
    path += VariantFolderName(variant);
    path += u"\\QuelmPair.exe";
    // Refused rather than shortened, since a cut path would name a different file.
    if (path.size() > LauncherTextLimit) return std::nullopt;
    return path;
}

// Only an exact match with ChinesePrcLanguage selects the Chinese text; every other language
// identifier gets English.
MessageText MessageTextOf(LauncherMessage message, uint16_t systemLanguage) {
    const bool chinese = systemLanguage == ChinesePrcLanguage;
    if (message == LauncherMessage::MoreThanOneFamily)
        return chinese
                   ? MessageText{u"提示", u"      检测到多个奎姆接收器，请只保留一个奎姆接收器      "}
                   : MessageText{u"Tips", u"      Find more than one quelm device, Please keep only one device.      "};
    return chinese ? MessageText{u"提示", u"      未检测到奎姆无线设备！      "}
                   : MessageText{u"Tips", u"      No Quelm Wireless Device detected!      "};
}
