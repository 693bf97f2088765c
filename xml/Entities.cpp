/*
 * Replaces character references by the characters they stand for, in one pass, so "&amp;lt;"
 * becomes "&lt;" and is not decoded again. appendDecoded copies the text between ampersands and
 * hands what lies between '&' and a nearby ';' to numericValue or namedEntityValue. Both return 0
 * for a reference without a value; then only the '&' is copied and the scan goes on right behind
 * it.
 */
#include "xml/Entities.h"

#include "text/Ascii.h"
#include "text/Utf16.h"

namespace {

struct NamedEntity {
    std::u16string_view name;
    char32_t value;
};

#include "xml/EntityTable.inc"

constexpr size_t BucketCount = 130;
constexpr size_t LongestReference = 9;  // units after '&' searched for the closing ';'

char32_t numericValue(std::u16string_view digits) {
    unsigned base = 10;
    if (!digits.empty() && (digits[0] == u'x' || digits[0] == u'X')) {
        base = 16;
        digits.remove_prefix(1);
    }
    uint64_t value = 0;  // at most eight digits: no overflow
    for (char16_t c : digits) {
        unsigned digit;
        if (c >= u'0' && c <= u'9') digit = c - u'0';
        else if (base == 16 && asciiLower(c) >= u'a' && asciiLower(c) <= u'f')
            digit = asciiLower(c) - u'a' + 10;
        else
            break;
        value = value * base + digit;
    }
    // 0 tells appendDecoded to keep the reference as text: "&#1114112;" is 0x110000, one past the
    // last code point.
    return value > 0x10FFFF ? 0 : static_cast<char32_t>(value);
}

}  // namespace

char32_t namedEntityValue(std::u16string_view name) {
    size_t sum = 0;
    // Summed in lower case, so spellings that differ only in case share a bucket and the first
    // pass can prefer the exact one.
    for (char16_t c : name) sum += asciiLower(c);
    const size_t bucket = sum % BucketCount;
    const NamedEntity* begin = namedEntities + entityBucketStart[bucket];
    const NamedEntity* end = namedEntities + entityBucketStart[bucket + 1];
    for (const NamedEntity* e = begin; e != end; ++e)
        if (e->name == name) return e->value;
    for (const NamedEntity* e = begin; e != end; ++e)
        if (equalsIgnoringAsciiCase(e->name, name)) return e->value;
    return 0;
}

void appendDecoded(std::u16string& out, std::u16string_view range) {
    size_t i = 0;
    while (i < range.size()) {
        const size_t ampersand = range.find(u'&', i);
        if (ampersand == std::u16string_view::npos) {
            out.append(range.substr(i));
            return;
        }
        out.append(range.substr(i, ampersand - i));
        i = ampersand + 1;

        // 0 can mean "none found", since i is at least 1 here.
        size_t semicolon = 0;
        const size_t limit = std::min(range.size(), i + LongestReference);
        for (size_t j = i; j < limit && range[j] <= 0x7F; ++j) {
            if (range[j] == u';') {
                semicolon = j;
                break;
            }
        }
        const std::u16string_view name = semicolon ? range.substr(i, semicolon - i) : std::u16string_view();
        char32_t value = 0;
        if (!name.empty()) value = name[0] == u'#' ? numericValue(name.substr(1)) : namedEntityValue(name);
        if (value == 0) {
            out += u'&';
            continue;
        }
        appendUtf16(out, value);
        i = semicolon + 1;
    }
}
