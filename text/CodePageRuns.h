// The compact form of the generated code-page tables (text/CodePageTables.inc), shared by their
// generator and the native converters that expand them.
//
// A table of 16-bit values is a list of runs, each a head word (count << 2 | kind) and then:
//   Literal:  `count` values as they are;
//   Sequence: one value v, standing for v, v + 1, ..., v + count - 1;
//   Repeat:   one value v, standing for `count` copies of v.
// A code page's decode table is the 256 single bytes, then 256 trail bytes for each lead byte in
// ascending order. Its encode table is the decode's inverse (below), with the units where Windows
// differs (best-fit characters, a preferred byte among several) given as records: first unit, unit
// count, then runs of that many values, each a byte or lead << 8 | trail.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace CodePageRuns {

enum Kind : uint16_t { Literal = 0, Sequence = 1, Repeat = 2 };
constexpr size_t MaxCount = 0x3FFF;
constexpr size_t ShortestRun = 3;  // a shorter run costs more than the values it stands for

// Expands runs into out until `count` values are written; returns where the runs left off, or null
// when they are malformed.
inline const uint16_t* expand(const uint16_t* runs, const uint16_t* end, uint16_t* out, size_t count) {
    size_t written = 0;
    while (written < count) {
        if (end - runs < 2) return nullptr;
        const size_t length = runs[0] >> 2;
        const unsigned kind = runs[0] & 3;
        if (length == 0 || length > count - written) return nullptr;
        if (kind == Literal) {
            if (static_cast<size_t>(end - runs - 1) < length) return nullptr;
            for (size_t k = 0; k < length; ++k) out[written + k] = runs[1 + k];
            runs += 1 + length;
        } else {
            for (size_t k = 0; k < length; ++k)
                out[written + k] = static_cast<uint16_t>(kind == Sequence ? runs[1] + k : runs[1]);
            runs += 2;
        }
        written += length;
    }
    return runs;
}

inline std::vector<uint16_t> compress(const std::vector<uint16_t>& values) {
    std::vector<uint16_t> runs;
    size_t literalHead = SIZE_MAX;
    auto head = [](size_t length, Kind kind) { return static_cast<uint16_t>(length << 2 | kind); };
    for (size_t i = 0; i < values.size();) {
        size_t sequence = 1;
        size_t repeat = 1;
        while (i + sequence < values.size() && sequence < MaxCount &&
               values[i + sequence] == static_cast<uint16_t>(values[i] + sequence))
            ++sequence;
        while (i + repeat < values.size() && repeat < MaxCount && values[i + repeat] == values[i]) ++repeat;
        const size_t length = std::max(sequence, repeat);
        if (length >= ShortestRun) {
            runs.push_back(head(length, sequence >= repeat ? Sequence : Repeat));
            runs.push_back(values[i]);
            literalHead = SIZE_MAX;
            i += length;
            continue;
        }
        if (literalHead == SIZE_MAX || (runs[literalHead] >> 2) == MaxCount) {
            literalHead = runs.size();
            runs.push_back(head(0, Literal));
        }
        runs[literalHead] = head((runs[literalHead] >> 2) + 1, Literal);
        runs.push_back(values[i]);
        ++i;
    }
    return runs;
}

// The codes the decode's inverse is made from, in the order in which they claim their unit (the
// first claim holds): single bytes that are not lead bytes, then every pair whose trail is not zero.
// `decoded` is the expanded decode table.
template <typename Visit>
void forEachCode(const uint16_t* decoded, const bool (&lead)[256], Visit visit) {
    for (unsigned b = 0; b < 256; ++b)
        if (!lead[b]) visit(static_cast<uint16_t>(b), decoded[b]);
    const uint16_t* row = decoded + 256;
    for (unsigned l = 0; l < 256; ++l) {
        if (!lead[l]) continue;
        for (unsigned trail = 1; trail < 256; ++trail) visit(static_cast<uint16_t>(l << 8 | trail), row[trail]);
        row += 256;
    }
}

}  // namespace CodePageRuns
