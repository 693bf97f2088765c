/*
 * Converts between UTF-16 and UTF-8 and writes lines to standard output. Both encoders walk the
 * text through one code point visitor, so a lone surrogate becomes an escape in either of them
 * instead of invalid UTF-8.
 */
#include "tools/quelmtool/ConsoleText.h"

#include <cstdio>

#include "text/CodePages.h"
#include "text/Utf16.h"

namespace {

void appendEscape(std::string& out, char16_t unit) {
    static const char hex[] = "0123456789ABCDEF";
    out += "\\u";
    // Takes the four hex digits from the top down, so 0x1F gives 001F.
    for (int shift = 12; shift >= 0; shift -= 4) out += hex[(unit >> shift) & 0xF];
}

// Walks the text by code point; a lone surrogate is handed over as itself with `lone` set.
template <typename Visit>
void forEachCodePoint(const std::u16string& text, Visit visit) {
    for (size_t i = 0; i < text.size();) {
        const CodePointAt point = codePointAt(text, i);
        visit(point.value, isSurrogate(point.value));
        i += point.units;
    }
}

}  // namespace

std::string utf8Of(const std::u16string& text) {
    std::string out;
    forEachCodePoint(text, [&](char32_t cp, bool lone) {
        if (lone) appendEscape(out, static_cast<char16_t>(cp));
        else
            appendUtf8(out, cp);
    });
    return out;
}

std::string escaped(const std::u16string& text) {
    std::string out;
    forEachCodePoint(text, [&](char32_t cp, bool lone) {
        switch (cp) {
            case u'\\': out += "\\\\"; return;
            case u'"': out += "\\\""; return;
            case u'\n': out += "\\n"; return;
            case u'\r': out += "\\r"; return;
            case u'\t': out += "\\t"; return;
            default: break;
        }
        // DEL and 0x80 to 0x9F are control characters too. Whatever is escaped here fits in 16
        // bits, so the cast loses nothing.
        if (lone || cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) appendEscape(out, static_cast<char16_t>(cp));
        else
            appendUtf8(out, cp);
    });
    return out;
}

std::string quoted(const std::u16string& text) { return "\"" + escaped(text) + "\""; }

// Input that decode gives no value for comes back empty, just as empty input does.
std::u16string utf16Of(const std::string& text) { return CodePages::decode(CodePages::Utf8, text).value_or(u""); }

void printLine(const std::string& line) {
    fwrite(line.data(), 1, line.size(), stdout);
    fputc('\n', stdout);
}
