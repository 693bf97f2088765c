// Loading documents in double-byte code pages: the whole read of a file that declares its encoding
// (read, decode to UTF-16), the decode alone from bytes in memory, and as a yardstick glibc's iconv
// alone, converting into one reused 64 KiB buffer. The documents are made here, byte by byte from
// code ranges where every pair is assigned, so the decoder under test never builds its own input.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "text/CodePages.h"
#include "xml/XmlDocument.h"

namespace {

constexpr size_t DocumentBytes = size_t(50) << 20;

struct Page {
    const char* name;  // as the declaration names it
    const char* iconvName;
    unsigned codePage;
    unsigned char leadLow, leadHigh, trailLow, trailHigh;  // a block of assigned pairs
};

// Shift_JIS: kanji of JIS level 1 (rows 0x88 to 0x97, trail bytes 0x40 to 0x7E).
// GBK: hanzi of GB2312 level 1 (rows 0xB0 to 0xD6, trail bytes 0xA1 to 0xFE).
constexpr Page pages[] = {
    {"shift_jis", "CP932", 932, 0x89, 0x97, 0x40, 0x7E},
    {"gbk", "CP936", 936, 0xB0, 0xD6, 0xA1, 0xFE},
};

// Paragraphs of 60 double-byte characters among ASCII markup, as a table of texts would hold them.
std::string makeDocument(const Page& page) {
    std::string bytes = "<?xml version=\"1.0\" encoding=\"" + std::string(page.name) + "\"?>\n<texts>\n";
    bytes.reserve(DocumentBytes + 256);
    unsigned lead = page.leadLow;
    unsigned trail = page.trailLow;
    for (size_t paragraph = 0; bytes.size() < DocumentBytes; ++paragraph) {
        bytes += "  <p id=\"" + std::to_string(paragraph) + "\" lang=\"x\">";
        for (int k = 0; k < 60; ++k) {
            bytes += static_cast<char>(lead);
            bytes += static_cast<char>(trail);
            if (++trail > page.trailHigh) {
                trail = page.trailLow;
                if (++lead > page.leadHigh) lead = page.leadLow;
            }
            if (k % 20 == 19) bytes += " (note) ";
        }
        bytes += "</p>\n";
    }
    bytes += "</texts>\n";
    return bytes;
}

class DocumentFile {
public:
    explicit DocumentFile(const std::string& bytes) {
        path = std::filesystem::temp_directory_path() / ("quelm-codepage-bench-" + std::to_string(counter++) + ".xml");
        if (FILE* file = std::fopen(path.c_str(), "wb")) {
            ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
            ok = std::fclose(file) == 0 && ok;
        }
    }
    ~DocumentFile() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    DocumentFile(const DocumentFile&) = delete;
    DocumentFile& operator=(const DocumentFile&) = delete;
    std::u16string widePath() const {
        const std::string narrow = path.string();
        return std::u16string(narrow.begin(), narrow.end());
    }
    bool ok = false;

private:
    static inline int counter = 0;
    std::filesystem::path path;
};

// The file's read as a load does it, parse left out: open, detect, read, decode.
void ReadFile(benchmark::State& state, const Page& page) {
    const std::string bytes = makeDocument(page);
    const DocumentFile file(bytes);
    if (!file.ok) {
        state.SkipWithError("cannot write the document");
        return;
    }
    const std::u16string path = file.widePath();
    std::u16string text;
    std::u16string report;
    for (auto _ : state) {
        if (!XmlDocument::readDocumentFile(path, text, &report, nullptr)) state.SkipWithError("the read failed");
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    state.counters["units"] = static_cast<double>(text.size());
}

void Decode(benchmark::State& state, const Page& page) {
    const std::string bytes = makeDocument(page);
    size_t units = 0;
    for (auto _ : state) {
        const auto text = CodePages::decode(page.codePage, bytes);
        if (!text) state.SkipWithError("the decode failed");
        units = text ? text->size() : 0;
        benchmark::DoNotOptimize(units);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    state.counters["units"] = static_cast<double>(units);
}

// The converter alone: no text is kept, so the output never leaves the cache.
void IconvAlone(benchmark::State& state, const Page& page) {
    const std::string bytes = makeDocument(page);
    const iconv_t converter = iconv_open("UTF-16LE", page.iconvName);
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        state.SkipWithError("no converter");
        return;
    }
    std::string buffer(64 * 1024, '\0');
    size_t units = 0;
    for (auto _ : state) {
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(bytes.data());
        size_t inLeft = bytes.size();
        units = 0;
        while (inLeft > 0) {
            char* out = buffer.data();
            size_t outLeft = buffer.size();
            const size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
            units += (buffer.size() - outLeft) / 2;
            if (result == static_cast<size_t>(-1) && errno != E2BIG) {
                state.SkipWithError("the conversion failed");
                break;
            }
        }
        benchmark::DoNotOptimize(units);
    }
    iconv_close(converter);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    state.counters["units"] = static_cast<double>(units);
}

}  // namespace

int main(int argc, char** argv) {
    for (const Page& page : pages) {
        const std::string name = std::to_string(page.codePage);
        benchmark::RegisterBenchmark(("ReadFile/" + name).c_str(), ReadFile, page)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Decode/" + name).c_str(), Decode, page)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("IconvAlone/" + name).c_str(), IconvAlone, page)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
