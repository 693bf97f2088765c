// quelmtool: runs the system's own core on files, for engineers and acceptance checks.
#pragma once

#include <string>
#include <vector>

#include "platform/Pacer.h"

// Arguments without the program name; the system's pacer gives today's date. Returns the process
// exit code.
int runQuelmTool(const std::vector<std::u16string>& arguments, Pacer& system);

// Every command's usage, shown when a command's arguments are wrong; exit code 2.
int usageError();

// Each command gets the arguments after its name.
int runXmlCommand(const std::vector<std::u16string>& arguments);
int runModelsCommand(const std::vector<std::u16string>& arguments);
int runTextsCommand(const std::vector<std::u16string>& arguments);
// The block carries today's date unless --date names another.
int runBlockCommand(const std::vector<std::u16string>& arguments, LocalDate today);
int runDiscoverCommand(const std::vector<std::u16string>& arguments);
