// The start tags still open during a parse, innermost on top, with their records.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "xml/XmlScanner.h"

class OpenElementStack {
public:
    // The slot the next token is read into; it becomes an open element only when pushed.
    XmlToken& top() {
        if (static_cast<size_t>(openCount) == tokens.size()) grow();
        return tokens[static_cast<size_t>(openCount)];
    }
    void push(int32_t record);
    void pop();
    int32_t size() const { return openCount; }
    int32_t record(int32_t depth) const { return records[static_cast<size_t>(depth)]; }
    const XmlToken& token(int32_t depth) const { return tokens[static_cast<size_t>(depth)]; }

    // Depth of the innermost open element that an end tag's name (the scanner's word) closes,
    // or -1. Names that no open element can match are rejected without walking a deep stack.
    int32_t findMatch(const XmlScanner& endTag);

private:
    static constexpr int32_t FilterFrom = 256;  // depth from which the name filter pays
    static constexpr uint32_t FilterSize = 1u << 16;

    void grow();
    void countName(const std::u16string& name, int32_t delta);

    std::vector<XmlToken> tokens = std::vector<XmlToken>(6);
    std::vector<int32_t> records = std::vector<int32_t>(6);
    int32_t openCount = 0;
    std::vector<uint32_t> nameCounts;  // empty while the stack has stayed shallow
};
