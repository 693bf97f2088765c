// Whole processes side by side: each engine loads a document in a fresh process, measured from
// outside (wall time, user + system time, peak RSS, minor faults).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct LoadedFile {
    std::string name;  // as printed
    std::filesystem::path path;
};

// Runs `loader ENGINE FILE` for every file, `runs` times per engine, the engines alternating, after
// one run of each that is not counted (it brings the file into the page cache), and prints the
// medians. The measuring process must itself be small: Linux starts a new program's peak RSS at
// that of the process that started it. Returns 0, or 1 when a load failed.
int compareWholeProcesses(const std::vector<LoadedFile>& files, int runs, const std::filesystem::path& loader);
