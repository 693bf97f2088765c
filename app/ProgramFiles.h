// The data files, always beside the executable whatever the current folder.
#pragma once

#include <string>

struct ProgramFiles {
    std::u16string modelTable;     // QuelmPair.xml
    std::u16string texts;          // language.xml
    std::u16string help;           // help.chm
    std::u16string productionLog;  // QuelmPair-log.csv

    // The files in the folder of the running executable.
    static ProgramFiles besideExecutable();
};
