// Structural checks of a parsed document's element index, shared by the unit tests and the
// fuzz target. Returns an empty string when every check holds, else the first violation.
#pragma once

#include <string>
#include <vector>

#include "xml/XmlDocument.h"

// Works in two passes: the first follows every child list from its parent, the second looks at
// each record by itself. The second relies on the first having filled seen, and later checks rely
// on earlier ones for their ranges, so the order matters.
inline std::string indexViolation(const XmlDocument& doc) {
    const int64_t textLength = static_cast<int64_t>(doc.text.size());
    const int32_t count = doc.nextFreeRecord;
    auto where = [](int32_t k) { return "record " + std::to_string(k) + ": "; };
    if (count < 1 || count > doc.elementIndex.indexCapacity) return "records in use exceed the capacity";
    const ElementRecord& root = doc.record(0);
    if (root.start != 0 || root.parent != 0 || root.next != 0) return where(0) + "not the document";
    // A document with no elements, where only record 0 is in use, is not held to this length.
    if (count > 1 && root.length != textLength) return where(0) + "length differs from the text's";
    if (root.startTagLength != 0 || root.endTagLength != 0 || root.unended) return where(0) + "has tags";

    std::vector<int32_t> seen(static_cast<size_t>(count), 0);
    for (int32_t p = 0; p < count; ++p) {
        const ElementRecord& parent = doc.record(p);
        // The span children may occupy, between the parent's tags. In <a><b/></a>, a has length 11
        // and tags of 3 and 4, so its inside runs from 3 to 7, which b fills exactly. The sums are
        // 64-bit so that damaged 32-bit values cannot overflow.
        const int64_t inside = p == 0 ? 0 : int64_t(parent.start) + parent.startTagLength;
        const int64_t insideEnd = p == 0 ? textLength : int64_t(parent.start) + parent.length - parent.endTagLength;
        int32_t previous = 0;
        int64_t previousEnd = inside;
        for (int32_t c = parent.firstChild; c != 0; c = doc.record(c).next) {
            // Must come before the record is read. A child always has a higher number than its
            // parent, and 0 can end the list because the document is nobody's child.
            if (c <= p || c >= count) return where(p) + "child number out of range";
            // Also ends the walk when next links form a loop.
            if (seen[static_cast<size_t>(c)]++) return where(c) + "reached twice";
            const ElementRecord& child = doc.record(c);
            if (child.parent != p) return where(c) + "parent link differs from its list";
            // The first child is exempt: its prev holds the last sibling instead, checked after
            // the loop.
            if (previous != 0 && child.prev != previous) return where(c) + "prev is not the previous sibling";
            if (child.start < previousEnd || int64_t(child.start) + child.length > insideEnd)
                return where(c) + "outside its parent or overlapping a sibling";
            previous = c;
            previousEnd = int64_t(child.start) + child.length;
        }
        // An only child therefore has itself as prev.
        if (parent.firstChild != 0 && doc.record(parent.firstChild).prev != previous)
            return where(p) + "last-child link is wrong";
    }
    for (int32_t k = 1; k < count; ++k) {
        const ElementRecord& r = doc.record(k);
        // Together with parents numbered below their children, this means every element can be
        // reached from the document.
        if (!seen[static_cast<size_t>(k)]) return where(k) + "in no child list";
        if (r.start < 0 || int64_t(r.start) + r.length > textLength) return where(k) + "outside the text";
        if (doc.text[static_cast<size_t>(r.start)] != u'<') return where(k) + "does not start at '<'";
        if (r.startTagLength < 2 || int64_t(r.startTagLength) + r.endTagLength > r.length)
            return where(k) + "tag lengths do not fit the element";
        // With the next check, an unended element is exactly as long as its start tag.
        if (r.unended && (r.endTagLength != 0 || r.firstChild != 0))
            return where(k) + "unended with end tag or children";
        if (r.endTagLength == 0 && r.length != static_cast<int32_t>(r.startTagLength))
            return where(k) + "spans more than its start tag without an end tag";
        if (r.notWellFormed) return where(k) + "carries the document's error mark";
        // The index stays inside the text because the tag lengths were found to fit the element,
        // and the element the text.
        if (doc.text[static_cast<size_t>(r.start) + r.startTagLength - 1] != u'>')
            return where(k) + "start tag does not end with '>'";
        if (r.endTagLength != 0 &&
            doc.text.compare(static_cast<size_t>(r.start + r.length - r.endTagLength), 2, u"</") != 0)
            return where(k) + "end tag does not start with </";
        if (r.endTagLength != 0 && doc.text[static_cast<size_t>(r.start) + static_cast<size_t>(r.length) - 1] != u'>')
            return where(k) + "end tag does not end with '>'";
        // Records are numbered in the order of their start tags, which never overlap.
        if (k > 1 && int64_t(doc.record(k - 1).start) + doc.record(k - 1).startTagLength > r.start)
            return where(k) + "starts before the start tag of the record before it ends";
    }
    return {};
}
