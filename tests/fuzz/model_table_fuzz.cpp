// libFuzzer target over the model table file: the loader and the counter's write-back, on arbitrary
// bytes as QuelmPair.xml.
//
// Input layout:
//   byte 0  bits 0-1: the ANSI code page: 1252, 936, 932, 1251
//   byte 1  the counter written back (with the next byte, little-endian)
//   rest    the file
//
// Checked on every input: the table the loader fills holds at most 100 models, each slot marked
// and its two text fields ended within their size, the slots after the last model untouched, the
// list and the slots the same length, the counter in its range, and at most one message per
// numeric field; that a counter save that fails leaves the file's bytes as they were; and that
// writing the counter back changes nothing but the counter: loading the file again gives the same
// models, list and messages and the counter written, wherever the file's encoding can hold its
// text and write its own declaration, and no zero byte hides its head from a read. Any broken rule
// prints what failed and aborts, which libFuzzer reports as a crash.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/ModelTableFile.h"
#include "tests/support/RecordingPrompts.h"
#include "tests/support/TempDirectory.h"
#include "text/CodePages.h"
#include "xml/XmlDocument.h"

namespace {

[[noreturn]] void failed(const char* rule, int line) {
    std::fprintf(stderr, "model_table_fuzz:%d: %s\n", line, rule);
    std::fflush(stderr);
    std::abort();
}
#define CHECK(condition) \
    if (!(condition)) failed(#condition, __LINE__)

void checkTable(const ModelTable& table, const RecordingPrompts& prompts) {
    CHECK(table.modelCount() <= ModelTable::SlotCount);
    for (int i = 0; i < ModelTable::SlotCount; ++i) {
        const ST_MODEL_CODE& slot = table.slots[static_cast<size_t>(i)];
        if (i < table.modelCount()) {
            CHECK(slot.marker == ModelTable::LoadedModelMarker);
            CHECK(slot.name[sizeof slot.name - 1] == 0);
            CHECK(slot.string[sizeof slot.string - 1] == 0);
        } else {
            static const ST_MODEL_CODE empty{};
            CHECK(std::memcmp(&slot, &empty, sizeof slot) == 0);
        }
    }
    CHECK(ModelTable::rfidInRange(table.rfidCounter));
    CHECK(prompts.events.size() <= static_cast<size_t>(table.modelCount()) * 10 + 1);
}

bool sameModels(const ModelTable& a, const ModelTable& b) {
    if (a.modelList.size() != b.modelList.size()) return false;
    for (size_t i = 0; i < a.modelList.size(); ++i)
        if (a.modelList[i].name != b.modelList[i].name || a.modelList[i].oldpid != b.modelList[i].oldpid ||
            a.modelList[i].oldvid != b.modelList[i].oldvid)
            return false;
    return std::memcmp(a.slots.data(), b.slots.data(), sizeof a.slots) == 0;
}

// Whether a save of the file in its own encoding loses characters, as the engine reports: those a
// read made of bytes invalid in it (they come back as '?', and "a?=" is no longer the attribute
// "a\uFFFD="), and those of an encoding that a zero byte or a damaged declaration hid from the read.
bool saveLosesCharacters(const TempDirectory& folder) {
    XmlDocument probe;
    return probe.load(folder.file(u"QuelmPair.xml")) && probe.save(folder.file(u"probe.xml")) &&
           probe.report.find(u"chars lost") != std::u16string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    static const unsigned codePages[] = {1252, 936, 932, 1251};
    CodePages::setAnsiCodePage(codePages[data[0] & 3]);
    const auto counter = static_cast<uint16_t>(data[1] | data[2] << 8);
    static const TempDirectory folder;
    const std::string file(reinterpret_cast<const char*>(data + 3), size - 3);
    folder.write(u"QuelmPair.xml", file);
    const std::u16string path = folder.file(u"QuelmPair.xml");

    ModelTable first;
    RecordingPrompts firstPrompts;
    LoadModelTable(path, first, firstPrompts);
    checkTable(first, firstPrompts);
    const bool lossy = saveLosesCharacters(folder);

    ModelTable written = first;
    written.rfidCounter = ModelTable::rfidInRange(counter) ? counter : ModelTable::FirstRfid;
    const CounterSaveResult saved = SaveRfidCounter(path, written);
    if (!saved) CHECK(folder.read(u"QuelmPair.xml") == file);

    ModelTable again;
    RecordingPrompts againPrompts;
    LoadModelTable(path, again, againPrompts);
    checkTable(again, againPrompts);
    // A declared encoding that writes its own declaration in other bytes than ASCII (UTF-7, EBCDIC)
    // cannot be read back from its own bytes at all. And a read looks for a byte-order mark and a
    // declaration in the bytes as they are, zeros included, while the text it makes has its zero
    // bytes dropped: a zero byte in the first kilobyte may hide from the read what the save then
    // writes plainly ("\0\xFE\xFF..." comes back with a UTF-16 mark).
    const bool declarationHidden = file.starts_with("<?xml") && !folder.read(u"QuelmPair.xml").starts_with("<?xml");
    const bool zeroInHead = file.substr(0, 1024).find('\0') != std::string::npos;
    if (lossy || declarationHidden || zeroInHead) return 0;
    CHECK(sameModels(first, again));
    CHECK(againPrompts.events == firstPrompts.events);
    // The loader reads the element the save writes.
    CHECK(again.rfidCounter == (saved ? written.rfidCounter : first.rfidCounter));
    return 0;
}
