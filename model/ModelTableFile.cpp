#include "model/ModelTableFile.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "text/CodePages.h"
#include "text/Utf16.h"
#include "xml/XmlDocument.h"

namespace {

// C's isspace in the "C" locale.
bool isBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

int digitValue(char16_t c, int base) {
    int value = base;
    if (c >= u'0' && c <= u'9') value = c - u'0';
    else if (c >= u'a' && c <= u'z')
        value = c - u'a' + 10;
    else if (c >= u'A' && c <= u'Z')
        value = c - u'A' + 10;
    return value < base ? value : -1;
}

struct ReadWord {
    uint16_t value;
    size_t end;  // where reading stopped; 0 when no digit was read, as C leaves the end pointer
};

// The number as Windows' C runtime reads it into a 32-bit long, saturating beyond its range, then
// cut to its low 16 bits.
ReadWord readWord(std::u16string_view text, int base) {
    constexpr uint64_t Beyond = uint64_t{1} << 31;  // the largest magnitude, that of LONG_MIN
    size_t at = 0;
    while (at < text.size() && isBlank(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) negative = text[at++] == u'-';
    // "0x" counts as a prefix only before a hex digit; otherwise the 0 is a digit and reading stops at x.
    if (base == 16 && at + 2 < text.size() && text[at] == u'0' && (text[at + 1] == u'x' || text[at + 1] == u'X') &&
        digitValue(text[at + 2], 16) >= 0)
        at += 2;
    uint64_t magnitude = 0;
    const size_t firstDigit = at;
    for (int digit; at < text.size() && (digit = digitValue(text[at], base)) >= 0; ++at)
        if (magnitude <= Beyond) magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    if (at == firstDigit) return {0, 0};
    int64_t value = static_cast<int64_t>(std::min(magnitude, Beyond));
    if (negative) value = -value;
    else if (value > INT32_MAX)
        value = INT32_MAX;
    return {static_cast<uint16_t>(static_cast<uint64_t>(value)), at};
}

// Wide text to bytes of the thread's ANSI code page (the user's, which may differ from the system's)
// in a fixed field: at most size - 1 bytes, the rest zero. Bytes, not characters, are counted, so a
// cut may keep only the first byte of a double-byte character.
template <size_t Size>
void copyAnsi(const std::u16string& text, char (&field)[Size]) {
    std::memset(field, 0, Size);
    const std::optional<std::string> bytes = CodePages::encode(CodePages::ThreadAnsi, text);
    if (bytes) std::memcpy(field, bytes->data(), std::min(bytes->size(), Size - 1));
}

struct NumericField {
    const char16_t* attribute;
    uint16_t ST_MODEL_CODE::*slotField;
    const char16_t* messagePattern;
};

// In the order of conversion, which is the order of the messages.
const NumericField numericFields[] = {
    {u"id", &ST_MODEL_CODE::id, u"读取型号%ws的DevId值出错"},
    {u"oldvid", &ST_MODEL_CODE::oldvid, u"读取型号%ws的OldVid值出错"},
    {u"oldpid", &ST_MODEL_CODE::oldpid, u"读取型号%ws的OldPid值出错"},
    {u"newvid", &ST_MODEL_CODE::newvid, u"读取型号%ws的NewVid值出错"},
    {u"newpid", &ST_MODEL_CODE::newpid, u"读取型号%ws的NewPid值出错"},
    {u"workmode", &ST_MODEL_CODE::workmode, u"读取型号%ws的WorkMode值出错"},
    {u"cus1", &ST_MODEL_CODE::cus1, u"读取型号%ws的Cus1值出错"},
    {u"cus2", &ST_MODEL_CODE::cus2, u"读取型号%ws的Cus2值出错"},
    {u"cus3", &ST_MODEL_CODE::cus3, u"读取型号%ws的Cus3值出错"},
    {u"cus4", &ST_MODEL_CODE::cus4, u"读取型号%ws的Cus4值出错"},
};

// A name longer than this is cut in the message, so the box stays on the screen.
constexpr size_t MessageNameLength = 64;

// The element that holds the counter: the root's first RFID child, wherever it stands. The load
// reads the one the save writes, so a counter before the models is not read as 2 and then
// overwritten with the small number.
int32_t counterElement(XmlDocument& doc) {
    doc.rewindLevel();
    doc.findNext(nullptr);
    return doc.findNextChild(u"RFID") ? doc.childIndex : 0;
}

}  // namespace

size_t ansiByteCount(std::u16string_view text) {
    // The code page the slots are filled in.
    const std::optional<std::string> bytes = CodePages::encode(CodePages::ThreadAnsi, text);
    return bytes ? bytes->size() : 0;
}

HexWord readHexWord(std::u16string_view text) {
    const ReadWord read = readWord(text, 16);
    return {read.value, read.end == text.size()};
}

uint16_t readDecimalWord(std::u16string_view text) { return readWord(text, 10).value; }

std::u16string valueMessage(std::u16string_view pattern, std::u16string_view modelName) {
    std::u16string name(modelName);
    if (name.size() > MessageNameLength) {
        size_t keep = MessageNameLength - 1;
        // Never half a surrogate pair.
        if (isHighSurrogate(name[keep - 1])) --keep;
        name = name.substr(0, keep) + u"\u2026";
    }
    std::u16string message(pattern);
    const size_t at = message.find(u"%ws");
    if (at != std::u16string::npos) message.replace(at, 3, name);
    return message;
}

bool LoadModelTable(const std::u16string& path, ModelTable& table, UserPrompts& prompts) {
    XmlDocument doc;
    if (!doc.load(path)) {
        prompts.showMessage(nullptr, ApplicationName, u"Load file failed!", PromptIcon::Warning);
        return false;
    }
    doc.rewindLevel();
    doc.findNext(nullptr);

    while (table.modelCount() < ModelTable::SlotCount && doc.findNextChild(u"Device")) {
        const std::u16string name = doc.childAttribute(u"name");
        const std::u16string text = doc.childAttribute(u"string");
        ST_MODEL_CODE code{};
        for (const NumericField& field : numericFields) {
            const HexWord read = readHexWord(doc.childAttribute(field.attribute));
            code.*field.slotField = read.value;
            if (!read.wholeText)
                prompts.showMessage(nullptr, u"Info", valueMessage(field.messagePattern, name), PromptIcon::Warning);
        }
        copyAnsi(text, code.string);
        copyAnsi(name, code.name);
        code.marker = ModelTable::LoadedModelMarker;
        table.appendModel(code, {name, u"", doc.childAttribute(u"oldpid"), doc.childAttribute(u"oldvid")});
    }

    if (const int32_t element = counterElement(doc)) {
        const uint16_t counter = readDecimalWord(doc.elementText(element));
        table.rfidCounter = ModelTable::rfidInRange(counter) ? counter : ModelTable::FirstRfid;
        return true;
    }
    return false;
}

CounterSaveResult SaveRfidCounter(const std::u16string& path, const ModelTable& table) {
    return SaveRfidCounter(path, table.rfidCounter);
}

CounterSaveResult SaveRfidCounter(const std::u16string& path, uint16_t counter, FilePort& files) {
    XmlDocument doc;
    if (!doc.load(path, files)) return {false, doc.report, FileSystem::lastFailure(path)};
    const int32_t element = counterElement(doc);
    if (element == 0) return {false, u"No RFID element to hold the counter"};
    const std::string digits = std::to_string(counter);
    if (!doc.setElementText(element, std::u16string(digits.begin(), digits.end())))
        return {false, u"The RFID element holds other elements, not the counter"};
    // Written only with the counter in it; save replaces the file in one step.
    if (!doc.save(path, files)) return {false, doc.report, FileSystem::lastFailure(path)};
    return {true, doc.report};
}
