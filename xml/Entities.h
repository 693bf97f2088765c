// Decoding of character references (&amp; &#65; &#x41;) in content and attribute values.
#pragma once

#include <string>
#include <string_view>

// Appends `range` to `out` with its references decoded; a malformed or unknown reference is
// copied as written.
void appendDecoded(std::u16string& out, std::u16string_view range);

// Value of a named reference as written between '&' and ';', 0 when the name is unknown.
// Names fold case; where a capital and a small spelling both exist, the exact spelling wins.
char32_t namedEntityValue(std::u16string_view name);
