#include "xml/XmlScanner.h"

#include "xml/XmlText.h"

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

enum class Terminator { None, LessThan, GreaterThan, ProcessingEnd, CommentEnd, CDataEnd };

// Where a token stands while no terminator is expected yet.
enum class Phase { First, Blanks, AfterLessThan, AfterBang, AfterBangDash, AfterBangBracket, Doctype };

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

}  // namespace

TokenKind nextToken(XmlScanner& scanner, XmlToken& token) {
    const char16_t* const p = scanner.text.data();
    // Reading stops at the end of the text or at a zero unit, whichever comes first.
    const int32_t end = static_cast<int32_t>(scanner.text.size());
    auto at = [&](int32_t i) -> char16_t { return i < end ? p[i] : u'\0'; };

    int32_t i = scanner.position;
    token.start = i;
    token.emptyElement = false;
    if (at(i) == 0) {
        token.length = 0;
        token.kind = TokenKind::EndOfText;
        return TokenKind::EndOfText;
    }

    TokenKind kind = TokenKind::Error;
    Terminator terminator = Terminator::None;
    Phase phase = Phase::First;
    bool inDoctype = false;
    bool awaitingValue = false;
    char16_t quote = 0;  // the open quote character, 0 when no quoted value is open
    int32_t nameStart = Nothing;
    int32_t previous = Nothing, beforePrevious = Nothing;
    int32_t lastMark = token.start;
    int32_t markupStart = token.start;  // the token's '<', or that of markup nested in a document type
    int32_t last;                       // offset of the token's last character

    auto shift = [&](char16_t c) {
        beforePrevious = previous;
        previous = c;
    };

    for (;; ++i) {
        char16_t c = p[i];
        if (c == 0) {
            if (kind != TokenKind::Text && kind != TokenKind::Whitespace) {
                token.name = asciiText(unterminatedLabel(inDoctype, kind)) + u" at offset " + decimalText(token.start) +
                             u" unterminated";
                kind = TokenKind::Error;
            }
            last = i - 1;
            break;
        }

        if (nameStart != Nothing) {
            i = skipUntilUnit(p, i, endsTagName);
            c = p[i];
            if (c == 0) {
                --i;
                continue;
            }
            if (kind == TokenKind::EndTag) {
                scanner.wordStart = nameStart;
                scanner.wordEnd = i - 1;
            } else {
                token.name.assign(p + nameStart, static_cast<size_t>(i - nameStart));
            }
            nameStart = Nothing;
            previous = beforePrevious = Nothing;
        }

        if (terminator != Terminator::None) {
            if (c == u'>' && quote == 0) {
                lastMark = i;
                bool complete;
                if (terminator == Terminator::GreaterThan || terminator == Terminator::LessThan) {
                    complete = true;
                    if (kind == TokenKind::StartTag && previous == u'/' &&
                        (beforePrevious == Nothing || isBlank(char16_t(beforePrevious)) || beforePrevious == u'\'' ||
                         beforePrevious == u'"'))
                        token.emptyElement = true;
                } else if (terminator == Terminator::ProcessingEnd) {
                    // Counted from the markup's own '<', wherever it stands: what opens the
                    // markup never closes it too ("<?>", "<!-->", "<!--->").
                    complete = i - markupStart > 2 && p[i - 1] == u'?';
                } else {
                    // The closing pair lies past the four units of "<!--" or "<![C".
                    const char16_t twice = terminator == Terminator::CommentEnd ? u'-' : u']';
                    complete = i - markupStart >= 6 && p[i - 1] == twice && p[i - 2] == twice;
                }
                if (!complete) continue;
                if (!inDoctype) {
                    last = i;
                    break;
                }
                // Nested markup of a document type is skipped whole; the type goes on.
                terminator = Terminator::None;
                phase = Phase::Doctype;
                awaitingValue = false;
                quote = 0;
                continue;
            }
            if (c == u'<' && (kind == TokenKind::Text || kind == TokenKind::Error)) {
                last = i - 1;
                break;
            }
            switch (kind) {
                case TokenKind::Text:
                    // Only '<' and '>' matter in character data.
                    i = skipUntil(p, i + 1, end, u'<', u'>', u'>') - 1;
                    break;
                case TokenKind::StartTag:
                    if (quote == 0 && !awaitingValue) {
                        const int32_t j = skipAttributes(p, i, previous, beforePrevious);
                        if (j > i) {
                            i = j - 1;
                            continue;
                        }
                    }
                    [[fallthrough]];
                case TokenKind::Error:
                    // The tag stays in this loop until a character the loop above must see: its
                    // end ('>' outside quotes), '<' ending an error token, or the text's end.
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
                    break;
                case TokenKind::Declaration:
                    if (c == u'"' && quote != u'\'') quote = quote == u'"' ? 0 : u'"';
                    else if (c == u'\'' && quote != u'"')
                        quote = quote == u'\'' ? 0 : u'\'';
                    break;
                default:
                    // Comments, CDATA sections and processing instructions only wait for their end.
                    i = skipUntil(p, i + 1, end, u'>', u'>', u'>') - 1;
                    break;
            }
            continue;
        }

        switch (phase) {
            case Phase::First:
            case Phase::Blanks:
                if (c == u'<') {
                    if (phase == Phase::Blanks) {
                        last = i - 1;
                        goto done;
                    }
                    phase = Phase::AfterLessThan;
                } else if (isBlank(c)) {
                    kind = TokenKind::Whitespace;
                    phase = Phase::Blanks;
                    while (isBlank(p[i + 1])) ++i;
                } else {
                    // The character that makes the token text is taken without the terminator tests.
                    kind = TokenKind::Text;
                    terminator = Terminator::LessThan;
                }
                break;
            case Phase::AfterLessThan:
                if (startsName(c)) {
                    kind = TokenKind::StartTag;
                    nameStart = i;
                    terminator = Terminator::GreaterThan;
                } else if (c == u'/') {
                    kind = TokenKind::EndTag;
                    nameStart = i + 1;
                    terminator = Terminator::GreaterThan;
                } else if (c == u'?') {
                    kind = TokenKind::ProcessingInstruction;
                    nameStart = i + 1;
                    terminator = Terminator::ProcessingEnd;
                } else if (c == u'!') {
                    phase = Phase::AfterBang;
                } else {
                    kind = TokenKind::Error;
                    token.name = incorrect("tag name character", lastMark);
                    terminator = Terminator::GreaterThan;
                }
                break;
            case Phase::AfterBang:
                if (c == u'-') {
                    phase = Phase::AfterBangDash;
                } else if (!inDoctype && c == u'[') {
                    phase = Phase::AfterBangBracket;
                } else if (!inDoctype && c == u'D') {
                    inDoctype = true;
                    phase = Phase::Doctype;
                } else {
                    terminator = Terminator::GreaterThan;
                    if (c == u'E' || c == u'A' || c == u'N') {
                        kind = TokenKind::Declaration;
                    } else {
                        kind = TokenKind::Error;
                        token.name = incorrect("! tag", lastMark);
                    }
                }
                break;
            case Phase::AfterBangDash:
                if (c == u'-') {
                    kind = TokenKind::Comment;
                    terminator = Terminator::CommentEnd;
                } else {
                    kind = TokenKind::Error;
                    token.name = incorrect("comment tag", lastMark);
                    terminator = Terminator::GreaterThan;
                }
                break;
            case Phase::AfterBangBracket:
                if (c == u'C') {
                    kind = TokenKind::CData;
                    terminator = Terminator::CDataEnd;
                } else {
                    kind = TokenKind::Error;
                    token.name = incorrect("tag", lastMark);
                    terminator = Terminator::GreaterThan;
                }
                break;
            case Phase::Doctype:
                if (c == u'<') {
                    phase = Phase::AfterLessThan;
                    markupStart = i;
                } else if (c == u'>') {
                    kind = TokenKind::Declaration;
                    last = i;
                    goto done;
                }
                break;
        }
    }
done:
    scanner.position = last + 1;
    token.kind = kind;
    token.length = last + 1 - token.start;
    return kind;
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

bool nameMatches(const XmlScanner& scanner, std::u16string_view name) {
    const size_t length = static_cast<size_t>(scanner.wordEnd - scanner.wordStart + 1);
    if (name.size() < length) return false;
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
    if (name.size() == length) return true;
    const char16_t after = name[length];
    return after == u' ' || after == u'=' || after == u'/' || after == u'[' || after == u']';
}

std::u16string wordText(const XmlScanner& scanner) {
    if (scanner.wordEnd < scanner.wordStart) return {};
    return scanner.text.substr(static_cast<size_t>(scanner.wordStart),
                               static_cast<size_t>(scanner.wordEnd - scanner.wordStart + 1));
}
