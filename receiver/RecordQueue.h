// The production record loses no line. A line that cannot be written (a spreadsheet holds the record locked
// for hours, the disk is full) is kept, in the side file beside the record at once, and the kept lines go in
// before the next line, in their order. Lines still kept at the close (or a kill) stay in the side file, which
// the next start puts into the record first. The operator is told once per failure spell, once more when the kept lines
// are in, and how many lines are lost only when even the side file cannot take them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/MessageTexts.h"
#include "platform/RecordFiles.h"
#include "platform/UserPrompts.h"

class RecordQueue {
public:
    RecordQueue(RecordFiles& files, const MessageTexts& texts);

    // The side file's lines the record lacks, the kept lines, then this one: the line was made when its attempt
    // happened, so it carries that time however late it goes in. False when it is kept.
    bool Add(std::string line, UserPrompts& prompts, OwnerWindow owner);
    // The same without a new line; at start, the side file's lines go into the record.
    bool Flush(UserPrompts& prompts, OwnerWindow owner);
    // The lines still kept go to the side file, behind what it holds already; the operator is told how many
    // even it cannot take.
    void Close(UserPrompts& prompts, OwnerWindow owner);

    size_t keptLines() const { return kept.size(); }

private:
    struct Failure {
        RecordFile file;
        std::u16string reason;
    };

    // Tells the operator when a failure spell begins and when it ends; newLines is 1 for a line of this call,
    // which was never kept.
    bool drain(size_t newLines, UserPrompts& prompts, OwnerWindow owner);
    std::optional<Failure> writeKept();
    std::optional<Failure> takeSideFile();
    // Appends the kept lines the side file lacks to it, in their order.
    RecordFileResult keepInSideFile();
    // Drops the first count kept lines, which are in the record now.
    void written(size_t count);
    void tell(UserPrompts& prompts, OwnerWindow owner, const std::u16string& text) const;

    RecordFiles& files;
    const MessageTexts& texts;
    // In their order. The first sideLines of them are in the side file too: once they are in the record, the
    // side file goes, and only then may any other line follow them there.
    std::vector<std::string> kept;
    size_t sideLines = 0;
    bool sideFileRead = false;
    // On the disk still, every line of it in the record or among the first sideLines.
    bool sideFileLeft = false;
    bool failing = false;
    size_t keptWrittenInSpell = 0;
    size_t linesWritten = 0;
};

// Beside the record: QuelmPair-log.csv keeps its lines for the next run in QuelmPair-log.pending.csv.
std::u16string RecordSideFilePath(std::u16string_view recordPath);

// The lines of a record's text, each with its line end (a line end inside quotes belongs to its field), without
// the byte-order mark, the header and empty lines; a cut-off last line gets its line end.
std::vector<std::string> SplitRecordLines(std::string_view text);

// How many of the first lines the record's end holds already, in their order: a run that put them into the
// record was stopped before it could remove the side file.
size_t LinesAtRecordEnd(std::string_view recordEnd, const std::vector<std::string>& lines);
