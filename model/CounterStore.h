// Where the serial counter is kept between runs: the RFID element of QuelmPair.xml. The counter is saved
// right after every advance, so that a crash or a power cut after a write cannot make the next start hand
// out serial numbers that are already in shipped receivers, and once more when the main window closes.
#pragma once

#include <optional>
#include <string>

#include "model/ModelTable.h"

class CounterStore {
public:
    CounterStore(std::u16string path, ModelTable& table) : path(std::move(path)), table(table) {}

    // Writes the counter into the file. Empty when it reached the file, or when the operator has already
    // been told in this run that it does not; else the text to tell them, with the file's path.
    std::optional<std::u16string> Save();
    // AdvanceRfidCounter, then Save.
    std::optional<std::u16string> AdvanceAndSave();

    const std::u16string& file() const { return path; }

private:
    std::u16string path;
    ModelTable& table;
    bool told = false;
};
