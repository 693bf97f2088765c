// Encoding names, code pages and the conversions between UTF-16 and a file's encoding.
#include "xml/Encoding.h"

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

#include "text/Ascii.h"
#include "text/CodePages.h"
#include "text/Utf16.h"

namespace {

struct EncodingName {
    std::u16string_view name;  // lower case: looked up after folding A-Z
    unsigned codePage;
};

// Made by a one-off script from the table of encoding names and code pages; table order.
constexpr EncodingName encodingNames[] = {
    {u"ebcdic-cp-us", 37},
    {u"x-ebcdic-arabic", 420},
    {u"437", 437},
    {u"codepage437", 437},
    {u"cp437", 437},
    {u"cspc8", 437},
    {u"ibm437", 437},
    {u"asmo-708", 708},
    {u"dos-720", 720},
    {u"ibm737", 737},
    {u"cp500", 775},
    {u"ibm775", 775},
    {u"ibm850", 850},
    {u"cp852", 852},
    {u"ibm852", 852},
    {u"ibm857", 857},
    {u"ibm861", 861},
    {u"dos-862", 862},
    {u"cp866", 866},
    {u"ibm866", 866},
    {u"ibm869", 869},
    {u"cp870", 870},
    {u"dos-874", 874},
    {u"iso-8859-11", 874},
    {u"tis-620", 874},
    {u"windows-874", 874},
    {u"x-ebcdic-greekmodern", 875},
    {u"csshiftjis", 932},
    {u"cswindows31j", 932},
    {u"ms_kanji", 932},
    {u"shift-jis", 932},
    {u"shift_jis", 932},
    {u"x-ms-cp932", 932},
    {u"x-sjis", 932},
    {u"chinese", 936},
    {u"cn-gb", 936},
    {u"csgb2312", 936},
    {u"csgb231280", 936},
    {u"csiso58gb231280", 936},
    {u"gb2312", 936},
    {u"gb2312-80", 936},
    {u"gb231280", 936},
    {u"gb_2312-80", 936},
    {u"gbk", 936},
    {u"iso-ir-58", 936},
    {u"csksc56011987", 949},
    {u"euc-kr", 949},
    {u"iso-ir-149", 949},
    {u"korean", 949},
    {u"ks_c_5601", 949},
    {u"ks_c_5601-1987", 949},
    {u"ks_c_5601-1989", 949},
    {u"ks_c_5601_1987", 949},
    {u"ksc5601", 949},
    {u"ksc_5601", 949},
    {u"big5", 950},
    {u"cn-big5", 950},
    {u"csbig5", 950},
    {u"x-x-big5", 950},
    {u"cp1026", 1026},
    {u"x-ebcdic-cp-us-euro", 1140},
    {u"x-ebcdic-denmarknorway-euro", 1142},
    {u"x-ebcdic-finlandsweden-euro", 1143},
    {u"x-ebcdic-france", 1143},
    {u"x-ebcdic-germany-euro", 1143},
    {u"x-ebcdic-italy-euro", 1144},
    {u"x-ebcdic-spain-euro", 1145},
    {u"x-ebcdic-uk-euro", 1146},
    {u"x-ebcdic-france-euro", 1147},
    {u"x-ebcdic-international-euro", 1148},
    {u"x-ebcdic-icelandic-euro", 1149},
    {u"unicode", 1200},
    {u"utf-16", 1200},
    {u"unicodefffe", 1201},
    {u"windows-1250", 1250},
    {u"x-cp1250", 1250},
    {u"windows-1251", 1251},
    {u"x-cp1251", 1251},
    {u"iso-ir-6", 1252},
    {u"us", 1252},
    {u"windows-1252", 1252},
    {u"x-ansi", 1252},
    {u"windows-1253", 1253},
    {u"windows-1254", 1254},
    {u"iso_8859-8-i", 1255},
    {u"windows-1255", 1255},
    {u"cp1256", 1256},
    {u"windows-1256", 1256},
    {u"windows-1257", 1257},
    {u"windows-1258", 1258},
    {u"johab", 1361},
    {u"macintosh", 10000},
    {u"x-mac-japanese", 10001},
    {u"x-mac-chinesetrad", 10002},
    {u"x-mac-korean", 10003},
    {u"x-mac-arabic", 10004},
    {u"x-mac-hebrew", 10005},
    {u"x-mac-greek", 10006},
    {u"x-mac-cyrillic", 10007},
    {u"x-mac-chinesesimp", 10008},
    {u"x-mac-ce", 10029},
    {u"x-mac-icelandic", 10079},
    {u"x-mac-turkish", 10081},
    {u"x-chinese-cns", 20000},
    {u"x-chinese-eten", 20002},
    {u"x-ia5", 20105},
    {u"x-ia5-german", 20106},
    {u"x-ia5-swedish", 20107},
    {u"x-ia5-norwegian", 20108},
    {u"ansi_x3.4-1968", 20127},
    {u"ansi_x3.4-1986", 20127},
    {u"ascii", 20127},
    {u"cp367", 20127},
    {u"csascii", 20127},
    {u"ibm367", 20127},
    {u"iso-ir-6us", 20127},
    {u"iso646-us", 20127},
    {u"iso_646.irv:1991", 20127},
    {u"us-ascii", 20127},
    {u"x-ebcdic-germany", 20273},
    {u"x-ebcdic-denmarknorway", 20277},
    {u"x-ebcdic-finlandsweden", 20278},
    {u"x-ebcdic-italy", 20280},
    {u"x-ebcdic-spain", 20284},
    {u"x-ebcdic-uk", 20285},
    {u"x-ebcdic-japanesekatakana", 20290},
    {u"x-ebcdic-greek", 20423},
    {u"x-ebcdic-hebrew", 20424},
    {u"x-ebcdic-koreanextended", 20833},
    {u"x-ebcdic-thai", 20838},
    {u"cskoi8r", 20866},
    {u"koi", 20866},
    {u"koi8", 20866},
    {u"koi8-r", 20866},
    {u"koi8r", 20866},
    {u"x-ebcdic-icelandic", 20873},
    {u"x-ebcdic-cyrillicrussian", 20880},
    {u"x-ebcdic-turkish", 20905},
    {u"x-ebcdic-cyrillicserbianbulgarian", 21025},
    {u"koi8-ru", 21866},
    {u"koi8-u", 21866},
    {u"cp819", 28591},
    {u"ibm819", 28591},
    {u"iso-8859-1", 28591},
    {u"iso-ir-100", 28591},
    {u"iso8859-1", 28591},
    {u"iso_8859-1", 28591},
    {u"iso_8859-1:1987", 28591},
    {u"l1", 28591},
    {u"latin1", 28591},
    {u"csisolatin2", 28592},
    {u"iso-8859-2", 28592},
    {u"iso-ir-101", 28592},
    {u"iso8859-2", 28592},
    {u"iso_8859-2", 28592},
    {u"iso_8859-2:1987", 28592},
    {u"l2", 28592},
    {u"latin2", 28592},
    {u"csiso", 28593},
    {u"iso-8859-3", 28593},
    {u"iso-ir-109", 28593},
    {u"iso_8859-3", 28593},
    {u"iso_8859-3:1988", 28593},
    {u"l3", 28593},
    {u"latin3", 28593},
    {u"csisolatin4", 28594},
    {u"iso-8859-4", 28594},
    {u"iso-ir-110", 28594},
    {u"iso_8859-4", 28594},
    {u"iso_8859-4:1988", 28594},
    {u"l4", 28594},
    {u"latin4", 28594},
    {u"csisolatin5", 28595},
    {u"csisolatincyrillic", 28595},
    {u"cyrillic", 28595},
    {u"iso-8859-5", 28595},
    {u"iso-ir-144", 28595},
    {u"iso_8859-5", 28595},
    {u"iso_8859-5:1988", 28595},
    {u"l5", 28595},
    {u"arabic", 28596},
    {u"csisolatinarabic", 28596},
    {u"ecma-114", 28596},
    {u"iso-8859-6", 28596},
    {u"iso-ir-127", 28596},
    {u"iso_8859-6", 28596},
    {u"iso_8859-6:1987", 28596},
    {u"csisolatingreek", 28597},
    {u"ecma-118", 28597},
    {u"elot_928", 28597},
    {u"greek", 28597},
    {u"greek8", 28597},
    {u"iso-8859-7", 28597},
    {u"iso-ir-126", 28597},
    {u"iso_8859-7", 28597},
    {u"iso_8859-7:1987", 28597},
    {u"csisolatinhebrew", 28598},
    {u"hebrew", 28598},
    {u"iso-8859-8", 28598},
    {u"iso-ir-138", 28598},
    {u"iso_8859-8", 28598},
    {u"iso_8859-8:1988", 28598},
    {u"visual", 28598},
    {u"iso-8859-9", 28599},
    {u"iso-ir-148", 28599},
    {u"iso_8859-9", 28599},
    {u"iso_8859-9:1989", 28599},
    {u"latin5", 28599},
    {u"iso-8859-15", 28605},
    {u"iso_8859-15", 28605},
    {u"l9", 28605},
    {u"latin9", 28605},
    {u"x-europa", 29001},
    {u"iso-8859-8-i", 38598},
    {u"logical", 38598},
    {u"iso-2022-jp", 50220},
    {u"_iso-2022-jp", 50221},
    {u"csiso2022jp", 50221},
    {u"_iso-2022-jp$sio", 50222},
    {u"csiso2022kr", 50225},
    {u"iso-2022-kr", 50225},
    {u"x-ebcdic-japaneseandkana", 50930},
    {u"x-ebcdic-japaneseanduscanada", 50933},
    {u"x-ebcdic-koreanandkoreanextended", 50933},
    {u"x-ebcdic-simplifiedchinese", 50935},
    {u"x-ebcdic-traditionalchinese", 50937},
    {u"x-ebcdic-japaneseandjapaneselatin", 50939},
    {u"cseucpkdfmtjapanese", 51932},
    {u"euc-jp", 51932},
    {u"extended_unix_code_packed_format_for_japanese", 51932},
    {u"x-euc", 51932},
    {u"x-euc-jp", 51932},
    {u"euc-cn", 51936},
    {u"x-euc-cn", 51936},
    {u"cseuckr", 51949},
    {u"hz-gb-2312", 52936},
    {u"x-iscii-de", 57002},
    {u"x-iscii-be", 57003},
    {u"x-iscii-ta", 57004},
    {u"x-iscii-te", 57005},
    {u"x-iscii-as", 57006},
    {u"x-iscii-or", 57007},
    {u"x-iscii-ka", 57008},
    {u"x-iscii-ma", 57009},
    {u"x-iscii-gu", 57010},
    {u"x-iscii-pa", 57011},
    {u"csunicode11utf7", 65000},
    {u"unicode-1-1-utf-7", 65000},
    {u"utf-7", 65000},
    {u"x-unicode-2-0-utf-7", 65000},
    {u"unicode-1-1-utf-8", 65001},
    {u"unicode-2-0-utf-8", 65001},
    {u"utf-8", 65001},
    {u"x-unicode-2-0-utf-8", 65001},
};

constexpr size_t BucketCount = 150;
constexpr size_t NameCount = std::size(encodingNames);
// Also the size of codePageOf's stack buffer, so the length check there and this limit must stay
// one number.
constexpr size_t MaxNameLength = 99;

// Hashes by adding the code units: "l1" gives 108 + 49 = 157, so bucket 7. Names made of the same
// characters collide, so the lookup has to compare whole names. codePageOf repeats this sum in its
// own loop; if the two differed, names would not be found in the bucket searched.
constexpr size_t bucketOf(std::u16string_view folded) {
    size_t sum = 0;
    for (char16_t c : folded) sum += c;
    return sum % BucketCount;
}

// The names sorted by bucket, each bucket in table order; built by the compiler.
struct NameBuckets {
    // Bucket b owns names[start[b]] up to but not including names[start[b + 1]]. The extra entry
    // gives the last bucket an end too; an empty bucket has equal start and end.
    std::array<uint16_t, BucketCount + 1> start{};
    std::array<uint16_t, NameCount> names{};
};

// A counting sort: count the names of each bucket, add the counts up into starts, then put each
// name's index into its bucket's next free slot.
constexpr NameBuckets makeBuckets() {
    NameBuckets buckets;
    // Counted one place to the right, so that the sums below turn counts into starts: buckets of
    // 2, 0 and 3 names give 0, 2, 0, 3 here and 0, 2, 2, 5 afterwards.
    for (const EncodingName& entry : encodingNames) ++buckets.start[bucketOf(entry.name) + 1];
    for (size_t b = 0; b < BucketCount; ++b) buckets.start[b + 1] += buckets.start[b];
    std::array<uint16_t, BucketCount> next{};
    for (size_t b = 0; b < BucketCount; ++b) next[b] = buckets.start[b];
    // Going through the table from the front keeps table order inside a bucket, so of two equal
    // names the earlier entry would win.
    for (size_t i = 0; i < NameCount; ++i) buckets.names[next[bucketOf(encodingNames[i].name)]++] = uint16_t(i);
    return buckets;
}

constexpr NameBuckets nameBuckets = makeBuckets();

// Guards what codePageOf assumes about the table: it compares with a folded key and turns away
// longer names before looking. An entry that breaks either rule stops the build.
constexpr bool namesAreFolded() {
    for (const EncodingName& entry : encodingNames)
        for (char16_t c : entry.name)
            if ((c >= u'A' && c <= u'Z') || entry.name.size() > MaxNameLength) return false;
    return true;
}
static_assert(namesAreFolded(), "an upper-case or overlong name could never be found");

// UTF-32 little-endian, `count` bytes (a partial last code point is ignored), to UTF-16. Values past
// U+10FFFF are not refused: the pair formula masks them into some pair.
int utf32ToUtf16(const unsigned char* in, int count, char16_t* output, int capacity) {
    const int points = count / 4;
    int64_t needed = 0;
    // A value of 0x10000 or more has a bit set in its upper two bytes and takes a surrogate pair:
    // U+1F600, stored 00 F6 01 00, counts 2; U+20AC, stored AC 20 00 00, counts 1. The room check
    // below relies on putUtf16 writing just as many.
    for (int k = 0; k < points; ++k) needed += (in[4 * k + 2] | in[4 * k + 3]) != 0 ? 2 : 1;
    if (needed > INT_MAX) return 0;
    if (!output) return int(needed);
    // All or nothing: the size is known before the first unit is written, so an output that is too
    // small is left untouched.
    if (needed > capacity) return 0;
    int o = 0;
    for (int k = 0; k < points; ++k) {
        // Put together byte by byte, so the input needs no alignment and the host's byte order
        // does not matter.
        const uint32_t v = uint32_t(in[4 * k]) | uint32_t(in[4 * k + 1]) << 8 | uint32_t(in[4 * k + 2]) << 16 |
                           uint32_t(in[4 * k + 3]) << 24;
        o += putUtf16(v, output + o);
    }
    return o;
}

// UTF-16 to UTF-32 little-endian bytes. A surrogate is paired with whatever unit follows it; only at
// the end or before a zero unit does it become '?'.
int utf16ToUtf32(const char16_t* in, int count, unsigned char* output, int capacity) {
    // Used by the counting loop and the writing loop alike, so that both step over the same units
    // and the size a query returns is the size written.
    auto pairs = [&](int k) { return isSurrogate(in[k]) && k + 1 < count && in[k + 1] != 0; };
    int64_t points = 0;
    for (int k = 0; k < count; k += pairs(k) ? 2 : 1) ++points;
    // Each code point takes four bytes; beyond this limit the byte count would not fit the int
    // result.
    if (points > INT_MAX / 4) return 0;
    const int needed = int(points * 4);
    if (!output) return needed;
    if (needed > capacity) return 0;
    int o = 0;
    for (int k = 0; k < count; ++k) {
        uint32_t v = in[k];
        if (isSurrogate(v)) {
            if (pairs(k)) {
                v = joinSurrogates(v, in[k + 1]);
                ++k;
            } else {
                v = u'?';
            }
        }
        for (int b = 0; b < 4; ++b) output[o++] = static_cast<unsigned char>(v >> (8 * b));
    }
    return o;
}

}  // namespace

// Looks the folded name up in the compile-time buckets: "UTF-8" becomes "utf-8", sums to 436 and
// is compared with the names of bucket 136 until the entry for 65001 matches. An unknown name does
// not fail here; the conversions go on with the ANSI page.
unsigned codePageOf(const std::u16string& name) {
    if (name.empty()) return CodePages::Ansi;
    // The table has no UTF-32 name, so this prefix is what leads to the UTF-32 branches of the
    // conversions.
    if (name.starts_with(u"UTF-32")) return CodePages::Utf32;
    // Has to come before the folding loop, which writes one unit per character into a buffer of
    // this length.
    if (name.size() > MaxNameLength) return CodePages::Ansi;
    char16_t folded[MaxNameLength];
    size_t sum = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        const char16_t c = asciiLower(name[i]);
        folded[i] = c;
        sum += c;
    }
    const std::u16string_view key(folded, name.size());
    const size_t bucket = sum % BucketCount;
    for (size_t k = nameBuckets.start[bucket]; k < nameBuckets.start[bucket + 1]; ++k) {
        const EncodingName& entry = encodingNames[nameBuckets.names[k]];
        if (entry.name == key) return entry.codePage;
    }
    return CodePages::Ansi;
}

// Picks the converter by the two code pages: UTF-32 is handled in this file, other pages by
// CodePages. A source that is neither UTF-16 nor UTF-32 needs UTF-16 as its target; otherwise no
// branch runs and the result stays 0. Empty UTF-32 input gives 0 as well, so 0 alone does not
// prove a failure.
int convert(Transcoder& transcoder, void* output) {
    const unsigned from = codePageOf(transcoder.fromEncoding);
    const unsigned to = codePageOf(transcoder.toEncoding);
    transcoder.lossy = false;
    const int count = transcoder.count;
    // Room 0 asks for the size, as it does of the system's converters.
    const int capacity = output ? transcoder.capacity : 0;
    // From here on a null output is the one sign of a size query; without this the UTF-32
    // functions would take a buffer with room 0 as too small and return 0.
    if (capacity == 0) output = nullptr;

    int result = 0;
    // Null data is accepted only with a count of 0; negative sizes are refused before they reach a
    // converter.
    if (count < 0 || capacity < 0 || (count > 0 && !transcoder.data)) {
        result = 0;
    } else if (from == CodePages::Utf32) {
        result = utf32ToUtf16(static_cast<const unsigned char*>(transcoder.data), count, static_cast<char16_t*>(output),
                              capacity);
    } else if (from == CodePages::Utf16) {
        const auto* units = static_cast<const char16_t*>(transcoder.data);
        if (to == CodePages::Utf32) {
            result = utf16ToUtf32(units, count, static_cast<unsigned char*>(output), capacity);
        } else {
            // UTF-8 holds every character, and its converter refuses to be asked.
            bool* lossy = to == CodePages::Utf8 ? nullptr : &transcoder.lossy;
            result = CodePages::fromWide(to, units, count, static_cast<char*>(output), capacity, lossy);
        }
    } else if (to == CodePages::Utf16) {
        result = CodePages::toWide(from, static_cast<const char*>(transcoder.data), count,
                                   static_cast<char16_t*>(output), capacity);
    }
    // The caller's room is overwritten: after a size query it already holds the room the second
    // call needs, but before any other reuse of the Transcoder it has to be set again.
    transcoder.capacity = result;
    return result;
}

std::optional<std::u16string> decodeFrom(const std::u16string& encoding, std::string_view bytes) {
    const unsigned codePage = codePageOf(encoding);
    if (bytes.size() > INT_MAX) return std::nullopt;
    if (codePage != CodePages::Utf32) return CodePages::decode(codePage, bytes);
    // Room for the worst case, a pair for each four bytes, which spares a size query: 10 bytes
    // hold 2 code points and get 4 units. The conversion cannot run out of room, so a 0 means
    // there was no whole code point and gives an empty text, not a failure.
    std::u16string text(bytes.size() / 4 * 2, u'\0');
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    text.resize(static_cast<size_t>(utf32ToUtf16(in, static_cast<int>(bytes.size()), text.data(), int(text.size()))));
    return text;
}

std::optional<std::string> encodeTo(const std::u16string& encoding, std::u16string_view text, bool* lossy) {
    const unsigned codePage = codePageOf(encoding);
    if (lossy) *lossy = false;
    // UTF-32 takes up to four bytes for a unit; within this limit the buffer size below still fits
    // an int. The limit holds for the other code pages too.
    if (text.size() > INT_MAX / 4) return std::nullopt;
    if (codePage != CodePages::Utf32)
        return CodePages::encode(codePage, text, codePage == CodePages::Utf8 ? nullptr : lossy);
    // Four bytes a unit is the most needed; a surrogate pair uses four for its two units, so the
    // string is cut to the size written.
    std::string bytes(text.size() * 4, '\0');
    auto* out = reinterpret_cast<unsigned char*>(bytes.data());
    bytes.resize(static_cast<size_t>(utf16ToUtf32(text.data(), static_cast<int>(text.size()), out, int(bytes.size()))));
    return bytes;
}

// Resolves the name the way the conversions do, so the number reported is the page they tried,
// including the ANSI page for an unknown name.
std::u16string unavailableCodePageReport(const std::u16string& encoding) {
    const unsigned codePage = codePageOf(encoding);
    // UTF-16 is no byte encoding: no system converts it as one, so its failure says nothing new.
    if (codePage == CodePages::Utf16 || codePage == CodePages::Utf16BigEndian || CodePages::isAvailable(codePage))
        return {};
    const unsigned number = codePage == CodePages::Ansi ? CodePages::ansiCodePage() : codePage;
    return u"code page " + decimalText(number) + u" is not available on this system";
}

// Takes whole words while they are plain ASCII, then one character by its lead byte and
// range-checked continuations, then tries words again. E2 82 AC passes with two continuations; E0
// 80 80 fails at its second byte, which is below A0. Empty input counts as well-formed.
bool isUtf8(const unsigned char* bytes, size_t count) {
    size_t i = 0;
    while (i < count) {
        // ASCII runs dominate XML: eight bytes at a time.
        while (count - i >= 8) {
            uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            // A zero byte ends the check as the end does.
            if ((word & 0x8080808080808080u) || ((word - 0x0101010101010101u) & ~word & 0x8080808080808080u)) break;
            i += 8;
        }
        // What follows the zero byte is not examined: 41 00 FF passes.
        if (i == count || bytes[i] == 0) return true;
        const unsigned lead = bytes[i++];
        if (lead < 0x80) continue;
        // C0 and C1 could only start overlongs, F5 to FF only values past U+10FFFF.
        if (lead < 0xC2 || lead > 0xF4) return false;
        const size_t following = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        // The second byte's range rules out overlongs (E0, F0), surrogates (ED) and values past
        // U+10FFFF (F4); every other continuation byte is 80 to BF.
        unsigned low = 0x80, high = 0xBF;
        if (lead == 0xE0) low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
        else if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
        // A sequence cut off by the end fails, so a caller who checks part of a file has to cut it
        // between characters.
        if (count - i < following) return false;
        // The narrowed range holds for the second byte only; the loop step widens it to 80 to BF
        // for the rest. ED A0 80 fails here, as A0 is above 9F.
        for (size_t k = 0; k < following; ++k, low = 0x80, high = 0xBF)
            if (bytes[i + k] < low || bytes[i + k] > high) return false;
        i += following;
    }
    return true;
}
