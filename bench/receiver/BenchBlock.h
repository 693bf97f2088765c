// What both receiver benchmarks write: one model whose block is the full one (39 verified writes:
// new identifiers and a five-byte string), and prompts that answer every question Yes.
#pragma once

#include <cstring>

#include "model/ModelTable.h"
#include "platform/UserPrompts.h"

constexpr int32_t BenchModelId = 0x0310;
constexpr int BenchBlockWrites = 39;

inline ModelTable benchModelTable() {
    ST_MODEL_CODE code{};
    code.id = BenchModelId;
    code.oldvid = 0x04FC;
    code.oldpid = 0x05D8;
    code.newvid = 0x1BCF;
    code.newpid = 0x0501;
    code.workmode = 0x01A1;
    code.cus1 = 0x1234;
    code.cus2 = 0x00FF;
    code.marker = ModelTable::LoadedModelMarker;
    std::strcpy(code.name, "Q310");
    std::strcpy(code.string, "ABCDE");
    ModelTable table;
    table.appendModel(code, {u"Q310", u"", u"0x05D8", u"0x04FC"});
    table.rfidCounter = 0x00FF;
    return table;
}

class YesPrompts : public UserPrompts {
public:
    void showMessage(OwnerWindow, const std::u16string&, const std::u16string&, PromptIcon) override { ++messages; }
    bool askYesNo(OwnerWindow, const std::u16string&, const std::u16string&) override { return true; }
    int messages = 0;  // a message means something failed
};
