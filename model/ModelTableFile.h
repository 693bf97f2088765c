// QuelmPair.xml: the model table read at start-up and the serial counter written back at close.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/ModelTable.h"
#include "platform/UserPrompts.h"
#include "xml/FileSystem.h"

// The caption of the application's own message box.
inline constexpr char16_t ApplicationName[] = u"QuelmPair";

// Fills the table from the file, at most ModelTable::SlotCount models in file order, and sets the
// counter from the root's first RFID element, wherever it stands: the one SaveRfidCounter writes.
// Values that do not read wholly as hexadecimal are told to the user one message at a time; a file
// that cannot be read or parsed is told as "Load file failed!" and leaves the table as it was. True when
// the counter came from the file's RFID element: only such a counter may ever be written back.
bool LoadModelTable(const std::u16string& path, ModelTable& table, UserPrompts& prompts);

// Whether the counter reached the file, and the document's report (or why the counter could not be
// put in), for the window to tell the operator: a counter that is not saved repeats serial numbers.
struct CounterSaveResult {
    bool saved = false;
    std::u16string report;
    // What kind of failure it was, for the advice given with it.
    FileSystem::FileFailure failure = FileSystem::FileFailure::Other;
    explicit operator bool() const { return saved; }
};

// Writes the counter into the root's first RFID element and saves the file in its own encoding; the
// save replaces the file in one step, so a failure leaves the old file whole. A file that cannot be
// read or parsed, or has no RFID element to hold the counter, is left alone and the result says so.
// No message.
[[nodiscard]] CounterSaveResult SaveRfidCounter(const std::u16string& path, const ModelTable& table);
// The same with a counter of the caller's: the value a write is about to take the counter to.
[[nodiscard]] CounterSaveResult SaveRfidCounter(const std::u16string& path, uint16_t counter,
                                                FilePort& files = FileSystem::systemFiles());

// A slot keeps this many bytes of a model's name; a lookup compares the whole listed name's bytes
// in the ANSI code page with them, so a name with more bytes than this is found by no lookup.
inline constexpr size_t SlotNameBytes = sizeof(ST_MODEL_CODE::name) - 1;
// The number of bytes of the text in the thread's ANSI code page; 0 when it does not convert.
size_t ansiByteCount(std::u16string_view text);

struct HexWord {
    uint16_t value;
    bool wholeText;  // false when the conversion stopped before the end of the text
};
// The text as C's strtol(text, &end, 16) reads it on Windows (leading blanks, a sign, an optional 0x;
// a value beyond the 32-bit range saturates to LONG_MAX or LONG_MIN), cut to its low 16 bits.
HexWord readHexWord(std::u16string_view text);

// The text as C's atoi reads it (leading blanks, a sign, digits up to the first other character, no
// digits giving 0), saturated to the 32-bit range like readHexWord, cut to its low 16 bits.
uint16_t readDecimalWord(std::u16string_view text);

// The value message for a field whose text did not read wholly; pattern holds "%ws" once.
std::u16string valueMessage(std::u16string_view pattern, std::u16string_view modelName);
