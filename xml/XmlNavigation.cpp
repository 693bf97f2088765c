// Cursor moves and reading of element content and attributes.
#include <algorithm>

#include "xml/AttributeSearch.h"
#include "xml/Entities.h"
#include "xml/XmlDocument.h"
#include "xml/XmlScanner.h"

namespace {

bool isEmpty(const char16_t* name) { return name == nullptr || name[0] == 0; }

}  // namespace

// Index 0 means "none": with after 0 the search starts at the first child of under, otherwise at
// the sibling following after. An empty name accepts the first candidate, and 0 comes back when
// nothing matches.
int32_t XmlDocument::findAmongSiblings(int32_t after, int32_t under, const char16_t* name) const {
    int32_t candidate = after != 0 ? elementIndex[after].next : elementIndex[under].firstChild;
    if (isEmpty(name)) return candidate;
    const std::u16string_view wanted(name);
    for (; candidate != 0; candidate = elementIndex[candidate].next) {
        // The name is read again from the text, one past the '<'. nameMatches also accepts a
        // longer wanted string if a delimiter follows the name, so "item[2]" finds an element
        // item.
        XmlScanner scanner(text, elementIndex[candidate].start + 1);
        scanWord(scanner);
        if (nameMatches(scanner, wanted)) return candidate;
    }
    return 0;
}

// A failed search leaves the cursor as it was, so a caller can try another name from the same
// place.
bool XmlDocument::findNext(const char16_t* name) {
    const int32_t found = findAmongSiblings(currentIndex, parentIndex, name);
    if (found == 0) return false;
    currentIndex = found;
    parentIndex = elementIndex[found].parent;
    childIndex = 0;
    onElement = 1;
    return true;
}

bool XmlDocument::findNextChild(const char16_t* name) {
    if (currentIndex == 0) findNext(nullptr);
    const int32_t found = findAmongSiblings(childIndex, currentIndex, name);
    if (found == 0) return false;
    // Current and parent are derived again from the found record, which keeps all three indexes on
    // one path.
    const int32_t parent = elementIndex[found].parent;
    childIndex = found;
    currentIndex = parent;
    parentIndex = elementIndex[parent].parent;
    onElement = parent != 0 ? 1 : 0;
    return true;
}

// Succeeds even when no child is selected: currentIndex is then 0, and the next findNext starts at
// the first child.
bool XmlDocument::descend() {
    if (currentIndex == 0 || onElement == 0) return false;
    parentIndex = currentIndex;
    currentIndex = childIndex;
    childIndex = 0;
    onElement = currentIndex != 0 ? 1 : 0;
    return true;
}

void XmlDocument::rewindToTop() {
    parentIndex = currentIndex = childIndex = 0;
    onElement = 0;
}

// parentIndex stays, so findNext starts over among the same siblings.
void XmlDocument::rewindLevel() {
    currentIndex = childIndex = 0;
    onElement = 0;
}

std::u16string XmlDocument::elementText(int32_t index) const {
    if (index <= 0 || index >= nextFreeRecord) return {};
    const ElementRecord& r = elementIndex[index];
    // Elements with child elements give no text, nor do those whose start tag is the whole
    // element.
    if (r.firstChild != 0 || static_cast<int32_t>(r.startTagLength) == r.length) return {};

    const int32_t contentStart = r.start + static_cast<int32_t>(r.startTagLength);
    const int32_t contentEnd = r.start + r.length - static_cast<int32_t>(r.endTagLength);
    const std::u16string_view content(text.data() + contentStart, static_cast<size_t>(contentEnd - contentStart));
    std::u16string result;
    // Without a '<' the content is plain character data and needs no tokens.
    if (content.find(u'<') == std::u16string_view::npos) {
        appendDecoded(result, content);
        return result;
    }
    XmlScanner scanner(text, contentStart);
    XmlToken token;
    while (scanner.position < contentEnd) {
        const TokenKind kind = nextToken(scanner, token);
        if (kind == TokenKind::EndOfText) break;
        const int32_t tokenEnd = std::min(token.start + token.length, contentEnd);
        const std::u16string_view piece(text.data() + token.start, static_cast<size_t>(tokenEnd - token.start));
        if (kind == TokenKind::Text) {
            // The scanner accepts "<![C]]>", 7 units long, as CDATA; without the size test the
            // subtraction of 12 would wrap. "<![CDATA[ab]]>" has 14 units and yields the 2 from
            // offset 9.
            appendDecoded(result, piece);
        } else if (kind == TokenKind::CData && piece.size() >= 12) {
            result.append(piece.substr(9, piece.size() - 12));  // without "<![CDATA[" and "]]>"
        }
    }
    return result;
}

std::u16string XmlDocument::attribute(int32_t index, const char16_t* name) const {
    if (index <= 0 || index >= nextFreeRecord || onElement == 0 || name == nullptr) return {};
    // Only the start tag is searched: a quote left open there must not reach into the content.
    XmlScanner scanner(text, elementIndex[index].start + 1);
    scanner.limit = elementIndex[index].start + static_cast<int32_t>(elementIndex[index].startTagLength);
    std::u16string result;
    appendDecoded(result, findAttribute(scanner, name));
    return result;
}
