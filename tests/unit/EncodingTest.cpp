#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/CodePage936.h"
#include "text/CodePages.h"
#include "xml/Encoding.h"

using namespace std::literals;

namespace {

// Both calls the file code makes: the size first, then into a buffer of exactly that size.
std::u16string decode(const std::u16string& encoding, std::string_view bytes) {
    Transcoder transcoder;
    transcoder.toEncoding = u"UTF-16";
    transcoder.fromEncoding = encoding;
    transcoder.data = bytes.data();
    transcoder.count = static_cast<int>(bytes.size());
    const int size = convert(transcoder, nullptr);
    EXPECT_EQ(transcoder.capacity, size);
    std::u16string text(static_cast<size_t>(size), u'\0');
    if (size > 0) {
        EXPECT_EQ(convert(transcoder, text.data()), size);
    }
    return text;
}

struct Encoded {
    std::string bytes;
    bool lossy;
};

Encoded encode(const std::u16string& encoding, std::u16string_view text) {
    Transcoder transcoder;
    transcoder.toEncoding = encoding;
    transcoder.fromEncoding = u"UTF-16";
    transcoder.data = text.data();
    transcoder.count = static_cast<int>(text.size());
    transcoder.lossy = true;  // every call clears it first
    const int size = convert(transcoder, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    transcoder.lossy = true;
    if (size > 0) {
        EXPECT_EQ(convert(transcoder, bytes.data()), size);
    }
    return {bytes, transcoder.lossy};
}

constexpr char hexDigits[] = "0123456789ABCDEF";

std::string hex(std::string_view bytes) {
    std::string out;
    for (unsigned char b : bytes) {
        out += hexDigits[b >> 4];
        out += hexDigits[b & 15];
        out += ' ';
    }
    return out;
}

std::string hex(std::u16string_view units) {
    std::string out;
    for (char16_t u : units)
        for (int shift = 12; shift >= 0; shift -= 4) out += hexDigits[(u >> shift) & 15];
    return out;
}

// ---- codePageOf --------------------------------------------------------------------------------

struct NameCase {
    std::u16string name;
    unsigned codePage;
};

TEST(EncodingCodePageOf, MapsNamesAsTheTableSays) {
    const NameCase cases[] = {
        {u"", 0},
        // Only the exact upper-case prefix means UTF-32, whatever follows and however long.
        {u"UTF-32", 65005},
        {u"UTF-32BE", 65005},
        {u"UTF-32" + std::u16string(200, u'x'), 65005},
        {u"utf-32", 0},
        {u"Utf-32LE", 0},
        {u"UTF-3", 0},
        // Case folding of A-Z only.
        {u"UTF-8", 65001},
        {u"Windows-1252", 1252},
        {u"GB2312", 936},
        {u"Shift_JIS", 932},
        {u"UnicodeFFFE", 1201},
        {u"\uFF35TF-8", 0},  // a full-width U is not folded
        // From different buckets, including the longest name and ones with unusual characters.
        {u"ebcdic-cp-us", 37},
        {u"cp500", 775},
        {u"iso-8859-11", 874},
        {u"ks_c_5601-1987", 949},
        {u"x-x-big5", 950},
        {u"unicode", 1200},
        {u"utf-16", 1200},
        {u"us", 1252},
        {u"x-mac-ce", 10029},
        {u"iso_646.irv:1991", 20127},
        {u"koi8-u", 21866},
        {u"ISO_8859-1:1987", 28591},
        {u"_iso-2022-jp$sio", 50222},
        {u"EXTENDED_UNIX_CODE_PACKED_FORMAT_FOR_JAPANESE", 51932},
        {u"x-iscii-pa", 57011},
        {u"unicode-1-1-utf-7", 65000},
        {u"x-unicode-2-0-utf-8", 65001},
        // Names that share a bucket, each found as itself.
        {u"utf-8", 65001},
        {u"latin2", 28592},
        {u"x-euc-cn", 51936},
        {u"x-ebcdic-uk", 20285},
        {u"iso-8859-8", 28598},
        {u"iso-8859-8-i", 38598},
        {u"x-ebcdic-hebrew", 20424},
        {u"chinese", 936},
        {u"latin1", 28591},
        {u"utf-7", 65000},
        // Unknown: same letters in another order (same bucket), near misses, lengths around the limit.
        {u"8-ftu", 0},
        {u"utf8", 0},
        {u"gb2312 ", 0},
        {u"utf-8\0"s, 0},
        {std::u16string(99, u'a'), 0},
        {std::u16string(100, u'a'), 0},
        {std::u16string(5000, u'a'), 0},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(codePageOf(c.name), c.codePage) << hex(c.name) << " (" << c.name.size() << " units)";
}

// ---- convert -----------------------------------------------------------------------------------

struct RoundTripCase {
    std::u16string encoding;
    std::u16string_view text;
    std::string_view bytes;
};

TEST(EncodingConvert, DecodesAndEncodesEachEncoding) {
    const RoundTripCase cases[] = {
        {u"UTF-8", u"a\u00E9\u4E2D\U0001F600", "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"},
        {u"utf-8", u"\uFEFF\u0080\u07FF\u0800\uFFFF\U00010000\U0010FFFF",
         "\xEF\xBB\xBF\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
        {u"gb2312", u"\u4E2D\u6587", "\xD6\xD0\xCE\xC4"},
        {u"GBK", u"<a>\u4E2D</a>", "<a>\xD6\xD0</a>"},
        {u"shift_jis", u"\u65E5\u672C", "\x93\xFA\x96\x7B"},
        {u"koi8-r", u"\u041C\u0438\u0440", "\xED\xC9\xD2"},
        {u"iso-8859-1", u"\u00FF\u00C0", "\xFF\xC0"},
        // The bytes 1252 leaves unassigned stand for the C1 controls, so any bytes survive a round trip.
        {u"windows-1252", u"\u00E9\u20AC\u0081\u008D\u008F\u0090\u009D", "\xE9\x80\x81\x8D\x8F\x90\x9D"},
        {u"windows-1250", u"\u0081\u0083\u0104", "\x81\x83\xA5"},
        {u"UTF-32", u"A\u4E2D\U0001F600\U0010FFFF", "A\0\0\0\x2D\x4E\0\0\x00\xF6\x01\x00\xFF\xFF\x10\x00"sv},
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(hex(c.encoding));
        EXPECT_EQ(hex(decode(c.encoding, c.bytes)), hex(c.text));
        const Encoded encoded = encode(c.encoding, c.text);
        EXPECT_EQ(hex(encoded.bytes), hex(c.bytes));
        EXPECT_FALSE(encoded.lossy);
    }
}

struct DecodeCase {
    std::string_view bytes;
    std::u16string_view text;
};

TEST(EncodingConvert, ReplacesEachMaximalInvalidUtf8PartByOneReplacementCharacter) {
    const DecodeCase cases[] = {
        {"\xC0\xAF", u"\uFFFD\uFFFD"},  // overlong lead
        {"\x80\xBF", u"\uFFFD\uFFFD"},  // stray continuation bytes
        {"\xE2\x82+", u"\uFFFD+"},      // truncated before another character
        {"a\xF0\x9F\x98", u"a\uFFFD"},  // truncated at the end
        {"\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xE1\x80\xE1\x80", u"\uFFFD\uFFFD"},
        {"\xF1\x80\x80\xE1\x80\xC2\x61", u"\uFFFD\uFFFD\uFFFDa"},
        {"a\xFF-", u"a\uFFFD-"},
    };
    for (const DecodeCase& c : cases) EXPECT_EQ(hex(decode(u"UTF-8", c.bytes)), hex(c.text)) << hex(c.bytes);
}

TEST(EncodingConvert, RejectsOverlongsSurrogatesAndValuesBeyondUnicodeFromTheirSecondByte) {
    const DecodeCase cases[] = {
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},            // overlong three-byte form of '/'
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
        {"\xF0\x80\x80\xAF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // overlong four-byte form
    };
    for (const DecodeCase& c : cases) {
        const std::u16string text = decode(u"UTF-8", c.bytes);
#ifdef _WIN32
        // Wine 8 counts the bad second byte into the lead's part; both refuse to decode anything.
        EXPECT_EQ(text.find_first_not_of(u'\uFFFD'), std::u16string::npos) << hex(c.bytes);
        EXPECT_GE(text.size(), 2u) << hex(c.bytes);
#else
        EXPECT_EQ(hex(text), hex(c.text)) << hex(c.bytes);
#endif
    }
}

struct EncodeCase {
    std::u16string encoding;
    std::u16string_view text;
    std::string_view bytes;
    bool lossy;
};

TEST(EncodingConvert, ReplacesWhatTheTargetCannotHoldAndSaysSo) {
    const EncodeCase cases[] = {
        {u"windows-1252", u"a\u4E2D", "a?", true},
        {u"windows-1252", u"\U0001F600", "??", true},  // one default character per UTF-16 unit
        {u"windows-1252", u"a\xD800", "a?", true},
        {u"gb2312", u"\u4E2D\xDC00", "\xD6\xD0?", true},
        {u"ebcdic-cp-us", u"A\u4E2D", "\xC1\x6F", true},  // the code page's own question mark
        // UTF-8 holds everything; a lone surrogate is written as U+FFFD.
        {u"UTF-8", u"\u4E2D\xD800", "\xE4\xB8\xAD\xEF\xBF\xBD", false},
        {u"UTF-8", u"\xDC00-", "\xEF\xBF\xBD-", false},
    };
    for (const EncodeCase& c : cases) {
        const Encoded encoded = encode(c.encoding, c.text);
        EXPECT_EQ(hex(encoded.bytes), hex(c.bytes)) << hex(c.encoding) << " " << hex(c.text);
        EXPECT_EQ(encoded.lossy, c.lossy) << hex(c.encoding) << " " << hex(c.text);
    }
}

TEST(EncodingConvert, WritesUtf32WithQuestionMarksForUnpairedSurrogates) {
    const EncodeCase cases[] = {
        {u"UTF-32", u"a\xD800", "a\0\0\0?\0\0\0"sv, false},
        {u"UTF-32", u"\xDC00", "?\0\0\0"sv, false},
        // A zero unit ends the pair too, and is written itself.
        {u"UTF-32", u"\xD800\0b"sv, "?\0\0\0\0\0\0\0b\0\0\0"sv, false},
        // Any other unit after a surrogate is taken as its partner, checked or not.
        {u"UTF-32", u"\xD800-", "\x2D\x00\x01\x00"sv, false},
        {u"UTF-32", u"\xD83D\xDE00", "\x00\xF6\x01\x00"sv, false},
    };
    for (const EncodeCase& c : cases) EXPECT_EQ(hex(encode(c.encoding, c.text).bytes), hex(c.bytes)) << hex(c.text);
}

TEST(EncodingConvert, ReadsUtf32ByWholeCodePointsOnly) {
    const DecodeCase cases[] = {
        {"A\0\0\0B\0"sv, u"A"},  // the partial last code point is left
        {"A\0\0"sv, u""},
        {"\x00\xD8\0\0"sv, u"\xD800"},
    };
    for (const DecodeCase& c : cases) {
        // An exact-size copy, so reading past the count shows under AddressSanitizer.
        const std::vector<char> bytes(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(hex(decode(u"UTF-32LE", std::string_view(bytes.data(), bytes.size()))), hex(c.text));
    }
}

TEST(EncodingConvert, DecodesNothingFromANameForUtf16) {
    // The system's converters refuse UTF-16 as a byte encoding, natively as on Windows.
    for (const std::u16string& name : {u"utf-16"s, u"unicode"s, u"unicodeFFFE"s}) {
        Transcoder transcoder;
        transcoder.toEncoding = u"UTF-16";
        transcoder.fromEncoding = name;
        transcoder.data = u"<a/>";  // 4 units or 8 bytes, whichever way the count is read
        transcoder.count = 4;
        transcoder.capacity = 10;
        EXPECT_EQ(convert(transcoder, nullptr), 0) << hex(name);
        EXPECT_EQ(transcoder.capacity, 0);
    }
}

// Every path through convert, for the capacity rules.
struct PathCase {
    std::u16string from;
    std::u16string to;
    std::string_view bytes;     // input when from is not UTF-16 (count in bytes)
    std::u16string_view units;  // input when from is UTF-16
    int size;                   // output size in units of the output
};

const PathCase paths[] = {
    // Not cut inside the pair: Wine 8 then returns the high surrogate alone as a success.
    {u"UTF-8", u"UTF-16", "a\xF0\x9F\x98\x80\xE4\xB8\xAD", {}, 4},
    {u"gb2312", u"UTF-16", "\xD6\xD0\xCE\xC4xy", {}, 4},
    {u"UTF-32", u"UTF-16", "\x00\xF6\x01\x00z\0\0\0"sv, {}, 3},
    {u"UTF-16", u"UTF-8", {}, u"a\u4E2D\U0001F600", 8},
    {u"UTF-16", u"windows-1252", {}, u"ab\u00E9", 3},
    {u"UTF-16", u"UTF-32", {}, u"a\U0001F600", 8},
};

Transcoder transcoderFor(const PathCase& c, int capacity) {
    Transcoder transcoder;
    transcoder.fromEncoding = c.from;
    transcoder.toEncoding = c.to;
    const bool wideInput = c.from == u"UTF-16";
    transcoder.data = wideInput ? static_cast<const void*>(c.units.data()) : c.bytes.data();
    transcoder.count = static_cast<int>(wideInput ? c.units.size() : c.bytes.size());
    transcoder.capacity = capacity;
    return transcoder;
}

TEST(EncodingConvert, NullOutputOrNoRoomAsksOnlyForTheSize) {
    for (const PathCase& c : paths) {
        SCOPED_TRACE(hex(c.from) + " to " + hex(c.to));
        Transcoder query = transcoderFor(c, 1);
        EXPECT_EQ(convert(query, nullptr), c.size);
        EXPECT_EQ(query.capacity, c.size);

        std::vector<char16_t> buffer(64, u'\xA5A5');
        Transcoder noRoom = transcoderFor(c, 0);
        EXPECT_EQ(convert(noRoom, buffer.data()), c.size);
        EXPECT_EQ(noRoom.capacity, c.size);
        EXPECT_EQ(buffer, std::vector<char16_t>(64, u'\xA5A5'));
    }
}

TEST(EncodingConvert, FailsWithoutWritingPastTooSmallARoom) {
    for (const PathCase& c : paths) {
        SCOPED_TRACE(hex(c.from) + " to " + hex(c.to));
        const size_t unitSize = c.to == u"UTF-16" ? 2 : 1;
        for (int room : {c.size - 1, c.size}) {
            std::vector<unsigned char> buffer(64, 0xA5);
            Transcoder transcoder = transcoderFor(c, room);
            const int result = convert(transcoder, buffer.data());
            EXPECT_EQ(result, room == c.size ? c.size : 0) << "room " << room;
            EXPECT_EQ(transcoder.capacity, result);
            for (size_t k = static_cast<size_t>(room) * unitSize; k < buffer.size(); ++k)
                ASSERT_EQ(buffer[k], 0xA5) << "room " << room << ", byte " << k;
        }
    }
}

TEST(EncodingConvert, UnknownNamesUseTheAnsiCodePage) {
    const std::string_view bytes = "\xE9\x80\xD6\xD0";
    std::u16string expected(16, u'\0');
    expected.resize(static_cast<size_t>(
        CodePages::toWide(CodePages::ansiCodePage(), bytes.data(), int(bytes.size()), expected.data(), 16)));
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(hex(decode(u"no-such-encoding", bytes)), hex(expected));
    EXPECT_EQ(hex(decode(u"", bytes)), hex(expected));
}

class EncodingCp936 : public InCodePage936<testing::Test> {};

TEST_F(EncodingCp936, AnsiIsTheSystemsCodePage) {
    EXPECT_EQ(hex(decode(u"", "\xD6\xD0\xCE\xC4")), hex(u"\u4E2D\u6587"sv));
    EXPECT_EQ(hex(decode(u"unknown", "\xD6\xD0\xCE\xC4")), hex(u"\u4E2D\u6587"sv));
    const Encoded encoded = encode(u"x-unknown", u"\u4E2D\u6587\u00E9\U0001F600");
    EXPECT_EQ(hex(encoded.bytes), hex("\xD6\xD0\xCE\xC4\xA8\xA6??"sv));
    EXPECT_TRUE(encoded.lossy);
}

#ifndef _WIN32
TEST(CodePagesNative, AnsiStartsAs1252) { EXPECT_EQ(CodePages::ansiCodePage(), 1252u); }
#endif

// ---- isUtf8 ------------------------------------------------------------------------------------

struct Utf8Case {
    std::string_view bytes;
    bool utf8;
};

TEST(EncodingIsUtf8, FollowsUtf8sRules) {
    const Utf8Case cases[] = {
        {"", true},
        {"<a>plain</a>", true},
        {"\xC3\xA9", true},
        {"\xE4\xB8\xAD", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xC3", false},  // truncated
        {"a\xE4\xB8", false},
        {"\xC3-", false},         // continuation without its top bit
        {"\xE4\xB8\0"sv, false},  // a zero byte cannot continue a sequence
        {"\xF8\x80\x80\x80\x80", false},
        {"\xFF", false},
        {"a\0\xFF"sv, true},  // the walk stops at a zero byte
        // Continuation bytes are 80 to BF, and never lead.
        {"\x80\x80", false},
        {"\xBF", false},
        {"\xC3\xC0", false},
        {"\xCE\xDE\xCF\xDF", false},  // GBK: a lead byte and a trail byte above BF
        {"\xE4\xB8\xFF", false},
        // Overlong forms: C0 and C1 never lead, E0 and F0 need a larger second byte.
        {"\xC0\x80", false},
        {"\xC1\xBF", false},
        {"\xC2\x80", true},
        {"\xE0\x9F\xBF", false},
        {"\xE0\xA0\x80", true},
        {"\xF0\x8F\xBF\xBF", false},
        {"\xF0\x90\x80\x80", true},
        // Surrogates are no characters of UTF-8.
        {"\xED\x9F\xBF", true},
        {"\xED\xA0\x80", false},
        {"\xED\xBF\xBF", false},
        {"\xEE\x80\x80", true},
        // Nothing past U+10FFFF.
        {"\xF4\x8F\xBF\xBF", true},
        {"\xF4\x90\x80\x80", false},
        {"\xF5\x80\x80\x80", false},
        {"\xFE", false},
        // Past the runs of eight ASCII bytes that the walk takes at once.
        {"0123456789abcdef\xC3\xA9", true},
        {"0123456789abcdef\xC3", false},
        {"0123456\xC3\xA9"
         "456789abcdef",
         true},
        {"01234567\x80", false},
        {"0123\0"
         "567\x80"sv,
         true},  // a zero inside a run of eight
        {"01234567\0\xFF"sv, true},
        {"0123456789ab\xE4\xB8\xAD", true},
    };
    for (const Utf8Case& c : cases) {
        const std::vector<unsigned char> bytes(c.bytes.begin(), c.bytes.end());  // exact size for the sanitizer
        EXPECT_EQ(isUtf8(bytes.data(), bytes.size()), c.utf8) << hex(c.bytes);
    }
    // The count ends the walk as a zero byte does.
    const unsigned char pair[] = {0xC3, 0xA9, 0xFF};
    EXPECT_FALSE(isUtf8(pair, 1));
    EXPECT_TRUE(isUtf8(pair, 2));
    EXPECT_FALSE(isUtf8(pair, 3));
}

}  // namespace
