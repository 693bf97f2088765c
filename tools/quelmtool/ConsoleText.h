// Text for quelmtool's output: UTF-8 lines, and "..." strings with escapes.
#pragma once

#include <string>

// UTF-8 of a UTF-16 text; a lone surrogate becomes \uXXXX.
std::string utf8Of(const std::u16string& text);
// The text in double quotes, with \ " and control characters escaped (\n \r \t, else \uXXXX)
// and a lone surrogate as \uXXXX.
std::string quoted(const std::u16string& text);
// Escapes as quoted() does, without the quotes.
std::string escaped(const std::u16string& text);
// UTF-16 of a UTF-8 argument.
std::u16string utf16Of(const std::string& text);
// Writes one line to standard output.
void printLine(const std::string& line);
