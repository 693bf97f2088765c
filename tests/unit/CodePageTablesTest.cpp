// Every single byte and every pair after a possible lead byte, decoded by the code-page port and
// compared with what Windows' own converters give: the expected files in tests/data/codepages/ were
// recorded once from the Windows build under Wine (whose tables are Windows' tables) with
//   QUELM_RECORD_CODE_PAGE_TABLES=1 tools/wine-run.sh build/win64/wineprefix build/win64/unit_tests.exe
//       --gtest_filter='CodePageTables.*'
// so the native build, which takes other libraries' tables, is held to them byte for byte.
#include <gtest/gtest.h>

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
    bool doubleByte;  // pairs after every byte from 81 to FE are decoded too
};

// The code pages of the encoding table whose native decode is Windows' byte for byte. 1258 is here
// for the combining marks that glibc's converter used to join to their letters. Still apart from
// Windows natively: the double-byte pages (a bad pair or a lone lead byte is '?' there, U+FFFD here),
// 1255 (its unassigned bytes are private-use characters there), and single characters of 708, 720,
// 857, 864, 869, 874, 875, 1026, 1253, 1257, the Mac pages, 21866, 28593, 28596 to 28598.
constexpr TablePage tablePages[] = {
    {37, false},    {437, false},   {500, false},   {737, false},   {775, false},   {850, false},
    {852, false},   {855, false},   {860, false},   {861, false},   {862, false},   {863, false},
    {865, false},   {866, false},   {1250, false},  {1251, false},  {1252, false},  {1254, false},
    {1256, false},  {1258, false},  {20127, false}, {20866, false}, {28591, false}, {28592, false},
    {28594, false}, {28595, false}, {28599, false}, {28603, false}, {28605, false},
};

std::string cell(unsigned codePage, const std::string& bytes) {
    const std::optional<std::u16string> text = CodePages::decode(codePage, bytes);
    if (!text) return "-";
    std::string out;
    char unit[8];
    for (char16_t u : *text) {
        std::snprintf(unit, sizeof unit, "%04X", static_cast<unsigned>(u));
        out += unit;
    }
    return out.empty() ? "=" : out;
}

// Sixteen cells a line, each line headed by its first input.
std::vector<std::string> decodeTable(const TablePage& page) {
    std::vector<std::string> lines;
    char head[16];
    for (unsigned row = 0; row < 256; row += 16) {
        std::snprintf(head, sizeof head, "%02X:", row);
        std::string line = head;
        for (unsigned b = row; b < row + 16; ++b) line += " " + cell(page.codePage, std::string(1, char(b)));
        lines.push_back(line);
    }
    if (!page.doubleByte) return lines;
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned row = 0; row < 256; row += 16) {
            std::snprintf(head, sizeof head, "%02X%02X:", lead, row);
            std::string line = head;
            for (unsigned trail = row; trail < row + 16; ++trail)
                line += " " + cell(page.codePage, {char(lead), char(trail)});
            lines.push_back(line);
        }
    }
    return lines;
}

std::string fixturePath(unsigned codePage) {
    return std::string(QUELM_TEST_DATA_DIR) + (QUELM_TEST_DATA_DIR[0] == '/' ? "/" : "\\") + "codepages" +
           (QUELM_TEST_DATA_DIR[0] == '/' ? "/" : "\\") + std::to_string(codePage) + ".txt";
}

std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(CodePageTables, DecodeAsWindowsDoes) {
    const bool recording = std::getenv("QUELM_RECORD_CODE_PAGE_TABLES") != nullptr;
    for (const TablePage& page : tablePages) {
        const std::vector<std::string> actual = decodeTable(page);
        const std::string path = fixturePath(page.codePage);
        if (recording) {
            std::ofstream out(path, std::ios::binary);
            for (const std::string& line : actual) out << line << '\n';
            continue;
        }
        const std::vector<std::string> expected = readLines(path);
        ASSERT_EQ(expected.size(), actual.size()) << "code page " << page.codePage << ": " << path;
        int shown = 0;
        for (size_t k = 0; k < actual.size() && shown < 4; ++k) {
            if (actual[k] == expected[k]) continue;
            ADD_FAILURE() << "code page " << page.codePage << "\n  Windows: " << expected[k]
                          << "\n  here:    " << actual[k];
            ++shown;
        }
    }
}

}  // namespace
