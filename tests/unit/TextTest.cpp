// The text helpers every core folder shares: surrogate pairs, ASCII case folding, and the one-pass
// code-page conversions with what they do where Windows' converters and the native ones used to part.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/support/TempDirectory.h"
#include "text/Ascii.h"
#include "text/CodePages.h"
#include "text/Utf16.h"
#include "xml/XmlDocument.h"

using namespace std::literals;

namespace {

std::string hex(std::u16string_view units) {
    std::string out;
    char unit[8];
    for (char16_t u : units) {
        std::snprintf(unit, sizeof unit, "%04X ", static_cast<unsigned>(u));
        out += unit;
    }
    return out;
}

std::string hex(std::string_view bytes) {
    std::string out;
    char byte[4];
    for (unsigned char b : bytes) {
        std::snprintf(byte, sizeof byte, "%02X ", b);
        out += byte;
    }
    return out;
}

// ---- UTF-16 ------------------------------------------------------------------------------------

TEST(TextUtf16, SplitsAndJoinsPairs) {
    struct Case {
        char32_t point;
        std::u16string_view units;
    };
    const Case cases[] = {
        {U'A', u"A"},
        {0xFFFF, u"\uFFFF"},
        {0x10000, u"\U00010000"},
        {0x1F600, u"\U0001F600"},
        {0x10FFFF, u"\U0010FFFF"},
    };
    for (const Case& c : cases) {
        std::u16string text;
        appendUtf16(text, c.point);
        EXPECT_EQ(hex(text), hex(c.units)) << std::hex << static_cast<uint32_t>(c.point);
        const CodePointAt back = codePointAt(text, 0);
        EXPECT_EQ(static_cast<uint32_t>(back.value), static_cast<uint32_t>(c.point));
        EXPECT_EQ(back.units, c.units.size());
    }
    // Past U+10FFFF the value is masked into a pair, as the file conversions need.
    EXPECT_EQ(highSurrogateOf(0x110000), 0xD800);
    EXPECT_EQ(lowSurrogateOf(0x110000), 0xDC00);
    // Only the low ten bits of each unit count, so any two units join.
    EXPECT_EQ(static_cast<uint32_t>(joinSurrogates(u'-', u'\xDE00')), 0x1B600u);
}

TEST(TextUtf16, LoneSurrogatesStayAsTheyAre) {
    const std::u16string_view cases[] = {u"\xD800", u"\xD800x", u"\xDC00\xD800", u"\xDBFF\xDBFF"};
    for (std::u16string_view text : cases) {
        const CodePointAt point = codePointAt(text, 0);
        EXPECT_EQ(static_cast<uint32_t>(point.value), static_cast<uint32_t>(text[0])) << hex(text);
        EXPECT_EQ(point.units, 1u) << hex(text);
        EXPECT_TRUE(isSurrogate(point.value));
    }
    EXPECT_TRUE(isHighSurrogate(0xDBFF));
    EXPECT_FALSE(isHighSurrogate(0xDC00));
    EXPECT_TRUE(isLowSurrogate(0xDFFF));
    EXPECT_FALSE(isLowSurrogate(0xE000));
}

// ---- ASCII -------------------------------------------------------------------------------------

TEST(TextUtf16, ToUtf8WritesEveryLengthAndNeverALoneSurrogate) {
    struct Case {
        std::u16string_view text;
        std::string_view bytes;
    };
    const Case cases[] = {
        {u"A,", "A,"},
        {u"\u00E9", "\xC3\xA9"},
        {u"\u4E2D", "\xE4\xB8\xAD"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {u"a\xD800"
         u"b",
         "a\xEF\xBF\xBD"
         "b"},
        {u"\xDC00", "\xEF\xBF\xBD"},
        {u"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(hex(toUtf8(c.text)), hex(c.bytes)) << hex(c.text);
}

TEST(TextAscii, FoldsOnlyAToZ) {
    struct Case {
        std::u16string_view a, b;
        bool equal;
    };
    const Case cases[] = {
        {u"Content-Type", u"content-TYPE", true},
        {u"xml", u"XML", true},
        {u"", u"", true},
        {u"@[`{", u"`{@[", false},
        {u"\u00C9", u"\u00E9", false},
        {u"xml", u"xm", false},
        {u"\uFF21", u"\uFF41", false},  // full-width letters are not ASCII
    };
    for (const Case& c : cases) EXPECT_EQ(equalsIgnoringAsciiCase(c.a, c.b), c.equal) << hex(c.a) << "| " << hex(c.b);
    EXPECT_TRUE(containsIgnoringAsciiCase(u"\\\\?\\hid#VID_1BCF&PID_0501", u"vid_1bcf&pid_0501"));
    EXPECT_FALSE(containsIgnoringAsciiCase(u"vid_1bc", u"VID_1BCF"));
    EXPECT_TRUE(containsIgnoringAsciiCase(u"abc", u""));
    EXPECT_EQ(asciiUpper(u'z'), u'Z');
    EXPECT_EQ(asciiUpper(u'{'), u'{');
    EXPECT_EQ(asciiLower(u'@'), u'@');
}

// ---- code pages --------------------------------------------------------------------------------

TEST(TextCodePages, OnePassGivesWhatTheSizingCallsGive) {
    struct Case {
        unsigned codePage;
        std::string_view bytes;
    };
    const Case cases[] = {
        {932, "\x93\xFA\x96\x7B<a>\x81"},  // ends on a lead byte
        {936, "\xD6\xD0\xCE\xC4\xFF\x80"},
        {1252, "\x80\x81\xE9"},
        {65001, "a\xC3\xA9\xF0\x9F\x98\x80\xE2\x82"},
        {20127, "a\xC1"},
    };
    for (const Case& c : cases) {
        const int size = CodePages::toWide(c.codePage, c.bytes.data(), int(c.bytes.size()), nullptr, 0);
        std::u16string sized(static_cast<size_t>(size), u'\0');
        ASSERT_EQ(CodePages::toWide(c.codePage, c.bytes.data(), int(c.bytes.size()), sized.data(), size), size);
        const std::optional<std::u16string> text = CodePages::decode(c.codePage, c.bytes);
        ASSERT_TRUE(text) << c.codePage;
        EXPECT_EQ(hex(*text), hex(sized)) << c.codePage;

        bool lossy = true;
        const std::optional<std::string> bytes = CodePages::encode(c.codePage, *text, &lossy);
        ASSERT_TRUE(bytes) << c.codePage;
        const int length = CodePages::fromWide(c.codePage, text->data(), int(text->size()), nullptr, 0, nullptr);
        std::string back(static_cast<size_t>(length), '\0');
        bool usedDefault = true;
        ASSERT_EQ(CodePages::fromWide(c.codePage, text->data(), int(text->size()), back.data(), length, &usedDefault),
                  length);
        EXPECT_EQ(hex(*bytes), hex(back)) << c.codePage;
        EXPECT_EQ(lossy, usedDefault) << c.codePage;
    }
}

TEST(TextCodePages, LargeInputsDecodeWhole) {
    // Past any one buffer of the converters: every pair must arrive, in order.
    std::string bytes;
    for (int k = 0; k < 200000; ++k) bytes += k % 3 ? "\x82\xA0" : "x";
    const std::optional<std::u16string> text = CodePages::decode(932, bytes);
    ASSERT_TRUE(text);
    ASSERT_EQ(text->size(), 200000u);
    EXPECT_EQ((*text)[0], u'x');
    EXPECT_EQ((*text)[1], u'\u3042');
    EXPECT_EQ((*text)[199999], u'\u3042');
    const std::optional<std::string> back = CodePages::encode(932, *text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, bytes);
}

TEST(TextCodePages, EmptyInputIsAnEmptyText) {
    EXPECT_EQ(CodePages::decode(936, ""), u"");
    EXPECT_EQ(CodePages::decode(65001, ""), u"");
    EXPECT_EQ(CodePages::encode(1252, u""), "");
}

TEST(TextCodePages, Utf16IsNoByteEncoding) {
    for (unsigned codePage : {CodePages::Utf16, CodePages::Utf16BigEndian}) {
        EXPECT_FALSE(CodePages::isAvailable(codePage));
        EXPECT_FALSE(CodePages::decode(codePage, "<a/>"));
    }
}

// Windows keeps a letter and the combining mark after it as two characters in 1255 and 1258, so the
// text's length and offsets are the same on both builds and the bytes come back unchanged on saving.
TEST(TextCodePages, CombiningMarksStayCharactersOfTheirOwn) {
    struct Case {
        unsigned codePage;
        std::string_view bytes;
        std::u16string_view text;
    };
    const Case cases[] = {
        {1258, "a\xEC", u"a\u0301"},            // a, combining acute
        {1258, "A\xDE\xD2", u"A\u0303\u0309"},  // A, combining tilde, combining hook above
        {1258, "\xE2\xEC", u"\u00E2\u0301"},    // â, combining acute
        {1255, "\xF9\xD1", u"\u05E9\u05C1"},    // shin, shin dot
        {1255, "\xE1\xCC", u"\u05D1\u05BC"},    // bet, dagesh
    };
    for (const Case& c : cases) {
        const std::optional<std::u16string> text = CodePages::decode(c.codePage, c.bytes);
        ASSERT_TRUE(text) << c.codePage;
        EXPECT_EQ(hex(*text), hex(c.text)) << c.codePage << ": " << hex(c.bytes);
        bool lossy = true;
        EXPECT_EQ(hex(CodePages::encode(c.codePage, *text, &lossy).value_or("-")), hex(c.bytes));
        EXPECT_FALSE(lossy);
    }
}

TEST(TextCodePages, AFile1258ComesBackUnchangedOnSaving) {
    TempDirectory dir;
    const std::string bytes = "<?xml version='1.0' encoding='windows-1258'?><t>Vi\xEA\xD2t a\xEC</t>";
    dir.write(u"vi.xml", bytes);
    XmlDocument doc;
    ASSERT_TRUE(doc.load(dir.file(u"vi.xml"))) << std::string(doc.report.begin(), doc.report.end());
    EXPECT_NE(doc.text.find(u"Vi\u00EA\u0309t a\u0301"), std::u16string::npos);
    ASSERT_TRUE(doc.save(dir.file(u"vi.xml")));
    EXPECT_EQ(hex(dir.read(u"vi.xml")), hex(bytes));
}

// Windows' rule for the double-byte pages, seen from its converters: a lead byte takes the byte after
// it whatever that byte is, unless it is the last byte or a zero byte; a pair without a character
// and a lead byte alone give the page's default character (U+30FB in Shift_JIS, '?' elsewhere);
// bytes no character starts with have characters of their own.
TEST(TextCodePages, DoubleByteInputWithoutCharactersAsWindowsReadsIt) {
    struct Case {
        unsigned codePage;
        std::string_view bytes;
        std::u16string_view text;
    };
    const Case cases[] = {
        {932, "\x81\x41", u"\u3001"},
        {932, "A\x81", u"A\u30FB"},         // lead byte at the end
        {932, "\x81 A", u"\u30FBA"},        // the space is taken as its trail byte
        {932, "\x81\x7F\x41", u"\u30FBA"},  // so is a byte no pair has
        {932, "\x80\xA0\xFD\xFE\xFF", u"\u0080\uF8F0\uF8F1\uF8F2\uF8F3"},
        {936, "\x81\x30\x81\x30", u"??"},
        {936, "\x80\xFF", u"\u20AC\uF8F5"},
        {949, "\x81\0A"sv, u"?\0A"sv},  // a zero byte is never a trail byte
        {950, "\xA1\x30", u"?"},
        {950, "0123456789abcde\xA4\xA4", u"0123456789abcde\u4E2D"},  // a pair across 16-byte blocks
    };
    for (const Case& c : cases) {
        const std::optional<std::u16string> text = CodePages::decode(c.codePage, c.bytes);
        ASSERT_TRUE(text) << c.codePage;
        EXPECT_EQ(hex(*text), hex(c.text)) << c.codePage << ": " << hex(c.bytes);
        const int size = CodePages::toWide(c.codePage, c.bytes.data(), int(c.bytes.size()), nullptr, 0);
        EXPECT_EQ(size, int(c.text.size())) << c.codePage << ": " << hex(c.bytes);
    }
}

// On saving, characters the page has no byte for take Windows' best fit where it has one and the
// default character (reported) where it has none; a character beyond the BMP is two units, each
// without a byte.
TEST(TextCodePages, EncodeTakesWindowsBestFitAndDefault) {
    struct Case {
        unsigned codePage;
        std::u16string_view text;
        std::string_view bytes;
        bool lossy;
    };
    const Case cases[] = {
        {1252, u"\u0100\uFF21", "AA", false},  // Latin capital A with macron, full-width A
        {1252, u"\u4E2D", "?", true},
        {1252, u"?", "?", false},
        {932, u"\u00A5", "\\", false},  // yen sign: the byte that Shift_JIS shows as yen
        {932, u"\U0001F600", "??", true},
        {37, u"\u4E2D", "\x6F", true},  // EBCDIC's own question mark
        {936, u"\u4E2D\u00B7", "\xD6\xD0\xA1\xA4", false},
    };
    for (const Case& c : cases) {
        bool lossy = !c.lossy;
        EXPECT_EQ(hex(CodePages::encode(c.codePage, c.text, &lossy).value_or("-")), hex(c.bytes))
            << c.codePage << ": " << hex(c.text);
        EXPECT_EQ(lossy, c.lossy) << c.codePage << ": " << hex(c.text);
    }
}

#ifndef _WIN32
// The code pages of the encoding table that Windows has no table for and no library here has.
TEST(TextCodePagesNative, ALoadInACodePageWithoutConverterSaysSo) {
    const unsigned unavailable[] = {20000, 20002, 20105, 20833, 20873, 29001};
    for (unsigned codePage : unavailable) EXPECT_FALSE(CodePages::isAvailable(codePage)) << codePage;
    const unsigned available[] = {720,   10001, 10002, 10003, 10004, 10005, 10006, 10008, 10081, 52936,
                                  57002, 57003, 57004, 57005, 57006, 57007, 57008, 57009, 57010, 57011};
    for (unsigned codePage : available) {
        EXPECT_TRUE(CodePages::isAvailable(codePage)) << codePage;
        EXPECT_EQ(CodePages::decode(codePage, "<a>b</a>"), u"<a>b</a>") << codePage;
    }
    EXPECT_EQ(CodePages::decode(20838, "\x4C\x81\x6E"), u"<a>") << "EBCDIC Thai";

    TempDirectory dir;
    dir.write(u"mac.xml", "<?xml version='1.0' encoding='x-mac-japanese'?><t>\x82\xA0</t>");
    XmlDocument doc;
    ASSERT_TRUE(doc.load(dir.file(u"mac.xml"))) << std::string(doc.report.begin(), doc.report.end());
    EXPECT_NE(doc.text.find(u"<t>\u3042</t>"), std::u16string::npos);
    dir.write(u"cns.xml", "<?xml version='1.0' encoding='x-chinese-cns'?><t>\xA4\xA4</t>");
    EXPECT_FALSE(doc.load(dir.file(u"cns.xml")));
    EXPECT_EQ(doc.report, u"x-chinese-cns code page 20000 is not available on this system");
}

TEST(TextCodePagesNative, ThreadAnsiFollowsAnsiUntilSet) {
    CodePages::setAnsiCodePage(936);
    EXPECT_EQ(CodePages::threadAnsiCodePage(), 936u);
    EXPECT_EQ(CodePages::encode(CodePages::ThreadAnsi, u"\u4E2D"), "\xD6\xD0");
    CodePages::setThreadAnsiCodePage(932);
    EXPECT_EQ(CodePages::threadAnsiCodePage(), 932u);
    EXPECT_EQ(CodePages::encode(CodePages::ThreadAnsi, u"\u3042"), "\x82\xA0");
    EXPECT_EQ(CodePages::encode(CodePages::Ansi, u"\u4E2D"), "\xD6\xD0");
    CodePages::setThreadAnsiCodePage(0);
    CodePages::setAnsiCodePage(1252);
}
#endif

}  // namespace
