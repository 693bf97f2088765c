// Native builds: the code pages that Windows converts by table alone, with Windows' own tables
// (text/CodePageTables.inc, generated from them). A byte alone, or a lead byte and a non-zero byte
// after it, is one UTF-16 unit; a unit is one byte or one pair, the page's default byte when it has
// none (a unit beyond the BMP is two units, so two default bytes).
#pragma once

#include <cstddef>
#include <cstdint>

namespace CodePageTables {

struct Table;

// The code page's table, made on first use; null when the code page has none.
const Table* find(unsigned codePage);

// The number of units the bytes decode to (never more than `count`); with output, written there,
// which must have room for that number.
size_t decode(const Table& table, const unsigned char* bytes, size_t count, char16_t* output);
// Decodes into at most `room` units, never splitting a pair; returns the units written and gives the
// bytes taken through `consumed`.
size_t decodeSome(const Table& table, const unsigned char* bytes, size_t count, char16_t* output, size_t room,
                  size_t* consumed);
// The number of bytes the units encode to (never more than 2 * `count`); with output, written there,
// which must have room for that number. usedDefault (may be null) is set when a unit had no byte of
// its own.
size_t encode(const Table& table, const char16_t* units, size_t count, unsigned char* output, bool* usedDefault);

}  // namespace CodePageTables
