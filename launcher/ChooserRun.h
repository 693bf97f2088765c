// chooser's one pass, on the system it is given: the waits, the census (again after a pause when it
// finds nothing), the decision, and the variant started or the message shown.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/Census.h"

// What the pass needs of the system; the launcher's own, shared with nothing else.
class ChooserSystem {
public:
    virtual ~ChooserSystem() = default;
    virtual void Wait(uint32_t milliseconds) = 0;
    // Hands visit the device path of each present HID interface, in the system's order. An
    // enumeration that fails hands it none.
    virtual void EnumerateHidInterfaces(const std::function<void(std::u16string_view devicePath)>& visit) = 0;
    virtual void DebugOutputW(std::u16string_view line) = 0;
    virtual void DebugOutputA(std::string_view line) = 0;
    virtual void ShowMessage(std::u16string_view caption, std::u16string_view text) = 0;
    // The shell's "open" on the path; its result is not looked at.
    virtual void Open(const std::u16string& path) = 0;
};

constexpr uint32_t FirstCensusDelay = 500;
constexpr uint32_t SecondCensusDelay = 3000;

// Adds every present interface to its counter, writing each one's find line.
void TakeCensus(ChooserSystem& system, CensusCounts& counts);

// The whole pass. launcherFolder is none when the launcher's own path could not be read whole: the
// census and messages go on, but nothing is started.
void RunChooser(ChooserSystem& system, const std::optional<std::u16string>& launcherFolder, uint16_t systemLanguage);
