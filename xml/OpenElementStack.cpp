/*
 * Pairs end tags with the start tags still open, at low cost even in a deep nest. A token is read
 * into the slot from top(), and push makes it an open element. Once the stack has been 256 deep,
 * push and pop also keep counts of hashed names, which findMatch asks before it walks the stack.
 */
#include "xml/OpenElementStack.h"

namespace {

uint32_t hashOf(std::u16string_view name) {
    uint32_t hash = 2166136261u;
    for (char16_t c : name) hash = (hash ^ c) * 16777619u;
    return hash;
}

bool continuesName(char16_t c) { return c == u'=' || c == u'[' || c == u']'; }

}  // namespace

void OpenElementStack::grow() {
    tokens.resize(tokens.size() * 2 + 6);
    records.resize(tokens.size());
}

void OpenElementStack::push(int32_t record) {
    records[static_cast<size_t>(openCount)] = record;
    if (!nameCounts.empty()) countName(tokens[static_cast<size_t>(openCount)].name, +1);
    // The names already open are counted here once; the filter then stays in use even when the
    // stack shrinks.
    if (++openCount == FilterFrom && nameCounts.empty()) {
        nameCounts.assign(FilterSize, 0);
        for (int32_t d = 0; d < openCount; ++d) countName(tokens[static_cast<size_t>(d)].name, +1);
    }
}

void OpenElementStack::pop() {
    --openCount;
    if (!nameCounts.empty()) countName(tokens[static_cast<size_t>(openCount)].name, -1);
}

// An end tag's name matches an open name that equals it or continues after it with '=', '['
// or ']' (names never hold blanks or '/'), so each such prefix is counted as well.
void OpenElementStack::countName(const std::u16string& name, int32_t delta) {
    const std::u16string_view view(name);
    nameCounts[hashOf(view) % FilterSize] += static_cast<uint32_t>(delta);
    // For the open name a=b[c this counts a and a=b besides the whole.
    for (size_t k = 0; k < view.size(); ++k)
        if (continuesName(view[k])) nameCounts[hashOf(view.substr(0, k)) % FilterSize] += static_cast<uint32_t>(delta);
}

int32_t OpenElementStack::findMatch(const XmlScanner& endTag) {
    if (!nameCounts.empty()) {
        const auto* word = endTag.text.data() + endTag.wordStart;
        const std::u16string_view name(word, static_cast<size_t>(endTag.wordEnd - endTag.wordStart + 1));
        // Zero proves that no open name matches; any other count may come from a hash collision,
        // so the walk decides.
        if (nameCounts[hashOf(name) % FilterSize] == 0) return -1;
    }
    int32_t depth = openCount - 1;
    while (depth >= 0 && !nameMatches(endTag, tokens[static_cast<size_t>(depth)].name)) --depth;
    return depth;
}
