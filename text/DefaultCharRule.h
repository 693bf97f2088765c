// Which code pages WideCharToMultiByte will tell about a used default character: for the others
// Windows fails the whole call when asked, so they are never asked and report none. Both builds
// follow this rule, the native one to behave as Windows does.
#pragma once

#include <algorithm>
#include <iterator>

namespace CodePages {

inline bool reportsDefaultChar(unsigned codePage) {
    constexpr unsigned refusing[] = {42, 50220, 50221, 50222, 50225, 50227, 50229, 52936, 54936, 65000, 65001};
    return std::find(std::begin(refusing), std::end(refusing), codePage) == std::end(refusing) &&
           (codePage < 57002 || codePage > 57011);
}

}  // namespace CodePages
