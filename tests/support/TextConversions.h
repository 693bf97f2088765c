// UTF-8 <-> UTF-16 for test literals and messages, independent of the code under test.
#pragma once

#include <string>

// Text passes through one code point at a time: widen decodes UTF-8 bytes and splits large values
// into surrogates, narrow joins the pairs and encodes them again. The last function turns UTF-16
// units into file bytes.
inline std::u16string widen(const std::string& utf8) {
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        char32_t cp;
        int extra;
        // The lead byte gives the top bits and the number of bytes to follow: 0xE5 gives 0x05 and
        // two more.
        if (b < 0x80) cp = b, extra = 0;
        else if (b < 0xE0)
            cp = b & 0x1F, extra = 1;
        else if (b < 0xF0)
            cp = b & 0x0F, extra = 2;
        else
            cp = b & 0x07, extra = 3;
        ++i;
        // Each byte adds six bits, so E5 BC 80 grows from 0x5 through 0x17C to 0x5F00. A sequence
        // cut short ends with the string.
        for (int k = 0; k < extra && i < utf8.size(); ++k, ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
        // 0x1F600 less 0x10000 is 0xF600, which splits into D83D and DE00.
        if (cp >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

inline std::string narrow(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // A surrogate without its partner stays as it is and becomes three bytes.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// The text as a UTF-16 little-endian file with its byte-order mark.
inline std::string utf16LittleEndianWithMark(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t u : text) {
        // Shifting the value puts the low byte first on any host: 0x5F00 becomes 00 5F.
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    return bytes;
}
