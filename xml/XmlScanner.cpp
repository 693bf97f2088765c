#include "xml/XmlScanner.h"

#include "text/Ascii.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
namespace {
// First offset from j whose unit is 0, a, b or c. p[end] must be 0 (a string's terminator); whole
// blocks of 8 units are compared at once while they lie before end, so nothing past it is read.
inline int32_t skipUntil(const char16_t* p, int32_t j, int32_t end, char16_t a, char16_t b, char16_t c) {
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi16(static_cast<short>(a));
    const __m128i vb = _mm_set1_epi16(static_cast<short>(b));
    const __m128i vc = _mm_set1_epi16(static_cast<short>(c));
    const __m128i zero = _mm_setzero_si128();
    while (j + 8 <= end) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(x, va), _mm_cmpeq_epi16(x, vb)),
                                         _mm_or_si128(_mm_cmpeq_epi16(x, vc), _mm_cmpeq_epi16(x, zero)));
        const int mask = _mm_movemask_epi8(hit);
        if (mask != 0) return j + (__builtin_ctz(static_cast<unsigned>(mask)) >> 1);
        j += 8;
    }
#else
    (void)end;
#endif
    for (char16_t u; (u = p[j]) != 0 && u != a && u != b && u != c; ++j) {
    }
    return j;
}
// The same for the short runs inside tags (names, values), where setting up the vectors costs
// more than it saves.
inline int32_t skipShortUntil(const char16_t* p, int32_t j, char16_t a, char16_t b, char16_t c) {
    for (char16_t u; (u = p[j]) != 0 && u != a && u != b && u != c; ++j) {
    }
    return j;
}
// First offset from j whose unit `stops`, four units a step. stops(0) must hold: the zero that
// ends the text (or one inside it) is never passed.
template <typename Stops>
inline int32_t skipUntilUnit(const char16_t* p, int32_t j, Stops stops) {
    for (;; j += 4) {
        if (stops(p[j])) return j;
        if (stops(p[j + 1])) return j + 1;
        if (stops(p[j + 2])) return j + 2;
        if (stops(p[j + 3])) return j + 3;
    }
}

// A tag name ends at a blank, '/', '>' or the end of the text.
constexpr uint64_t BlanksAndZero = 1ull << 0 | 1ull << u'\t' | 1ull << u'\n' | 1ull << u'\r' | 1ull << u' ';
inline bool endsTagName(char16_t u) {
    return ((u <= u' ') & static_cast<bool>((BlanksAndZero >> (u & 63)) & 1)) | (u == u'/') | (u == u'>');
}

// First offset from j that ends a tag name. Eight units at a time while they lie before end
// (p[end] is 0): every unit up to ' ' is a candidate, and a control character that is neither a
// blank nor zero is passed over.
inline int32_t skipName(const char16_t* p, int32_t j, int32_t end) {
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi16(u' ');
    const __m128i slash = _mm_set1_epi16(u'/');
    const __m128i greaterThan = _mm_set1_epi16(u'>');
    const __m128i zero = _mm_setzero_si128();
    while (j + 8 <= end) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
        const __m128i hit = _mm_or_si128(_mm_cmpeq_epi16(_mm_subs_epu16(x, space), zero),
                                         _mm_or_si128(_mm_cmpeq_epi16(x, slash), _mm_cmpeq_epi16(x, greaterThan)));
        const int mask = _mm_movemask_epi8(hit);
        if (mask == 0) {
            j += 8;
            continue;
        }
        j += __builtin_ctz(static_cast<unsigned>(mask)) >> 1;
        if (endsTagName(p[j])) return j;
        ++j;
    }
#else
    (void)end;
#endif
    while (!endsTagName(p[j])) ++j;
    return j;
}

// Puts the last two units of the run [from, to) into the pair of previous characters, as
// taking the run one unit at a time would.
inline void shiftRun(const char16_t* p, int32_t from, int32_t to, int32_t& previous, int32_t& beforePrevious) {
    if (to - from >= 2) {
        beforePrevious = p[to - 2];
        previous = p[to - 1];
    } else if (to - from == 1) {
        beforePrevious = previous;
        previous = p[from];
    }
}

// The attributes of a start tag in their usual form (blanks, names, '=' and quoted values), a
// run at a time. Returns the first unit it leaves to the general tag loop: a '>', a second '=',
// a value without quotes, the end of the text. At that unit no value is awaited, no quote is
// open and the pair of previous characters is what the general loop would hold there.
// Plain loops, not vectors: the runs are short, and a vector's search result feeds the next
// load, where a predicted branch lets the processor run ahead.
inline int32_t skipAttributes(const char16_t* p, int32_t i, int32_t& previous, int32_t& beforePrevious) {
    for (;;) {
        // '=' and '>' are neighbours: one comparison finds either.
        const int32_t equals =
            skipUntilUnit(p, i, [](char16_t u) { return (u == 0) | (static_cast<char16_t>(u - u'=') <= 1); });
        shiftRun(p, i, equals, previous, beforePrevious);
        if (p[equals] != u'=' || previous == u'=') return equals;
        int32_t open = equals + 1;
        while (isBlank(p[open])) ++open;
        const char16_t quote = p[open];
        if (quote != u'"' && quote != u'\'') return equals;
        const int32_t close = skipUntilUnit(p, open + 1, [quote](char16_t u) { return (u == 0) | (u == quote); });
        if (p[close] == 0) return equals;
        beforePrevious = p[close - 1];
        previous = quote;
        i = close + 1;
    }
}

}  // namespace

namespace {

constexpr int32_t Nothing = -1;  // "no previous character"

bool startsName(char16_t c) { return (c >= u'A' && c <= u'Z') || c == u'_' || c == u':' || c > 0x60; }

bool endsWord(char16_t c) {
    switch (c) {
        case u'<':
        case u'>':
        case u'=':
        case u'\\':
        case u'/':
        case u'?':
        case u'!':
        case u'"':
        case u'\'':
        case u';': return true;
        default: return isBlank(c);
    }
}

std::u16string incorrect(const char* what, int32_t offset) {
    return u"Incorrect " + asciiText(what) + u" at offset " + decimalText(offset);
}

const char* unterminatedLabel(bool inDoctype, TokenKind kind) {
    if (inDoctype || kind == TokenKind::Declaration) return "Doctype";
    switch (kind) {
        case TokenKind::StartTag: return "Element tag";
        case TokenKind::EndTag: return "Element end tag";
        case TokenKind::CData: return "CDATA Section";
        case TokenKind::ProcessingInstruction: return "Processing instruction";
        case TokenKind::Comment: return "Comment";
        default: return "tag";
    }
}

// Character data: a run of blanks, or text up to the next '<' or just past the next '>'. The
// character that makes a token text is taken as it is, so a '>' there does not end it. Returns
// the offset of the token's last character.
int32_t scanCharacterData(const char16_t* p, int32_t end, int32_t i, TokenKind& kind) {
    if (isBlank(p[i])) {
        while (isBlank(p[i + 1])) ++i;
        if (p[i + 1] == 0 || p[i + 1] == u'<') {
            kind = TokenKind::Whitespace;
            return i;
        }
        ++i;
    }
    kind = TokenKind::Text;
    const int32_t stop = skipUntil(p, i + 1, end, u'<', u'>', u'>');
    return p[stop] == u'>' ? stop : stop - 1;
}

// How a piece of markup ended.
struct MarkupEnd {
    enum How { Complete, BeforeLessThan, TextEnded } how;
    int32_t at;  // the '>' that completed it, the '<' that ended an error token, or the text's end
};

// One markup token from its '<'. Inside a document type the nested markup is read by the same
// scanners and shares this state: the kind, the name and the pair of previous characters that
// a nested piece leaves stay for the next, as the document type's token reports them.
class MarkupScanner {
public:
    MarkupScanner(const char16_t* text, int32_t textEnd, XmlScanner& wordScanner, XmlToken& into)
        : p(text), end(textEnd), scanner(wordScanner), token(into), lastMark(into.start) {}

    // The markup whose '<' is at `lessThan`.
    MarkupEnd scan(int32_t lessThan) {
        const int32_t i = lessThan + 1;
        const char16_t c = p[i];
        if (c == 0) return {MarkupEnd::TextEnded, i};
        if (startsName(c)) {
            kind = TokenKind::StartTag;
            return scanTag(readName(i, i + 1));
        }
        switch (c) {
            case u'/': kind = TokenKind::EndTag; return scanUntilGreaterThan(readName(i + 1, i + 1));
            case u'?':
                kind = TokenKind::ProcessingInstruction;
                return scanUntilClose(lessThan, readName(i + 1, i + 1), u'?', 3);
            case u'!': return scanBang(lessThan, i + 1);
            default:
                kind = TokenKind::Error;
                token.name = incorrect("tag name character", lastMark);
                return scanTag(i + 1);
        }
    }

    TokenKind kind = TokenKind::Error;
    bool inDoctype = false;

private:
    // After "<!": comment, CDATA section, document type or declaration.
    MarkupEnd scanBang(int32_t lessThan, int32_t i) {
        const char16_t c = p[i];
        if (c == 0) return {MarkupEnd::TextEnded, i};
        if (c == u'-') {
            const char16_t second = p[i + 1];
            if (second == 0) return {MarkupEnd::TextEnded, i + 1};
            if (second == u'-') {
                kind = TokenKind::Comment;
                return scanUntilClose(lessThan, i + 2, u'-', 6);
            }
            kind = TokenKind::Error;
            token.name = incorrect("comment tag", lastMark);
            return scanTag(i + 2);
        }
        if (!inDoctype && c == u'[') {
            const char16_t second = p[i + 1];
            if (second == 0) return {MarkupEnd::TextEnded, i + 1};
            if (second == u'C') {
                kind = TokenKind::CData;
                return scanUntilClose(lessThan, i + 2, u']', 6);
            }
            kind = TokenKind::Error;
            token.name = incorrect("tag", lastMark);
            return scanTag(i + 2);
        }
        if (!inDoctype && c == u'D') {
            inDoctype = true;
            return scanDoctype(i + 1);
        }
        if (c == u'E' || c == u'A' || c == u'N') {
            kind = TokenKind::Declaration;
            return scanDeclaration(i + 1);
        }
        kind = TokenKind::Error;
        token.name = incorrect("! tag", lastMark);
        return scanTag(i + 1);
    }

    // The name that starts at `from` (the tag name, the end tag's name, the processing
    // instruction's target); `i` is where reading goes on, `from` or one past it. Returns the
    // offset of the unit that ended the name, or of the text's end.
    int32_t readName(int32_t from, int32_t i) {
        i = skipName(p, i, end);
        if (p[i] == 0) return i;
        if (kind == TokenKind::EndTag) {
            scanner.wordStart = from;
            scanner.wordEnd = i - 1;
        } else {
            token.name.assign(p + from, static_cast<size_t>(i - from));
        }
        previous = beforePrevious = Nothing;
        return i;
    }

    MarkupEnd complete(int32_t at) {
        lastMark = at;
        return {MarkupEnd::Complete, at};
    }

    // A start tag after its name, or an error token: it ends at a '>' outside quoted values, an
    // error token also before a '<'. Attribute values and the pair of previous characters are
    // tracked for the empty-element test.
    MarkupEnd scanTag(int32_t i) {
        for (;; ++i) {
            char16_t c = p[i];
            if (c == 0) return {MarkupEnd::TextEnded, i};
            if (c == u'>' && quote == 0) {
                if (kind == TokenKind::StartTag && previous == u'/' &&
                    (beforePrevious == Nothing || isBlank(char16_t(beforePrevious)) || beforePrevious == u'\'' ||
                     beforePrevious == u'"'))
                    token.emptyElement = true;
                return complete(i);
            }
            if (c == u'<' && kind == TokenKind::Error) return {MarkupEnd::BeforeLessThan, i};
            if (kind == TokenKind::StartTag && quote == 0 && !awaitingValue) {
                const int32_t j = skipAttributes(p, i, previous, beforePrevious);
                if (j > i) {
                    i = j - 1;
                    continue;
                }
            }
            // The tag stays in this loop until a character the tests above must see: its end
            // ('>' outside quotes), '<' ending an error token, or the text's end.
            for (;;) {
                if (quote != 0) {
                    if (c == quote) quote = 0;
                } else if (awaitingValue) {
                    if (c == u'"' || c == u'\'') {
                        quote = c;
                        awaitingValue = false;
                    } else if (!isBlank(c)) {
                        awaitingValue = false;
                    }
                } else if (c == u'=' && previous != u'=') {
                    awaitingValue = true;
                }
                shift(c);
                if (!awaitingValue) {
                    // Characters that change no state only shift the pair of previous ones:
                    // inside a quoted value all but its closing quote, outside it all but
                    // '=' and '>'. An error token also stops at '<'.
                    int32_t j = i + 1;
                    if (quote != 0) {
                        j = skipShortUntil(p, j, quote, kind == TokenKind::Error ? u'<' : quote, quote);
                    } else {
                        j = skipShortUntil(p, j, u'=', u'>', u'<');
                    }
                    if (j - i >= 3) {
                        beforePrevious = p[j - 2];
                        previous = p[j - 1];
                    } else if (j - i == 2) {
                        shift(p[j - 1]);
                    }
                    i = j - 1;
                }
                c = p[i + 1];
                if (c == 0 || (c == u'>' && quote == 0) || (c == u'<' && kind == TokenKind::Error)) break;
                ++i;
            }
        }
    }

    // An end tag after its name: nothing but its '>' matters.
    MarkupEnd scanUntilGreaterThan(int32_t i) {
        i = skipUntil(p, i, end, u'>', u'>', u'>');
        return p[i] == 0 ? MarkupEnd{MarkupEnd::TextEnded, i} : complete(i);
    }

    // Comments, CDATA sections and processing instructions end at a '>' after `closing` (twice
    // for the first two), counted from the markup's own '<': what opens the markup never closes
    // it too ("<?>", "<!-->", "<!--->"). `shortest` is the offset of the earliest '>' that can.
    MarkupEnd scanUntilClose(int32_t lessThan, int32_t i, char16_t closing, int32_t shortest) {
        const bool twice = closing != u'?';
        for (;; ++i) {
            i = skipUntil(p, i, end, u'>', u'>', u'>');
            if (p[i] == 0) return {MarkupEnd::TextEnded, i};
            if (i - lessThan >= shortest && p[i - 1] == closing && (!twice || p[i - 2] == closing)) return complete(i);
        }
    }

    // "<!ELEMENT", "<!ATTLIST", "<!ENTITY", "<!NOTATION": a '>' in a quoted string does not end them.
    MarkupEnd scanDeclaration(int32_t i) {
        for (;; ++i) {
            i = skipShortUntil(p, i, u'>', u'"', u'\'');
            const char16_t c = p[i];
            if (c == 0) return {MarkupEnd::TextEnded, i};
            if (c == u'>') {
                if (quote == 0) return complete(i);
            } else if (quote == 0 || quote == c) {
                quote = quote == 0 ? c : 0;
            }
        }
    }

    // A document type after "<!D": nested markup is skipped whole, quotes outside it are not
    // tracked, and the first '>' outside nested markup ends it.
    MarkupEnd scanDoctype(int32_t i) {
        for (;; ++i) {
            i = skipUntil(p, i, end, u'<', u'>', u'>');
            if (p[i] == 0) return {MarkupEnd::TextEnded, i};
            if (p[i] == u'>') {
                kind = TokenKind::Declaration;
                return {MarkupEnd::Complete, i};
            }
            const MarkupEnd nested = scan(i);
            if (nested.how != MarkupEnd::Complete) return nested;
            i = nested.at;
            awaitingValue = false;
            quote = 0;
        }
    }

    void shift(char16_t c) {
        beforePrevious = previous;
        previous = c;
    }

    const char16_t* const p;
    const int32_t end;
    XmlScanner& scanner;
    XmlToken& token;
    int32_t lastMark;    // the token's '<', or the '>' that completed the last nested markup
    char16_t quote = 0;  // the open quote character, 0 when no quoted value is open
    bool awaitingValue = false;
    int32_t previous = Nothing, beforePrevious = Nothing;
};

}  // namespace

TokenKind nextToken(XmlScanner& scanner, XmlToken& token) {
    const char16_t* const p = scanner.text.data();
    // Reading stops at the end of the text or at a zero unit, whichever comes first.
    const int32_t end = static_cast<int32_t>(scanner.text.size());
    const int32_t start = scanner.position;
    token.start = start;
    token.emptyElement = false;
    if (start >= end || p[start] == 0) {
        token.length = 0;
        token.kind = TokenKind::EndOfText;
        return TokenKind::EndOfText;
    }

    TokenKind kind;
    int32_t last;  // offset of the token's last character
    if (p[start] != u'<') {
        last = scanCharacterData(p, end, start, kind);
    } else {
        MarkupScanner markup(p, end, scanner, token);
        const MarkupEnd ended = markup.scan(start);
        kind = markup.kind;
        last = ended.at;
        if (ended.how == MarkupEnd::BeforeLessThan) {
            last = ended.at - 1;
        } else if (ended.how == MarkupEnd::TextEnded) {
            token.name = asciiText(unterminatedLabel(markup.inDoctype, kind)) + u" at offset " + decimalText(start) +
                         u" unterminated";
            kind = TokenKind::Error;
            last = ended.at - 1;
        }
    }
    scanner.position = last + 1;
    token.kind = kind;
    token.length = last + 1 - start;
    return kind;
}

void skipCharacterData(XmlScanner& scanner) {
    const int32_t end = static_cast<int32_t>(scanner.text.size());
    if (scanner.position < end)
        scanner.position = skipUntil(scanner.text.data(), scanner.position, end, u'<', u'<', u'<');
}

bool scanWord(XmlScanner& scanner) {
    int32_t i = scanner.position;
    while (isBlank(scanner.at(i))) ++i;
    scanner.position = i;
    scanner.wordStart = i;
    if (scanner.at(i) == 0) {
        scanner.wordEnd = i - 1;
        return false;
    }
    if (endsWord(scanner.at(i))) {
        ++i;
    } else {
        while (scanner.at(i) != 0 && !endsWord(scanner.at(i))) ++i;
    }
    scanner.wordEnd = i - 1;
    scanner.position = i;
    return true;
}

namespace {

// The last word against a name of the same length.
bool wordEquals(const XmlScanner& scanner, std::u16string_view name) {
    const size_t length = name.size();
    if (!scanner.ignoreCase && length > 0 && scanner.wordEnd < scanner.limit &&
        static_cast<size_t>(scanner.wordEnd) < scanner.text.size())
        return name == std::u16string_view(scanner.text).substr(static_cast<size_t>(scanner.wordStart), length);
    bool exact = !scanner.ignoreCase;
    for (size_t k = 0; k < length; ++k) {
        const char16_t w = scanner.at(scanner.wordStart + static_cast<int32_t>(k));
        const char16_t n = name[k];
        if (w == n) {
            // Past a pair of identical characters above U+007F the rest compares exactly.
            if (w > 0x7F) exact = true;
            continue;
        }
        if (exact || asciiLower(w) != asciiLower(n)) return false;
    }
    return true;
}

}  // namespace

bool nameMatches(const XmlScanner& scanner, std::u16string_view name) {
    const size_t length = static_cast<size_t>(scanner.wordEnd - scanner.wordStart + 1);
    if (name.size() < length || !wordEquals(scanner, name.substr(0, length))) return false;
    if (name.size() == length) return true;
    const char16_t after = name[length];
    return after == u' ' || after == u'=' || after == u'/' || after == u'[' || after == u']';
}

std::u16string wordText(const XmlScanner& scanner) {
    if (scanner.wordEnd < scanner.wordStart) return {};
    return scanner.text.substr(static_cast<size_t>(scanner.wordStart),
                               static_cast<size_t>(scanner.wordEnd - scanner.wordStart + 1));
}
