// Writes text/CodePageTables.inc: the tables of every table-driven code page this system has, taken
// from Windows' own converters, so that the native build decodes and encodes them as Windows does.
// Built by the win64 preset; run under Wine, whose tables are Windows' tables:
//   tools/wine-run.sh build/win64/wineprefix build/win64/codepage_tables.exe text/CodePageTables.inc
//
// Windows converts these code pages unit by unit: a byte alone, or a lead byte and the byte after it
// when that byte is not zero, is one UTF-16 unit, and a UTF-16 unit is one byte or one pair. The
// program refuses to write a table when a byte or pair it records gives other than one unit, a unit
// other than one byte or pair, or a used default character where the native rule would not see one.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "text/CodePageRuns.h"

namespace {

std::vector<unsigned> installedPages;

BOOL CALLBACK addPage(LPWSTR name) {
    installedPages.push_back(static_cast<unsigned>(std::wcstoul(name, nullptr, 10)));
    return TRUE;
}

struct Page {
    unsigned codePage = 0;
    unsigned defaultByte = 0;
    std::string leadRanges;         // first and last byte of each range
    bool lead[256] = {};            // the lead bytes
    std::vector<uint16_t> decoded;  // 256 single bytes, then 256 trail bytes per lead byte
    std::vector<uint16_t> encoded;  // per UTF-16 unit: a byte, or lead << 8 | trail
    std::vector<bool> usedDefault;  // per UTF-16 unit
};

[[noreturn]] void refuse(unsigned codePage, const char* what, unsigned input) {
    std::fprintf(stderr, "code page %u: %s (input %X)\n", codePage, what, input);
    std::exit(1);
}

uint16_t decodeOne(const Page& page, const char* bytes, int count) {
    wchar_t units[4];
    const int made = MultiByteToWideChar(page.codePage, 0, bytes, count, units, 4);
    const unsigned input = count == 1
                               ? static_cast<unsigned char>(bytes[0])
                               : static_cast<unsigned char>(bytes[0]) << 8 | static_cast<unsigned char>(bytes[1]);
    if (made != 1) refuse(page.codePage, "not one unit", input);
    return units[0];
}

bool readPage(unsigned codePage, Page& page) {
    CPINFOEXW info;
    if (!GetCPInfoExW(codePage, 0, &info) || info.MaxCharSize > 2) return false;
    page.codePage = codePage;
    page.defaultByte = static_cast<unsigned char>(info.DefaultChar[0]);
    for (int k = 0; k + 1 < MAX_LEADBYTES && info.LeadByte[k]; k += 2) {
        page.leadRanges += static_cast<char>(info.LeadByte[k]);
        page.leadRanges += static_cast<char>(info.LeadByte[k + 1]);
        for (unsigned b = info.LeadByte[k]; b <= info.LeadByte[k + 1]; ++b) page.lead[b] = true;
    }
    for (unsigned b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        page.decoded.push_back(decodeOne(page, &byte, 1));
    }
    for (unsigned lead = 0; lead < 256; ++lead) {
        if (!page.lead[lead]) continue;
        for (unsigned trail = 0; trail < 256; ++trail) {
            const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            // A zero byte never ends a pair: the lead byte stands alone, then the zero.
            page.decoded.push_back(trail == 0 ? page.decoded[lead] : decodeOne(page, pair, 2));
        }
    }
    for (unsigned u = 0; u < 0x10000; ++u) {
        const wchar_t unit = static_cast<wchar_t>(u);
        char bytes[4];
        BOOL used = FALSE;
        const int made = WideCharToMultiByte(codePage, 0, &unit, 1, bytes, 4, nullptr, &used);
        if (made == 1) {
            page.encoded.push_back(static_cast<unsigned char>(bytes[0]));
        } else if (made == 2 && page.lead[static_cast<unsigned char>(bytes[0])]) {
            page.encoded.push_back(static_cast<uint16_t>(static_cast<unsigned char>(bytes[0]) << 8 |
                                                         static_cast<unsigned char>(bytes[1])));
        } else {
            refuse(codePage, "not one byte or one pair", u);
        }
        page.usedDefault.push_back(used != FALSE);
    }
    return true;
}

// The encoding the native side derives from the decode table alone, as CodePageRuns.h describes it.
std::vector<uint16_t> inverseOf(const Page& page) {
    std::vector<uint16_t> inverse(0x10000, static_cast<uint16_t>(page.defaultByte));
    std::vector<bool> claimed(0x10000, false);
    CodePageRuns::forEachCode(page.decoded.data(), page.lead, [&](uint16_t code, uint16_t unit) {
        if (claimed[unit]) return;
        claimed[unit] = true;
        inverse[unit] = code;
    });
    return inverse;
}

// The used-default rule the native side applies: the default byte stands for a unit it does not decode to.
void checkUsedDefault(const Page& page) {
    const uint16_t defaultUnit = page.decoded[page.defaultByte];
    for (unsigned u = 0; u < 0x10000; ++u) {
        const bool expected = page.encoded[u] == page.defaultByte && u != defaultUnit;
        if (page.usedDefault[u] != expected) refuse(page.codePage, "used default unlike the rule", u);
    }
}

void writeNumbers(FILE* out, const std::vector<uint16_t>& values) {
    for (size_t k = 0; k < values.size(); ++k) {
        std::fprintf(out, "%s%u,", k % 20 == 0 ? "\n    " : "", values[k]);
    }
    std::fprintf(out, "\n");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: codepage_tables OUTPUT.inc\n");
        return 2;
    }
    EnumSystemCodePagesW(addPage, CP_INSTALLED);
    std::vector<unsigned> codePages;
    for (unsigned codePage : installedPages)
        if (codePage != CP_UTF7 && codePage != CP_UTF8) codePages.push_back(codePage);
    std::sort(codePages.begin(), codePages.end());

    FILE* out = _wfopen(argv[1], L"wb");
    if (!out) {
        std::fprintf(stderr, "cannot write %ls\n", argv[1]);
        return 1;
    }
    std::fprintf(out,
                 "// Generated by tools/codepages/CodePageTables_win.cpp from Windows' own converters; do not edit.\n"
                 "// Per code page: its decode table and the encodings that differ from the decode's inverse, as\n"
                 "// runs (text/CodePageRuns.h).\n");
    std::string entries;
    for (unsigned codePage : codePages) {
        Page page;
        if (!readPage(codePage, page)) continue;
        checkUsedDefault(page);
        const std::vector<uint16_t> inverse = inverseOf(page);
        std::vector<uint16_t> exceptions;
        for (unsigned u = 0; u < 0x10000;) {
            if (page.encoded[u] == inverse[u]) {
                ++u;
                continue;
            }
            unsigned end = u + 1;
            while (end < 0x10000 && end - u < CodePageRuns::MaxCount && page.encoded[end] != inverse[end]) ++end;
            exceptions.push_back(static_cast<uint16_t>(u));
            exceptions.push_back(static_cast<uint16_t>(end - u));
            const std::vector<uint16_t> runs =
                CodePageRuns::compress(std::vector<uint16_t>(page.encoded.begin() + u, page.encoded.begin() + end));
            exceptions.insert(exceptions.end(), runs.begin(), runs.end());
            u = end;
        }
        const std::vector<uint16_t> decodeRuns = CodePageRuns::compress(page.decoded);
        std::fprintf(out, "\nconstexpr uint16_t decode%u[] = {", codePage);
        writeNumbers(out, decodeRuns);
        std::fprintf(out, "};\nconstexpr uint16_t encode%u[] = {", codePage);
        writeNumbers(out, exceptions.empty() ? std::vector<uint16_t>{0, 0} : exceptions);
        std::fprintf(out, "};\n");

        std::string leads;
        for (char b : page.leadRanges) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(b));
            leads += hex;
        }
        char entry[256];
        std::snprintf(entry, sizeof entry,
                      "    {%u, %u, \"%s\", decode%u, std::size(decode%u), encode%u, std::size(encode%u)},\n", codePage,
                      page.defaultByte, leads.c_str(), codePage, codePage, codePage, codePage);
        entries += entry;
    }
    std::fprintf(out, "\nconstexpr GeneratedCodePage generatedCodePages[] = {\n%s};\n", entries.c_str());
    return std::fclose(out) == 0 ? 0 : 1;
}
