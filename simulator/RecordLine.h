// Where the simulated receiver's doubles write their transcript, one line at a time.
#pragma once

#include <functional>
#include <string>

using RecordLine = std::function<void(const std::string& line)>;
