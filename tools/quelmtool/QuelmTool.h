// quelmtool: runs the system's own core on files, for engineers and acceptance checks.
#pragma once

#include <string>
#include <vector>

// Arguments without the program name. Returns the process exit code.
int runQuelmTool(const std::vector<std::u16string>& arguments);

// Every command's usage, shown when a command's arguments are wrong; exit code 2.
int usageError();

// Each command gets the arguments after its name.
int runXmlCommand(const std::vector<std::u16string>& arguments);
int runModelsCommand(const std::vector<std::u16string>& arguments);
int runTextsCommand(const std::vector<std::u16string>& arguments);
int runBlockCommand(const std::vector<std::u16string>& arguments);
int runDiscoverCommand(const std::vector<std::u16string>& arguments);
