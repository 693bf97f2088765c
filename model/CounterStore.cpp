#include "model/CounterStore.h"

#include "model/ModelTableFile.h"

std::optional<std::u16string> CounterStore::Save() {
    const CounterSaveResult save = SaveRfidCounter(path, table);
    // Once a run: the operator cannot mend the file between two writes, and a message at every write
    // would stop production.
    if (save || told) return std::nullopt;
    told = true;
    std::u16string text = u"The serial counter could not be saved to " + path + u".";
    if (!save.report.empty()) text += u"\n" + save.report;
    return text;
}

std::optional<std::u16string> CounterStore::AdvanceAndSave() {
    table.AdvanceRfidCounter();
    return Save();
}
