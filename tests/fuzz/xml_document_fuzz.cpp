// libFuzzer target over the XML document engine: parsing, the cursor, element text, attributes,
// in-place edits and the save/load round trip, on arbitrary bytes read as any encoding.
//
// Input layout:
//   byte 0  selector
//     bits 0-1  how the rest becomes the document text:
//               0  raw little-endian UTF-16 units assigned to doc.text (lone surrogates and zero
//                  units included; an odd last byte is dropped)
//               1  written to a file and loaded: marks, declared encodings, zero-unit removal,
//                  UTF-8 detection, code-page conversion
//               2  one unit per byte (Latin-1) assigned to doc.text
//               3  as 1
//     bits 2-3  the ANSI code page the loader and the writer fall back to: 1252, 936, 932, 1251
//     bit  4    save after the edits and load the file back
//     bits 5-6  for modes 0 and 2, the file flags the save uses: none, UTF-16LE mark,
//               UTF-16BE mark, UTF-8 mark (a loaded document keeps the flags of its file)
//     bit  7    parse a second time (modes 0 and 2: first half of the text, then all of it)
//               and compare the index with the one a fresh document builds
//   byte 1  knob: seeds the choices of names, records and edit texts
//   rest    the document
//
// Checked on every input: the shared index invariants after parsing, loading and every edit; that
// a blank put in front of the text only moves every element by one; that a second parse builds the
// same index; every cursor move against the links of the index; element text against the content;
// that an attribute reads the same as in its start tag alone; that an edit changes nothing but its
// element, reads back exactly and keeps a well-formed document's index as a fresh parse builds it;
// that a load keeps nothing of an earlier index and reads a UTF-8 file as the one-shot decoding of
// its bytes; and that a saved file reads back as written where its encoding can hold the text.
// Any broken rule prints what failed and aborts, which libFuzzer reports as a crash.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/IndexInvariants.h"
#include "text/Ascii.h"
#include "text/CodePages.h"
#include "text/Utf16.h"
#include "xml/DeclaredEncoding.h"
#include "xml/Encoding.h"
#include "xml/XmlDocument.h"

namespace {

constexpr int32_t MaxVisits = 2000;        // records the walk reads, over all levels
constexpr int32_t MaxAttributeReads = 96;  // each read also parses its element's start tag alone
constexpr int MaxCursorSteps = 64;
constexpr int MaxEdits = 4;

[[noreturn]] void failed(const char* rule, int line, const std::string& detail) {
    std::fprintf(stderr, "xml_document_fuzz:%d: %s%s%s\n", line, rule, detail.empty() ? "" : ": ", detail.c_str());
    std::fflush(stderr);
    std::abort();
}

#define FUZZ_CHECK(condition, detail)                             \
    do {                                                          \
        if (!(condition)) failed(#condition, __LINE__, (detail)); \
    } while (0)

std::string printable(std::u16string_view text, size_t limit = 120) {
    std::string out;
    for (size_t k = 0; k < text.size() && k < limit; ++k) {
        const char16_t c = text[k];
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char escape[12];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
            out += escape;
        }
    }
    if (text.size() > limit) out += "...";
    return out;
}

std::string recordText(int32_t k) { return "record " + std::to_string(k); }

void requireValidIndex(const XmlDocument& doc, const char* when) {
    const std::string violation = indexViolation(doc);
    if (!violation.empty()) failed("index invariant", __LINE__, std::string(when) + ": " + violation);
}

// ---- Choices ------------------------------------------------------------------------------------

// Deterministic choices from the knob byte and the document size (splitmix64).
class Choices {
public:
    Choices(uint8_t knob, size_t size) : state(0x9E3779B97F4A7C15ull * (knob + 1) ^ size) {}
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1; 0 when n is 0.
    uint32_t below(uint64_t n) { return n == 0 ? 0 : static_cast<uint32_t>(next() % n); }
    bool percent(unsigned p) { return below(100) < p; }

private:
    uint64_t state;
};

// ---- Independent readings of the text -----------------------------------------------------------

bool endsWordUnit(char16_t c) {
    return c == 0 || std::u16string_view(u"<>=\\/?!\"'; \t\n\r").find(c) != std::u16string_view::npos;
}

// An element's name as navigation reads it: from after '<' up to a word-ending unit.
std::u16string_view navigationName(const XmlDocument& doc, int32_t k) {
    const std::u16string_view text(doc.text);
    const size_t from = static_cast<size_t>(doc.record(k).start) + 1;
    size_t to = from;
    while (to < text.size() && !endsWordUnit(text[to])) ++to;
    return text.substr(from, to - from);
}

// Navigation's rule: the wanted name equals the element's name, or continues after it with a
// space, '=', '/', '[' or ']' (a qualifier).
bool wantedMatches(const XmlDocument& doc, int32_t k, const char16_t* wanted) {
    if (wanted == nullptr || wanted[0] == 0) return true;
    const std::u16string_view name = navigationName(doc, k);
    const std::u16string_view want(wanted);
    if (want.size() < name.size() || want.substr(0, name.size()) != name) return false;
    if (want.size() == name.size()) return true;
    const char16_t after = want[name.size()];
    return after == u' ' || after == u'=' || after == u'/' || after == u'[' || after == u']';
}

std::u16string_view contentOf(const XmlDocument& doc, int32_t k) {
    const ElementRecord& r = doc.record(k);
    const size_t from = static_cast<size_t>(r.start) + r.startTagLength;
    const size_t to = static_cast<size_t>(r.start) + static_cast<size_t>(r.length) - r.endTagLength;
    return std::u16string_view(doc.text).substr(from, to - from);
}

bool isAscii(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
}

bool hasZeroUnit(std::u16string_view text) { return text.find(u'\0') != std::u16string_view::npos; }

bool surrogatesPaired(std::u16string_view text) {
    for (size_t k = 0; k < text.size(); ++k) {
        const char16_t c = text[k];
        if (isHighSurrogate(c)) {
            if (k + 1 >= text.size() || !isLowSurrogate(text[k + 1])) return false;
            ++k;
        } else if (isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

// ---- Records ------------------------------------------------------------------------------------

bool sameRecord(const ElementRecord& a, const ElementRecord& b) {
    return a.start == b.start && a.length == b.length && a.startTagLength == b.startTagLength &&
           a.unended == b.unended && a.endTagLength == b.endTagLength && a.notWellFormed == b.notWellFormed &&
           a.parent == b.parent && a.firstChild == b.firstChild && a.next == b.next && a.prev == b.prev;
}

std::string describe(const ElementRecord& r) {
    return "start " + std::to_string(r.start) + " length " + std::to_string(r.length) + " tags " +
           std::to_string(r.startTagLength) + "/" + std::to_string(r.endTagLength) + " unended " +
           std::to_string(r.unended) + " parent " + std::to_string(r.parent) + " first " +
           std::to_string(r.firstChild) + " next " + std::to_string(r.next) + " prev " + std::to_string(r.prev);
}

std::vector<ElementRecord> snapshot(const XmlDocument& doc) {
    std::vector<ElementRecord> records;
    records.reserve(static_cast<size_t>(doc.nextFreeRecord));
    for (int32_t k = 0; k < doc.nextFreeRecord; ++k) records.push_back(doc.record(k));
    return records;
}

void requireSameIndex(const XmlDocument& doc, const std::vector<ElementRecord>& expected, const char* when) {
    FUZZ_CHECK(doc.nextFreeRecord == static_cast<int32_t>(expected.size()),
               std::string(when) + ": " + std::to_string(doc.nextFreeRecord) + " records, expected " +
                   std::to_string(expected.size()));
    for (int32_t k = 0; k < doc.nextFreeRecord; ++k) {
        const ElementRecord& a = doc.record(k);
        const ElementRecord& b = expected[static_cast<size_t>(k)];
        FUZZ_CHECK(sameRecord(a, b),
                   std::string(when) + ": " + recordText(k) + " is " + describe(a) + ", expected " + describe(b));
    }
}

// What parse() returned, read back from the index.
bool indexSaysWellFormed(const XmlDocument& doc) {
    const ElementRecord& root = doc.record(0);
    return !root.notWellFormed && root.firstChild != 0 && doc.record(root.firstChild).next == 0;
}

// ---- Reading ------------------------------------------------------------------------------------

struct Walk {
    XmlDocument& doc;
    Choices& choices;
    int32_t visits = 0;
    int32_t attributeReads = 0;
    std::vector<int32_t> leaves;  // records without children met on the way, for the edits
};

void requireCursorConsistent(const XmlDocument& doc, const char* after) {
    const int32_t n = doc.nextFreeRecord;
    const auto where = [&] {
        return std::string("after ") + after + ": parent " + std::to_string(doc.parentIndex) + " current " +
               std::to_string(doc.currentIndex) + " child " + std::to_string(doc.childIndex) + " onElement " +
               std::to_string(doc.onElement);
    };
    FUZZ_CHECK(doc.parentIndex >= 0 && doc.parentIndex < n, where());
    FUZZ_CHECK(doc.currentIndex >= 0 && doc.currentIndex < n, where());
    FUZZ_CHECK(doc.childIndex >= 0 && doc.childIndex < n, where());
    FUZZ_CHECK(doc.currentIndex == 0 || doc.record(doc.currentIndex).parent == doc.parentIndex, where());
    FUZZ_CHECK(doc.childIndex == 0 || doc.record(doc.childIndex).parent == doc.currentIndex, where());
    FUZZ_CHECK(doc.onElement == (doc.currentIndex != 0 ? 1 : 0), where());
}

void checkElementText(const XmlDocument& doc, int32_t k, const std::u16string& got) {
    const ElementRecord& r = doc.record(k);
    if (r.firstChild != 0 || static_cast<int32_t>(r.startTagLength) == r.length) {
        FUZZ_CHECK(got.empty(), recordText(k) + " has children or no content but reads '" + printable(got) + "'");
        return;
    }
    const std::u16string_view content = contentOf(doc, k);
    // References and CDATA delimiters only ever shrink the text.
    FUZZ_CHECK(got.size() <= content.size(),
               recordText(k) + " reads '" + printable(got) + "' from content '" + printable(content) + "'");
    if (content.find_first_of(u"<&") == std::u16string_view::npos)
        FUZZ_CHECK(got == content,
                   recordText(k) + " reads '" + printable(got) + "' from plain content '" + printable(content) + "'");
}

std::u16string sliceOf(Choices& choices, const std::u16string& source, size_t longest) {
    if (source.empty()) return {};
    const size_t from = choices.below(source.size());
    return source.substr(from, choices.below(longest + 1));
}

std::u16string withoutZeros(std::u16string text) {
    text.erase(std::remove(text.begin(), text.end(), u'\0'), text.end());
    return text;
}

// A name to look for: from the document's own elements, changed a little, or from the input.
// Sets `none` when the null pointer is to be passed.
std::u16string wantedName(Walk& walk, const std::u16string& source, bool& none) {
    XmlDocument& doc = walk.doc;
    none = false;
    const int32_t records = doc.nextFreeRecord;
    const auto someName = [&]() -> std::u16string {
        if (records <= 1) return u"r";
        return std::u16string(navigationName(doc, 1 + static_cast<int32_t>(walk.choices.below(records - 1))));
    };
    switch (walk.choices.below(8)) {
        case 0: none = true; return {};
        case 1: return {};
        case 2:
        case 3: return someName();
        case 4: {
            static const char16_t* const qualifiers[] = {u"=1", u"[2]", u" x", u"/y", u"]", u"x", u"-"};
            return someName() + qualifiers[walk.choices.below(std::size(qualifiers))];
        }
        case 5: {
            const std::u16string name = someName();
            return name.substr(0, walk.choices.below(name.size() + 1));
        }
        default: return withoutZeros(sliceOf(walk.choices, source, 12));
    }
}

std::u16string attributeName(Walk& walk, int32_t k, const std::u16string& source) {
    static const char16_t* const common[] = {u"id", u"name", u"a", u"x", u"encoding", u"content", u"A"};
    switch (walk.choices.below(4)) {
        case 0: return common[walk.choices.below(std::size(common))];
        case 1: return withoutZeros(sliceOf(walk.choices, source, 8));
        default: {
            // A word of the element's own start tag.
            const ElementRecord& r = walk.doc.record(k);
            const std::u16string_view tag =
                std::u16string_view(walk.doc.text).substr(static_cast<size_t>(r.start), r.startTagLength);
            size_t from = walk.choices.below(tag.size());
            while (from < tag.size() && endsWordUnit(tag[from])) ++from;
            size_t to = from;
            while (to < tag.size() && !endsWordUnit(tag[to])) ++to;
            return std::u16string(tag.substr(from, to - from));
        }
    }
}

// An attribute belongs to its element's start tag: the value read in the whole document is the
// one read in a document that holds nothing but that tag.
void checkAttribute(const XmlDocument& doc, int32_t k, const std::u16string& name, const std::u16string& value) {
    if (doc.onElement == 0) {
        FUZZ_CHECK(value.empty(), "an attribute read while on no element");
        return;
    }
    const ElementRecord& r = doc.record(k);
    static XmlDocument alone;  // reused: parse() starts afresh, and the report is cleared
    alone.report.clear();
    alone.text = doc.text.substr(static_cast<size_t>(r.start), r.startTagLength);
    alone.parse();
    FUZZ_CHECK(alone.nextFreeRecord > 1 && alone.findNext(nullptr),
               recordText(k) + ": its start tag alone is no element");
    const std::u16string own = alone.attribute(1, name.c_str());
    FUZZ_CHECK(value == own, recordText(k) + " attribute '" + printable(name) + "' reads '" + printable(value) +
                                 "', its start tag '" + printable(alone.text) + "' alone gives '" + printable(own) +
                                 "'");
}

void readAttributes(Walk& walk, int32_t k, const std::u16string& source) {
    XmlDocument& doc = walk.doc;
    const int reads = static_cast<int>(walk.choices.below(3));
    for (int i = 0; i < reads && walk.attributeReads < MaxAttributeReads; ++i, ++walk.attributeReads) {
        const std::u16string name = attributeName(walk, k, source);
        checkAttribute(doc, k, name, doc.attribute(k, name.c_str()));
    }
}

void visit(Walk& walk, int32_t k, const std::u16string& source) {
    XmlDocument& doc = walk.doc;
    ++walk.visits;
    const std::u16string text = doc.elementText(k);
    checkElementText(doc, k, text);
    if (doc.record(k).firstChild == 0) walk.leaves.push_back(k);
    readAttributes(walk, k, source);
}

// Depth-first over the whole tree with findNext, findNextChild and descend, checking every step
// against the links of the index. Stops after MaxVisits records.
void walkTree(Walk& walk, const std::u16string& source) {
    XmlDocument& doc = walk.doc;
    doc.rewindToTop();
    requireCursorConsistent(doc, "rewindToTop");
    FUZZ_CHECK(!doc.descend(), "descend with nothing current");
    const int32_t top = doc.record(0).firstChild;
    const bool found = doc.findNext(nullptr);
    requireCursorConsistent(doc, "findNext(null) at the top");
    FUZZ_CHECK(found == (top != 0), "findNext(null) at the top returned " + std::to_string(found));
    if (!found) return;
    FUZZ_CHECK(doc.currentIndex == top && doc.parentIndex == 0 && doc.childIndex == 0, "first top-level element");

    struct Saved {
        int32_t parent, current, child, onElement;
    };
    std::vector<Saved> ancestors;
    for (;;) {
        const int32_t current = doc.currentIndex;
        visit(walk, current, source);
        if (walk.visits >= MaxVisits) return;

        // The children in order, read as the cursor's child; then back to the first one.
        const Saved here{doc.parentIndex, doc.currentIndex, doc.childIndex, doc.onElement};
        int32_t expected = doc.record(current).firstChild;
        const int listed = static_cast<int>(walk.choices.below(6));
        for (int i = 0; i < listed && walk.visits < MaxVisits; ++i) {
            const bool next = doc.findNextChild(nullptr);
            requireCursorConsistent(doc, "findNextChild(null)");
            FUZZ_CHECK(next == (expected != 0), recordText(current) + ": findNextChild(null) returned " +
                                                    std::to_string(next) + ", next child " + std::to_string(expected));
            if (!next) break;
            FUZZ_CHECK(doc.childIndex == expected && doc.currentIndex == current,
                       recordText(current) + ": child " + std::to_string(doc.childIndex) + ", expected " +
                           std::to_string(expected));
            const std::u16string childText = doc.childText();
            checkElementText(doc, expected, childText);
            ++walk.visits;
            expected = doc.record(expected).next;
        }
        doc.parentIndex = here.parent;
        doc.currentIndex = here.current;
        doc.childIndex = here.child;
        doc.onElement = here.onElement;

        const int32_t first = doc.record(current).firstChild;
        if (first != 0) {
            FUZZ_CHECK(doc.findNextChild(nullptr) && doc.childIndex == first, recordText(current) + ": first child");
            ancestors.push_back(Saved{doc.parentIndex, doc.currentIndex, doc.childIndex, doc.onElement});
            FUZZ_CHECK(doc.descend(), recordText(current) + ": descend onto a child");
            requireCursorConsistent(doc, "descend");
            FUZZ_CHECK(doc.currentIndex == first && doc.parentIndex == current && doc.childIndex == 0,
                       recordText(current) + ": descend");
            continue;
        }
        // No children: the next sibling here or further up.
        for (;;) {
            const int32_t at = doc.currentIndex;
            const int32_t sibling = doc.record(at).next;
            const bool moved = doc.findNext(nullptr);
            requireCursorConsistent(doc, "findNext(null)");
            FUZZ_CHECK(moved == (sibling != 0), recordText(at) + ": findNext(null) returned " + std::to_string(moved));
            if (moved) {
                FUZZ_CHECK(doc.currentIndex == sibling, recordText(at) + ": next sibling");
                break;
            }
            if (ancestors.empty()) return;
            const Saved up = ancestors.back();
            ancestors.pop_back();
            doc.parentIndex = up.parent;
            doc.currentIndex = up.current;
            doc.childIndex = up.child;
            doc.onElement = up.onElement;
        }
    }
}

// The first sibling after `after` (or the first child of `under`) that navigation would accept.
int32_t expectedSibling(const XmlDocument& doc, int32_t after, int32_t under, const char16_t* wanted) {
    int32_t candidate = after != 0 ? doc.record(after).next : doc.record(under).firstChild;
    while (candidate != 0 && !wantedMatches(doc, candidate, wanted)) candidate = doc.record(candidate).next;
    return candidate;
}

// Random cursor moves with names, each checked against the index.
void wander(Walk& walk, const std::u16string& source) {
    XmlDocument& doc = walk.doc;
    const int steps = static_cast<int>(walk.choices.below(MaxCursorSteps + 1));
    for (int step = 0; step < steps; ++step) {
        const int32_t parent = doc.parentIndex, current = doc.currentIndex, child = doc.childIndex;
        switch (walk.choices.below(8)) {
            case 0:
            case 1: {
                bool none;
                const std::u16string name = wantedName(walk, source, none);
                const char16_t* wanted = none ? nullptr : name.c_str();
                const int32_t expected = expectedSibling(doc, current, parent, wanted);
                const bool found = doc.findNext(wanted);
                requireCursorConsistent(doc, "findNext");
                FUZZ_CHECK(found == (expected != 0), "findNext('" + printable(name) + "') returned " +
                                                         std::to_string(found) + ", expected " +
                                                         std::to_string(expected));
                if (found) {
                    FUZZ_CHECK(doc.currentIndex == expected && doc.childIndex == 0,
                               "findNext('" + printable(name) + "') went to " + std::to_string(doc.currentIndex));
                } else {
                    FUZZ_CHECK(doc.parentIndex == parent && doc.currentIndex == current && doc.childIndex == child,
                               "a failed findNext moved the cursor");
                }
                break;
            }
            case 2:
            case 3:
            case 4: {
                bool none;
                const std::u16string name = wantedName(walk, source, none);
                const char16_t* wanted = none ? nullptr : name.c_str();
                // With nothing current, the first element of the level is taken first.
                int32_t base = current, after = child;
                if (current == 0) {
                    const int32_t first = doc.record(parent).firstChild;
                    if (first != 0) base = first, after = 0;
                }
                const int32_t expected = expectedSibling(doc, after, base, wanted);
                const bool found = doc.findNextChild(wanted);
                requireCursorConsistent(doc, "findNextChild");
                FUZZ_CHECK(found == (expected != 0), "findNextChild('" + printable(name) + "') returned " +
                                                         std::to_string(found) + ", expected " +
                                                         std::to_string(expected));
                if (found) {
                    FUZZ_CHECK(doc.childIndex == expected && doc.currentIndex == base,
                               "findNextChild('" + printable(name) + "') went to " + std::to_string(doc.childIndex));
                    checkElementText(doc, expected, doc.childText());
                    if (walk.attributeReads < MaxAttributeReads) {
                        ++walk.attributeReads;
                        const std::u16string attribute = attributeName(walk, expected, source);
                        checkAttribute(doc, expected, attribute, doc.childAttribute(attribute.c_str()));
                    }
                } else {
                    FUZZ_CHECK(doc.parentIndex == parent && doc.currentIndex == base && doc.childIndex == after,
                               "a failed findNextChild moved the cursor");
                }
                break;
            }
            case 5: {
                const bool went = doc.descend();
                requireCursorConsistent(doc, "descend");
                FUZZ_CHECK(went == (current != 0), "descend returned " + std::to_string(went));
                if (went)
                    FUZZ_CHECK(doc.parentIndex == current && doc.currentIndex == child && doc.childIndex == 0,
                               "descend");
                break;
            }
            case 6:
                doc.rewindLevel();
                requireCursorConsistent(doc, "rewindLevel");
                FUZZ_CHECK(doc.parentIndex == parent && doc.currentIndex == 0 && doc.childIndex == 0, "rewindLevel");
                break;
            default:
                if (doc.currentIndex != 0) {
                    checkElementText(doc, doc.currentIndex, doc.currentText());
                    readAttributes(walk, doc.currentIndex, source);
                } else {
                    doc.rewindToTop();
                    requireCursorConsistent(doc, "rewindToTop");
                }
                break;
        }
    }
}

// ---- Editing ------------------------------------------------------------------------------------

std::u16string editText(Choices& choices, const std::u16string& source) {
    static const char16_t* const pieces[] = {u"<",   u"&",      u">",          u"&amp;",  u"&lt;x&gt;",
                                             u"]]>", u"</r>",   u"<!--",       u"&#60;",  u"\"'",
                                             u" ",   u"\u4E2D", u"\U0001F600", u"\xD800", u"\xDFFF"};
    std::u16string text;
    const int count = static_cast<int>(choices.below(4));
    for (int i = 0; i < count; ++i) {
        const uint32_t pick = choices.below(std::size(pieces) + 4);
        if (pick < std::size(pieces)) {
            text += pieces[pick];
        } else if (pick == std::size(pieces)) {
            text += u'\0';
        } else {
            text += sliceOf(choices, source, 24);
        }
    }
    return text;
}

struct EditOutcome {
    bool anyApplied = false;
    bool reparseHolds = true;  // no edit put a zero unit into the text
};

void editOnce(Walk& walk, const std::u16string& source, EditOutcome& outcome) {
    XmlDocument& doc = walk.doc;
    Choices& choices = walk.choices;
    const int32_t n = doc.nextFreeRecord;
    int32_t k;
    const uint32_t how = choices.below(10);
    if (how < 6 && !walk.leaves.empty()) {
        k = walk.leaves[choices.below(walk.leaves.size())];
    } else if (how < 9 && n > 1) {
        k = 1 + static_cast<int32_t>(choices.below(n - 1));
    } else {
        k = static_cast<int32_t>(choices.below(3)) - 1 + (choices.percent(50) ? n : 0);  // -1, 0, 1, n-1, n, n+1
    }

    const std::u16string newText = editText(choices, source);
    const std::u16string before = doc.text;
    const std::u16string report = doc.report;
    const std::vector<ElementRecord> records = snapshot(doc);
    const bool editable = k >= 1 && k < n && doc.record(k).firstChild == 0;

    const bool applied = doc.setElementText(k, newText);
    const auto what = [&] { return "setElementText(" + std::to_string(k) + ", '" + printable(newText) + "')"; };
    FUZZ_CHECK(applied == editable, what() + " returned " + std::to_string(applied));
    FUZZ_CHECK(doc.nextFreeRecord == n, what() + " changed the record count");
    FUZZ_CHECK(doc.report == report, what() + " changed the report");
    if (!applied) {
        FUZZ_CHECK(doc.text == before, what() + " failed but changed the text");
        requireSameIndex(doc, records, "after a refused edit");
        return;
    }
    outcome.anyApplied = true;
    if (hasZeroUnit(newText)) outcome.reparseHolds = false;  // a zero unit ends the text for the parser
    requireValidIndex(doc, "after setElementText");

    const std::u16string readBack = doc.elementText(k);
    FUZZ_CHECK(readBack == newText, what() + " reads back '" + printable(readBack) + "'");

    // Only the element changed: the text before it and after it is as it was, every later record
    // moved by the change of length, and every ancestor grew by it.
    const ElementRecord& old = records[static_cast<size_t>(k)];
    const ElementRecord& now = doc.record(k);
    const int64_t delta = static_cast<int64_t>(doc.text.size()) - static_cast<int64_t>(before.size());
    const size_t oldEnd = static_cast<size_t>(old.start) + static_cast<size_t>(old.length);
    const size_t newEnd = static_cast<size_t>(now.start) + static_cast<size_t>(now.length);
    FUZZ_CHECK(now.start == old.start, what() + " moved the element");
    FUZZ_CHECK(static_cast<int64_t>(now.length) - old.length == delta,
               what() + " length change differs from the text's");
    FUZZ_CHECK(doc.text.compare(0, static_cast<size_t>(old.start), before, 0, static_cast<size_t>(old.start)) == 0,
               what() + " changed the text before the element");
    FUZZ_CHECK(doc.text.compare(newEnd, std::u16string::npos, before, oldEnd, std::u16string::npos) == 0,
               what() + " changed the text after the element");
    std::vector<char> ancestor(static_cast<size_t>(n), 0);
    for (int32_t a = old.parent;; a = records[static_cast<size_t>(a)].parent) {
        ancestor[static_cast<size_t>(a)] = 1;
        if (a == 0) break;
    }
    for (int32_t j = 0; j < n; ++j) {
        const ElementRecord& was = records[static_cast<size_t>(j)];
        const ElementRecord& is = doc.record(j);
        FUZZ_CHECK(
            is.parent == was.parent && is.firstChild == was.firstChild && is.next == was.next && is.prev == was.prev,
            what() + ": " + recordText(j) + " links");
        if (j == k) continue;
        FUZZ_CHECK(is.start == was.start + (j > k ? delta : 0), what() + ": " + recordText(j) + " start");
        FUZZ_CHECK(is.length == was.length + (ancestor[static_cast<size_t>(j)] ? delta : 0),
                   what() + ": " + recordText(j) + " length");
        FUZZ_CHECK(
            is.startTagLength == was.startTagLength && is.endTagLength == was.endTagLength && is.unended == was.unended,
            what() + ": " + recordText(j) + " tags");
    }
}

void editSome(Walk& walk, const std::u16string& source, bool wellFormed) {
    XmlDocument& doc = walk.doc;
    EditOutcome outcome;
    const int edits = static_cast<int>(walk.choices.below(MaxEdits + 1));
    for (int i = 0; i < edits; ++i) editOnce(walk, source, outcome);

    // A well-formed document stays well-formed, and parsing the edited text builds the index the
    // edits left.
    if (wellFormed && outcome.anyApplied && outcome.reparseHolds) {
        XmlDocument fresh;
        fresh.report.clear();
        fresh.text = doc.text;
        FUZZ_CHECK(fresh.parse(), "the edited document no longer parses as well-formed: '" + printable(fresh.report) +
                                      "' text '" + printable(doc.text, 400) + "'");
        requireSameIndex(fresh, snapshot(doc), "parse of the edited text");
    }
}

// ---- Files --------------------------------------------------------------------------------------

std::filesystem::path scratchFolder() {
    std::error_code error;
    const std::filesystem::path memory = "/dev/shm";  // no disk writes for the many saves
    if (std::filesystem::is_directory(memory, error) && access(memory.c_str(), W_OK) == 0) return memory;
    return std::filesystem::temp_directory_path();
}

// The input file and the saved file of this process. Each is removed once read; the destructor
// covers a process that ends between.
struct ScratchFiles {
    std::filesystem::path input = scratchFolder() / ("xml_document_fuzz-" + std::to_string(getpid()) + "-input.xml");
    std::filesystem::path saved = scratchFolder() / ("xml_document_fuzz-" + std::to_string(getpid()) + "-saved.xml");
    ~ScratchFiles() {
        std::error_code ignored;
        std::filesystem::remove(input, ignored);
        std::filesystem::remove(saved, ignored);
        std::filesystem::remove(saved.string() + ".saving", ignored);
    }
};

const ScratchFiles& scratch() {
    static const ScratchFiles files;
    return files;
}

const std::filesystem::path& inputPath() { return scratch().input; }
const std::filesystem::path& savedPath() { return scratch().saved; }

void removeFile(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

void writeInputFile(const uint8_t* bytes, size_t size) {
    FILE* file = std::fopen(inputPath().c_str(), "wb");
    FUZZ_CHECK(file != nullptr, "cannot create " + inputPath().string());
    FUZZ_CHECK(std::fwrite(bytes, 1, size, file) == size, "cannot write " + inputPath().string());
    std::fclose(file);
}

// Code pages in which a declaration is written as plain ASCII and no character before it can
// become '<', '>', a quote, '=' or '?' when the first bytes are read as UTF-8.
bool readableDeclaration(unsigned codePage) {
    const auto among = [codePage](std::initializer_list<unsigned> pages) {
        return std::find(pages.begin(), pages.end(), codePage) != pages.end();
    };
    if (among({CodePages::Utf8, CodePages::Utf16, CodePages::Utf16BigEndian, CodePages::Utf32})) return false;
    if (among({65000, 50220, 50221, 50222, 50225, 52936})) return false;  // UTF-7, ISO-2022, HZ
    if (codePage == 1361) return false;                                   // Johab: trail bytes from 0x31
    const bool ebcdic = among({37,    420,   500,   870,   875,   1026,  1047,  20273, 20277, 20278, 20280, 20284,
                               20285, 20290, 20297, 20420, 20423, 20424, 20833, 20838, 20871, 20880, 20905, 21025}) ||
                        (codePage >= 1140 && codePage <= 1149) || (codePage >= 50930 && codePage <= 50939);
    return !ebcdic;
}

bool startsWithMark(const std::filesystem::path& path) {
    unsigned char head[3] = {0, 0, 0};
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    const size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    return (got >= 2 && ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF))) ||
           (got == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF);
}

// The text after a trip through the ANSI code page: characters it holds only by best fit come back
// as that fit.
std::u16string ansiRoundTrip(const std::u16string& text) {
    const int count = static_cast<int>(text.size());
    std::string bytes(
        static_cast<size_t>(CodePages::fromWide(CodePages::Ansi, text.data(), count, nullptr, 0, nullptr)), '\0');
    if (bytes.empty()) return {};
    CodePages::fromWide(CodePages::Ansi, text.data(), count, bytes.data(), static_cast<int>(bytes.size()), nullptr);
    std::u16string back(bytes.size(), u'\0');
    back.resize(static_cast<size_t>(CodePages::toWide(CodePages::Ansi, bytes.data(), static_cast<int>(bytes.size()),
                                                      back.data(), static_cast<int>(back.size()))));
    return back;
}

// Saves the document and loads the file back. The text must come back exactly where the file's
// encoding holds every unit: a UTF-16 mark (zero units are dropped on reading), a UTF-8 mark or
// UTF-8 by declaration or detection (zero units and lone surrogates are not kept). Where the writer
// converted by a declared encoding, the reader must find that declaration again.
void saveAndLoadBack(XmlDocument& doc) {
    const uint32_t flags = doc.docFlags;
    const std::u16string text = doc.text;
    const bool saved = doc.save(savedPath().u16string());
    const std::u16string saveReport = doc.report;

    const uint32_t marks = FileUtf16LE | FileUtf16BE | FileUtf8Bom;
    const bool wide = (flags & (FileUtf16LE | FileUtf16BE)) != 0;
    const std::u16string declared = (flags & marks) ? std::u16string() : findDeclaredEncoding(text);
    const unsigned declaredPage = codePageOf(declared);
    // Raw units, UTF-8 and the ANSI code page take any text; only ANSI bytes that a read would take
    // for other UTF-8 text are refused.
    const bool refusedAsUtf8 = saveReport.ends_with(u"it would read back as UTF-8");
    if ((flags & marks) || declared.empty())
        FUZZ_CHECK(saved || refusedAsUtf8, "save failed: " + printable(saveReport));
    if (!saved) return;

    // Without a mark, the writer's report starts with the encoding it converted to.
    std::u16string used;
    if (!(flags & marks) && !text.empty()) {
        if (!declared.empty() && saveReport.starts_with(declared + u" ")) {
            used = declared;
        } else if (saveReport.starts_with(u"UTF-8 ")) {
            used = u"UTF-8";
        }
    }
    // Declared UTF-32 without mark is written, and read, as UTF-8.
    const unsigned usedPage = used.empty() ? CodePages::Ansi : codePageOf(used);
    const bool utf8 = !wide && ((flags & FileUtf8Bom) || usedPage == CodePages::Utf8 || usedPage == CodePages::Utf32);
    // Without a mark, a text that starts with U+FEFF is written starting with the UTF-8 mark's bytes.
    const bool startsLikeMark = !text.empty() && text[0] == 0xFEFF && !(flags & FileUtf8Bom);
    const bool mustHold = !hasZeroUnit(text) && (wide || (utf8 && surrogatesPaired(text) && !startsLikeMark));

    XmlDocument back;
    back.load(savedPath().u16string());
    requireValidIndex(back, "after loading the saved file");

    std::u16string readBack, report;
    uint32_t readFlags = 0;
    const bool read = XmlDocument::readDocumentFile(savedPath().u16string(), readBack, &report, &readFlags);
    const bool markWritten = startsWithMark(savedPath());
    removeFile(savedPath());
    // An unknown name stands for the ANSI code page, which the reader also falls back to without one.
    if (!used.empty() && used == declared && isAscii(declared) && declaredPage != CodePages::Ansi && !utf8 &&
        readableDeclaration(declaredPage) && !hasZeroUnit(text) &&
        saveReport.find(u"chars lost") == std::u16string::npos && !markWritten)
        FUZZ_CHECK(
            report.starts_with(declared + u" ") ||
                (report.starts_with(u"ANSI ") && declaredPage == CodePages::ansiCodePage()),
            "saved as '" + printable(declared) + "' (" + printable(saveReport) + ") but read as: " + printable(report));
    // Written in the ANSI code page without declaration: read back in it, or, where the bytes are
    // UTF-8, as the very text saved.
    const bool ansi = !(flags & marks) && declared.empty() && used.empty() && !text.empty();
    const bool readPlain = report.starts_with(u"ANSI ") || report.starts_with(u"UTF-8 ");
    if (ansi && read && readPlain && !hasZeroUnit(text) && !markWritten &&
        saveReport.find(u"chars lost") == std::u16string::npos) {
        const std::u16string expected = report.starts_with(u"ANSI ") ? ansiRoundTrip(text) : text;
        FUZZ_CHECK(readBack == expected, "saved in ANSI as '" + printable(text, 200) + "', read back as '" +
                                             printable(readBack, 200) + "', report '" + printable(report) + "'");
    }
    if (!mustHold) return;
    FUZZ_CHECK(read, "the saved file cannot be read: " + printable(report));
    FUZZ_CHECK(readBack == text, "the saved text comes back as '" + printable(readBack, 200) + "', saved '" +
                                     printable(text, 200) + "' with flags " + std::to_string(flags) + ", report '" +
                                     printable(report) + "'");
    if (flags & marks) FUZZ_CHECK((readFlags & marks) == (flags & marks), "the saved mark is lost");
}

// A file read as UTF-8 (by its mark, its declaration or because its bytes are UTF-8) holds the
// decoding of all its bytes at once, zero bytes removed, however the reader splits the work.
void checkUtf8Reading(const XmlDocument& doc, const uint8_t* bytes, size_t size) {
    const bool mark = size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
    const std::u16string_view report(doc.report);
    // "UTF-8 length ...": read as UTF-8, declared or detected. (A declared name that only begins
    // with "utf-8 " is no name of UTF-8.)
    constexpr std::u16string_view utf8Report = u"UTF-8 LENGTH ";
    const bool utf8 = mark || (report.size() >= utf8Report.size() &&
                               std::equal(utf8Report.begin(), utf8Report.end(), report.begin(),
                                          [](char16_t expected, char16_t a) { return asciiUpper(a) == expected; }));
    if (!utf8 || (doc.docFlags & (FileUtf16LE | FileUtf16BE))) return;
    std::string kept(reinterpret_cast<const char*>(bytes) + (mark ? 3 : 0),
                     reinterpret_cast<const char*>(bytes) + size);
    kept.erase(std::remove(kept.begin(), kept.end(), '\0'), kept.end());
    const std::u16string expected = CodePages::decode(CodePages::Utf8, kept).value_or(u"");
    FUZZ_CHECK(doc.text == expected, "read as '" + printable(doc.text, 200) + "', the bytes decode to '" +
                                         printable(expected, 200) + "'; report '" + printable(doc.report) + "'");
}

// ---- Entry --------------------------------------------------------------------------------------

const unsigned ansiPages[] = {1252, 936, 932, 1251};
const uint32_t saveFlags[] = {0, FileUtf16LE, FileUtf16BE, FileUtf8Bom};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;

    const uint8_t selector = data[0];
    const uint8_t knob = data[1];
    const uint8_t* body = data + 2;
    const size_t bodySize = size - 2;
    const unsigned mode = selector & 3;
    const bool fromFile = mode == 1 || mode == 3;
    const bool saveBack = (selector & 0x10) != 0;
    const bool parseTwice = (selector & 0x80) != 0;
    CodePages::setAnsiCodePage(ansiPages[(selector >> 2) & 3]);

    XmlDocument doc;
    bool wellFormed;
    if (fromFile) {
        // The document holds an index of other text first: a load must leave nothing of it.
        doc.text.assign(body, body + std::min<size_t>(bodySize, 256));
        doc.parse();
        writeInputFile(body, bodySize);
        wellFormed = doc.load(inputPath().u16string());
        removeFile(inputPath());  // nothing left behind when a later check aborts
        if (doc.text.empty()) FUZZ_CHECK(doc.nextFreeRecord == 1, "records left after loading no text");
        requireValidIndex(doc, "after load");
        checkUtf8Reading(doc, body, bodySize);
        if (parseTwice) {
            const std::vector<ElementRecord> first = snapshot(doc);
            FUZZ_CHECK(doc.parse() == wellFormed, "a second parse of the same text differs");
            requireSameIndex(doc, first, "second parse of the same text");
        }
    } else {
        std::u16string text;
        if (mode == 0) {
            text.resize(bodySize / 2);
            for (size_t k = 0; k < text.size(); ++k)
                text[k] = static_cast<char16_t>(body[2 * k] | body[2 * k + 1] << 8);
        } else {
            text.assign(body, body + bodySize);
        }
        if (parseTwice) {
            doc.text = text.substr(0, text.size() / 2);
            doc.parse();
            requireValidIndex(doc, "after parsing the first half");
        }
        doc.text = text;
        doc.report.clear();
        wellFormed = doc.parse();
        requireValidIndex(doc, "after parse");
        // Every error leaves a message, and a message always comes with an error.
        FUZZ_CHECK(wellFormed == doc.report.empty(),
                   "parse returned " + std::to_string(wellFormed) + " with report '" + printable(doc.report) + "'");
        // Nothing depends on where the text starts: one more blank in front moves every element by one.
        {
            XmlDocument shifted;
            shifted.report.clear();
            shifted.text = u" " + text;
            FUZZ_CHECK(shifted.parse() == wellFormed, "a blank in front changes well-formedness: '" +
                                                          printable(shifted.report) + "' against '" +
                                                          printable(doc.report) + "'");
            std::vector<ElementRecord> expected = snapshot(doc);
            expected[0].length += 1;
            for (size_t k = 1; k < expected.size(); ++k) expected[k].start += 1;
            requireSameIndex(shifted, expected, "parse with a blank in front");
        }
        if (parseTwice) {
            XmlDocument fresh;
            fresh.text = text;
            FUZZ_CHECK(fresh.parse() == wellFormed, "a fresh document parses the text differently");
            requireSameIndex(doc, snapshot(fresh), "parse after an earlier text");
        }
        doc.docFlags = saveFlags[(selector >> 5) & 3];
    }
    FUZZ_CHECK(wellFormed == indexSaysWellFormed(doc), "parse result differs from the index");
    if (wellFormed)
        for (int32_t k = 1; k < doc.nextFreeRecord; ++k)
            FUZZ_CHECK(!doc.record(k).unended, "well-formed document with an unended " + recordText(k));
    FUZZ_CHECK(doc.elementText(0).empty() && doc.elementText(doc.nextFreeRecord).empty() && doc.elementText(-1).empty(),
               "text of no element");

    const std::u16string source = doc.text;
    Choices choices(knob, bodySize);
    Walk walk{doc, choices, 0, 0, {}};
    walkTree(walk, source);
    wander(walk, source);
    editSome(walk, source, wellFormed);
    requireValidIndex(doc, "after the edits");
    if (saveBack) saveAndLoadBack(doc);
    return 0;
}
