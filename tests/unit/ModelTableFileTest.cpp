/*
 * Writes model tables as XML into temporary folders, loads them and checks what arrives:
 * fixed-size slots with byte fields, a parallel list with the full texts, the counter, and the
 * prompts shown on the way. The number readers are tested first on their own, then loading under
 * several code pages, then saving. A save puts only the counter from the table back into the
 * existing file, so those tests compare whole files byte for byte and load them again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "model/ModelTableFile.h"
#include "tests/support/CodePage936.h"
#include "tests/support/RecordingPrompts.h"
#include "tests/support/SystemError.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/TextConversions.h"
#include "tests/support/UserLocale936.h"
#include "text/CodePages.h"
#include "xml/XmlDocument.h"

using namespace std::string_view_literals;

namespace {

// Turns bytes into text that prints the same in any encoding, so a mismatch in a code page test
// can be read.
std::string hexOf(std::string_view bytes) {
    std::string out;
    // The element has to be unsigned: CE then splits into 12 and 14 and gives "ce", while a
    // negative char would index before the digits.
    for (unsigned char b : bytes) {
        static const char digits[] = "0123456789abcdef";
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// A field's bytes before its NUL; the field must hold one.
template <size_t Size>
std::string fieldBytes(const char (&field)[Size]) {
    // The search stops at the field's size, so a field without its NUL fails the test instead of
    // being read past its end.
    const void* nul = std::memchr(field, 0, Size);
    EXPECT_NE(nul, nullptr) << "field without its NUL";
    return nul ? std::string(field, static_cast<const char*>(nul)) : std::string(field, Size);
}

// Compares every byte of the struct, padding included. An unused slot must therefore be zeroed as
// raw memory, not just member by member.
bool isAllZero(const ST_MODEL_CODE& slot) {
    ST_MODEL_CODE zero;
    std::memset(&zero, 0, sizeof zero);
    return std::memcmp(&slot, &zero, sizeof slot) == 0;
}

// A model table file with the given bytes, loaded into a fresh table.
struct LoadedTable {
    // The file is written before the load. The folder lives as long as this object, so a test can
    // save to the same path afterwards and read the result back.
    explicit LoadedTable(const std::string& bytes) {
        dir.write(u"QuelmPair.xml", bytes);
        LoadModelTable(path(), table, prompts);
    }
    std::u16string path() const { return dir.file(u"QuelmPair.xml"); }
    const ST_MODEL_CODE& slot(int i) const { return table.slots[static_cast<size_t>(i)]; }
    TempDirectory dir;
    ModelTable table;
    RecordingPrompts prompts;
};

// Builds the input and, in the save tests, the expected file as well. Both share the declaration
// and root, so a comparison shows exactly what a save changed.
std::string table(const std::string& children) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><QuelmPair>" + children + "</QuelmPair>";
}

// The prompt for a value that could not be read to its end. Events are compared as a whole, so
// caption, text and icon all have to match.
PromptEvent infoMessage(const std::u16string& text) {
    return {PromptEvent::Kind::Message, nullptr, u"Info", text, PromptIcon::Warning, true};
}

// Differs from the value messages in its caption, which is the table's name here instead of
// "Info".
const PromptEvent loadFailed{PromptEvent::Kind::Message, nullptr, u"QuelmPair", u"Load file failed!",
                             PromptIcon::Warning,        true};

// ---- base-16 and decimal reading -----------------------------------------------------------------

struct HexCase {
    std::u16string_view text;
    uint16_t value;
    // True when the conversion used up the text to its end. An empty text counts as read whole, a
    // lone blank does not.
    bool wholeText;
};

TEST(ModelTableFileHex, ReadsAsCsBase16ConversionAndKeepsTheLowBits) {
    // The result is the low 16 bits of a signed 32-bit number: 12345 leaves 2345, and -0x10 is
    // -16, so FFF0. For -7FFF0001 the number still fits, its bits are 8000FFFF, and FFFF remains.
    // Where long has 64 bits, the C library alone would turn 80000042 into 0042, so the reader has
    // to keep to the 32-bit limits itself.
    const HexCase cases[] = {
        {u"00A0", 0x00A0, true},
        {u"0xa0", 0x00A0, true},
        {u"0XA0", 0x00A0, true},
        {u"A0 ", 0x00A0, false},  // stops at the trailing blank
        {u"", 0, true},
        {u"12345", 0x2345, true},
        {u"  \t\n1f", 0x001F, true},
        {u"+10", 0x0010, true},
        {u"-1", 0xFFFF, true},
        {u"-0x10", 0xFFF0, true},
        {u"ffff", 0xFFFF, true},
        {u"10000", 0x0000, true},
        {u"0x", 0, false},  // the 0 is read, the x is not
        {u"0xg", 0, false},
        {u"12zz", 0x0012, false},  // the value read so far stays
        {u"zz", 0, false},
        {u" ", 0, false},  // blanks without digits: nothing is consumed
        {u"-", 0, false},
        {u"x1", 0, false},
        {u"1 2", 1, false},
        {u"\u00A0"
         u"1",
         0, false},             // only C's own blanks are skipped
        {u"\uFF11", 0, false},  // a fullwidth digit is no digit
        // Beyond the 32-bit range C saturates to LONG_MAX (low bits FFFF) or LONG_MIN (0000).
        {u"7FFF1234", 0x1234, true},
        {u"80000042", 0xFFFF, true},
        {u"123456789", 0xFFFF, true},
        {u"FFFFFFFFFFFF0042", 0xFFFF, true},
        {u"-80000000", 0x0000, true},
        {u"-7FFF0001", 0xFFFF, true},
        {u"-100000001", 0x0000, true},
    };
    for (const HexCase& c : cases) {
        const HexWord read = readHexWord(c.text);
        EXPECT_EQ(read.value, c.value) << narrow(std::u16string(c.text));
        EXPECT_EQ(read.wholeText, c.wholeText) << narrow(std::u16string(c.text));
    }
}

// There is no flag for leftover text here: the decimal reader returns the value alone.
struct DecimalCase {
    std::u16string_view text;
    uint16_t value;
};

TEST(ModelTableFileDecimal, ReadsAsCsDecimalConversionAndKeepsTheLowBits) {
    // 70000 - 65536 leaves 4464, and -65530 wraps to 6. 2147418114 is 7FFF0002 and still fits, so
    // 2 remains, while 4294967298 is beyond the range and saturates to 7FFFFFFF, giving FFFF and
    // not 2. In 0x10 the reading stops at the x.
    const DecimalCase cases[] = {
        {u"1024", 1024},
        {u"  +7", 7},
        {u"-1", 0xFFFF},
        {u"70000", 4464},
        {u"12ab", 12},
        {u"abc", 0},
        {u"", 0},
        {u"0x10", 0},
        {u"- 5", 0},
        {u"65536", 0},
        {u"-65530", 6},
        {u"2147483647", 0xFFFF},
        {u"4294967298", 0xFFFF},
        {u"-2147483648", 0},
        {u"-99999999999999999999", 0},
        {u"2147418114", 2},
    };
    for (const DecimalCase& c : cases) EXPECT_EQ(readDecimalWord(c.text), c.value) << narrow(std::u16string(c.text));
}

// ---- loading -----------------------------------------------------------------------------------

struct IdCase {
    const char* title;
    const char* attribute;  // the whole id attribute, or nothing
    uint16_t id;
    // Whether the operator is told. The value read up to that point is stored either way.
    bool message;
};

class ModelTableFileId : public testing::TestWithParam<IdCase> {};

TEST_P(ModelTableFileId, StoresTheValueAndTellsWhenTextIsLeft) {
    const IdCase& c = GetParam();
    // The attribute text is pasted in as it is, so an empty one makes a Device without any id.
    const LoadedTable loaded(table(std::string("<Device name=\"M1\" ") + c.attribute + "/>"));
    ASSERT_EQ(loaded.table.modelCount(), 1);
    EXPECT_EQ(loaded.slot(0).id, c.id);
    std::vector<PromptEvent> expected;
    // The text says that reading the DevId value of model M1 went wrong.
    if (c.message) expected.push_back(infoMessage(u"读取型号M1的DevId值出错"));
    // The whole list is compared, so a prompt too many fails as well as a missing one.
    EXPECT_EQ(loaded.prompts.events, expected);
}

// A missing or empty id reads as 0 without a message. The blank written as a character reference
// is decoded by the XML parser before the conversion, so it is leftover text just like a plain
// one.
INSTANTIATE_TEST_SUITE_P(Texts, ModelTableFileId,
                         testing::Values(IdCase{"leading_zeros", "id=\"00A0\"", 0x00A0, false},
                                         IdCase{"prefix", "id=\"0xa0\"", 0x00A0, false},
                                         IdCase{"trailing_blank", "id=\"A0 \"", 0x00A0, true},
                                         IdCase{"empty", "id=\"\"", 0, false}, IdCase{"missing", "", 0, false},
                                         IdCase{"five_digits", "id=\"12345\"", 0x2345, false},
                                         IdCase{"entity_blank", "id=\"A0&#32;\"", 0x00A0, true}),
                         [](const testing::TestParamInfo<IdCase>& info) { return std::string(info.param.title); });

TEST(ModelTableFile, ReadsEveryFieldIntoSlotAndEntry) {
    // The attributes stand in reverse order with the name last, so they have to be found by name
    // and not by position. The child Device must not become a second model.
    const LoadedTable loaded(table(
        "<Device cus4='4444' cus3='3333' cus2='2222' cus1='1111' oldpid=' 0x0005' oldvid='1bcf' newpid='0310'"
        " newvid='0x04FC' workmode='2' string='Quelm &amp; Co' id='0310' name='Q310'><Device name='child'/></Device>"));
    ASSERT_EQ(loaded.table.modelCount(), 1);
    const ST_MODEL_CODE& m = loaded.slot(0);
    EXPECT_EQ(m.id, 0x0310);
    EXPECT_EQ(m.oldvid, 0x1BCF);
    EXPECT_EQ(m.oldpid, 0x0005);
    EXPECT_EQ(m.newvid, 0x04FC);
    EXPECT_EQ(m.newpid, 0x0310);
    EXPECT_EQ(m.workmode, 0x0002);
    EXPECT_EQ(m.cus1, 0x1111);
    EXPECT_EQ(m.cus2, 0x2222);
    EXPECT_EQ(m.cus3, 0x3333);
    EXPECT_EQ(m.cus4, 0x4444);
    // Marks a slot as filled. The unused slots checked below are zero throughout, the marker
    // included.
    EXPECT_EQ(m.marker, 0xBB);
    EXPECT_EQ(fieldBytes(m.string), "Quelm & Co");
    EXPECT_EQ(fieldBytes(m.name), "Q310");
    const ST_QUELM_DEVICE& entry = loaded.table.modelList[0];
    EXPECT_EQ(entry.name, u"Q310");
    EXPECT_EQ(entry.second, u"");
    // The list keeps the leading blank and the prefix, while the slot holds the converted number
    // 0005.
    EXPECT_EQ(entry.oldpid, u" 0x0005") << "the text as written";
    EXPECT_EQ(entry.oldvid, u"1bcf");
    EXPECT_TRUE(loaded.prompts.events.empty());
    for (int i = 1; i < ModelTable::SlotCount; ++i) EXPECT_TRUE(isAllZero(loaded.slot(i))) << "slot " << i;
    // The counter takes its lowest value when the file doesn't give one.
    EXPECT_EQ(loaded.table.rfidCounter, 2) << "no RFID element";
}

TEST(ModelTableFile, GarbageValuesAreToldInConversionOrderAndKeepWhatWasRead) {
    // Each value is one hex digit followed by a g, so every conversion stops after one digit and
    // leaves text behind; cus4 reads a as 10. The second Device and the counter show that ten
    // messages don't end the loading.
    const LoadedTable loaded(
        table("<Device name='无线M' id='1g' oldvid='2g' oldpid='3g' newvid='4g' newpid='5g' workmode='6g'"
              " cus1='7g' cus2='8g' cus3='9g' cus4='ag'/><Device name='ok' id='1'/><RFID>500</RFID>"));
    const std::u16string name = u"无线M";
    const std::vector<PromptEvent> expected = {
        infoMessage(u"读取型号" + name + u"的DevId值出错"),  infoMessage(u"读取型号" + name + u"的OldVid值出错"),
        infoMessage(u"读取型号" + name + u"的OldPid值出错"), infoMessage(u"读取型号" + name + u"的NewVid值出错"),
        infoMessage(u"读取型号" + name + u"的NewPid值出错"), infoMessage(u"读取型号" + name + u"的WorkMode值出错"),
        infoMessage(u"读取型号" + name + u"的Cus1值出错"),   infoMessage(u"读取型号" + name + u"的Cus2值出错"),
        infoMessage(u"读取型号" + name + u"的Cus3值出错"),   infoMessage(u"读取型号" + name + u"的Cus4值出错"),
    };
    EXPECT_EQ(loaded.prompts.events, expected);
    ASSERT_EQ(loaded.table.modelCount(), 2) << "loading goes on";
    const ST_MODEL_CODE& m = loaded.slot(0);
    // Put into vectors so that one failure prints all ten values together.
    EXPECT_EQ(
        (std::vector<int>{m.id, m.oldvid, m.oldpid, m.newvid, m.newpid, m.workmode, m.cus1, m.cus2, m.cus3, m.cus4}),
        (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(m.marker, 0xBB);
    EXPECT_EQ(loaded.slot(1).id, 1);
    EXPECT_EQ(loaded.table.rfidCounter, 500);
}

TEST(ModelTableFile, AVeryLongNameIsCutInTheMessageOnly) {
    const std::u16string longName(300, u'N');
    // The question mark as id is there only to provoke the message that contains the name.
    const LoadedTable loaded(table("<Device name='" + narrow(longName) + "' id='?'/>"));
    ASSERT_EQ(loaded.prompts.events.size(), 1u);
    // 63 characters and the ellipsis make 64 in the message. The list keeps all 300, and the slot
    // the first nine bytes.
    EXPECT_EQ(loaded.prompts.events[0].text, u"读取型号" + std::u16string(63, u'N') + u"\u2026的DevId值出错");
    EXPECT_EQ(loaded.table.modelList[0].name, longName);
    EXPECT_EQ(fieldBytes(loaded.slot(0).name), "NNNNNNNNN");
}

TEST(ModelTableFile, MessageNameIsNeverCutInsideASurrogatePair) {
    // 62 letters and two surrogate pairs are 66 UTF-16 units, over the limit of 64. Keeping 63
    // units would end on the first half of a pair, so the cut falls back to 62 before the
    // ellipsis. The last case has exactly 64 units and stays whole.
    std::u16string name(62, u'a');
    name += u"\U0001F5B1\U0001F5B1";
    EXPECT_EQ(valueMessage(u"[%ws]", name), u"[" + std::u16string(62, u'a') + u"\u2026]");
    EXPECT_EQ(valueMessage(u"[%ws]", u"short"), u"[short]");
    EXPECT_EQ(valueMessage(u"[%ws]", std::u16string(64, u'b')), u"[" + std::u16string(64, u'b') + u"]");
}

// Names and strings go in as UTF-8. The expected bytes are in the code page active during the
// test, after the cut to 9 bytes for the name and 30 for the string.
struct TextFieldCase {
    const char* title;
    const char* name;  // UTF-8
    const char* string;
    const char* nameBytes;
    const char* stringBytes;
};

class ModelTableFileText : public testing::TestWithParam<TextFieldCase> {};

TEST_P(ModelTableFileText, CutsAtTheFieldsByteLimit) {
    const TextFieldCase& c = GetParam();
    const LoadedTable loaded(table(std::string("<Device name='") + c.name + "' string='" + c.string + "'/>"));
    ASSERT_EQ(loaded.table.modelCount(), 1);
    EXPECT_EQ(hexOf(fieldBytes(loaded.slot(0).name)), hexOf(c.nameBytes));
    EXPECT_EQ(hexOf(fieldBytes(loaded.slot(0).string)), hexOf(c.stringBytes));
    EXPECT_EQ(narrow(loaded.table.modelList[0].name), c.name) << "the list keeps the whole name";
    const size_t bytes = ansiByteCount(loaded.table.modelList[0].name);
    // A name is stored whole exactly when its bytes fit. ABCDEFGHIJKL has 12 bytes and 9 are
    // stored, so both sides are false; ABCDEFGHI has 9 and 9, so both are true. A name that fits
    // can thus be found again by its bytes.
    EXPECT_EQ(bytes <= SlotNameBytes, bytes == fieldBytes(loaded.slot(0).name).size()) << "findable when whole";
}

// In code page 1252 the accented e takes one byte, E9, where UTF-8 uses two. The Chinese character
// has no code there and becomes a question mark. The last case runs far beyond both fields and
// must still leave a NUL in each.
INSTANTIATE_TEST_SUITE_P(
    Cp1252, ModelTableFileText,
    testing::Values(
        TextFieldCase{"twelve_byte_name", "ABCDEFGHIJKL", "", "ABCDEFGHI", ""},
        TextFieldCase{"nine_byte_name", "ABCDEFGHI", "s", "ABCDEFGHI", "s"},
        TextFieldCase{"forty_char_string", "n", "0123456789012345678901234567890123456789", "n",
                      "012345678901234567890123456789"},
        TextFieldCase{"thirty_char_string", "n", "012345678901234567890123456789", "n",
                      "012345678901234567890123456789"},
        TextFieldCase{"accented", "caf\xC3\xA9", "\xC3\xA9t\xC3\xA9", "caf\xE9", "\xE9t\xE9"},
        TextFieldCase{"unrepresentable", "\xE4\xB8\xAD", "a\xE4\xB8\xAD", "?", "a?"},
        TextFieldCase{"far_past_the_limits",
                      "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN",
                      "SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS"
                      "SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS",
                      "NNNNNNNNN", "SSSSSSSSSSSSSSSSSSSSSSSSSSSSSS"}),
    [](const testing::TestParamInfo<TextFieldCase>& info) { return std::string(info.param.title); });

// The same kind of cases with code page 936 active, where a character can take two bytes and a
// limit in bytes can fall in the middle of one.
class ModelTableFileCp936 : public InCodePage936<testing::TestWithParam<TextFieldCase>> {};

// The cut counts bytes and pays no regard to characters. MM and four Chinese characters are 10
// bytes, so the ninth is B1, a lead byte whose EA is lost. The long string has 33 bytes: 29 hold
// whole characters and the thirtieth is the lone lead byte CA.
TEST_P(ModelTableFileCp936, CutsBytesEvenInsideADoubleByteCharacter) {
    const TextFieldCase& c = GetParam();
    const LoadedTable loaded(table(std::string("<Device name='") + c.name + "' string='" + c.string + "'/>"));
    ASSERT_EQ(loaded.table.modelCount(), 1);
    EXPECT_EQ(hexOf(fieldBytes(loaded.slot(0).name)), hexOf(c.nameBytes));
    EXPECT_EQ(hexOf(fieldBytes(loaded.slot(0).string)), hexOf(c.stringBytes));
    EXPECT_EQ(narrow(loaded.table.modelList[0].name), c.name);
    const size_t bytes = ansiByteCount(loaded.table.modelList[0].name);
    EXPECT_EQ(bytes <= SlotNameBytes, bytes == fieldBytes(loaded.slot(0).name).size()) << "findable when whole";
}

// 无线鼠标 is CE DE CF DF CA F3 B1 EA in code page 936.
INSTANTIATE_TEST_SUITE_P(
    Cuts, ModelTableFileCp936,
    testing::Values(
        TextFieldCase{"fits", "\xE6\x97\xA0\xE7\xBA\xBF", "M2", "\xCE\xDE\xCF\xDF", "M2"},
        TextFieldCase{"name_cut_after_a_character", "\xE6\x97\xA0\xE7\xBA\xBF\xE9\xBC\xA0\xE6\xA0\x87M2", "",
                      "\xCE\xDE\xCF\xDF\xCA\xF3\xB1\xEAM", ""},
        TextFieldCase{"name_of_exactly_nine_bytes", "M\xE6\x97\xA0\xE7\xBA\xBF\xE9\xBC\xA0\xE6\xA0\x87", "",
                      "M\xCE\xDE\xCF\xDF\xCA\xF3\xB1\xEA", ""},
        TextFieldCase{"name_keeps_a_lead_byte", "MM\xE6\x97\xA0\xE7\xBA\xBF\xE9\xBC\xA0\xE6\xA0\x87", "",
                      "MM\xCE\xDE\xCF\xDF\xCA\xF3\xB1", ""},
        TextFieldCase{
            "string_keeps_a_lead_byte", "n",
            "a\xE6\x97\xA0\xE7\xBA\xBF\xE9\xBC\xA0\xE6\xA0\x87\xE6\x97\xA0\xE7\xBA\xBF\xE9\xBC\xA0\xE6\xA0\x87"
            "\xE6\x97\xA0\xE7\xBA\xBF\xE9\xBC\xA0\xE6\xA0\x87\xE6\x97\xA0\xE7\xBA\xBF\xE9\xBC\xA0\xE6\xA0\x87",
            "n",
            "a\xCE\xDE\xCF\xDF\xCA\xF3\xB1\xEA\xCE\xDE\xCF\xDF\xCA\xF3\xB1\xEA\xCE\xDE\xCF\xDF\xCA\xF3\xB1\xEA"
            "\xCE\xDE\xCF\xDF\xCA"}),
    [](const testing::TestParamInfo<TextFieldCase>& info) { return std::string(info.param.title); });

// The fields take the thread's code page, the user's, not the system's: on a station whose user locale
// is Chinese and whose system locale is not, the names are Chinese bytes, not question marks.
class ModelTableFileUserLocale936 : public InUserLocale936<testing::TestWithParam<TextFieldCase>> {};

TEST_P(ModelTableFileUserLocale936, FieldsAreInTheThreadsCodePage) {
    const TextFieldCase& c = GetParam();
    const LoadedTable loaded(table(std::string("<Device name='") + c.name + "' string='" + c.string + "'/>"));
    ASSERT_EQ(loaded.table.modelCount(), 1);
    EXPECT_EQ(hexOf(fieldBytes(loaded.slot(0).name)), hexOf(c.nameBytes));
    EXPECT_EQ(hexOf(fieldBytes(loaded.slot(0).string)), hexOf(c.stringBytes));
}

// The accented name grows from four characters to five bytes in this code page and still fits its
// field.
INSTANTIATE_TEST_SUITE_P(
    Fields, ModelTableFileUserLocale936,
    testing::Values(TextFieldCase{"chinese", "\xE6\x97\xA0\xE7\xBA\xBF\xE9\xBC\xA0\xE6\xA0\x87",
                                  "\xE9\xBC\xA0\xE6\xA0\x87M2", "\xCE\xDE\xCF\xDF\xCA\xF3\xB1\xEA",
                                  "\xCA\xF3\xB1\xEAM2"},
                    // In 936 é has a code of its own where 1252 has E9; ß has none and is defaulted.
                    TextFieldCase{"latin", "caf\xC3\xA9", "\xC3\x9F", "caf\xA8\xA6", "?"}),
    [](const testing::TestParamInfo<TextFieldCase>& info) { return std::string(info.param.title); });

#ifndef _WIN32
TEST(ModelTableFileNative, AFailedConversionLeavesTheFieldEmpty) {
    // The code page is shared by the whole process, so the old one is kept here to be put back.
    const unsigned saved = CodePages::ansiCodePage();
    CodePages::setAnsiCodePage(1);  // no converter for it
    const LoadedTable loaded(table("<Device name='abc' string='def' id='5'/>"));
    // Restored before the first assertion, because a fatal one returns at once and would leave the
    // unusable page to the tests that follow.
    CodePages::setAnsiCodePage(saved);
    ASSERT_EQ(loaded.table.modelCount(), 1);
    EXPECT_EQ(fieldBytes(loaded.slot(0).name), "");
    EXPECT_EQ(fieldBytes(loaded.slot(0).string), "");
    // Only the two byte fields depend on the conversion. The number and the list's own text arrive
    // as usual.
    EXPECT_EQ(loaded.slot(0).id, 5);
    EXPECT_EQ(loaded.table.modelList[0].name, u"abc");
}
#endif

struct RfidCase {
    const char* text;
    uint16_t counter;
};

TEST(ModelTableFile, CounterIsReadAndBroughtIntoRange) {
    // The valid range is 2 to 65533, and anything outside it becomes 2. The value is cut to 16
    // bits before the range is checked, so 70000 counts as 4464, -65530 as 6, and -1 as 65535,
    // which then falls back to 2.
    const RfidCase cases[] = {
        {"65533", 65533}, {"65534", 2}, {"0", 2},         {"1", 2},     {"-1", 2}, {"abc", 2},    {"70000", 4464},
        {"2", 2},         {"3", 3},     {" 1024 ", 1024}, {"+88x", 88}, {"", 2},   {"-65530", 6},
    };
    for (const RfidCase& c : cases) {
        const LoadedTable loaded(table(std::string("<Device name='a'/><RFID>") + c.text + "</RFID>"));
        EXPECT_EQ(loaded.table.rfidCounter, c.counter) << c.text;
        // Unlike a model's values, a counter that can't be read is replaced without telling the
        // operator.
        EXPECT_TRUE(loaded.prompts.events.empty()) << c.text;
    }
}

// The counter is read from the element a save writes, wherever it stands: an engineer who adds a
// model after it must not set the serial numbers back to 2.
TEST(ModelTableFile, CounterBeforeTheModelsIsRead) {
    const LoadedTable loaded(table("<RFID>900</RFID><Device name='a'/><Device name='b'/>"));
    EXPECT_EQ(loaded.table.modelCount(), 2);
    EXPECT_EQ(loaded.table.rfidCounter, 900);
}

TEST(ModelTableFile, CounterWithoutModelsIsRead) {
    const LoadedTable loaded(table("<Other/><RFID>900</RFID>"));
    EXPECT_EQ(loaded.table.modelCount(), 0);
    EXPECT_EQ(loaded.table.rfidCounter, 900);
    EXPECT_TRUE(loaded.prompts.events.empty());
}

TEST(ModelTableFile, CounterWithChildElementsReadsAsNoDigits) {
    // The 9 belongs to the child element and isn't taken as the counter's text, so the value is 0
    // and is raised to 2.
    const LoadedTable loaded(table("<Device name='a'/><RFID><v>9</v></RFID>"));
    EXPECT_EQ(loaded.table.rfidCounter, 2);
}

TEST(ModelTableFile, OnlyTheFirstHundredModelsAreRead) {
    std::string devices;
    // Fifty models more than the table takes, with the counter after them all.
    for (int k = 0; k < 150; ++k)
        devices += "<Device name='m" + std::to_string(k) + "' id='" + std::to_string(k) + "'/>";
    const LoadedTable loaded(table(devices + "<RFID>4000</RFID>"));
    ASSERT_EQ(loaded.table.modelCount(), 100);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(loaded.slot(i).marker, 0xBB);
        // The ids are written in decimal digits but read as base 16: model 10 gets 0x10, which is
        // 16. The expected value therefore goes through the same reader.
        EXPECT_EQ(loaded.slot(i).id, readHexWord(widen(std::to_string(i))).value);
        EXPECT_EQ(narrow(loaded.table.modelList[static_cast<size_t>(i)].name), "m" + std::to_string(i));
    }
    EXPECT_EQ(loaded.table.rfidCounter, 4000) << "the search goes on after the hundredth model";
    EXPECT_TRUE(loaded.prompts.events.empty());
}

TEST(ModelTableFile, DuplicatedIdsAreKeptInFileOrder) {
    // The unknown element between the two takes no slot, so the second model directly follows the
    // first.
    const LoadedTable loaded(table("<Device name='first' id='10'/><Skip/><Device name='second' id='10'/>"));
    ASSERT_EQ(loaded.table.modelCount(), 2);
    EXPECT_EQ(loaded.slot(0).id, 0x10);
    EXPECT_EQ(loaded.slot(1).id, 0x10);
    EXPECT_EQ(fieldBytes(loaded.slot(0).name), "first");
    EXPECT_EQ(fieldBytes(loaded.slot(1).name), "second");
}

TEST(ModelTableFile, NestedDevicesAreNotModels) {
    // Models are direct children of the root, and a Device inside another element is passed over.
    const LoadedTable loaded(table("<Group><Device name='inner'/></Group>"));
    EXPECT_EQ(loaded.table.modelCount(), 0);
}

struct FailedLoadCase {
    const char* title;
    const char* bytes;  // nullptr: no file at all
};

class ModelTableFileLoadFailure : public testing::TestWithParam<FailedLoadCase> {};

// A file that doesn't parse contributes nothing. The unclosed case has a complete model and a
// counter of 77 before its error, yet the table stays empty and the counter is 2.
TEST_P(ModelTableFileLoadFailure, SaysLoadFileFailedAndLeavesTheTableEmpty) {
    const FailedLoadCase& c = GetParam();
    TempDirectory dir;
    // A null pointer leaves the folder empty, whereas an empty string makes a file of no bytes.
    if (c.bytes) dir.write(u"QuelmPair.xml", c.bytes);
    ModelTable table;
    RecordingPrompts prompts;
    LoadModelTable(dir.file(u"QuelmPair.xml"), table, prompts);
    EXPECT_EQ(prompts.events, std::vector<PromptEvent>{loadFailed});
    EXPECT_EQ(table.modelCount(), 0);
    EXPECT_EQ(table.rfidCounter, 2);
    for (const ST_MODEL_CODE& slot : table.slots) EXPECT_TRUE(isAllZero(slot));
}

INSTANTIATE_TEST_SUITE_P(
    Files, ModelTableFileLoadFailure,
    testing::Values(FailedLoadCase{"missing", nullptr}, FailedLoadCase{"empty", ""},
                    FailedLoadCase{"unclosed", "<QuelmPair><Device name='a' id='1'/><RFID>77</RFID>"},
                    FailedLoadCase{"mismatched", "<QuelmPair><Device name='a'></QuelmPair>"},
                    FailedLoadCase{"not_xml", "just some text"}),
    [](const testing::TestParamInfo<FailedLoadCase>& info) { return std::string(info.param.title); });

TEST(ModelTableFile, AFolderInsteadOfAFileFailsToLoad) {
    TempDirectory dir;
    // The path exists but can't be read as a file, which must end in the same prompt as a missing
    // one.
    std::filesystem::create_directory(dir.path(u"QuelmPair.xml"));
    ModelTable table;
    RecordingPrompts prompts;
    LoadModelTable(dir.file(u"QuelmPair.xml"), table, prompts);
    EXPECT_EQ(prompts.events, std::vector<PromptEvent>{loadFailed});
    EXPECT_EQ(table.modelCount(), 0);
}

TEST(ModelTableFile, Utf16FileLoadsLikeUtf8) {
    const std::string document = "<QuelmPair><Device name='\xE9\xBC\xA0' id='0x31'/><RFID>321</RFID></QuelmPair>";
    // The content is widened first and then written as UTF-16 with its mark, so both encodings
    // carry the same characters.
    const LoadedTable loaded(utf16LittleEndianWithMark(widen(document)));
    ASSERT_EQ(loaded.table.modelCount(), 1);
    EXPECT_EQ(loaded.table.modelList[0].name, u"\u9F20");
    EXPECT_EQ(loaded.slot(0).id, 0x31);
    EXPECT_EQ(loaded.table.rfidCounter, 321);
}

// ---- a table saved in GBK without declaration ---------------------------------------------------

// As a Chinese editor saves it: code page 936 bytes, no mark, no declaration, beginning with '<'.
// 无线鼠标 is CE DE CF DF CA F3 B1 EA, 鼠标 CA F3 B1 EA.
std::string gbkTable(const std::string& counter) {
    // The CR LF line ends, the indentation and the absence of a declaration are part of the test:
    // a save has to bring them all back unchanged.
    return "<QuelmPair>\r\n  <Device name=\"\xCA\xF3\xB1\xEAM2\" id=\"0002\" "
           "string=\"\xCE\xDE\xCF\xDF\xCA\xF3\xB1\xEA\"/>"
           "\r\n  <Device name=\"K800\" id=\"0800\"/>\r\n  <RFID>" +
           counter + "</RFID>\r\n</QuelmPair>\r\n";
}

class ModelTableFileGbkCp936 : public InCodePage936<testing::Test> {};

// Follows one file through load, a save without change, a save with a new counter and a second
// load. The bytes on disk and the slots in memory are compared along the way.
TEST_F(ModelTableFileGbkCp936, LoadsTheNamesAndSavesBackOnlyTheCounter) {
    LoadedTable loaded(gbkTable("1024"));
    ASSERT_EQ(loaded.table.modelCount(), 2);
    EXPECT_EQ(loaded.table.modelList[0].name, u"\u9F20\u6807M2");
    EXPECT_EQ(hexOf(fieldBytes(loaded.slot(0).name)), hexOf("\xCA\xF3\xB1\xEAM2"));
    EXPECT_EQ(hexOf(fieldBytes(loaded.slot(0).string)), hexOf("\xCE\xDE\xCF\xDF\xCA\xF3\xB1\xEA"));
    EXPECT_EQ(loaded.table.rfidCounter, 1024);
    EXPECT_TRUE(loaded.prompts.events.empty());

    XmlDocument doc;
    ASSERT_TRUE(doc.load(loaded.path()));
    // Confirms the route taken: the bytes were read through the ANSI code page and not as UTF-8.
    EXPECT_TRUE(doc.report.starts_with(u"ANSI length ")) << narrow(doc.report);

    // The same counter: the file comes back byte for byte.
    ASSERT_TRUE(SaveRfidCounter(loaded.path(), loaded.table));
    EXPECT_EQ(hexOf(loaded.dir.read(u"QuelmPair.xml")), hexOf(gbkTable("1024")));
    // Another counter: only its digits change, and the names load as before.
    loaded.table.AdvanceRfidCounter();
    // Advancing adds 2, so 1024 becomes 1026 and the file keeps its length.
    const CounterSaveResult result = SaveRfidCounter(loaded.path(), loaded.table);
    ASSERT_TRUE(result) << narrow(result.report);
    // The save must not turn the file into UTF-8 on the way back.
    EXPECT_FALSE(result.report.starts_with(u"UTF-8")) << narrow(result.report);
    EXPECT_EQ(hexOf(loaded.dir.read(u"QuelmPair.xml")), hexOf(gbkTable("1026")));
    ModelTable again;
    RecordingPrompts prompts;
    LoadModelTable(loaded.path(), again, prompts);
    EXPECT_EQ(again.rfidCounter, 1026);
    ASSERT_EQ(again.modelCount(), 2);
    EXPECT_EQ(again.modelList[0].name, u"\u9F20\u6807M2");
    // The slot arrays are compared as raw memory, so both loads must have filled and cleared every
    // byte alike.
    EXPECT_EQ(std::memcmp(again.slots.data(), loaded.table.slots.data(), sizeof again.slots), 0);
}

// ---- saving the counter -----------------------------------------------------------------------

TEST(ModelTableFileSave, TwoWritesFromOneHundredLeaveOneHundredFour) {
    LoadedTable loaded(table("<Device name='a' id='1'/><RFID>100</RFID>"));
    ASSERT_EQ(loaded.table.rfidCounter, 100);
    // Each advance stands for one written device and adds 2, so two of them take 100 to 104.
    loaded.table.AdvanceRfidCounter();
    loaded.table.AdvanceRfidCounter();
    const CounterSaveResult result = SaveRfidCounter(loaded.path(), loaded.table);
    const std::string saved = table("<Device name='a' id='1'/><RFID>104</RFID>");
    EXPECT_TRUE(result.saved) << narrow(result.report);
    const std::string length = std::to_string(saved.size());  // ASCII: as many bytes as characters
    // The report ends in a blank, which is part of the comparison.
    EXPECT_EQ(narrow(result.report), "UTF-8 length " + length + " from wide length " + length + " ");
    EXPECT_EQ(loaded.dir.read(u"QuelmPair.xml"), saved);
    EXPECT_EQ(loaded.dir.fileCount(), 1u) << "no file is left beside it";

    // A fresh table read from the saved file shows that the next start finds the new counter.
    ModelTable reloaded;
    RecordingPrompts prompts;
    LoadModelTable(loaded.path(), reloaded, prompts);
    EXPECT_EQ(reloaded.rfidCounter, 104);
}

struct CounterPlaceCase {
    const char* title;
    const char* children;  // with {} where the counter stands
};

class ModelTableFileCounterPlace : public testing::TestWithParam<CounterPlaceCase> {};

// Replaces the first {} only. The text must contain one, since without a match the replace would
// throw.
std::string withCounter(const char* children, const std::string& counter) {
    std::string text = children;
    return text.replace(text.find("{}"), 2, counter);
}

// Wherever the counter stands, each start goes on from where the last close left it.
TEST_P(ModelTableFileCounterPlace, ReadsTheCounterItWrites) {
    const CounterPlaceCase& c = GetParam();
    LoadedTable loaded(table(withCounter(c.children, "900")));
    ASSERT_EQ(loaded.table.rfidCounter, 900);
    // Two rounds, so that the second starts from a file the program itself has written: 900
    // becomes 902, then 904.
    for (const uint16_t expected : {902, 904}) {
        loaded.table.AdvanceRfidCounter();
        ASSERT_TRUE(SaveRfidCounter(loaded.path(), loaded.table));
        EXPECT_EQ(loaded.dir.read(u"QuelmPair.xml"), table(withCounter(c.children, std::to_string(expected))));
        ModelTable next;
        RecordingPrompts prompts;
        LoadModelTable(loaded.path(), next, prompts);
        EXPECT_EQ(next.rfidCounter, expected);
        EXPECT_EQ(next.modelCount(), loaded.table.modelCount());
        // The next round goes on from what was read back from the file, as a new start of the
        // program would.
        loaded.table.rfidCounter = next.rfidCounter;
    }
}

// With two counters the first is both read and rewritten, and the 77 stays. A counter nested in
// another element is left alone, even when it comes first.
INSTANTIATE_TEST_SUITE_P(
    Places, ModelTableFileCounterPlace,
    testing::Values(CounterPlaceCase{"after_the_models", "<Device name='a'/><Device name='b'/><RFID>{}</RFID>"},
                    CounterPlaceCase{"before_the_models", "<RFID>{}</RFID><Device name='a'/><Device name='b'/>"},
                    CounterPlaceCase{"between_the_models", "<Device name='a'/><RFID>{}</RFID><Device name='b'/>"},
                    CounterPlaceCase{"first_of_two", "<RFID>{}</RFID><Device name='a'/><RFID>77</RFID>"},
                    CounterPlaceCase{"after_a_nested_one", "<G><RFID>5</RFID></G><Device name='a'/><RFID>{}</RFID>"}),
    [](const testing::TestParamInfo<CounterPlaceCase>& info) { return std::string(info.param.title); });

TEST(ModelTableFileSave, Utf16FileIsWrittenBackInUtf16WithItsMark) {
    TempDirectory dir;
    dir.write(u"QuelmPair.xml",
              utf16LittleEndianWithMark(u"<QuelmPair><Device name='\u9F20'/><RFID>100</RFID></QuelmPair>"));
    // The table is never loaded from the file. A save takes only the counter from it, so the empty
    // model list doesn't remove the Device already there.
    ModelTable table;
    // The highest valid value, with two digits more than the 100 it replaces, so the file has to
    // grow.
    table.rfidCounter = 65533;
    EXPECT_TRUE(SaveRfidCounter(dir.file(u"QuelmPair.xml"), table));
    EXPECT_EQ(hexOf(dir.read(u"QuelmPair.xml")),
              hexOf(utf16LittleEndianWithMark(u"<QuelmPair><Device name='\u9F20'/><RFID>65533</RFID></QuelmPair>")));
}

// The bytes are a std::string because most of them are put together by table().
struct UnchangedSaveCase {
    const char* title;
    std::string bytes;
    const char* report;  // nullptr: the document's report, some text of the reader's
};

class ModelTableFileSaveUnchanged : public testing::TestWithParam<UnchangedSaveCase> {};

// Where the counter cannot be put into the file (no RFID to change, one that refuses a text, a file
// that does not parse), the file keeps its bytes and the caller learns that nothing was saved.
TEST_P(ModelTableFileSaveUnchanged, LeavesTheFileAsItWasAndSaysSo) {
    const UnchangedSaveCase& c = GetParam();
    TempDirectory dir;
    dir.write(u"QuelmPair.xml", c.bytes);
    ModelTable table;
    // A value found in none of the files, so it would be noticed if it were written.
    table.rfidCounter = 1234;
    const CounterSaveResult result = SaveRfidCounter(dir.file(u"QuelmPair.xml"), table);
    EXPECT_FALSE(result.saved);
    // Used as a condition, the result has to agree with its `saved` member.
    EXPECT_FALSE(result);
    if (c.report) {
        EXPECT_EQ(narrow(result.report), c.report);
    } else {
        EXPECT_FALSE(result.report.empty());
    }
    EXPECT_EQ(dir.read(u"QuelmPair.xml"), c.bytes);
    // A save that gives up must not leave a second file behind either.
    EXPECT_EQ(dir.fileCount(), 1u);
}

// A counter inside another element counts as none, just as when loading. The malformed file gets a
// report from the XML reader, whose wording isn't fixed here.
INSTANTIATE_TEST_SUITE_P(
    Files, ModelTableFileSaveUnchanged,
    testing::Values(UnchangedSaveCase{"no_counter", table("<Device name='a'/>"), "No RFID element to hold the counter"},
                    UnchangedSaveCase{"counter_with_children", table("<RFID><v>5</v></RFID>"),
                                      "The RFID element holds other elements, not the counter"},
                    UnchangedSaveCase{"nested_counter_only", table("<G><RFID>5</RFID></G>"),
                                      "No RFID element to hold the counter"},
                    UnchangedSaveCase{"malformed", "<QuelmPair><RFID>5</RFID>", nullptr}),
    [](const testing::TestParamInfo<UnchangedSaveCase>& info) { return std::string(info.param.title); });

// A file without mark that declares a UTF-16 encoding is read as UTF-8: its counter goes back the
// same way, or every start would begin again from the old one.
TEST(ModelTableFileSave, DeclaredUtf16WithoutMarkKeepsItsCounter) {
    // Each of these declarations contradicts the bytes, which are UTF-8 without a mark.
    for (const char* name : {"utf-16", "unicode", "unicodeFFFE"}) {
        const std::string declaration = std::string("<?xml version='1.0' encoding='") + name + "'?>";
        LoadedTable loaded(declaration + "<QuelmPair><Device name='\xE9\xBC\xA0'/><RFID>500</RFID></QuelmPair>");
        ASSERT_EQ(loaded.table.rfidCounter, 500) << name;
        loaded.table.AdvanceRfidCounter();
        EXPECT_TRUE(SaveRfidCounter(loaded.path(), loaded.table)) << name;
        // The declaration comes back as it was, although it names another encoding. Only the
        // digits of the counter have changed.
        EXPECT_EQ(loaded.dir.read(u"QuelmPair.xml"),
                  declaration + "<QuelmPair><Device name='\xE9\xBC\xA0'/><RFID>502</RFID></QuelmPair>")
            << name;
        ModelTable reloaded;
        RecordingPrompts prompts;
        LoadModelTable(loaded.path(), reloaded, prompts);
        EXPECT_EQ(reloaded.rfidCounter, 502) << name;
        ASSERT_EQ(reloaded.modelCount(), 1);
        EXPECT_EQ(reloaded.modelList[0].name, u"\u9F20") << name;
    }
}

TEST(ModelTableFileSave, MissingFileIsNotCreated) {
    TempDirectory dir;
    ModelTable table;
    // The second path lies in a folder that doesn't exist, and the save must not make that one
    // either.
    for (const char16_t* name : {u"QuelmPair.xml", u"gone/QuelmPair.xml"}) {
        const CounterSaveResult result = SaveRfidCounter(dir.file(name), table);
        EXPECT_FALSE(result.saved);
        EXPECT_FALSE(result.report.empty()) << "the system's reason";
    }
    EXPECT_EQ(dir.fileCount(), 0u);
}

// The window must be able to tell the operator that the serial numbers were not kept.
TEST(ModelTableFileSave, ReadOnlyFileFailsWithTheReason) {
    const std::string original = table("<Device name='a'/><RFID>100</RFID>");
    LoadedTable loaded(original);
    // All three write permissions are taken away, so the file can still be read but not replaced
    // in place.
    const std::filesystem::perms writable = std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                            std::filesystem::perms::others_write;
    std::filesystem::permissions(loaded.dir.path(u"QuelmPair.xml"), writable, std::filesystem::perm_options::remove);
    loaded.table.AdvanceRfidCounter();
    const CounterSaveResult result = SaveRfidCounter(loaded.path(), loaded.table);
    // Writing is allowed again before anything is checked, so that the temporary folder can be
    // removed even when an expectation fails. Windows refuses to delete a read-only file.
    std::filesystem::permissions(loaded.dir.path(u"QuelmPair.xml"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    EXPECT_FALSE(result.saved);
    // The report names the encoding that was to be written, followed by the system's own text for
    // a denied access, which varies with the system's language.
    EXPECT_EQ(narrow(result.report), "UTF-8 " + narrow(SystemError::text(SystemError::accessDenied)));
    EXPECT_EQ(loaded.dir.read(u"QuelmPair.xml"), original);
    EXPECT_EQ(loaded.dir.fileCount(), 1u);
}

}  // namespace
