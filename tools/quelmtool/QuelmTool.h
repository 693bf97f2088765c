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
int runCensusCommand(const std::vector<std::u16string>& arguments);
// The serial store on its server: init, lease, status.
int runStoreCommand(const std::vector<std::u16string>& arguments);

// The lines of a UTF-8 file, without their line ends; false when it cannot be read.
bool readLines(const std::u16string& path, std::vector<std::u16string>& lines);
