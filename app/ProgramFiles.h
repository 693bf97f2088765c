// The data files, always beside the executable whatever the current folder.
#pragma once

#include <string>

struct ProgramFiles {
    std::u16string modelTable;     // QuelmPair.xml
    std::u16string texts;          // language.xml
    std::u16string help;           // help.chm
    std::u16string productionLog;  // QuelmPair-log.csv
    // A station of a line's store: its settings, the leases it holds with its records' numbering, and the
    // records on their way to the store.
    std::u16string stationSettings;  // QuelmPair-station.xml
    std::u16string stationState;     // QuelmPair-station-state.txt
    std::u16string storeOutbox;      // QuelmPair-store-outbox.txt

    // The files in the folder of the running executable.
    static ProgramFiles BesideExecutable();
};
