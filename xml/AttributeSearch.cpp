/*
 * Finds an attribute by walking the tag word by word, without building a list of attributes. A
 * matching name is only remembered at first, because the next word decides the result: '=' leads
 * to a value, while another name or the tag's end makes the name itself the result. The scanner's
 * position advances with each word.
 */
#include "xml/AttributeSearch.h"

std::u16string_view findAttribute(XmlScanner& scanner, std::u16string_view name) {
    const std::u16string_view text(scanner.text);
    auto range = [&](int32_t from, int32_t to) {
        return text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
    };
    int32_t words = 0;
    bool awaitingValue = false;
    int32_t matchStart = -1, matchEnd = -1;

    for (;;) {
        int32_t i = scanner.position;
        while (isBlank(scanner.at(i))) ++i;
        const char16_t first = scanner.at(i);
        if (first == 0) return matchStart >= 0 ? range(matchStart, matchEnd) : std::u16string_view();

        int32_t wordStart = i, wordEnd = i;  // [wordStart, wordEnd)
        // Quotes are left out of the word's range but consumed from the scanner; an unclosed quote
        // runs to the end of the text.
        const bool quoted = first == u'"' || first == u'\'';
        if (quoted) {
            wordStart = wordEnd = i + 1;
            while (scanner.at(wordEnd) != 0 && scanner.at(wordEnd) != first) ++wordEnd;
            scanner.position = scanner.at(wordEnd) != 0 ? wordEnd + 1 : wordEnd;
        } else {
            // After '=' only a blank or '>' ends the word, so the unquoted value in href=a/b?c=d
            // stays whole as a/b?c=d.
            for (char16_t c; (c = scanner.at(wordEnd)) != 0 && !isBlank(c) && c != u'>'; ++wordEnd)
                if (!awaitingValue && (c == u'=' || c == u'/' || c == u'?')) break;
            if (wordEnd == wordStart) ++wordEnd;  // a delimiter is a word of its own
            scanner.position = wordEnd;
        }
        ++words;

        if (awaitingValue || quoted) {
            // Without a match the value is dropped here, so a value that equals the searched name
            // is never taken for an attribute.
            if (matchStart >= 0) return awaitingValue ? range(wordStart, wordEnd) : range(matchStart, matchEnd);
            awaitingValue = false;
            continue;
        }
        const char16_t c = scanner.at(wordStart);
        if (wordEnd - wordStart == 1 && c == u'=') {
            awaitingValue = true;
            continue;
        }
        if (c == u'>' || c == u'/' || c == u'?')
            return matchStart >= 0 ? range(matchStart, matchEnd) : std::u16string_view();
        // A name: a pending match had no value, so its name is the value.
        if (matchStart >= 0) return range(matchStart, matchEnd);
        if (words == 1) continue;  // the tag name
        scanner.wordStart = wordStart;
        // The scanner's wordEnd is inclusive, the local one exclusive.
        scanner.wordEnd = wordEnd - 1;
        if (nameMatches(scanner, name)) {
            matchStart = wordStart;
            matchEnd = wordEnd;
        }
    }
}
