/*
 * Turns bytes into Base64 text and back, three bytes to four characters, through one 24-bit group
 * per round. Encoding fills a short last group with zero bits and marks it with '='; decoding
 * accepts '=' only at the end of the last group.
 */
#include "station/Base64.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int valueOf(char16_t c) {
    if (c >= u'A' && c <= u'Z') return c - u'A';
    if (c >= u'a' && c <= u'z') return c - u'a' + 26;
    if (c >= u'0' && c <= u'9') return c - u'0' + 52;
    if (c == u'+') return 62;
    if (c == u'/') return 63;
    return -1;
}

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

}  // namespace

std::string base64Encoded(std::string_view bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t at = 0; at < bytes.size(); at += 3) {
        const size_t count = std::min<size_t>(3, bytes.size() - at);
        uint32_t group = 0;
        // The cast keeps a byte from 0x80 up from being sign-extended over the bits already
        // gathered.
        for (size_t k = 0; k < 3; ++k)
            group = (group << 8) | (k < count ? static_cast<unsigned char>(bytes[at + k]) : 0u);
        // One byte needs two characters, two need three: "M" (0x4D) makes the group 0x4D0000,
        // indexes 19 and 16, so "TQ==".
        for (size_t k = 0; k < 4; ++k) text += k <= count ? Alphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return text;
}

std::optional<std::string> base64Decoded(std::u16string_view text) {
    std::u16string characters;
    for (const char16_t c : text)
        if (!isBlank(c)) characters += c;
    if (characters.size() % 4 != 0) return std::nullopt;
    std::string bytes;
    for (size_t at = 0; at < characters.size(); at += 4) {
        const bool last = at + 4 == characters.size();
        size_t padding = 0;
        uint32_t group = 0;
        for (size_t k = 0; k < 4; ++k) {
            const char16_t c = characters[at + k];
            // Even one byte takes two characters, so '=' in the first two places goes on to
            // valueOf, which gives -1.
            if (c == u'=' && last && k >= 2) {
                ++padding;
                group <<= 6;
                continue;
            }
            const int value = valueOf(c);
            // A character after padding, or padding anywhere but at the end.
            if (value < 0 || padding > 0) return std::nullopt;
            group = (group << 6) | static_cast<uint32_t>(value);
        }
        // Padding shifted in zeros: "TQ==" is 0x4D0000 again and, with padding 2, gives one byte.
        for (size_t k = 0; k < 3 - padding; ++k) bytes += static_cast<char>((group >> (16 - 8 * k)) & 0xFF);
    }
    return bytes;
}
