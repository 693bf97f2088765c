// The process's environment, read as the system holds it (wide on Windows), given as UTF-8.
#pragma once

#include <optional>
#include <string>

// Nothing when the variable is not set.
std::optional<std::string> environmentVariable(const char* name);
