// Base64 (RFC 4648, with padding) for the sealed password's bytes in the station file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

std::string base64Encoded(std::string_view bytes);
// The bytes, or nothing when the text is not Base64; blanks and line breaks between the characters are
// skipped, since someone may have wrapped the line.
std::optional<std::string> base64Decoded(std::u16string_view text);
