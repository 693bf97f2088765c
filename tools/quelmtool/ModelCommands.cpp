// quelmtool models FILE [--acp N]: how a model table file loads, messages included, with a warning
// for each model whose name no lookup can find.
// quelmtool texts FILE [--acp N]: the interface texts a language file gives.
#include <cstdio>
#include <string>
#include <vector>

#include "model/ModelTableFile.h"
#include "model/TextTable.h"
#include "text/CodePages.h"
#include "tools/quelmtool/Arguments.h"
#include "tools/quelmtool/ConsolePrompts.h"
#include "tools/quelmtool/ConsoleText.h"
#include "tools/quelmtool/QuelmTool.h"

namespace {

// FILE and an optional --acp N in any order; false when they are not that. The code page is set at
// once.
bool takeFileAndCodePage(const std::vector<std::u16string>& arguments, std::u16string& file) {
    for (size_t k = 0; k < arguments.size(); ++k) {
        const std::u16string& word = arguments[k];
        if (word == u"--acp" && k + 1 < arguments.size()) {
            if (!takeAnsiCodePage(arguments[++k])) return false;
        } else if (file.empty() && !word.empty() && !word.starts_with(u"--")) {
            file = word;
        } else {
            return false;
        }
    }
    return !file.empty();
}

std::string hexWord(uint16_t value) {
    char text[8];
    snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

// The field's bytes before its NUL as lower-case hex pairs; the field always holds one.
template <size_t Size>
std::string hexBytes(const char (&field)[Size]) {
    std::string out;
    for (size_t k = 0; k < Size && field[k] != 0; ++k) {
        char pair[3];
        snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(field[k]));
        out += pair;
    }
    return out;
}

}  // namespace

int runModelsCommand(const std::vector<std::u16string>& arguments) {
    std::u16string file;
    if (!takeFileAndCodePage(arguments, file)) return usageError();

    ModelTable table;
    ConsolePrompts prompts;
    LoadModelTable(file, table, prompts);
    for (int i = 0; i < table.modelCount(); ++i) {
        const ST_MODEL_CODE& m = table.slots[static_cast<size_t>(i)];
        const std::string number = std::to_string(i);
        printLine("model " + number + ": id=" + hexWord(m.id) + " oldvid=" + hexWord(m.oldvid) +
                  " oldpid=" + hexWord(m.oldpid) + " newvid=" + hexWord(m.newvid) + " newpid=" + hexWord(m.newpid) +
                  " workmode=" + hexWord(m.workmode) + " cus1=" + hexWord(m.cus1) + " cus2=" + hexWord(m.cus2) +
                  " cus3=" + hexWord(m.cus3) + " cus4=" + hexWord(m.cus4) + " name=" + hexBytes(m.name) +
                  " string=" + hexBytes(m.string));
        const ST_QUELM_DEVICE& entry = table.modelList[static_cast<size_t>(i)];
        printLine("entry " + number + ": name=" + quoted(entry.name) + " oldpid=" + quoted(entry.oldpid) +
                  " oldvid=" + quoted(entry.oldvid));
        if (const size_t bytes = ansiByteCount(entry.name); bytes > SlotNameBytes)
            printLine("warning: model " + number + ": name " + quoted(entry.name) + " is " + std::to_string(bytes) +
                      " bytes in code page " + std::to_string(CodePages::threadAnsiCodePage()) + ", its slot keeps " +
                      std::to_string(SlotNameBytes) + ": no lookup by this name finds the model");
    }
    printLine("rfid: " + std::to_string(table.rfidCounter));
    table.FreeModelList();
    return 0;
}

int runTextsCommand(const std::vector<std::u16string>& arguments) {
    std::u16string file;
    if (!takeFileAndCodePage(arguments, file)) return usageError();

    TextTable texts;
    texts.LoadTextTable(file);
    for (const TextTable::Key& key : TextTable::keys) printLine(utf8Of(key.name) + ": " + quoted(texts.*key.text));
    return 0;
}
