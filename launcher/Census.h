// chooser's census: which receiver family each HID interface belongs to, the decision it leads to, and
// the variant path or message that follows. Portable; the Win32 part only enumerates and shows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The six counters, in the order of the counters' debug line.
enum class ReceiverCounter : uint8_t { SunDevice, SunDevice2, BkDevice24G, BkDevice5G, SocDevice, EntryDevice };

struct CensusCounts {
    std::array<uint32_t, 6> counters{};

    uint32_t& operator[](ReceiverCounter counter) { return counters[static_cast<size_t>(counter)]; }
    uint32_t operator[](ReceiverCounter counter) const { return counters[static_cast<size_t>(counter)]; }
    bool AllZero() const;
};

// A hardware-identifier rule: the device path holds one of anyOf (empty entries are unused) and, when
// it is not empty, alsoContains too. Containment ignores the case of ASCII letters.
struct CensusRule {
    int number;
    std::array<std::u16string_view, 6> anyOf;
    std::u16string_view alsoContains;
    ReceiverCounter counter;
};

// The rules in the order they are tried; the first that holds counts the interface.
std::span<const CensusRule> CensusRules();
// The first rule that holds for the path, or null.
const CensusRule* MatchCensusRule(std::u16string_view devicePath);
// Adds the interface to its rule's counter; returns the rule's number, 0 when none holds.
int CountInterface(CensusCounts& counts, std::u16string_view devicePath);

// Debug lines exactly as the launcher writes them. Formatted lines never exceed the launcher's
// 260-character buffers: the find line is cut after 259 characters (its line end goes first).
constexpr size_t LauncherTextLimit = 259;
std::u16string FindDebugLine(std::u16string_view devicePath);
std::string CountersDebugLine(const CensusCounts& counts);
std::string FamiliesDebugLine(int families);

// A receiver seen only through its second interface still counts as Sunplus.
void FoldSecondInterface(CensusCounts& counts);
// Families present: Sunplus, 2.4G/5G, SOC, entry (after the fold).
int CountFamilies(const CensusCounts& counts);

// The tool's variants, in the order of preference, each in a folder of its own beside the launcher.
enum class Variant : uint8_t { Amber24, Cobalt, Flint, Dune24 };
// The first variant whose family is present, if any.
std::optional<Variant> ChooseVariant(const CensusCounts& counts);
std::u16string_view VariantFolderName(Variant variant);

// Drive and directory of the launcher's own path, ending in its separator. None when the path filled
// its 260-character buffer (it may be cut) or has no folder.
constexpr size_t ModulePathBuffer = 260;
std::optional<std::u16string> LauncherFolder(std::u16string_view modulePath);
// "<folder><variant>\QuelmPair.exe"; none when it would not fit its 260-character buffer, since a cut
// path could name a folder or another program that would then run with the launcher's rights.
std::optional<std::u16string> VariantPath(std::u16string_view launcherFolder, Variant variant);

enum class LauncherMessage : uint8_t { MoreThanOneFamily, NoneFound };
struct MessageText {
    std::u16string_view caption;
    std::u16string_view text;
};
// Chinese when the system's default language is Chinese (PRC), English otherwise.
constexpr uint16_t ChinesePrcLanguage = 2052;
MessageText MessageTextOf(LauncherMessage message, uint16_t systemLanguage);
