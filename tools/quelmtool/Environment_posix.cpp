/*
 * Copies a variable's value out of getenv, keeping unset apart from empty.
 */
#include <cstdlib>

#include "tools/quelmtool/Environment.h"

std::optional<std::string> environmentVariable(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}
