// quelmtool census: chooser's census and decision on a list of device paths, with chooser's debug
// lines, the program it would start from C:\Tools\, or the message it would show.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "launcher/ChooserRun.h"
#include "tools/quelmtool/Arguments.h"
#include "tools/quelmtool/ConsoleText.h"
#include "tools/quelmtool/QuelmTool.h"

namespace {

// The paths stand for the interfaces present at both censuses; waits take no time here.
class PathListSystem : public ChooserSystem {
public:
    explicit PathListSystem(std::vector<std::u16string> paths) : paths(std::move(paths)) {}

    void Wait(uint32_t) override {}
    void EnumerateHidInterfaces(const std::function<void(std::u16string_view devicePath)>& visit) override {
        for (const std::u16string& path : paths) visit(path);
    }
    void DebugOutputW(std::u16string_view line) override { printLine("debug: " + quoted(std::u16string(line))); }
    void DebugOutputA(std::string_view line) override {
        printLine("debug: " + quoted(std::u16string(line.begin(), line.end())));
    }
    void ShowMessage(std::u16string_view caption, std::u16string_view text) override {
        printLine("message: " + quoted(std::u16string(caption)) + " " + quoted(std::u16string(text)));
    }
    void Open(const std::u16string& path) override { printLine("start: " + quoted(path)); }

private:
    std::vector<std::u16string> paths;
};

}  // namespace

int runCensusCommand(const std::vector<std::u16string>& arguments) {
    std::optional<std::u16string> pathsFile;
    int64_t language = 1033;
    for (size_t k = 0; k < arguments.size(); ++k) {
        if (arguments[k] == u"--lang") {
            if (k + 1 == arguments.size()) return usageError();
            const auto value = numberArgument(arguments[++k], false, 0, 0xFFFF);
            if (!value) return usageError();
            language = *value;
        } else if (!pathsFile && !arguments[k].starts_with(u"--")) {
            pathsFile = arguments[k];
        } else {
            return usageError();
        }
    }
    if (!pathsFile) return usageError();

    std::vector<std::u16string> paths;
    if (!readLines(*pathsFile, paths)) {
        fputs("quelmtool: cannot read the paths file\n", stderr);
        return 1;
    }
    // Every interface has a path; an empty line is no interface.
    std::erase(paths, std::u16string());
    PathListSystem system(std::move(paths));
    RunChooser(system, std::u16string(u"C:\\Tools\\"), static_cast<uint16_t>(language));
    return 0;
}
