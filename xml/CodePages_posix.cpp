// Code pages on native builds: a hand-written UTF-8 codec (the loader's hot path) and iconv for the
// rest, both made to behave like Windows' MultiByteToWideChar / WideCharToMultiByte with flags 0.
#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "xml/CodePages.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

std::atomic<unsigned> ansiPage{1252};

constexpr char16_t Replacement = 0xFFFD;

int fail(int error) {
    errno = error;
    return 0;
}

// ---- UTF-8 -------------------------------------------------------------------------------------
// Each maximal subpart of an ill-formed sequence becomes one U+FFFD (overlongs, encoded surrogates
// and values above U+10FFFF are ill-formed from the byte where they go wrong). Store = false only
// counts; Store = true writes and returns NoRoom as soon as the output is full.

constexpr size_t NoRoom = SIZE_MAX;

template <bool Store>
size_t utf8ToUtf16(const unsigned char* in, size_t count, char16_t* out, size_t capacity) {
    size_t i = 0;
    size_t o = 0;
    while (i < count) {
#if defined(__SSE2__)
        // 16 ASCII bytes at a time, widened by interleaving with zero bytes. A block that holds
        // other bytes is widened too and only its ASCII beginning kept: the units after it are
        // written again by what follows, and all 16 lie within the capacity.
        while (count - i >= 16 && (!Store || capacity - o >= 16)) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            const int high = _mm_movemask_epi8(bytes);
            if constexpr (Store) {
                const __m128i zero = _mm_setzero_si128();
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), _mm_unpacklo_epi8(bytes, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o + 8), _mm_unpackhi_epi8(bytes, zero));
            }
            if (high != 0) {
                const size_t ascii = static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(high)));
                i += ascii;
                o += ascii;
                break;
            }
            i += 16;
            o += 16;
        }
#endif
        while (count - i >= 8 && (!Store || capacity - o >= 8)) {  // ASCII runs dominate XML
            uint64_t word;
            std::memcpy(&word, in + i, 8);
            if (word & 0x8080808080808080u) break;
            if constexpr (Store)
                for (int k = 0; k < 8; ++k) out[o + k] = in[i + k];
            i += 8;
            o += 8;
        }
        if (i == count) break;

        // One character, then the next ones for as long as they are not ASCII (runs of text in
        // other scripts), before the ASCII blocks are tried again.
        do {
            const unsigned lead = in[i];
            char32_t v = Replacement;
            size_t used = 1;
            if (lead < 0x80) {
                v = lead;
            } else if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && count - i >= 3 &&
                       ((in[i + 1] & 0xC0) | (in[i + 2] >> 6 << 8)) == 0x280) {
                // Three bytes without the lead bytes whose second byte is restricted: most of the BMP.
                v = (lead & 0x0F) << 12 | (in[i + 1] & 0x3F) << 6 | (in[i + 2] & 0x3F);
                used = 3;
            } else if (lead >= 0xC2 && lead <= 0xDF && count - i >= 2 && (in[i + 1] & 0xC0) == 0x80) {
                v = (lead & 0x1F) << 6 | (in[i + 1] & 0x3F);
                used = 2;
            } else if (lead >= 0xC2 && lead <= 0xF4) {  // C0, C1 and F5-FF never start a character
                const size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
                // The second byte's range is what rules out overlongs, surrogates and values past U+10FFFF.
                unsigned low = 0x80;
                unsigned high = 0xBF;
                if (lead == 0xE0) low = 0xA0;
                if (lead == 0xED) high = 0x9F;
                if (lead == 0xF0) low = 0x90;
                if (lead == 0xF4) high = 0x8F;
                if (i + 1 < count && in[i + 1] >= low && in[i + 1] <= high) {
                    used = 2;
                    while (used < length && i + used < count && (in[i + used] & 0xC0) == 0x80) ++used;
                    if (used == length) {
                        v = lead & (0x7F >> length);
                        for (size_t k = 1; k < length; ++k) v = v << 6 | (in[i + k] & 0x3F);
                    }
                }
            }
            const size_t units = v < 0x10000 ? 1 : 2;
            if constexpr (Store) {
                if (capacity - o < units) return NoRoom;
                if (units == 1) {
                    out[o] = static_cast<char16_t>(v);
                } else {
                    out[o] = static_cast<char16_t>(0xD800 | (v - 0x10000) >> 10);
                    out[o + 1] = static_cast<char16_t>(0xDC00 | (v & 0x3FF));
                }
            }
            o += units;
            i += used;
        } while (i < count && in[i] >= 0x80);
    }
    return o;
}

// A lone surrogate becomes U+FFFD's bytes, as Windows writes it.
template <bool Store>
size_t utf16ToUtf8(const char16_t* in, size_t count, unsigned char* out, size_t capacity) {
    size_t i = 0;
    size_t o = 0;
    while (i < count) {
        while (count - i >= 4 && (!Store || capacity - o >= 4)) {
            uint64_t word;
            std::memcpy(&word, in + i, 8);
            if (word & 0xFF80FF80FF80FF80u) break;
            if constexpr (Store)
                for (int k = 0; k < 4; ++k) out[o + k] = static_cast<unsigned char>(in[i + k]);
            i += 4;
            o += 4;
        }
        if (i == count) break;

        uint32_t v = in[i++];
        if (v >= 0xD800 && v <= 0xDFFF) {
            if (v <= 0xDBFF && i < count && in[i] >= 0xDC00 && in[i] <= 0xDFFF) {
                v = 0x10000 + ((v - 0xD800) << 10 | (in[i++] - 0xDC00));
            } else {
                v = Replacement;
            }
        }
        const size_t length = v < 0x80 ? 1 : v < 0x800 ? 2 : v < 0x10000 ? 3 : 4;
        if constexpr (Store) {
            if (capacity - o < length) return NoRoom;
            unsigned char* p = out + o;
            switch (length) {
                case 1: p[0] = static_cast<unsigned char>(v); break;
                case 2:
                    p[0] = static_cast<unsigned char>(0xC0 | v >> 6);
                    p[1] = static_cast<unsigned char>(0x80 | (v & 0x3F));
                    break;
                case 3:
                    p[0] = static_cast<unsigned char>(0xE0 | v >> 12);
                    p[1] = static_cast<unsigned char>(0x80 | (v >> 6 & 0x3F));
                    p[2] = static_cast<unsigned char>(0x80 | (v & 0x3F));
                    break;
                default:
                    p[0] = static_cast<unsigned char>(0xF0 | v >> 18);
                    p[1] = static_cast<unsigned char>(0x80 | (v >> 12 & 0x3F));
                    p[2] = static_cast<unsigned char>(0x80 | (v >> 6 & 0x3F));
                    p[3] = static_cast<unsigned char>(0x80 | (v & 0x3F));
                    break;
            }
        }
        o += length;
    }
    return o;
}

// Windows' results: the size, or 0 with the reason in errno.
int sizeResult(size_t size) {
    if (size == NoRoom) return fail(ERANGE);
    if (size > INT_MAX) return fail(EOVERFLOW);
    return static_cast<int>(size);
}

// ---- iconv -------------------------------------------------------------------------------------

struct IconvName {
    unsigned codePage;
    const char* name;
};

// Windows code pages that glibc's iconv knows (each name checked with iconv_open). 1200 and 1201 are
// left out on purpose: Windows' converters refuse them too, so both builds fail alike.
constexpr IconvName iconvNames[] = {
    {37, "IBM037"},         {420, "IBM420"},         {437, "CP437"},          {500, "IBM500"},
    {708, "ASMO-708"},      {737, "CP737"},          {775, "CP775"},          {850, "CP850"},
    {852, "CP852"},         {855, "CP855"},          {857, "CP857"},          {860, "CP860"},
    {861, "CP861"},         {862, "CP862"},          {863, "CP863"},          {864, "CP864"},
    {865, "CP865"},         {866, "CP866"},          {869, "CP869"},          {870, "IBM870"},
    {874, "CP874"},         {875, "IBM875"},         {932, "CP932"},          {936, "CP936"},
    {949, "CP949"},         {950, "CP950"},          {1026, "IBM1026"},       {1047, "IBM1047"},
    {1140, "IBM1140"},      {1141, "IBM1141"},       {1142, "IBM1142"},       {1143, "IBM1143"},
    {1144, "IBM1144"},      {1145, "IBM1145"},       {1146, "IBM1146"},       {1147, "IBM1147"},
    {1148, "IBM1148"},      {1149, "IBM1149"},       {1250, "CP1250"},        {1251, "CP1251"},
    {1252, "CP1252"},       {1253, "CP1253"},        {1254, "CP1254"},        {1255, "CP1255"},
    {1256, "CP1256"},       {1257, "CP1257"},        {1258, "CP1258"},        {1361, "JOHAB"},
    {10000, "MACINTOSH"},   {10007, "MAC-CYRILLIC"}, {10017, "MAC-UK"},       {10029, "MAC-CENTRALEUROPE"},
    {10079, "MAC-IS"},      {20106, "DIN_66003"},    {20107, "SEN_850200_B"}, {20108, "NS_4551-1"},
    {20127, "US-ASCII"},    {20273, "IBM273"},       {20277, "IBM277"},       {20278, "IBM278"},
    {20280, "IBM280"},      {20284, "IBM284"},       {20285, "IBM285"},       {20290, "IBM290"},
    {20297, "IBM297"},      {20420, "IBM420"},       {20423, "IBM423"},       {20424, "IBM424"},
    {20866, "KOI8-R"},      {20871, "IBM871"},       {20880, "IBM880"},       {20905, "IBM905"},
    {20932, "EUC-JP"},      {21025, "IBM1025"},      {21866, "KOI8-U"},       {28591, "ISO-8859-1"},
    {28592, "ISO-8859-2"},  {28593, "ISO-8859-3"},   {28594, "ISO-8859-4"},   {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"},  {28597, "ISO-8859-7"},   {28598, "ISO-8859-8"},   {28599, "ISO-8859-9"},
    {28603, "ISO-8859-13"}, {28605, "ISO-8859-15"},  {38598, "ISO-8859-8"},   {50220, "ISO-2022-JP"},
    {50221, "ISO-2022-JP"}, {50222, "ISO-2022-JP"},  {50225, "ISO-2022-KR"},  {50930, "IBM930"},
    {50933, "IBM933"},      {50935, "IBM935"},       {50937, "IBM937"},       {50939, "IBM939"},
    {51932, "EUC-JP"},      {51936, "EUC-CN"},       {51949, "EUC-KR"},       {54936, "GB18030"},
    {65000, "UTF-7"},
};

const char* iconvNameOf(unsigned codePage) {
    const auto* end = std::end(iconvNames);
    const auto* it = std::lower_bound(std::begin(iconvNames), end, codePage,
                                      [](const IconvName& entry, unsigned page) { return entry.codePage < page; });
    return it != end && it->codePage == codePage ? it->name : nullptr;
}

// Windows refuses to report a used default character for these and fails the whole call when asked.
bool reportsDefaultChar(unsigned codePage) {
    constexpr unsigned refusing[] = {42, 50220, 50221, 50222, 50225, 50227, 50229, 52936, 54936, 65000, 65001};
    return std::find(std::begin(refusing), std::end(refusing), codePage) == std::end(refusing) &&
           (codePage < 57002 || codePage > 57011);
}

// Where Windows' tables and glibc's differ: the 874 and 125x tables give each unassigned byte 80-9F the
// C1 control of the same value (both ways, so any bytes survive a decode and an encode), and 20127
// drops the top bit of a byte above 7F. Other undecodable bytes become U+FFFD.
bool mapsUnassignedBytesToC1(unsigned codePage) { return codePage == 874 || (codePage >= 1250 && codePage <= 1258); }

// In Windows' double-byte code pages a lead byte always takes the byte after it, even when the pair
// means nothing, so a bad pair is one replacement and the second byte is never read on its own.
bool isLeadByte(unsigned codePage, unsigned char byte) {
    switch (codePage) {
        case 932: return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
        case 936:
        case 949:
        case 950: return byte >= 0x81 && byte <= 0xFE;
        default: return false;
    }
}

char16_t undecodableByte(unsigned codePage, unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F && mapsUnassignedBytesToC1(codePage)) return byte;
    if (codePage == 20127) return byte & 0x7F;
    return Replacement;
}

constexpr const char* Utf32Host = std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";

class Iconv {
public:
    Iconv(const char* to, const char* from) : handle(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok()) iconv_close(handle);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return handle != reinterpret_cast<iconv_t>(-1); }
    // Converts as much as it can; returns iconv's errno (0 when all input was taken).
    int run(const char** in, size_t* inLeft, char** out, size_t* outLeft) {
        const size_t r = iconv(handle, const_cast<char**>(in), inLeft, out, outLeft);
        return r == static_cast<size_t>(-1) ? errno : 0;
    }
    // Writes what a stateful encoding needs to return to its initial state.
    int finish(char** out, size_t* outLeft) {
        const size_t r = iconv(handle, nullptr, nullptr, out, outLeft);
        return r == static_cast<size_t>(-1) ? errno : 0;
    }

private:
    iconv_t handle;
};

// Whether the byte alone is a character of the encoding (rarely asked: only for a C1 control).
bool decodes(const char* name, char byte) {
    Iconv decoder(Utf32Host, name);
    char32_t point;
    const char* in = &byte;
    size_t inLeft = 1;
    char* out = reinterpret_cast<char*>(&point);
    size_t outLeft = sizeof point;
    return decoder.ok() && decoder.run(&in, &inLeft, &out, &outLeft) == 0;
}

// Collects output: counts only without a buffer, else copies while it fits.
template <typename T>
class Sink {
public:
    Sink(T* output, size_t capacity) : output(output), capacity(capacity) {}
    void put(const T* data, size_t count) {
        if (output) {
            if (count > capacity - size) {
                overflowed = true;
                return;
            }
            std::memcpy(output + size, data, count * sizeof(T));
        }
        size += count;
    }
    bool full() const { return overflowed; }
    int result() const {
        if (overflowed) return fail(ERANGE);
        if (size > INT_MAX) return fail(EOVERFLOW);
        return static_cast<int>(size);
    }

private:
    T* output;
    size_t capacity;
    size_t size = 0;
    bool overflowed = false;
};

void putCodePoints(Sink<char16_t>& sink, const char32_t* points, size_t count) {
    char16_t units[512];
    size_t n = 0;
    for (size_t k = 0; k < count; ++k) {
        const char32_t v = points[k];
        if (v < 0x10000) {
            units[n++] = static_cast<char16_t>(v);
        } else {
            units[n++] = static_cast<char16_t>(0xD800 | (v - 0x10000) >> 10);
            units[n++] = static_cast<char16_t>(0xDC00 | (v & 0x3FF));
        }
        if (n + 2 > std::size(units)) {
            sink.put(units, n);
            n = 0;
        }
    }
    sink.put(units, n);
}

int iconvToWide(unsigned codePage, const char* bytes, size_t count, Sink<char16_t>& sink) {
    const char* name = iconvNameOf(codePage);
    if (!name) return fail(EINVAL);
    Iconv converter(Utf32Host, name);
    if (!converter.ok()) return fail(EINVAL);

    char32_t points[256];
    const char* in = bytes;
    size_t inLeft = count;
    auto drain = [&](const char* end) {
        putCodePoints(sink, points, static_cast<size_t>(reinterpret_cast<const char32_t*>(end) - points));
    };
    while (inLeft > 0 && !sink.full()) {
        char* out = reinterpret_cast<char*>(points);
        size_t outLeft = sizeof points;
        const int error = converter.run(&in, &inLeft, &out, &outLeft);
        drain(out);
        if (error == EILSEQ && inLeft == 0) {  // glibc's CP949 swallows some bad pairs whole
            sink.put(&Replacement, 1);
        } else if (error == EILSEQ) {  // undecodable: one replacement, then go on after it
            const auto byte = static_cast<unsigned char>(*in);
            const char16_t unit = undecodableByte(codePage, byte);
            sink.put(&unit, 1);
            const size_t skipped = inLeft >= 2 && isLeadByte(codePage, byte) ? 2 : 1;
            in += skipped;
            inLeft -= skipped;
        } else if (error == EINVAL) {  // the input ends inside a character
            sink.put(&Replacement, 1);
            inLeft = 0;
        } else if (error != 0 && error != E2BIG) {
            return fail(error);
        }
    }
    char* out = reinterpret_cast<char*>(points);
    size_t outLeft = sizeof points;
    converter.finish(&out, &outLeft);
    drain(out);
    return sink.result();
}

int iconvFromWide(unsigned codePage, const char16_t* units, size_t count, Sink<char>& sink, bool* usedDefault) {
    const char* name = iconvNameOf(codePage);
    if (!name) return fail(EINVAL);
    Iconv converter(name, Utf32Host);
    if (!converter.ok()) return fail(EINVAL);

    char32_t points[256];
    char bytes[2048];
    size_t i = 0;
    bool defaulted = false;
    auto drain = [&](const char* end) { sink.put(bytes, static_cast<size_t>(end - bytes)); };
    while (i < count && !sink.full()) {
        // Code points of a chunk; a lone surrogate stays as it is, and iconv refuses it like any unmappable one.
        size_t n = 0;
        while (i < count && n < std::size(points)) {
            char32_t v = units[i++];
            if (v >= 0xD800 && v <= 0xDBFF && i < count && units[i] >= 0xDC00 && units[i] <= 0xDFFF)
                v = 0x10000 + ((v - 0xD800) << 10 | (units[i++] - 0xDC00));
            points[n++] = v;
        }
        const char* in = reinterpret_cast<const char*>(points);
        size_t inLeft = n * sizeof(char32_t);
        while (inLeft > 0 && !sink.full()) {
            char* out = bytes;
            size_t outLeft = sizeof bytes;
            const int error = converter.run(&in, &inLeft, &out, &outLeft);
            drain(out);
            if (error == EILSEQ) {
                char32_t v = U'?';
                if (inLeft >= sizeof v) {  // else the converter took the character and still refused it
                    std::memcpy(&v, in, sizeof v);
                    in += sizeof v;
                    inLeft -= sizeof v;
                }
                if (v >= 0x80 && v <= 0x9F && mapsUnassignedBytesToC1(codePage) && !decodes(name, char(v))) {
                    const char byte = static_cast<char>(v);
                    sink.put(&byte, 1);
                    continue;
                }
                // Windows' tables map UTF-16 units, so a character beyond the BMP costs two defaults.
                // The default goes through the converter: a stateful encoding stays in step and an
                // EBCDIC page gets its own question mark.
                const char32_t questions[2] = {U'?', U'?'};
                const char* q = reinterpret_cast<const char*>(questions);
                size_t qLeft = (v >= 0x10000 ? 2 : 1) * sizeof(char32_t);
                out = bytes;
                outLeft = sizeof bytes;
                if (converter.run(&q, &qLeft, &out, &outLeft) != 0) *out++ = '?';
                drain(out);
                defaulted = true;
            } else if (error != 0 && error != E2BIG) {
                return fail(error);
            }
        }
    }
    char* out = bytes;
    size_t outLeft = sizeof bytes;
    converter.finish(&out, &outLeft);
    drain(out);
    if (usedDefault) *usedDefault = defaulted && reportsDefaultChar(codePage);
    return sink.result();
}

}  // namespace

unsigned CodePages::ansiCodePage() { return ansiPage.load(std::memory_order_relaxed); }

void CodePages::setAnsiCodePage(unsigned codePage) { ansiPage.store(codePage, std::memory_order_relaxed); }

int CodePages::toWide(unsigned codePage, const char* bytes, int count, char16_t* output, int capacity) {
    if (!bytes || count == 0 || count < -1 || capacity < 0) return fail(EINVAL);
    const size_t length = count == -1 ? std::strlen(bytes) + 1 : static_cast<size_t>(count);
    if (capacity == 0) output = nullptr;
    if (codePage == Ansi) codePage = ansiCodePage();

    if (codePage == Utf8) {
        const auto* in = reinterpret_cast<const unsigned char*>(bytes);
        return sizeResult(output ? utf8ToUtf16<true>(in, length, output, static_cast<size_t>(capacity))
                                 : utf8ToUtf16<false>(in, length, nullptr, 0));
    }
    Sink<char16_t> sink(output, static_cast<size_t>(capacity));
    return iconvToWide(codePage, bytes, length, sink);
}

int CodePages::fromWide(unsigned codePage, const char16_t* units, int count, char* output, int capacity,
                        bool* usedDefault) {
    if (usedDefault) *usedDefault = false;
    if (!units || count == 0 || count < -1 || capacity < 0) return fail(EINVAL);
    const size_t length = count == -1 ? std::char_traits<char16_t>::length(units) + 1 : static_cast<size_t>(count);
    if (capacity == 0) output = nullptr;
    if (codePage == Ansi) codePage = ansiCodePage();

    if (codePage == Utf8) {
        auto* out = reinterpret_cast<unsigned char*>(output);
        return sizeResult(output ? utf16ToUtf8<true>(units, length, out, static_cast<size_t>(capacity))
                                 : utf16ToUtf8<false>(units, length, nullptr, 0));
    }
    Sink<char> sink(output, static_cast<size_t>(capacity));
    return iconvFromWide(codePage, units, length, sink, usedDefault);
}
