// Code pages on native builds: a hand-written UTF-8 codec (the loader's hot path), Windows' own
// tables for every code page that Windows converts by table alone, and for the rest (EBCDIC
// double-byte, EUC, ISO-2022, GB18030, HZ, ISCII, UTF-7) glibc's iconv or ICU, all made to behave
// like Windows' MultiByteToWideChar / WideCharToMultiByte with flags 0.
#include <iconv.h>
#include <sys/mman.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "text/CodePageTables.h"
#include "text/CodePages.h"
#include "text/Utf16.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

std::atomic<unsigned> ansiPage{1252};
std::atomic<unsigned> threadPage{0};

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
                    out[o] = highSurrogateOf(v);
                    out[o + 1] = lowSurrogateOf(v);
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
        if (isSurrogate(v)) {
            if (isHighSurrogate(v) && i < count && isLowSurrogate(in[i])) {
                v = joinSurrogates(v, in[i++]);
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

// ---- which converter serves a code page ---------------------------------------------------------

enum class Library { Iconv, Icu };

struct Converter {
    unsigned codePage;
    Library library;
    const char* name;
};

constexpr Library G = Library::Iconv;
constexpr Library I = Library::Icu;

// The code pages without a table of Windows' own (CodePageTables.inc), and the library that converts
// them. glibc's iconv first: it is the faster. ICU where glibc has no converter. 1200 and 1201 are
// left out on purpose: Windows' converters refuse them too, so both builds fail alike. Code pages of
// the encoding table that have neither (20000, 20002, 20105, 20833, 20873, 29001) are not available
// natively.
constexpr Converter converters[] = {
    {420, G, "IBM420"},
    {870, G, "IBM870"},
    {1047, G, "IBM1047"},
    {1140, G, "IBM1140"},
    {1141, G, "IBM1141"},
    {1142, G, "IBM1142"},
    {1143, G, "IBM1143"},
    {1144, G, "IBM1144"},
    {1145, G, "IBM1145"},
    {1146, G, "IBM1146"},
    {1147, G, "IBM1147"},
    {1148, G, "IBM1148"},
    {1149, G, "IBM1149"},
    {20106, G, "DIN_66003"},
    {20107, G, "SEN_850200_B"},
    {20108, G, "NS_4551-1"},
    {20273, G, "IBM273"},
    {20277, G, "IBM277"},
    {20278, G, "IBM278"},
    {20280, G, "IBM280"},
    {20284, G, "IBM284"},
    {20285, G, "IBM285"},
    {20290, G, "IBM290"},
    {20297, G, "IBM297"},
    {20420, G, "IBM420"},
    {20423, G, "IBM423"},
    {20424, G, "IBM424"},
    {20838, I, "ibm-838_P100-1995"},
    {20871, G, "IBM871"},
    {20880, G, "IBM880"},
    {20905, G, "IBM905"},
    {21025, G, "IBM1025"},
    {38598, G, "ISO-8859-8"},
    {50220, G, "ISO-2022-JP"},
    {50221, G, "ISO-2022-JP"},
    {50222, G, "ISO-2022-JP"},
    {50225, G, "ISO-2022-KR"},
    {50930, G, "IBM930"},
    {50933, G, "IBM933"},
    {50935, G, "IBM935"},
    {50937, G, "IBM937"},
    {50939, G, "IBM939"},
    {51932, G, "EUC-JP"},
    {51936, G, "EUC-CN"},
    {51949, G, "EUC-KR"},
    {52936, I, "HZ"},
    {54936, G, "GB18030"},
    {57002, I, "ISCII,version=0"},
    {57003, I, "ISCII,version=1"},
    {57004, I, "ISCII,version=5"},
    {57005, I, "ISCII,version=6"},
    {57006, I, "ISCII,version=1"},
    {57007, I, "ISCII,version=4"},
    {57008, I, "ISCII,version=7"},
    {57009, I, "ISCII,version=8"},
    {57010, I, "ISCII,version=3"},
    {57011, I, "ISCII,version=2"},
    {65000, G, "UTF-7"},
};

constexpr bool sortedByCodePage() {
    for (size_t k = 1; k < std::size(converters); ++k)
        if (converters[k - 1].codePage >= converters[k].codePage) return false;
    return true;
}
static_assert(sortedByCodePage(), "the table is searched by halves");

const Converter* converterOf(unsigned codePage) {
    const auto* end = std::end(converters);
    const auto* it = std::lower_bound(std::begin(converters), end, codePage,
                                      [](const Converter& entry, unsigned page) { return entry.codePage < page; });
    return it != end && it->codePage == codePage ? it : nullptr;
}

unsigned resolved(unsigned codePage) {
    if (codePage == CodePages::Ansi) return CodePages::ansiCodePage();
    if (codePage == CodePages::ThreadAnsi) return CodePages::threadAnsiCodePage();
    return codePage;
}

// ---- what Windows does where the tables leave a byte or a character out --------------------------

// Windows refuses to report a used default character for these and fails the whole call when asked.
bool reportsDefaultChar(unsigned codePage) {
    constexpr unsigned refusing[] = {42, 50220, 50221, 50222, 50225, 50227, 50229, 52936, 54936, 65000, 65001};
    return std::find(std::begin(refusing), std::end(refusing), codePage) == std::end(refusing) &&
           (codePage < 57002 || codePage > 57011);
}

// Output written straight into a string that grows as needed; `used` counts what is final.
template <typename String>
struct GrowingOutput {
    String& text;
    size_t used = 0;
    void room(size_t wanted) {
        if (text.size() - used < wanted) text.resize(std::max(text.size() + text.size() / 2, used + wanted) + 64);
    }
    void put(const typename String::value_type* data, size_t count) {
        room(count);
        std::memcpy(text.data() + used, data, count * sizeof(typename String::value_type));
        used += count;
    }
    void put(typename String::value_type unit) { put(&unit, 1); }
    void finish() { text.resize(used); }
};

// ---- iconv -------------------------------------------------------------------------------------

constexpr bool LittleEndian = std::endian::native == std::endian::little;
constexpr const char* Utf16Host = LittleEndian ? "UTF-16LE" : "UTF-16BE";
constexpr const char* Utf32Host = LittleEndian ? "UTF-32LE" : "UTF-32BE";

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

// Straight into the text, UTF-16 in the host's order: one pass over the input, the converter called
// once per undecodable byte and once per growth of the text, not per few hundred characters.
bool iconvDecode(const Converter& converter, std::string_view bytes, std::u16string& text) {
    Iconv decoder(Utf16Host, converter.name);
    if (!decoder.ok()) return false;
    GrowingOutput<std::u16string> output{text};
    output.room(bytes.size() + 16);  // one unit per byte is the rule in these code pages
    const char* in = bytes.data();
    size_t inLeft = bytes.size();
    auto convertInto = [&](bool finishing) {
        output.room(16);
        char* const begin = reinterpret_cast<char*>(text.data() + output.used);
        char* out = begin;
        size_t outLeft = (text.size() - output.used) * sizeof(char16_t);
        const int error = finishing ? decoder.finish(&out, &outLeft) : decoder.run(&in, &inLeft, &out, &outLeft);
        output.used += static_cast<size_t>(out - begin) / sizeof(char16_t);
        return error;
    };
    while (inLeft > 0) {
        const int error = convertInto(false);
        if (error == E2BIG) {
            output.room(text.size() / 2);
        } else if (error == EILSEQ && inLeft == 0) {  // a converter that swallowed a bad sequence whole
            output.put(Replacement);
        } else if (error == EILSEQ) {  // undecodable: one replacement, then go on after the byte
            output.put(Replacement);
            ++in;
            --inLeft;
        } else if (error == EINVAL) {  // the input ends inside a character
            output.put(Replacement);
            inLeft = 0;
        } else if (error != 0) {
            return false;
        }
    }
    while (convertInto(true) == E2BIG) output.room(text.size() / 2);
    output.finish();
    return true;
}

bool iconvEncode(const Converter& converter, std::u16string_view units, std::string& bytes, bool* usedDefault) {
    Iconv encoder(converter.name, Utf32Host);
    if (!encoder.ok()) return false;
    GrowingOutput<std::string> output{bytes};
    output.room(units.size() + 16);
    char32_t points[4096];
    size_t i = 0;
    bool defaulted = false;
    auto convertInto = [&](const char** in, size_t* inLeft) {
        output.room(64);
        char* const begin = bytes.data() + output.used;
        char* out = begin;
        size_t outLeft = bytes.size() - output.used;
        const int error = in ? encoder.run(in, inLeft, &out, &outLeft) : encoder.finish(&out, &outLeft);
        output.used += static_cast<size_t>(out - begin);
        return error;
    };
    while (i < units.size()) {
        // Code points of a chunk; a lone surrogate stays as it is, and iconv refuses it like any unmappable one.
        size_t n = 0;
        while (i < units.size() && n < std::size(points)) {
            const CodePointAt point = codePointAt(units, i);
            points[n++] = point.value;
            i += point.units;
        }
        const char* in = reinterpret_cast<const char*>(points);
        size_t inLeft = n * sizeof(char32_t);
        while (inLeft > 0) {
            const int error = convertInto(&in, &inLeft);
            if (error == E2BIG) {
                output.room(bytes.size() / 2);
            } else if (error == EILSEQ) {
                char32_t v = U'?';
                if (inLeft >= sizeof v) {  // else the converter took the character and still refused it
                    std::memcpy(&v, in, sizeof v);
                    in += sizeof v;
                    inLeft -= sizeof v;
                }
                // Windows' tables map UTF-16 units, so a character beyond the BMP costs two defaults.
                // The default goes through the converter: a stateful encoding stays in step and an
                // EBCDIC page gets its own question mark.
                const char32_t questions[2] = {U'?', U'?'};
                const char* q = reinterpret_cast<const char*>(questions);
                size_t qLeft = (v >= 0x10000 ? 2 : 1) * sizeof(char32_t);
                if (convertInto(&q, &qLeft) != 0) output.put('?');
                defaulted = true;
            } else if (error != 0) {
                return false;
            }
        }
    }
    while (convertInto(nullptr, nullptr) == E2BIG) output.room(bytes.size() / 2);
    output.finish();
    if (usedDefault) *usedDefault = defaulted && reportsDefaultChar(converter.codePage);
    return true;
}

// ---- ICU ---------------------------------------------------------------------------------------

static_assert(sizeof(UChar) == sizeof(char16_t), "ICU's units are UTF-16 units");

class IcuConverter {
public:
    explicit IcuConverter(const char* name) {
        UErrorCode status = U_ZERO_ERROR;
        handle = ucnv_open(name, &status);
        if (U_FAILURE(status) && handle) {
            ucnv_close(handle);
            handle = nullptr;
        }
    }
    ~IcuConverter() {
        if (handle) ucnv_close(handle);
    }
    IcuConverter(const IcuConverter&) = delete;
    IcuConverter& operator=(const IcuConverter&) = delete;
    UConverter* get() const { return handle; }

private:
    UConverter* handle = nullptr;
};

bool isFault(UConverterCallbackReason reason) {
    return reason == UCNV_UNASSIGNED || reason == UCNV_ILLEGAL || reason == UCNV_IRREGULAR;
}

// An undecodable sequence is one replacement.
void undecodableToUnicode(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                          UConverterCallbackReason reason, UErrorCode* status) {
    if (!isFault(reason)) return;
    const UChar unit = Replacement;
    *status = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &unit, 1, 0, status);
}

struct EncodeContext {
    bool defaulted = false;
};

// The default character, as the iconv path writes it: through the converter, one per UTF-16 unit.
void unencodableFromUnicode(const void* context, UConverterFromUnicodeArgs* args, const UChar*, int32_t length, UChar32,
                            UConverterCallbackReason reason, UErrorCode* status) {
    if (!isFault(reason)) return;
    auto* encoding = static_cast<EncodeContext*>(const_cast<void*>(context));
    *status = U_ZERO_ERROR;
    const UChar questions[2] = {u'?', u'?'};
    const UChar* q = questions;
    ucnv_cbFromUWriteUChars(args, &q, questions + std::min<int32_t>(length, 2), 0, status);
    encoding->defaulted = true;
}

bool icuDecode(const Converter& converter, std::string_view bytes, std::u16string& text) {
    IcuConverter decoder(converter.name);
    if (!decoder.get()) return false;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(decoder.get(), undecodableToUnicode, nullptr, nullptr, nullptr, &status);
    GrowingOutput<std::u16string> output{text};
    output.room(bytes.size() + 16);
    const char* in = bytes.data();
    const char* const end = in + bytes.size();
    do {
        status = U_ZERO_ERROR;
        UChar* const begin = text.data() + output.used;
        UChar* out = begin;
        ucnv_toUnicode(decoder.get(), &out, text.data() + text.size(), &in, end, nullptr, true, &status);
        output.used += static_cast<size_t>(out - begin);
        if (status == U_BUFFER_OVERFLOW_ERROR) output.room(text.size() / 2);
    } while (status == U_BUFFER_OVERFLOW_ERROR);
    output.finish();
    return U_SUCCESS(status);
}

bool icuEncode(const Converter& converter, std::u16string_view units, std::string& bytes, bool* usedDefault) {
    IcuConverter encoder(converter.name);
    if (!encoder.get()) return false;
    EncodeContext context;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setFromUCallBack(encoder.get(), unencodableFromUnicode, &context, nullptr, nullptr, &status);
    GrowingOutput<std::string> output{bytes};
    output.room(units.size() + 16);
    const UChar* in = units.data();
    const UChar* const end = in + units.size();
    do {
        status = U_ZERO_ERROR;
        char* const begin = bytes.data() + output.used;
        char* out = begin;
        ucnv_fromUnicode(encoder.get(), &out, bytes.data() + bytes.size(), &in, end, nullptr, true, &status);
        output.used += static_cast<size_t>(out - begin);
        if (status == U_BUFFER_OVERFLOW_ERROR) output.room(bytes.size() / 2);
    } while (status == U_BUFFER_OVERFLOW_ERROR);
    output.finish();
    if (usedDefault) *usedDefault = context.defaulted && reportsDefaultChar(converter.codePage);
    return U_SUCCESS(status);
}

// ---- tables ------------------------------------------------------------------------------------

// A large decode's time goes to the first touches of its fresh text, one page fault per 4 KiB
// (several microseconds each on a virtual machine), far more than to the decode. So the text is
// reserved, never zero-filled: only the pages the units land on are touched, and the system is asked
// for huge pages where it gives them on request. The units go through a small buffer that stays in
// the cache.
void decodeIntoFreshText(const CodePageTables::Table& table, std::string_view bytes, std::u16string& text) {
    text.reserve(bytes.size());  // no byte makes more than one unit
#if defined(MADV_HUGEPAGE)
    constexpr uintptr_t HugePage = uintptr_t(2) << 20;
    if (bytes.size() * sizeof(char16_t) >= 4 * HugePage) {
        const auto start = reinterpret_cast<uintptr_t>(text.data());
        const uintptr_t first = (start + HugePage - 1) & ~(HugePage - 1);
        const uintptr_t last = (start + bytes.size() * sizeof(char16_t)) & ~(HugePage - 1);
        if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#endif
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t left = bytes.size();
    char16_t chunk[8192];
    while (left > 0) {
        size_t consumed = 0;
        const size_t made = CodePageTables::decodeSome(table, in, left, chunk, std::size(chunk), &consumed);
        text.append(chunk, made);
        in += consumed;
        left -= consumed;
    }
}

}  // namespace

unsigned CodePages::ansiCodePage() { return ansiPage.load(std::memory_order_relaxed); }

unsigned CodePages::threadAnsiCodePage() {
    const unsigned page = threadPage.load(std::memory_order_relaxed);
    return page != 0 ? page : ansiCodePage();
}

void CodePages::setAnsiCodePage(unsigned codePage) { ansiPage.store(codePage, std::memory_order_relaxed); }

void CodePages::setThreadAnsiCodePage(unsigned codePage) { threadPage.store(codePage, std::memory_order_relaxed); }

bool CodePages::isAvailable(unsigned codePage) {
    codePage = resolved(codePage);
    if (codePage == Utf8 || CodePageTables::find(codePage)) return true;
    const Converter* converter = converterOf(codePage);
    if (!converter) return false;
    if (converter->library == Library::Icu) return IcuConverter(converter->name).get() != nullptr;
    return Iconv(Utf16Host, converter->name).ok();
}

std::optional<std::u16string> CodePages::decode(unsigned codePage, std::string_view bytes) {
    codePage = resolved(codePage);
    std::u16string text;
    if (codePage == Utf8) {
        // Never more units than bytes.
        text.resize(bytes.size());
        const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
        text.resize(utf8ToUtf16<true>(in, bytes.size(), text.data(), text.size()));
        return text;
    }
    if (const CodePageTables::Table* table = CodePageTables::find(codePage)) {
        decodeIntoFreshText(*table, bytes, text);
        return text;
    }
    const Converter* converter = converterOf(codePage);
    if (!converter) return std::nullopt;
    const bool done =
        converter->library == Library::Icu ? icuDecode(*converter, bytes, text) : iconvDecode(*converter, bytes, text);
    if (!done) return std::nullopt;
    return text;
}

std::optional<std::string> CodePages::encode(unsigned codePage, std::u16string_view text, bool* lossy) {
    if (lossy) *lossy = false;
    codePage = resolved(codePage);
    std::string bytes;
    if (codePage == Utf8) {
        // Never more than three bytes per unit: a pair's four bytes stand for two units.
        bytes.resize(text.size() * 3);
        auto* out = reinterpret_cast<unsigned char*>(bytes.data());
        bytes.resize(utf16ToUtf8<true>(text.data(), text.size(), out, bytes.size()));
        return bytes;
    }
    if (const CodePageTables::Table* table = CodePageTables::find(codePage)) {
        bytes.resize(CodePageTables::encode(*table, text.data(), text.size(), nullptr, nullptr));
        auto* out = reinterpret_cast<unsigned char*>(bytes.data());
        CodePageTables::encode(*table, text.data(), text.size(), out, lossy);
        return bytes;
    }
    const Converter* converter = converterOf(codePage);
    if (!converter) return std::nullopt;
    const bool done = converter->library == Library::Icu ? icuEncode(*converter, text, bytes, lossy)
                                                         : iconvEncode(*converter, text, bytes, lossy);
    if (!done) return std::nullopt;
    return bytes;
}

// The sizing contract on top of the one-pass conversions. UTF-8 and the tables keep their counting
// pass, so the size alone costs no text.
int CodePages::toWide(unsigned codePage, const char* bytes, int count, char16_t* output, int capacity) {
    if (!bytes || count == 0 || count < -1 || capacity < 0) return fail(EINVAL);
    const size_t length = count == -1 ? std::strlen(bytes) + 1 : static_cast<size_t>(count);
    if (capacity == 0) output = nullptr;
    codePage = resolved(codePage);

    if (codePage == Utf8) {
        const auto* in = reinterpret_cast<const unsigned char*>(bytes);
        return sizeResult(output ? utf8ToUtf16<true>(in, length, output, static_cast<size_t>(capacity))
                                 : utf8ToUtf16<false>(in, length, nullptr, 0));
    }
    if (const CodePageTables::Table* table = CodePageTables::find(codePage)) {
        const auto* in = reinterpret_cast<const unsigned char*>(bytes);
        // Room for a unit per byte needs no count first: no byte makes more than one unit.
        const size_t size = output && static_cast<size_t>(capacity) >= length
                                ? length
                                : CodePageTables::decode(*table, in, length, nullptr);
        if (output && size > static_cast<size_t>(capacity)) return fail(ERANGE);
        return sizeResult(output ? CodePageTables::decode(*table, in, length, output) : size);
    }
    const std::optional<std::u16string> text = decode(codePage, std::string_view(bytes, length));
    if (!text) return fail(EINVAL);
    if (output) {
        if (text->size() > static_cast<size_t>(capacity)) return fail(ERANGE);
        std::memcpy(output, text->data(), text->size() * sizeof(char16_t));
    }
    return sizeResult(text->size());
}

int CodePages::fromWide(unsigned codePage, const char16_t* units, int count, char* output, int capacity,
                        bool* usedDefault) {
    if (usedDefault) *usedDefault = false;
    if (!units || count == 0 || count < -1 || capacity < 0) return fail(EINVAL);
    const size_t length = count == -1 ? std::char_traits<char16_t>::length(units) + 1 : static_cast<size_t>(count);
    if (capacity == 0) output = nullptr;
    codePage = resolved(codePage);

    if (codePage == Utf8) {
        auto* out = reinterpret_cast<unsigned char*>(output);
        return sizeResult(output ? utf16ToUtf8<true>(units, length, out, static_cast<size_t>(capacity))
                                 : utf16ToUtf8<false>(units, length, nullptr, 0));
    }
    if (const CodePageTables::Table* table = CodePageTables::find(codePage)) {
        const size_t size = CodePageTables::encode(*table, units, length, nullptr, usedDefault);
        if (!output) return sizeResult(size);
        if (size > static_cast<size_t>(capacity)) return fail(ERANGE);
        return sizeResult(
            CodePageTables::encode(*table, units, length, reinterpret_cast<unsigned char*>(output), nullptr));
    }
    bool lossy = false;
    const std::optional<std::string> bytes = encode(codePage, std::u16string_view(units, length), &lossy);
    if (!bytes) return fail(EINVAL);
    if (output) {
        if (bytes->size() > static_cast<size_t>(capacity)) return fail(ERANGE);
        std::memcpy(output, bytes->data(), bytes->size());
    }
    if (usedDefault) *usedDefault = lossy;
    return sizeResult(bytes->size());
}
