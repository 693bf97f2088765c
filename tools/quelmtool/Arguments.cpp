/*
 * Reads integers from command-line words and checks them against a range; the ANSI code page
 * setting goes through the same parser, so it accepts the same forms. Nothing is set when the
 * number is refused.
 */
#include "tools/quelmtool/Arguments.h"

#include "text/CodePages.h"

std::optional<int64_t> numberArgument(std::u16string_view text, bool hexadecimal, int64_t low, int64_t high) {
    const bool negative = text.starts_with(u'-');
    if (negative) text.remove_prefix(1);
    // The sign is already off, so -0x1F gives -31. A bare 0x is too short to match here and fails
    // below, because x is no digit.
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        hexadecimal = true;
        text.remove_prefix(2);
    }
    // Sixteen hexadecimal digits would already overflow; the range check catches the rest.
    if (text.empty() || text.size() > 15) return std::nullopt;
    // Fifteen hexadecimal digits stay below 2^60, so neither the sum nor its negation can
    // overflow.
    int64_t value = 0;
    for (char16_t c : text) {
        int digit = -1;
        if (c >= u'0' && c <= u'9') digit = c - u'0';
        else if (hexadecimal && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (hexadecimal && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0) return std::nullopt;
        value = value * (hexadecimal ? 16 : 10) + digit;
    }
    if (negative) value = -value;
    if (value < low || value > high) return std::nullopt;
    return value;
}

bool takeAnsiCodePage(std::u16string_view text) {
    const auto codePage = numberArgument(text, false, 1, 65535);
    if (!codePage) return false;
    CodePages::setAnsiCodePage(static_cast<unsigned>(*codePage));
    return true;
}
