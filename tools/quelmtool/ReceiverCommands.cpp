// quelmtool block: the exact register sequence a model or a group writes, against the simulated
// receiver in memory. quelmtool discover: the receiver questions answered for a list of paths.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "model/ModelTableFile.h"
#include "receiver/CodeWriter.h"
#include "receiver/HidDevice.h"
#include "simulator/RecordingPacer.h"
#include "simulator/SimulatedDriverIo.h"
#include "tools/quelmtool/Arguments.h"
#include "tools/quelmtool/ConsolePrompts.h"
#include "tools/quelmtool/ConsoleText.h"
#include "tools/quelmtool/QuelmTool.h"
#include "xml/FileSystem.h"

namespace {

// Filled by parseBlockOptions. An empty id, serial or date means that the option was not given,
// which a plain number could not show.
struct BlockOptions {
    std::u16string modelFile;
    std::optional<int64_t> id;
    IdentifierPair pair = IdentifierPair::New;
    // pair has a default, so only this flag tells whether --pair was given; the closing check
    // needs it for both forms.
    bool pairGiven = false;
    bool owner = false;
    std::vector<int32_t> group;
    std::optional<int64_t> serial;
    std::optional<LocalDate> date;
    bool answer = true;
    std::vector<std::pair<int64_t, int64_t>> faults;  // register, verifications to fail
};

// The length and both hyphens are checked first, since substr throws when it starts beyond the end
// of a short text. 2024-03-09 is cut into 2024, 03 and 09.
std::optional<LocalDate> dateOf(const std::u16string& text) {
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-') return std::nullopt;
    const std::u16string_view date = text;
    const auto year = numberArgument(date.substr(0, 4), false, 0, 9999),
               month = numberArgument(date.substr(5, 2), false, 1, 12),
               day = numberArgument(date.substr(8, 2), false, 1, 31);
    if (!year || !month || !day) return std::nullopt;
    return LocalDate{static_cast<uint16_t>(*year), static_cast<uint16_t>(*month), static_cast<uint16_t>(*day)};
}

// Reads the words from left to right, then checks that together they make one of two forms. A
// repeated option replaces its earlier value, except --group and --fail, which add to their lists;
// a second file name is refused. --acp takes effect at once, even if a later word is wrong.
bool parseBlockOptions(const std::vector<std::u16string>& arguments, BlockOptions& options) {
    for (size_t k = 0; k < arguments.size(); ++k) {
        const std::u16string& word = arguments[k];
        const bool hasValue = k + 1 < arguments.size();
        // Only looked at here, not yet consumed: --owner and the file name leave the next word for
        // the next round.
        const std::u16string value = hasValue ? arguments[k + 1] : u"";
        if (word == u"--owner") {
            options.owner = true;
            continue;
        }
        if (!word.starts_with(u"--")) {
            if (!options.modelFile.empty()) return false;
            options.modelFile = word;
            continue;
        }
        // The options from here on take a value, so one at the end of the line fails. The step
        // past the value keeps it from being read as a word of its own.
        if (!hasValue) return false;
        ++k;
        if (word == u"--id") {
            options.id = numberArgument(value, true, 0, 0xFFFF);
            if (!options.id) return false;
        } else if (word == u"--pair") {
            if (value != u"old" && value != u"new") return false;
            options.pair = value == u"old" ? IdentifierPair::Old : IdentifierPair::New;
            options.pairGiven = true;
        } else if (word == u"--group") {
            // The test is <= so that the empty piece after a trailing comma still reaches
            // numberArgument, which refuses it. 12,34 gives 0x12 and 0x34; from goes 0, 3, 6 and
            // the loop ends past size 5. An empty value fails in the same way.
            for (size_t from = 0; from <= value.size();) {
                const size_t comma = std::min(value.find(u',', from), value.size());
                const auto id = numberArgument(std::u16string_view(value).substr(from, comma - from), true, 0, 0xFFFF);
                if (!id) return false;
                options.group.push_back(static_cast<int32_t>(*id));
                from = comma + 1;
            }
        } else if (word == u"--serial") {
            options.serial = numberArgument(value, false, 0, 0xFFFF);
            if (!options.serial) return false;
        } else if (word == u"--date") {
            options.date = dateOf(value);
            if (!options.date) return false;
        } else if (word == u"--answer") {
            if (value != u"yes" && value != u"no") return false;
            options.answer = value == u"yes";
        } else if (word == u"--acp") {
            if (!takeAnsiCodePage(value)) return false;
        } else if (word == u"--fail") {
            const size_t colon = value.find(u':');
            if (colon == std::u16string::npos) return false;
            const std::u16string_view fault = value;
            // The register is decimal unless prefixed: 10:3 means register 10 and 0x10:3 register
            // 16. The upper bound on times keeps the later cast to int32_t exact.
            const auto reg = numberArgument(fault.substr(0, colon), false, 0, 255),
                       times = numberArgument(fault.substr(colon + 1), false, -1, INT32_MAX);
            if (!reg || !times) return false;
            options.faults.emplace_back(*reg, *times);
        } else {
            return false;
        }
    }
    // Exactly one form may hold. An id without --pair is neither, and a group refuses --id, --pair
    // and --owner alike.
    const bool single = options.id && options.pairGiven && options.group.empty();
    const bool group = !options.id && !options.pairGiven && !options.owner && !options.group.empty();
    return !options.modelFile.empty() && (single || group);
}

// The paths of a file, one per line, as the enumeration would list them.
class PathFile : public HidInterfaces {
public:
    std::vector<std::u16string> paths;
    // Goes in file order and stops at the first path the visitor accepts, so later paths are not
    // visited.
    bool findPath(const std::function<bool(const std::u16string& path)>& visit) override {
        for (const std::u16string& path : paths)
            if (visit(path)) return true;
        return false;
    }
};

}  // namespace

// Adds to lines without clearing it, and leaves it untouched when the file cannot be opened.
bool readLines(const std::u16string& path, std::vector<std::u16string>& lines) {
    FILE* file = FileSystem::openFile(path, false);
    if (!file) return false;
    std::string bytes;
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
    fclose(file);
    // Splitting bytes before decoding works because 0x0A in UTF-8 is always a line feed. A blank
    // line gives an empty string, the last line needs no line feed, and a final line feed adds no
    // extra line.
    for (size_t from = 0; from < bytes.size();) {
        size_t end = std::min(bytes.find('\n', from), bytes.size());
        const size_t next = end + 1;
        // Without end > from, a blank line would look back into the line before it, or before the
        // start of the buffer.
        if (end > from && bytes[end - 1] == '\r') --end;
        lines.push_back(utf16Of(bytes.substr(from, end - from)));
        from = next;
    }
    return true;
}

// Runs the code writer against the simulated driver. Driver and pacer get the same print function,
// so their lines share one output. The writer's result is printed, not returned: the exit code is
// 0 whatever it is.
int runBlockCommand(const std::vector<std::u16string>& arguments, LocalDate today) {
    BlockOptions options;
    if (!parseBlockOptions(arguments, options)) return usageError();

    // The loader's prompts keep the defaults, with no owner field and the answer Yes; --answer
    // applies only to the prompts made further down.
    ConsolePrompts loaderPrompts;
    ModelTable table;
    LoadModelTable(options.modelFile, table, loaderPrompts);
    // Set after the load, so that --serial has the last word on the counter.
    if (options.serial) table.rfidCounter = static_cast<uint16_t>(*options.serial);

    auto print = [](const std::string& line) { printLine(line); };
    SimulatedDriverIo io(print);
    // If --fail names a register twice, the later count stands.
    for (const auto& [reg, times] : options.faults) io.receiver().failsLeft[reg] = static_cast<int32_t>(times);
    RecordingPacer pacer(print, options.date ? *options.date : today);
    ConsolePrompts prompts(true, options.answer);
    DriverChannel channel(io, pacer, prompts);
    CodeWriter writer(table, channel, pacer, prompts);

    int owner = 0;  // stands for the page's window
    channel.Open();
    // The parser let through just one form, so without an id the group holds at least one entry. A
    // group always gets an owner, a single model only with --owner.
    const int result =
        options.id
            ? writer.WriteModelCode(options.owner ? &owner : nullptr, static_cast<int32_t>(*options.id), options.pair)
            : writer.WriteModelGroup(&owner, options.group.data(), static_cast<int>(options.group.size()));
    channel.Close();
    printLine("result: " + std::to_string(result));
    return 0;
}

int runDiscoverCommand(const std::vector<std::u16string>& arguments) {
    if (arguments.size() != 1) return usageError();
    PathFile paths;
    if (!readLines(arguments[0], paths.paths)) {
        fputs("quelmtool: cannot read the paths file\n", stderr);
        return 1;
    }
    // readLines keeps blank lines as empty strings. They go before the first question, so that
    // none is offered as an interface.
    std::erase(paths.paths, std::u16string());
    CHidDevice hid(paths);
    auto answer = [](const char* question, bool yes) {
        printLine(std::string(question) + ": " + (yes ? "true" : "false"));
    };
    answer("HasAnyReceiver", hid.HasAnyReceiver());
    answer("HasReceiver05D8", hid.HasReceiver05D8());
    answer("HasReceiver0538", hid.HasReceiver0538());
    answer("HasReceiver05DA", hid.HasReceiver05DA());
    answer("HasVid04FCReceiver", hid.HasVid04FCReceiver());
    return 0;
}
