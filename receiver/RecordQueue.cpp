#include "receiver/RecordQueue.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>

#include "model/ModelTableFile.h"
#include "receiver/ProductionRecord.h"
#include "text/Ascii.h"

namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

}  // namespace

RecordQueue::RecordQueue(RecordFiles& files, const MessageTexts& texts) : files(files), texts(texts) {}

bool RecordQueue::Add(std::string line, UserPrompts& prompts, OwnerWindow owner) {
    kept.push_back(std::move(line));
    return drain(1, prompts, owner);
}

bool RecordQueue::Flush(UserPrompts& prompts, OwnerWindow owner) { return drain(0, prompts, owner); }

bool RecordQueue::drain(size_t newLines, UserPrompts& prompts, OwnerWindow owner) {
    const size_t before = linesWritten;
    const std::optional<Failure> failure = writeKept();
    const size_t count = linesWritten - before;
    if (failure) {
        // Onto the disk at once, not only at the close: a kill or a power cut during a spell that lasts hours
        // must not take the lines with it. What the side file cannot take stays kept for the close.
        keepInSideFile();
        // Whatever went in before the failure was kept already, if a spell had begun: the new line is the last
        // and stays kept.
        if (failing) {
            keptWrittenInSpell += count;
        } else {
            failing = true;
            keptWrittenInSpell = 0;
            tell(prompts, owner, FillIn(texts.msg_record_not_written, {files.path(failure->file), failure->reason}));
        }
        return false;
    }
    if (failing) {
        failing = false;
        keptWrittenInSpell += count - newLines;
        tell(prompts, owner,
             FillIn(texts.msg_record_written_again,
                    {files.path(RecordFile::Record), decimalText(static_cast<int64_t>(keptWrittenInSpell))}));
    }
    return true;
}

std::optional<RecordQueue::Failure> RecordQueue::writeKept() {
    if (!sideFileRead) {
        if (std::optional<Failure> failure = takeSideFile()) return failure;
    }
    // The side file's lines alone first, and the side file removed before any other line follows them: a run
    // stopped in between leaves the record ending with them, which the next start sees.
    if (sideLines > 0) {
        const RecordFileResult result = files.append(RecordFile::Record, std::span(kept).first(sideLines));
        const size_t count = std::min(result.lines, sideLines);
        sideLines -= count;
        written(count);
        if (sideLines > 0) return Failure{RecordFile::Record, result.failure};
    }
    if (sideFileLeft) {
        std::u16string failure = files.remove(RecordFile::Side);
        if (!failure.empty()) return Failure{RecordFile::Side, std::move(failure)};
        sideFileLeft = false;
    }
    if (kept.empty()) return std::nullopt;
    const RecordFileResult result = files.append(RecordFile::Record, kept);
    written(result.lines);
    if (!kept.empty()) return Failure{RecordFile::Record, result.failure};
    return std::nullopt;
}

std::optional<RecordQueue::Failure> RecordQueue::takeSideFile() {
    std::string side;
    std::u16string failure = files.readEnd(RecordFile::Side, SIZE_MAX, side);
    if (!failure.empty()) return Failure{RecordFile::Side, std::move(failure)};
    const std::vector<std::string> lines = SplitRecordLines(side);
    size_t inRecord = 0;
    if (!lines.empty()) {
        size_t length = 0;
        for (const std::string& line : lines) length += line.size();
        std::string recordEnd;
        failure = files.readEnd(RecordFile::Record, length, recordEnd);
        if (!failure.empty()) return Failure{RecordFile::Record, std::move(failure)};
        inRecord = LinesAtRecordEnd(recordEnd, lines);
    }
    kept.insert(kept.begin(), lines.begin() + static_cast<std::ptrdiff_t>(inRecord), lines.end());
    sideLines = lines.size() - inRecord;
    sideFileLeft = !side.empty();
    sideFileRead = true;
    return std::nullopt;
}

void RecordQueue::written(size_t count) {
    count = std::min(count, kept.size());
    kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(count));
    linesWritten += count;
}

RecordFileResult RecordQueue::keepInSideFile() {
    // The side file holds its own lines already.
    const size_t first = sideLines;
    if (kept.size() == first) return {};
    const RecordFileResult result = files.append(RecordFile::Side, std::span(kept).subspan(first));
    const size_t saved = std::min(result.lines, kept.size() - first);
    if (sideFileRead) {
        sideLines = first + saved;
        sideFileLeft = sideFileLeft || saved > 0;
    } else {
        // The side file is read before anything else is written: those lines come from there now, still
        // ahead of the ones it could not take.
        kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(saved));
    }
    return result;
}

void RecordQueue::Close(UserPrompts& prompts, OwnerWindow owner) {
    const RecordFileResult result = keepInSideFile();
    const size_t lost = kept.size() - (sideFileRead ? sideLines : 0);
    if (lost > 0)
        tell(prompts, owner,
             FillIn(texts.msg_record_lines_lost,
                    {decimalText(static_cast<int64_t>(lost)), files.path(RecordFile::Side), result.failure}));
}

void RecordQueue::tell(UserPrompts& prompts, OwnerWindow owner, const std::u16string& text) const {
    prompts.showMessage(owner, ApplicationName, text, PromptIcon::Warning);
}

std::u16string RecordSideFilePath(std::u16string_view recordPath) {
    constexpr std::u16string_view extension = u".csv";
    std::u16string_view stem = recordPath;
    if (stem.size() >= extension.size() &&
        equalsIgnoringAsciiCase(stem.substr(stem.size() - extension.size()), extension))
        stem.remove_suffix(extension.size());
    return std::u16string(stem) + u".pending.csv";
}

std::vector<std::string> SplitRecordLines(std::string_view text) {
    if (text.starts_with(Utf8Bom)) text.remove_prefix(Utf8Bom.size());
    std::vector<std::string> lines;
    std::string line;
    bool quoted = false;
    for (const char c : text) {
        line += c;
        if (c == '"') quoted = !quoted;
        if (c != '\n' || quoted) continue;
        if (line != "\r\n" && line != "\n") lines.push_back(line);
        line.clear();
    }
    // Cut off by a power cut: kept on a line of its own.
    if (!line.empty() && line != "\r") lines.push_back(line.ends_with('\r') ? line + "\n" : line + "\r\n");
    if (!lines.empty() && (lines.front() == ProductionHeaderLine() || lines.front() == ProductionHeaderLine(true)))
        lines.erase(lines.begin());
    return lines;
}

size_t LinesAtRecordEnd(std::string_view recordEnd, const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& line : lines) joined += line;
    size_t length = joined.size();
    for (size_t count = lines.size(); count > 0; --count) {
        if (recordEnd.ends_with(std::string_view(joined).substr(0, length))) return count;
        length -= lines[count - 1].size();
    }
    return 0;
}
