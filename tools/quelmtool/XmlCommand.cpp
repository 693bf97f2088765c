// quelmtool xml FILE [--set INDEX TEXT]... [--save OUT] [--attribute NAME]
// Shows how a file loads and indexes, optionally after editing and saving it.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "tools/quelmtool/Arguments.h"
#include "tools/quelmtool/ConsoleText.h"
#include "tools/quelmtool/QuelmTool.h"
#include "xml/XmlDocument.h"
#include "xml/XmlScanner.h"

namespace {

// Operands are kept as raw text here; index numbers are only converted when the edits run.
struct XmlOptions {
    std::u16string file;
    std::vector<std::pair<std::u16string, std::u16string>> edits;  // index as written, new text
    std::u16string saveTo;
    std::u16string attributeName;
};

// An option matches only when enough words follow it. A trailing "--save" therefore reaches the
// last branch and is refused, as are an unknown "--" word and a second file name.
bool parseOptions(const std::vector<std::u16string>& arguments, XmlOptions& options) {
    for (size_t k = 0; k < arguments.size(); ++k) {
        const std::u16string& word = arguments[k];
        // Words remaining after this one: for "a.xml --set 3 hi", k is 1 at "--set" and left is 4
        // - 1 - 1 = 2, just enough.
        const size_t left = arguments.size() - k - 1;
        if (word == u"--set" && left >= 2) {
            options.edits.emplace_back(arguments[k + 1], arguments[k + 2]);
            // Steps over both operands so that they aren't read as options or as the file; they
            // may themselves begin with "--".
            k += 2;
        } else if (word == u"--save" && left >= 1) {
            options.saveTo = arguments[++k];
        } else if (word == u"--attribute" && left >= 1) {
            options.attributeName = arguments[++k];
        } else if (options.file.empty() && !word.starts_with(u"--")) {
            options.file = word;
        } else {
            return false;
        }
    }
    return !options.file.empty();
}

std::string tagName(const XmlDocument& doc, int32_t index) {
    // The + 1 steps over the '<', so the first word scanned is the name.
    XmlScanner scanner(doc.text, doc.record(index).start + 1);
    scanWord(scanner);
    return escaped(wordText(scanner));
}

const char* yesNo(bool value) { return value ? "true" : "false"; }

}  // namespace

int runXmlCommand(const std::vector<std::u16string>& arguments) {
    XmlOptions options;
    if (!parseOptions(arguments, options)) return usageError();

    XmlDocument doc;
    const bool loaded = doc.load(options.file);
    printLine(std::string("load: ") + yesNo(loaded));
    printLine("report: " + quoted(doc.report));
    char flags[32];
    snprintf(flags, sizeof flags, "flags: 0x%02X", doc.docFlags);
    printLine(flags);

    // Edits run in command-line order, before the save and the listing, so both see the edited
    // document. An index that yields no number is passed on as -1, and the outcome is printed but
    // doesn't affect the exit status.
    for (const auto& [index, newText] : options.edits)
        printLine("set " + utf8Of(index) + ": " +
                  yesNo(doc.setElementText(
                      static_cast<int32_t>(numberArgument(index, false, 0, INT32_MAX).value_or(-1)), newText)));

    // Stays true without --save, so the exit status then depends on the load alone.
    bool saved = true;
    if (!options.saveTo.empty()) {
        saved = doc.save(options.saveTo);
        printLine(std::string("save: ") + yesNo(saved) + " " + quoted(doc.report));
    }

    // Listing starts at record 1 and stops before nextFreeRecord. It runs even after a failed
    // load, to show whatever was indexed.
    for (int32_t n = 1; n < doc.nextFreeRecord; ++n) {
        const ElementRecord& r = doc.record(n);
        std::string line = "element " + std::to_string(n) + ": name=" + tagName(doc, n) +
                           " start=" + std::to_string(r.start) + " length=" + std::to_string(r.length) +
                           " stag=" + std::to_string(r.startTagLength) + " etag=" + std::to_string(r.endTagLength) +
                           " parent=" + std::to_string(r.parent) + " first=" + std::to_string(r.firstChild) +
                           " next=" + std::to_string(r.next) + " prev=" + std::to_string(r.prev) +
                           " unended=" + (r.unended ? "1" : "0") + " text=" + quoted(doc.elementText(n));
        if (!options.attributeName.empty()) {
            // The cursor stands on the element, as a search would leave it.
            doc.currentIndex = n;
            doc.parentIndex = r.parent;
            doc.childIndex = 0;
            doc.onElement = 1;
            line +=
                " " + escaped(options.attributeName) + "=" + quoted(doc.attribute(n, options.attributeName.c_str()));
        }
        printLine(line);
    }
    return loaded && saved ? 0 : 1;
}
