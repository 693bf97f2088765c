// The command-line values every quelmtool command reads the same way.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// A whole argument as a number: an optional minus sign, then digits in decimal (hexadecimal with
// hexadecimal = true, or after a 0x prefix in either case). Nothing else may follow; a value outside
// low..high is no value either.
std::optional<int64_t> numberArgument(std::u16string_view text, bool hexadecimal, int64_t low, int64_t high);

// --acp N: the code page that stands for the ANSI code page from now on (natively; Windows keeps
// the system's). False when N is not a code page number.
bool takeAnsiCodePage(std::u16string_view text);
