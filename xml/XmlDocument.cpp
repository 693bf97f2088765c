/*
 * Builds the element index from the text in one scan, with a stack of open elements giving each
 * new record its parent and each end tag its partner. Record 0 stands for the document, so a link
 * of 0 can also mean "none". Errors do not stop the scan: the first message is kept, and elements
 * without an end tag are flattened into siblings of their children, so that the links stay
 * consistent.
 */
#include "xml/XmlDocument.h"

#include <climits>

#include "xml/OpenElementStack.h"
#include "xml/XmlScanner.h"
#include "text/Ascii.h"

// Parsing the empty text sets up record 0, so the index can be read before anything is loaded;
// report then says "Empty document".
XmlDocument::XmlDocument() {
    parse();
    docFlags = 0;
}

void XmlDocument::resetPosition() {
    parentIndex = currentIndex = childIndex = 0;
    onElement = 0;
}

void XmlDocument::clearIndex() {
    nextFreeRecord = 1;
    elementIndex[0] = ElementRecord{};
    resetPosition();
}

bool XmlDocument::parse() {
    // Every path below overwrites report, so what a file read left there is saved and put in front
    // of the parser's message.
    const std::u16string earlierReport = report;
    resetPosition();

    nextFreeRecord = 1;
    const size_t length = text.size();
    if (length >= INT32_MAX) {
        // Offsets are 32-bit; such a text is refused rather than indexed wrongly.
        elementIndex.grow(nextFreeRecord, 8);
        elementIndex[0] = ElementRecord{};
        elementIndex[0].notWellFormed = 1;
        report = u"Document too large";
    } else {
        // A first guess of one record per 64 units plus 8, so 108 for 6400 units; buildElements
        // grows the index when tags are denser.
        elementIndex.grow(nextFreeRecord, static_cast<int32_t>(length / 64 + 8));
        ElementRecord& root = elementIndex[0];
        root = ElementRecord{};
        if (length == 0) {
            report = u"Empty document";
        } else {
            const int32_t first = buildElements();
            ElementRecord& document = elementIndex[0];  // the index may have grown
            document.length = static_cast<int32_t>(length);
            if (first == 0) {
                report = u"No root element";
            } else {
                document.firstChild = first;
                // A second top-level element does not set notWellFormed; the return value catches
                // it through this same link.
                if (elementIndex[first].next != 0) report = u"Root element has sibling";
            }
        }
    }

    resetPosition();
    if (!earlierReport.empty()) report = report.empty() ? earlierReport : earlierReport + u" " + report;
    const ElementRecord& document = elementIndex[0];
    return !document.notWellFormed && document.firstChild != 0 && elementIndex[document.firstChild].next == 0;
}

int32_t XmlDocument::buildElements() {
    report.clear();
    XmlScanner scanner(text);
    OpenElementStack open;
    int32_t parent = 0;
    int32_t first = 0;
    auto markNotWellFormed = [&] { elementIndex[0].notWellFormed = 1; };
    auto noteFirstError = [&](std::u16string message) {
        if (report.empty()) report = std::move(message);
    };

    for (;;) {
        skipCharacterData(scanner);
        XmlToken& token = open.top();
        switch (nextToken(scanner, token)) {
            case TokenKind::StartTag: {
                // Growing may move the records, so it comes before any reference into the index is
                // taken.
                if (nextFreeRecord == elementIndex.indexCapacity) elementIndex.grow(nextFreeRecord);
                const int32_t r = nextFreeRecord++;
                if (first == 0) first = r;
                ElementRecord& element = elementIndex[r];
                element = ElementRecord{};
                element.parent = parent;
                ElementRecord& parentRecord = elementIndex[parent];
                // The first child's prev points to the last child, which lets a child be appended
                // without a walk; the last child's next stays 0. With children 2, 3 and 4, record
                // 2 has prev 4, record 3 has prev 2 and record 4 has prev 3.
                if (parentRecord.firstChild == 0) {
                    parentRecord.firstChild = r;
                    element.prev = r;
                } else {
                    ElementRecord& firstSibling = elementIndex[parentRecord.firstChild];
                    const int32_t lastChild = firstSibling.prev;
                    elementIndex[lastChild].next = r;
                    element.prev = lastChild;
                    firstSibling.prev = r;
                }
                element.start = token.start;
                element.startTagLength = static_cast<uint32_t>(token.length);
                if (token.emptyElement) {
                    element.length = token.length;
                } else {
                    open.push(r);
                    parent = r;
                }
                break;
            }
            case TokenKind::EndTag: {
                const int32_t depth = open.findMatch(scanner);
                // A stray end tag gets no record and leaves the open elements as they are.
                if (depth < 0) {
                    markNotWellFormed();
                    noteFirstError(u"No start tag for end tag '" + wordText(scanner) + u"' at offset " +
                                   decimalText(token.start));
                    break;
                }
                const int32_t e = open.record(depth);
                ElementRecord& element = elementIndex[e];
                // In "<a>hi</a>" the end tag starts at 5 and is 4 long, so the length is 5 - 0 + 4
                // = 9.
                element.length = token.start - element.start + token.length;
                element.endTagLength = static_cast<uint32_t>(token.length);
                // Elements opened inside this one are still open. The message is made first,
                // because closeUnended pops the tokens it quotes; afterwards the matched element
                // is on top again for the pop below.
                if (depth < open.size() - 1) {
                    noteFirstError(u"End tag '" + wordText(scanner) + u"' at offset " +
                                   decimalText(scanner.wordStart - 1) + u" does not match start tag '" +
                                   open.token(open.size() - 1).name + u"' at offset " +
                                   decimalText(elementIndex[parent].start));
                    closeUnended(open, depth + 1);
                }
                parent = elementIndex[e].parent;
                open.pop();
                break;
            }
            case TokenKind::Error:
                markNotWellFormed();
                noteFirstError(token.name);
                break;
            case TokenKind::EndOfText:
                if (open.size() > 0) {
                    noteFirstError(u"Element '" + open.token(open.size() - 1).name + u"' at offset " +
                                   decimalText(elementIndex[parent].start) + u" not ended");
                    closeUnended(open, 0);
                }
                return first;
            default: break;
        }
    }
}

// Closes the open elements from `outermost` to the top of the stack as unended: each keeps its
// start tag and its children follow it as siblings. Doing the whole run at once moves every
// child once, where closing one element after another would move the same children again at
// every level of a deep nest.
void XmlDocument::closeUnended(OpenElementStack& open, int32_t outermost) {
    elementIndex[0].notWellFormed = 1;
    // The run must hold at least one open element; all its elements and their children move under
    // the parent of the outermost.
    const int32_t newParent = elementIndex[open.record(outermost)].parent;
    int32_t lastMoved = 0;
    for (int32_t depth = outermost; depth < open.size(); ++depth) {
        const int32_t u = open.record(depth);
        ElementRecord& element = elementIndex[u];
        element.endTagLength = 0;
        element.unended = 1;
        element.length = static_cast<int32_t>(element.startTagLength);
        element.parent = newParent;
        lastMoved = u;
        const int32_t firstChild = element.firstChild;
        if (firstChild == 0) continue;
        element.firstChild = 0;
        // An open element is the last child of its parent, so its next is still 0 and its children
        // can be linked in after it. Their last child is read from the first one's prev before
        // that becomes an ordinary back link. In "<a><b><c/></a>", b gets next c, c gets prev b,
        // and both end up under a.
        element.next = firstChild;
        ElementRecord& firstChildRecord = elementIndex[firstChild];
        lastMoved = firstChildRecord.prev;
        firstChildRecord.prev = u;
        // The last child of every element but the innermost is the next open one, whose own
        // next link is still 0 here, so this walk stops at it.
        for (int32_t child = firstChild; child != 0; child = elementIndex[child].next)
            elementIndex[child].parent = newParent;
    }
    // Restores the first child's link to the last one, now the last element moved, so that later
    // siblings are appended behind it.
    elementIndex[elementIndex[newParent].firstChild].prev = lastMoved;
    while (open.size() > outermost) open.pop();
}
