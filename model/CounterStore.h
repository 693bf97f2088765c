// Where the serial counter is kept between runs: the RFID element of QuelmPair.xml. A serial number is saved
// before it is written: the counter as it will stand after a write reaches the file before the write's
// first register, and a write whose counter cannot be saved is refused. So no crash, kill or power cut, and
// no file that cannot be written, ever hands the same serial number out twice; at worst one is skipped.
#pragma once

#include <optional>
#include <string>

#include "model/MessageTexts.h"
#include "model/ModelTable.h"
#include "model/SerialLeases.h"
#include "xml/FileSystem.h"

class CounterStore {
public:
    struct Setting {
        // The start-up load read the counter from the file. Otherwise the counter in memory is the default,
        // and putting it into the file would hand out serial numbers again: then nothing is ever saved.
        bool counterFromFile;
        // The program runs with administrator rights (the Start menu's way of starting it); without them the
        // installed folder refuses the save's new file, and the operator is told how to start it.
        bool elevated;
    };

    // leases, when the station shares a line's store: a write then carries only a serial they hold.
    CounterStore(std::u16string path, ModelTable& table, const MessageTexts& texts, Setting setting,
                 FilePort& files = FileSystem::systemFiles(), SerialLeases* leases = nullptr);

    // Before a write's first register: saves the counter as it will stand after this write. Empty when it is
    // in the file and the write may go on; else why the write is refused, for the operator.
    std::optional<std::u16string> Reserve();
    // After a verified block: the counter in memory advances to the one the file already holds.
    void Commit();
    // After a block that failed: the file gets back the counter in memory, which the next write uses again.
    // Empty when it did, or when the operator has been told already in this spell of failures; else the
    // text to tell them (a serial number is then skipped, never repeated).
    std::optional<std::u16string> Release();
    // At the close: saves the counter only when it differs from the last one that reached the file. The
    // same answer as Release.
    std::optional<std::u16string> SaveAtClose();

    const std::u16string& file() const { return path; }

private:
    std::optional<std::u16string> saveInMemoryCounter();
    std::u16string advice(FileSystem::FileFailure failure) const;

    std::u16string path;
    ModelTable& table;
    const MessageTexts& texts;
    Setting setting;
    FilePort& files;
    SerialLeases* leases;
    // The counter the file holds as far as this run knows: the one loaded, then every one saved. Empty
    // when the load did not read one.
    std::optional<uint16_t> inFile;
    // A failed save has been told since the last save that reached the file.
    bool told = false;
};
