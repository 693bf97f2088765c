/*
 * Works out which encoding a document's own markup declares, reading tokens in order until one
 * settles it. An XML declaration that comes before other markup decides alone, even if it names no
 * encoding. Otherwise the first start tag must be html, and later meta tags are tried until the
 * head closes. An empty result means that no declaration was found.
 */
#include "xml/DeclaredEncoding.h"

#include "text/Ascii.h"
#include "xml/AttributeSearch.h"
#include "xml/XmlScanner.h"

namespace {

// Reads the word at `from` with a case-blind scanner and compares it with `expected`.
bool wordAtIs(const std::u16string& text, int32_t from, std::u16string_view expected) {
    // Callers pass the offset past the opening "<" or "</", hence token.start + 1 or + 2.
    XmlScanner scanner(text, from);
    scanWord(scanner);
    return equalsIgnoringAsciiCase(wordText(scanner), expected);
}

std::u16string_view attributeOf(const std::u16string& text, const XmlToken& tag, std::u16string_view name) {
    XmlScanner scanner(text, tag.start + 1);
    scanner.ignoreCase = true;
    // Bounds the scan to this tag, so attributes of later markup can't be picked up.
    scanner.limit = tag.start + tag.length;
    return findAttribute(scanner, name);
}

// "text/html; charset=utf-8" -> "utf-8"
std::u16string charsetOf(std::u16string_view contentType) {
    const std::u16string value(contentType);
    XmlScanner scanner(value);
    while (scanWord(scanner)) {
        if (!equalsIgnoringAsciiCase(wordText(scanner), u"charset")) continue;
        // Needs three words in a row: charset, "=" and the value; otherwise the result is empty.
        if (scanWord(scanner) && wordText(scanner) == u"=" && scanWord(scanner)) return wordText(scanner);
        break;
    }
    return {};
}

}  // namespace

std::u16string findDeclaredEncoding(const std::u16string& text) {
    XmlScanner scanner(text);
    scanner.ignoreCase = true;
    XmlToken token;
    bool insideHtml = false;
    bool markupSeen = false;  // a tag or a processing instruction was looked at
    for (;;) {
        switch (nextToken(scanner, token)) {
            case TokenKind::ProcessingInstruction:
                // Only the first markup can be the declaration; once a tag or another instruction
                // has been seen, later instructions are skipped.
                if (!markupSeen) {
                    markupSeen = true;
                    XmlScanner words(text, token.start + 2);
                    words.ignoreCase = true;
                    words.limit = token.start + token.length;
                    scanWord(words);
                    if (equalsIgnoringAsciiCase(wordText(words), u"xml"))
                        return std::u16string(findAttribute(words, u"encoding"));
                }
                break;
            case TokenKind::EndTag:
                markupSeen = true;
                // Stops at the end of the head, so meta tags in the body are never consulted.
                if (wordAtIs(text, token.start + 2, u"head")) return {};
                break;
            case TokenKind::StartTag:
                markupSeen = true;
                if (!insideHtml) {
                    if (!wordAtIs(text, token.start + 1, u"html")) return {};
                    // From here on other tags are passed over, and a meta tag with a different
                    // http-equiv doesn't end the search.
                    insideHtml = true;
                } else if (wordAtIs(text, token.start + 1, u"meta") &&
                           equalsIgnoringAsciiCase(attributeOf(text, token, u"http-equiv"), u"Content-Type")) {
                    return charsetOf(attributeOf(text, token, u"content"));
                }
                break;
            case TokenKind::Error:
            case TokenKind::EndOfText: return {};
            default: break;
        }
    }
}
