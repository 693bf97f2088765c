// The encoding a document names for itself: the XML declaration's encoding, or the charset
// of an HTML meta element.
#pragma once

#include <string>

// The declared name as written, or empty when the text declares none.
std::u16string findDeclaredEncoding(const std::u16string& text);
