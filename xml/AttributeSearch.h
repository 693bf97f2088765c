// Finding one attribute's value in a start tag (or in the pseudo-attributes of an XML
// declaration) by reading words from the scanner's position.
#pragma once

#include <string_view>

#include "xml/XmlScanner.h"

// The scanner stands just after '<'; its first word is taken as the tag name and never
// matched. Returns the value as written (not decoded): the quoted or unquoted value after
// '=', or the attribute's own name when it has no value; empty when there is no such
// attribute. The view points into the scanner's text.
std::u16string_view findAttribute(XmlScanner& scanner, std::u16string_view name);
