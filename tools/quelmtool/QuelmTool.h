// quelmtool: runs the system's own core on files, for engineers and acceptance checks.
#pragma once

#include <string>
#include <vector>

// Arguments without the program name. Returns the process exit code.
int runQuelmTool(const std::vector<std::u16string>& arguments);

extern const char xmlUsage[];
int runXmlCommand(const std::vector<std::u16string>& arguments);
