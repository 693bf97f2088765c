// Windows' tables, expanded on first use into flat arrays: a decode is one lookup per byte or pair,
// an encode one lookup per unit.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

#include "text/CodePageRuns.h"
#include "text/CodePageTables.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// One entry of the generated list included below, which Table::load expands. Both sizes count
// 16-bit words, not bytes, because load adds them to uint16_t pointers.
struct GeneratedCodePage {
    unsigned codePage;
    unsigned defaultByte;
    // A zero byte ends the list, so no range can start at byte 0 and every lead byte is at least
    // 1.
    const char* leadRanges;  // first and last byte of each range
    const uint16_t* decodeRuns;
    size_t decodeSize;
    const uint16_t* encodeRecords;
    size_t encodeSize;
};

#include "text/CodePageTables.inc"

// The comparison is strict, so a duplicate page fails the build as well as a misplaced one. The
// binary search in find depends on this order.
constexpr bool sortedByCodePage() {
    for (size_t k = 1; k < std::size(generatedCodePages); ++k)
        if (generatedCodePages[k - 1].codePage >= generatedCodePages[k].codePage) return false;
    return true;
}
static_assert(sortedByCodePage(), "the pages are searched by halves");

}  // namespace

namespace CodePageTables {

// One page in expanded form, unchanged once load has succeeded. The pointer pairs aims into
// decoded, so that vector must not be resized afterwards.
struct Table {
    bool load(const GeneratedCodePage& page);

    uint16_t single[256] = {};
    uint8_t row[256] = {};  // 0: not a lead byte; else 1 + the lead byte's row in pairs
    bool lead[256] = {};
    bool doubleByte = false;
    bool asciiAsIs = false;         // bytes below 0x80 are themselves and never lead bytes
    std::vector<uint16_t> decoded;  // single, then the rows of pairs
    const uint16_t* pairs = nullptr;
    std::unique_ptr<uint16_t[]> encoded;  // per UTF-16 unit: a byte, or lead << 8 | trail
    uint16_t defaultByte = '?';
    // What the default byte itself decodes to. It lets encode tell a genuine default character
    // from a substituted one.
    uint16_t defaultUnit = '?';
};

// Returns false on malformed runs or records, and find then drops the half-filled table.
bool Table::load(const GeneratedCodePage& page) {
    // Plain char may be signed, so without the casts a bound such as 0x81 could turn into a huge
    // unsigned value.
    for (const char* range = page.leadRanges; range[0] && range[1]; range += 2)
        for (unsigned b = static_cast<unsigned char>(range[0]); b <= static_cast<unsigned char>(range[1]); ++b)
            lead[b] = true;
    // Rows follow the lead bytes in ascending order.
    size_t rows = 0;
    for (unsigned b = 0; b < 256; ++b)
        if (lead[b]) row[b] = static_cast<uint8_t>(++rows);
    doubleByte = rows > 0;

    decoded.resize(256 * (1 + rows));
    const uint16_t* const decodeEnd = page.decodeRuns + page.decodeSize;
    // One comparison catches both malformed runs (null) and words left over after the last row.
    if (CodePageRuns::expand(page.decodeRuns, decodeEnd, decoded.data(), decoded.size()) != decodeEnd) return false;
    std::copy_n(decoded.begin(), 256, single);
    pairs = decoded.data() + 256;
    asciiAsIs = true;
    for (unsigned b = 0; b < 0x80; ++b) asciiAsIs = asciiAsIs && single[b] == b && !lead[b];

    defaultByte = static_cast<uint16_t>(page.defaultByte);
    defaultUnit = single[page.defaultByte & 0xFF];
    encoded = std::make_unique<uint16_t[]>(0x10000);
    // The order matters: defaults first, then the decode's inverse, then the records, which
    // overwrite both. A unit nothing maps to keeps the default.
    std::fill_n(encoded.get(), 0x10000, defaultByte);
    std::vector<bool> claimed(0x10000, false);
    CodePageRuns::forEachCode(decoded.data(), lead, [&](uint16_t code, uint16_t unit) {
        if (claimed[unit]) return;
        claimed[unit] = true;
        encoded[unit] = code;
    });
    const uint16_t* records = page.encodeRecords;
    const uint16_t* const end = records + page.encodeSize;
    while (records != end) {
        if (end - records < 2) return false;
        const size_t first = records[0];
        const size_t count = records[1];
        // Keeps the record inside the 0x10000 entries: with first = 0xFFF0, at most 16 values fit.
        if (count > 0x10000 - first) return false;
        records = count == 0 ? records + 2 : CodePageRuns::expand(records + 2, end, encoded.get() + first, count);
        if (!records) return false;
    }
    return true;
}

const Table* find(unsigned codePage) {
    constexpr size_t pageCount = std::size(generatedCodePages);
    const auto* it =
        std::lower_bound(std::begin(generatedCodePages), std::end(generatedCodePages), codePage,
                         [](const GeneratedCodePage& page, unsigned wanted) { return page.codePage < wanted; });
    if (it == std::end(generatedCodePages) || it->codePage != codePage) return nullptr;
    const size_t index = static_cast<size_t>(it - std::begin(generatedCodePages));

    static std::array<std::once_flag, pageCount> made;
    static std::array<std::unique_ptr<Table>, pageCount> tables;
    // Each page has its own flag, so loading one does not block threads that want another. A
    // failed load is not retried: the entry stays null and later calls return null too.
    std::call_once(made[index], [&] {
        auto table = std::make_unique<Table>();
        if (table->load(*it)) tables[index] = std::move(table);
    });
    return tables[index].get();
}

namespace {

// An ASCII run of 16 bytes at once where the page keeps ASCII as it is.
template <bool Store>
size_t asciiRun(const unsigned char* in, size_t count, char16_t* out) {
    // The result is a multiple of 16, or 0 without SSE2. With 40 ASCII bytes it takes 32 and
    // leaves 8 to the caller's loop.
    size_t i = 0;
#if defined(__SSE2__)
    while (count - i >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        if (_mm_movemask_epi8(bytes) != 0) break;
        if constexpr (Store) {
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(bytes, zero));
        }
        i += 16;
    }
#else
    (void)in;
    (void)count;
    (void)out;
#endif
    return i;
}

// Stops after `room` units, never inside a pair; `consumed` gets the bytes taken.
template <bool Store>
size_t decodeDoubleByte(const Table& table, const unsigned char* in, size_t count, char16_t* out, size_t room,
                        size_t* consumed) {
    size_t i = 0;
    size_t o = 0;
    while (i < count && o < room) {
        // The position is at the start of a character here, so a trail byte below 0x80 is not
        // mistaken for ASCII.
        if (table.asciiAsIs && in[i] < 0x80) {
            const size_t run = asciiRun<Store>(in + i, std::min(count - i, room - o), out + o);
            i += run;
            o += run;
            // The run may have used up the input or the room, and in[i] below would then read past
            // the end.
            if (i == count || o == room) break;
        }
        const unsigned b = in[i];
        uint16_t unit;
        // A lead byte takes the byte after it unless that is the end or a zero byte.
        if (table.row[b] != 0 && i + 1 < count && in[i + 1] != 0) {
            // Row numbers start at 1: row 2 with second byte 0x40 reads pairs[256 + 64].
            unit = table.pairs[(table.row[b] - 1u) * 256u + in[i + 1]];
            i += 2;
        } else {
            unit = table.single[b];
            i += 1;
        }
        if constexpr (Store) out[o] = unit;
        ++o;
    }
    if (consumed) *consumed = i;
    return o;
}

}  // namespace

size_t decode(const Table& table, const unsigned char* bytes, size_t count, char16_t* output) {
    if (table.doubleByte)
        return output ? decodeDoubleByte<true>(table, bytes, count, output, SIZE_MAX, nullptr)
                      : decodeDoubleByte<false>(table, bytes, count, nullptr, SIZE_MAX, nullptr);
    if (output)
        for (size_t k = 0; k < count; ++k) output[k] = table.single[bytes[k]];
    return count;
}

// Pass all the remaining bytes, not a slice: a lead byte at the end of the input is decoded alone,
// even if its trail byte would come in the next call.
size_t decodeSome(const Table& table, const unsigned char* bytes, size_t count, char16_t* output, size_t room,
                  size_t* consumed) {
    if (table.doubleByte) return decodeDoubleByte<true>(table, bytes, count, output, room, consumed);
    const size_t made = std::min(count, room);
    for (size_t k = 0; k < made; ++k) output[k] = table.single[bytes[k]];
    *consumed = made;
    return made;
}

size_t encode(const Table& table, const char16_t* units, size_t count, unsigned char* output, bool* usedDefault) {
    const uint16_t* const encoded = table.encoded.get();
    size_t o = 0;
    bool defaulted = false;
    for (size_t k = 0; k < count; ++k) {
        const uint16_t code = encoded[units[k]];
        // With '?' as default, a real '?' is not reported, but another unit that ends up as '?'
        // is.
        if (code == table.defaultByte && units[k] != table.defaultUnit) defaulted = true;
        // Lead bytes are never 0, so a value above 0xFF is a pair: 0x8140 gives 0x81, then 0x40.
        // The count advances without output too, so a sizing pass agrees with the writing one.
        if (code > 0xFF) {
            if (output) output[o] = static_cast<unsigned char>(code >> 8);
            ++o;
        }
        if (output) output[o] = static_cast<unsigned char>(code);
        ++o;
    }
    if (usedDefault) *usedDefault = defaulted;
    return o;
}

}  // namespace CodePageTables
