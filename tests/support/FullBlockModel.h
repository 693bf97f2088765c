// A model whose configuration block is the full one: new identifiers and a five-byte string, so
// that all 39 verified writes happen. The tests and benchmarks of the receiver code write it.
#pragma once

#include <cstring>

#include "model/ModelTable.h"

constexpr int32_t FullBlockModelId = 0x0310;
constexpr int FullBlockWrites = 39;

// The model alone in its table, with the serial counter at 0x00FF.
inline ModelTable fullBlockModelTable() {
    ST_MODEL_CODE code{};
    code.id = FullBlockModelId;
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
