// Every code page that Windows converts by table alone, through the code-page port, against what
// Windows' own converters give: every single byte, every pair after a byte from 80 to FF of the
// double-byte pages, and every UTF-16 unit encoded alone (its bytes and whether the default
// character stood in). The expected files in tests/data/codepages/ were recorded once from the
// Windows build under Wine (whose tables are Windows' tables) with
//   QUELM_RECORD_CODE_PAGE_TABLES=1 tools/wine-run.sh build/win64/wineprefix build/win64/unit_tests.exe
//       --gtest_filter='CodePageTables.*'
// so the native build is held to them byte for byte, and the Windows build to Windows itself. The
// single bytes are kept as they decode; the pairs of a lead byte and each block of 4096 units as a
// hash of their cells, with the cells shown when a line differs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "text/CodePages.h"

namespace {

struct TablePage {
    unsigned codePage;
    bool doubleByte;
};

// The code pages of Windows' own tables (Wine's, from which text/CodePageTables.inc is made).
constexpr TablePage tablePages[] = {
    {37, false},    {437, false},   {500, false},   {708, false},   {720, false},   {737, false},   {775, false},
    {850, false},   {852, false},   {855, false},   {857, false},   {860, false},   {861, false},   {862, false},
    {863, false},   {864, false},   {865, false},   {866, false},   {869, false},   {874, false},   {875, false},
    {932, true},    {936, true},    {949, true},    {950, true},    {1026, false},  {1250, false},  {1251, false},
    {1252, false},  {1253, false},  {1254, false},  {1255, false},  {1256, false},  {1257, false},  {1258, false},
    {1361, true},   {10000, false}, {10001, true},  {10002, true},  {10003, true},  {10004, false}, {10005, false},
    {10006, false}, {10007, false}, {10008, true},  {10010, false}, {10017, false}, {10021, false}, {10029, false},
    {10079, false}, {10081, false}, {10082, false}, {20127, false}, {20866, false}, {20932, true},  {20949, true},
    {21866, false}, {28591, false}, {28592, false}, {28593, false}, {28594, false}, {28595, false}, {28596, false},
    {28597, false}, {28598, false}, {28599, false}, {28603, false}, {28605, false},
};

constexpr unsigned EncodeBlock = 4096;

void appendHex(std::string& out, unsigned value, int digits) {
    constexpr char digit[] = "0123456789ABCDEF";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += digit[value >> shift & 0xF];
}

// What the bytes decode to, as hexadecimal units; "=" for nothing, "-" for a refused decode.
std::string decodeCell(unsigned codePage, const std::string& bytes) {
    const std::optional<std::u16string> text = CodePages::decode(codePage, bytes);
    if (!text) return "-";
    std::string out;
    for (char16_t u : *text) appendHex(out, u, 4);
    return out.empty() ? "=" : out;
}

// The bytes of one unit encoded alone, "!" after them when the default character stood in for it.
void appendEncodeCell(std::string& out, unsigned codePage, char16_t unit) {
    char bytes[8];
    bool usedDefault = false;
    const int made = CodePages::fromWide(codePage, &unit, 1, bytes, sizeof bytes, &usedDefault);
    if (made <= 0) out += '-';
    for (int k = 0; k < made; ++k) appendHex(out, static_cast<unsigned char>(bytes[k]), 2);
    if (usedDefault) out += '!';
}

// FNV-1a, 64 bits.
std::string hashOf(const std::string& cells) {
    uint64_t hash = 0xCBF29CE484222325u;
    for (unsigned char c : cells) {
        hash ^= c;
        hash *= 0x100000001B3u;
    }
    char text[20];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(hash));
    return text;
}

// A line of the table: its head, and either its cells or the hash of them.
struct Line {
    std::string head;
    std::string cells;
    bool hashed;
    std::string text() const { return head + " " + (hashed ? hashOf(cells) : cells); }
};

std::vector<Line> tableOf(const TablePage& page) {
    std::vector<Line> lines;
    char head[16];
    for (unsigned row = 0; row < 256; row += 16) {
        std::snprintf(head, sizeof head, "%02X:", row);
        Line line{head, "", false};
        for (unsigned b = row; b < row + 16; ++b)
            line.cells += (b == row ? "" : " ") + decodeCell(page.codePage, std::string(1, char(b)));
        lines.push_back(line);
    }
    if (page.doubleByte) {
        for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
            std::snprintf(head, sizeof head, "%02Xxx:", lead);
            Line line{head, "", true};
            for (unsigned trail = 0; trail < 256; ++trail)
                line.cells += (trail == 0 ? "" : " ") + decodeCell(page.codePage, {char(lead), char(trail)});
            lines.push_back(line);
        }
    }
    for (unsigned first = 0; first < 0x10000; first += EncodeBlock) {
        std::snprintf(head, sizeof head, "U+%04X:", first);
        Line line{head, "", true};
        for (unsigned u = first; u < first + EncodeBlock; ++u) {
            if (u != first) line.cells += ' ';
            appendEncodeCell(line.cells, page.codePage, static_cast<char16_t>(u));
        }
        lines.push_back(line);
    }
    return lines;
}

std::string fixturePath(unsigned codePage) {
    const char* separator = QUELM_TEST_DATA_DIR[0] == '/' ? "/" : "\\";
    return std::string(QUELM_TEST_DATA_DIR) + separator + "codepages" + separator + std::to_string(codePage) + ".txt";
}

std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(CodePageTables, ConvertAsWindowsDoes) {
    const bool recording = std::getenv("QUELM_RECORD_CODE_PAGE_TABLES") != nullptr;
    for (const TablePage& page : tablePages) {
        ASSERT_TRUE(CodePages::isAvailable(page.codePage)) << "code page " << page.codePage;
        const std::vector<Line> actual = tableOf(page);
        const std::string path = fixturePath(page.codePage);
        if (recording) {
            std::ofstream out(path, std::ios::binary);
            for (const Line& line : actual) out << line.text() << '\n';
            continue;
        }
        const std::vector<std::string> expected = readLines(path);
        ASSERT_EQ(expected.size(), actual.size()) << "code page " << page.codePage << ": " << path;
        int shown = 0;
        for (size_t k = 0; k < actual.size() && shown < 4; ++k) {
            if (actual[k].text() == expected[k]) continue;
            ADD_FAILURE() << "code page " << page.codePage << "\n  Windows: " << expected[k]
                          << "\n  here:    " << actual[k].text() << "\n  cells here: " << actual[k].cells;
            ++shown;
        }
    }
}

}  // namespace
