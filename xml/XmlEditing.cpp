// In-place replacement of an element's content, keeping the index valid without a new parse.
#include <climits>

#include "xml/XmlDocument.h"
#include "xml/XmlScanner.h"

namespace {

std::u16string escaped(const std::u16string& text) {
    std::u16string result;
    result.reserve(text.size());
    for (char16_t c : text) {
        switch (c) {
            case u'<': result += u"&lt;"; break;
            case u'&': result += u"&amp;"; break;
            case u'>': result += u"&gt;"; break;
            default: result += c;
        }
    }
    return result;
}

}  // namespace

bool XmlDocument::setElementText(int32_t index, const std::u16string& newText) {
    if (index <= 0 || index >= nextFreeRecord) return false;
    ElementRecord& r = elementIndex[index];
    if (r.firstChild != 0) return false;

    std::u16string replacement = escaped(newText);
    int32_t at, removed;
    // The record's new tag lengths, set only once the edit is sure to be made.
    uint32_t startTagLength = r.startTagLength, endTagLength = r.endTagLength;
    bool unended = r.unended;
    if (static_cast<int32_t>(r.startTagLength) != r.length) {
        at = r.start + static_cast<int32_t>(r.startTagLength);
        removed = r.length - static_cast<int32_t>(r.startTagLength) - static_cast<int32_t>(r.endTagLength);
    } else {
        // No content yet: "<x/>" becomes "<x>text</x>", an unended "<x>" becomes "<x>text</x>";
        // either way the tag's own '>' closes the new end tag.
        // The name as the parser reads it (up to a blank, '/' or '>'), so that the new end tag
        // closes the element again when the text is parsed anew.
        size_t nameEnd = static_cast<size_t>(r.start) + 1;
        while (nameEnd < text.size() && !isBlank(text[nameEnd]) && text[nameEnd] != u'/' && text[nameEnd] != u'>')
            ++nameEnd;
        const std::u16string name = text.substr(static_cast<size_t>(r.start) + 1, nameEnd - r.start - 1);
        replacement = u">" + replacement + u"</" + name;
        if (r.unended) {
            at = r.start + r.length - 1;
            removed = 0;
            unended = false;
        } else {
            at = r.start + r.length - 2;
            if (text[static_cast<size_t>(at)] != u'/') return false;
            removed = 1;
            startTagLength -= 1;
        }
        endTagLength = static_cast<uint32_t>(name.size() + 3);
    }

    const int64_t delta = static_cast<int64_t>(replacement.size()) - removed;
    const int64_t newLength = static_cast<int64_t>(text.size()) + delta;
    if (newLength >= INT32_MAX) return false;
    if (static_cast<size_t>(newLength) > text.capacity()) text.reserve(static_cast<size_t>(newLength * 3 / 2 + 128));
    text.replace(static_cast<size_t>(at), static_cast<size_t>(removed), replacement);

    // Records are numbered in document order: every later record starts after this element.
    const int32_t d = static_cast<int32_t>(delta);
    r.startTagLength = startTagLength;
    r.endTagLength = endTagLength;
    r.unended = unended;
    r.length += d;
    for (int32_t k = index + 1; k < nextFreeRecord; ++k) elementIndex[k].start += d;
    for (int32_t a = r.parent;; a = elementIndex[a].parent) {
        elementIndex[a].length += d;
        if (a == 0) break;
    }
    return true;
}
