/*
 * Builds the paths of the program's data files from the running executable's own path, without
 * looking whether the files exist.
 */
#include "app/ProgramFiles.h"

#include "platform/win32/ExecutablePath.h"

ProgramFiles ProgramFiles::BesideExecutable() {
    std::u16string folder = ExecutablePath();
    // Drive and folder, with their separator; "C:x.exe" keeps its drive.
    const size_t end = folder.find_last_of(u"\\/:");
    // Keeps the separator, so names append directly: "C:\a\x.exe" leaves "C:\a\". With no
    // separator found, nothing remains.
    folder.erase(end == std::u16string::npos ? 0 : end + 1);
    return ProgramFiles{folder + u"QuelmPair.xml",
                        folder + u"language.xml",
                        folder + u"help.chm",
                        folder + u"QuelmPair-log.csv",
                        folder + u"QuelmPair-station.xml",
                        folder + u"QuelmPair-station-state.txt",
                        folder + u"QuelmPair-store-outbox.txt"};
}
