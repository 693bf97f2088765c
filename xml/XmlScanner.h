// Tokenizer over a document text held as UTF-16. Offsets count UTF-16 units.
#pragma once

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

enum class TokenKind : int {
    EndTag = 0,
    StartTag = 1,
    Text = 2,
    Whitespace = 4,
    CData = 8,
    ProcessingInstruction = 16,
    Comment = 32,
    Declaration = 64,
    Error = -1,
    EndOfText = -2,
};

struct XmlToken {
    TokenKind kind = TokenKind::EndOfText;
    int32_t start = 0;
    int32_t length = 0;
    bool emptyElement = false;
    // Tag name of a start tag, target of a processing instruction, or the message of an error token.
    std::u16string name;
};

struct XmlScanner {
    // The text must outlive the scanner; reading stops at its end or at a zero unit.
    explicit XmlScanner(const std::u16string& documentText, int32_t startPosition = 0)
        : text(documentText), position(startPosition) {}

    const std::u16string& text;
    int32_t position;
    // Reading stops here as at the end of the text: a search can be kept inside one tag.
    int32_t limit = INT32_MAX;
    int32_t wordStart = 0;
    int32_t wordEnd = -1;  // wordEnd == wordStart - 1: empty word
    bool ignoreCase = false;

    // The unit at offset i, or 0 past the end: the text behaves as zero-terminated.
    char16_t at(int32_t i) const {
        return i < limit && static_cast<size_t>(i) < text.size() ? text[static_cast<size_t>(i)] : u'\0';
    }
};

inline bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// Reads one token from scanner.position and returns its kind.
TokenKind nextToken(XmlScanner& scanner, XmlToken& token);
// Moves scanner.position past character data to the next '<' or the end of the text: the Text
// and Whitespace tokens there, which a parse reads only to pass over.
void skipCharacterData(XmlScanner& scanner);
// Skips blanks and reads one word; false at the end of the text.
bool scanWord(XmlScanner& scanner);
// True when the last word equals the start of name and name ends there or continues with
// a space, '=', '/', '[' or ']'.
bool nameMatches(const XmlScanner& scanner, std::u16string_view name);
std::u16string wordText(const XmlScanner& scanner);
