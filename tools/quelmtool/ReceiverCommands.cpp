// quelmtool block: the exact register sequence a model or a group writes, against the simulated
// receiver in memory. quelmtool discover: the receiver questions answered for a list of paths.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "model/ModelTableFile.h"
#include "receiver/CodeWriter.h"
#include "receiver/HidDevice.h"
#include "simulator/SimulatedBench.h"
#include "tools/quelmtool/ConsolePrompts.h"
#include "tools/quelmtool/ConsoleText.h"
#include "tools/quelmtool/QuelmTool.h"
#include "text/CodePages.h"
#include "xml/FileSystem.h"

namespace {

// A whole number in decimal, or in hexadecimal with hexadecimal = true or a 0x prefix.
std::optional<long> numberOf(std::u16string text, bool hexadecimal) {
    bool negative = false;
    if (!text.empty() && text[0] == u'-') {
        negative = true;
        text.erase(0, 1);
    }
    if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
        hexadecimal = true;
        text.erase(0, 2);
    }
    if (text.empty() || text.size() > 8) return std::nullopt;
    long value = 0;
    for (char16_t c : text) {
        int digit = -1;
        if (c >= u'0' && c <= u'9') digit = c - u'0';
        else if (hexadecimal && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (hexadecimal && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0) return std::nullopt;
        value = value * (hexadecimal ? 16 : 10) + digit;
    }
    return negative ? -value : value;
}

struct BlockOptions {
    std::u16string modelFile;
    std::optional<long> id;
    IdentifierPair pair = IdentifierPair::New;
    bool pairGiven = false;
    bool owner = false;
    std::vector<int32_t> group;
    std::optional<long> serial;
    std::optional<LocalDate> date;
    bool answer = true;
    std::vector<std::pair<long, long>> faults;  // register, verifications to fail
};

std::optional<LocalDate> dateOf(const std::u16string& text) {
    if (text.size() != 10 || text[4] != u'-' || text[7] != u'-') return std::nullopt;
    const auto year = numberOf(text.substr(0, 4), false), month = numberOf(text.substr(5, 2), false),
               day = numberOf(text.substr(8, 2), false);
    if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
    return LocalDate{static_cast<uint16_t>(*year), static_cast<uint16_t>(*month), static_cast<uint16_t>(*day)};
}

bool parseBlockOptions(const std::vector<std::u16string>& arguments, BlockOptions& options) {
    for (size_t k = 0; k < arguments.size(); ++k) {
        const std::u16string& word = arguments[k];
        const bool hasValue = k + 1 < arguments.size();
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
        if (!hasValue) return false;
        ++k;
        if (word == u"--id") {
            options.id = numberOf(value, true);
            if (!options.id || *options.id < 0 || *options.id > 0xFFFF) return false;
        } else if (word == u"--pair") {
            if (value != u"old" && value != u"new") return false;
            options.pair = value == u"old" ? IdentifierPair::Old : IdentifierPair::New;
            options.pairGiven = true;
        } else if (word == u"--group") {
            for (size_t from = 0; from <= value.size();) {
                const size_t comma = std::min(value.find(u',', from), value.size());
                const auto id = numberOf(value.substr(from, comma - from), true);
                if (!id || *id < 0 || *id > 0xFFFF) return false;
                options.group.push_back(static_cast<int32_t>(*id));
                from = comma + 1;
            }
        } else if (word == u"--serial") {
            options.serial = numberOf(value, false);
            if (!options.serial || *options.serial < 0 || *options.serial > 0xFFFF) return false;
        } else if (word == u"--date") {
            options.date = dateOf(value);
            if (!options.date) return false;
        } else if (word == u"--answer") {
            if (value != u"yes" && value != u"no") return false;
            options.answer = value == u"yes";
        } else if (word == u"--acp") {
            const auto codePage = numberOf(value, false);
            if (!codePage || *codePage <= 0) return false;
            CodePages::setAnsiCodePage(static_cast<unsigned>(*codePage));
        } else if (word == u"--fail") {
            const size_t colon = value.find(u':');
            if (colon == std::u16string::npos) return false;
            const auto reg = numberOf(value.substr(0, colon), false), times = numberOf(value.substr(colon + 1), false);
            if (!reg || !times || *reg < 0 || *reg > 255 || *times < -1) return false;
            options.faults.emplace_back(*reg, *times);
        } else {
            return false;
        }
    }
    const bool single = options.id && options.pairGiven && options.group.empty();
    const bool group = !options.id && !options.pairGiven && !options.owner && !options.group.empty();
    return !options.modelFile.empty() && (single || group);
}

LocalDate today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return {static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon + 1),
            static_cast<uint16_t>(local.tm_mday)};
}

// The lines of a UTF-8 file, without their line ends; false when it cannot be read.
bool readLines(const std::u16string& path, std::vector<std::u16string>& lines) {
    FILE* file = FileSystem::openFile(path, false);
    if (!file) return false;
    std::string bytes;
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
    fclose(file);
    for (size_t from = 0; from < bytes.size();) {
        size_t end = std::min(bytes.find('\n', from), bytes.size());
        const size_t next = end + 1;
        if (end > from && bytes[end - 1] == '\r') --end;
        lines.push_back(utf16Of(bytes.substr(from, end - from)));
        from = next;
    }
    return true;
}

// The paths of a file, one per line, as the enumeration would list them.
class PathFile : public HidInterfaces {
public:
    std::vector<std::u16string> paths;
    bool findPath(const std::function<bool(const std::u16string& path)>& visit) override {
        for (const std::u16string& path : paths)
            if (visit(path)) return true;
        return false;
    }
};

}  // namespace

int runBlockCommand(const std::vector<std::u16string>& arguments) {
    BlockOptions options;
    if (!parseBlockOptions(arguments, options)) return usageError();

    ConsolePrompts loaderPrompts;
    ModelTable table;
    LoadModelTable(options.modelFile, table, loaderPrompts);
    if (options.serial) table.rfidCounter = static_cast<uint16_t>(*options.serial);

    auto print = [](const std::string& line) { printLine(line); };
    SimulatedDriverIo io(print);
    for (const auto& [reg, times] : options.faults) io.receiver().failsLeft[reg] = static_cast<int32_t>(times);
    RecordingPacer pacer(print, options.date ? *options.date : today());
    ConsolePrompts prompts(true, options.answer);
    DriverChannel channel(io, pacer, prompts);
    CodeWriter writer(table, channel, pacer, prompts);

    int owner = 0;  // stands for the page's window
    channel.Open();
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
