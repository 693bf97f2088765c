#include "model/CounterStore.h"

#include "model/ModelTableFile.h"

CounterStore::CounterStore(std::u16string path, ModelTable& table, const MessageTexts& texts, Setting setting,
                           FilePort& files, SerialLeases* leases)
    : path(std::move(path)), table(table), texts(texts), setting(setting), files(files), leases(leases) {
    if (setting.counterFromFile) inFile = table.rfidCounter;
}

std::u16string CounterStore::advice(FileSystem::FileFailure failure) const {
    using FileSystem::FileFailure;
    switch (failure) {
        case FileFailure::DiskFull: return texts.msg_advice_disk_full;
        case FileFailure::InUse: return texts.msg_advice_in_use;
        case FileFailure::ReadOnly: return texts.msg_advice_read_only;
        case FileFailure::NoRights: return setting.elevated ? texts.msg_advice_no_rights : texts.msg_advice_start_menu;
        case FileFailure::Other: break;
    }
    // A copy started directly in the installed folder cannot create the save's new file there.
    return setting.elevated ? texts.msg_advice_other : texts.msg_advice_start_menu;
}

std::optional<std::u16string> CounterStore::Reserve() {
    if (!inFile) return FillIn(texts.msg_write_refused, {path, texts.msg_counter_not_read, u""});
    if (leases) {
        // The counter is trusted only inside a held lease; else the write takes the next lease's first serial.
        std::u16string refusal;
        const std::optional<uint16_t> serial = leases->SerialFor(table.rfidCounter, refusal);
        if (!serial) return refusal;
        table.rfidCounter = *serial;
    }
    const uint16_t next = ModelTable::nextRfid(table.rfidCounter);
    const CounterSaveResult save = SaveRfidCounter(path, next, files);
    if (!save) return FillIn(texts.msg_write_refused, {path, save.report, advice(save.failure)});
    inFile = next;
    told = false;
    if (leases) leases->CounterAt(next);
    return std::nullopt;
}

void CounterStore::Commit() { table.AdvanceRfidCounter(); }

std::optional<std::u16string> CounterStore::Release() {
    if (!inFile || *inFile == table.rfidCounter) return std::nullopt;
    return saveInMemoryCounter();
}

std::optional<std::u16string> CounterStore::SaveAtClose() { return Release(); }

std::optional<std::u16string> CounterStore::saveInMemoryCounter() {
    const CounterSaveResult save = SaveRfidCounter(path, table.rfidCounter, files);
    if (save) {
        inFile = table.rfidCounter;
        told = false;
        return std::nullopt;
    }
    // Once a spell: a message at every write would stop production, and the next save that reaches the
    // file ends the spell.
    if (told) return std::nullopt;
    told = true;
    return FillIn(texts.msg_counter_not_saved, {path, save.report, advice(save.failure)});
}
