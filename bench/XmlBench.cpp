// XmlDocument against pugixml on the same generated documents. Every throughput figure divides
// the UTF-8 size of the document's file by the time, whatever form the engine reads, so the
// MB/s of the two engines compare the same document.
//
//   Ours/ParseUtf16            parse() of the UTF-16 text already in memory. The text is swapped
//                              into the document (no copy), so only the parse is timed.
//   Ours/AssignParseUtf16      the same with `doc.text = text` timed as well: a copy into the
//                              document's existing storage, then the parse.
//   Pugi/ParseUtf8             load_buffer of the UTF-8 bytes in memory (pugixml copies them),
//                              default options, one xml_document throughout (each load frees
//                              the previous tree inside the timed part).
//   Pugi/ParseUtf8InPlace      load_buffer_inplace of a fresh copy of the bytes; the copy is made
//                              outside the timed part, so this is pugixml's parse alone.
//   Ours/LoadFile, Pugi/LoadFile
//                              a new document loading the file (ours decodes UTF-8 to UTF-16),
//                              destroyed again inside the timed part.
//   Ours/VisitAll, Pugi/VisitAll
//                              every element of a parsed document, iteratively, reading its
//                              attribute "name" (ours as a decoded std::u16string).
//   Ours/ReadDevices, Pugi/ReadDevices
//                              model tables only: the rows under the root as the tools read them
//                              (findNext/findNextChild/childAttribute), reading each "name".
//
// Counters on the parse and load benchmarks of ours, per element:
//   index_bytes_per_element    indexCapacity * sizeof(ElementRecord) after one parse of a new document
//   used_bytes_per_element     nextFreeRecord * sizeof(ElementRecord)
//   reparsed_index_bytes_per_element
//                              indexCapacity after the document object has parsed the text again
//                              and again (Ours/ParseUtf16 only)
//   memory_bytes_per_element   the UTF-16 text's storage and the index's together
// and on Pugi/ParseUtf8 heap_bytes_per_element: what pugixml holds for the parsed document
// (its copy of the text, nodes and attributes), counted by its allocation hooks.
//
// Times are the thread's CPU time (user and system, so page faults count), except the in-place
// parse, which times itself around load_buffer_inplace only (the "manual_time" in its name).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/BenchDocuments.h"

extern char** environ;

namespace {

BenchDocuments* documents = nullptr;

// ---- pugixml's heap -------------------------------------------------------------------------
// The hooks are installed before any pugixml object exists and stay for the whole run; pugixml
// allocates whole pages, so the bookkeeping costs next to nothing.

size_t pugiHeapBytes = 0;
constexpr size_t HookHeader = alignof(std::max_align_t);

void* countingAllocate(size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(size + HookHeader));
    if (!block) return nullptr;
    std::memcpy(block, &size, sizeof size);
    pugiHeapBytes += size;
    return block + HookHeader;
}

void countingDeallocate(void* pointer) {
    if (!pointer) return;
    auto* block = static_cast<unsigned char*>(pointer) - HookHeader;
    size_t size;
    std::memcpy(&size, block, sizeof size);
    pugiHeapBytes -= size;
    std::free(block);
}

// ---- common --------------------------------------------------------------------------------

const BenchDocument& describe(size_t document) { return documents->documents()[document]; }

void setThroughput(benchmark::State& state, size_t document) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * describe(document).fileBytes);
}

int64_t elementsOf(const XmlDocument& doc) { return doc.nextFreeRecord - 1; }

void setIndexCounters(benchmark::State& state, const XmlDocument& doc) {
    const double elements = static_cast<double>(elementsOf(doc));
    const double record = sizeof(ElementRecord);
    state.counters["elements"] = elements;
    state.counters["index_bytes_per_element"] = doc.elementIndex.indexCapacity * record / elements;
    state.counters["used_bytes_per_element"] = doc.nextFreeRecord * record / elements;
    state.counters["memory_bytes_per_element"] =
        (static_cast<double>(doc.text.capacity()) * sizeof(char16_t) + doc.elementIndex.indexCapacity * record) /
        elements;
}

void fail(benchmark::State& state, const std::string& message) { state.SkipWithError(message.c_str()); }

// ---- parse and load -----------------------------------------------------------------------

void oursParseUtf16(benchmark::State& state, size_t document) {
    // Lent to the document for each parse and taken back after it: parse() only reads the text.
    std::u16string& text = documents->utf16(document);
    XmlDocument doc;
    doc.text.swap(text);
    // The first parse of a new document gives the index figures that a load leaves.
    const bool wellFormed = doc.parse();
    if (wellFormed) setIndexCounters(state, doc);
    doc.text.swap(text);
    if (!wellFormed) return fail(state, "not well-formed");

    for (auto _ : state) {
        doc.text.swap(text);
        benchmark::DoNotOptimize(doc.parse());
        doc.text.swap(text);
    }
    setThroughput(state, document);
    state.counters["reparsed_index_bytes_per_element"] =
        doc.elementIndex.indexCapacity * double(sizeof(ElementRecord)) / static_cast<double>(elementsOf(doc));
}

void oursAssignParseUtf16(benchmark::State& state, size_t document) {
    const std::u16string& text = documents->utf16(document);
    XmlDocument doc;
    // Once untimed, so that the loop copies into storage that exists: the figure is the copy and
    // the parse, not the first touch of fresh pages.
    doc.text = text;
    if (!doc.parse()) return fail(state, "not well-formed");
    for (auto _ : state) {
        doc.text = text;
        benchmark::DoNotOptimize(doc.parse());
    }
    setThroughput(state, document);
}

void pugiParseUtf8(benchmark::State& state, size_t document) {
    const std::string& bytes = documents->utf8(document);
    {
        // A document of its own for the heap figure, destroyed before the timed documents exist.
        const size_t before = pugiHeapBytes;
        pugi::xml_document doc;
        if (!doc.load_buffer(bytes.data(), bytes.size())) return fail(state, "pugixml: parse error");
        state.counters["heap_bytes_per_element"] =
            static_cast<double>(pugiHeapBytes - before) / static_cast<double>(documents->elementCount(document));
    }
    pugi::xml_document doc;
    for (auto _ : state) benchmark::DoNotOptimize(doc.load_buffer(bytes.data(), bytes.size()).status);
    setThroughput(state, document);
}

void pugiParseUtf8InPlace(benchmark::State& state, size_t document) {
    const std::string& bytes = documents->utf8(document);
    std::vector<char> copy(bytes.size());
    pugi::xml_document doc;
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());  // pugixml writes into the buffer it parses
        const auto started = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(doc.load_buffer_inplace(copy.data(), copy.size()).status);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
    setThroughput(state, document);
}

void oursLoadFile(benchmark::State& state, size_t document) {
    const std::u16string& path = describe(document).widePath;
    {
        XmlDocument doc;
        if (!doc.load(path)) return fail(state, "not well-formed");
        setIndexCounters(state, doc);
    }
    for (auto _ : state) {
        XmlDocument doc;
        benchmark::DoNotOptimize(doc.load(path));
    }
    setThroughput(state, document);
}

void pugiLoadFile(benchmark::State& state, size_t document) {
    const auto& path = describe(document).path;
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_file(path.c_str()).status);
    }
    setThroughput(state, document);
}

// ---- reading a parsed document ------------------------------------------------------------

void oursVisitAll(benchmark::State& state, size_t document) {
    XmlDocument& doc = documents->ours(document);
    int64_t visited = 0;
    for (auto _ : state) {
        doc.currentIndex = 0;
        doc.onElement = 1;  // attribute() reads only while the cursor stands on an element
        size_t total = 0;
        visited = 0;
        int32_t n = doc.record(0).firstChild;
        while (n != 0) {
            total += doc.attribute(n, u"name").size();
            ++visited;
            const ElementRecord& r = doc.record(n);
            if (r.firstChild != 0) {
                n = r.firstChild;
                continue;
            }
            while (n != 0 && doc.record(n).next == 0) n = doc.record(n).parent;
            if (n != 0) n = doc.record(n).next;
        }
        benchmark::DoNotOptimize(total);
    }
    doc.rewindToTop();
    if (visited != documents->elementCount(document)) return fail(state, "walk missed elements");
    setThroughput(state, document);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * visited);
}

void pugiVisitAll(benchmark::State& state, size_t document) {
    pugi::xml_document& doc = documents->pugi(document);
    int64_t visited = 0;
    for (auto _ : state) {
        size_t total = 0;
        visited = 0;
        pugi::xml_node n = doc.first_child();
        while (n) {
            if (n.type() == pugi::node_element) {
                total += std::strlen(n.attribute("name").value());
                ++visited;
            }
            if (pugi::xml_node child = n.first_child()) {
                n = child;
                continue;
            }
            while (n && !n.next_sibling()) n = n.parent();
            if (n) n = n.next_sibling();
        }
        benchmark::DoNotOptimize(total);
    }
    if (visited != documents->elementCount(document)) return fail(state, "walk missed elements");
    setThroughput(state, document);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * visited);
}

void oursReadDevices(benchmark::State& state, size_t document) {
    XmlDocument& doc = documents->ours(document);
    int64_t rows = 0;
    for (auto _ : state) {
        size_t total = 0;
        rows = 0;
        doc.rewindToTop();
        if (doc.findNext(u"QuelmPair")) {
            while (doc.findNextChild(u"Device")) {
                total += doc.childAttribute(u"name").size();
                ++rows;
            }
        }
        benchmark::DoNotOptimize(total);
    }
    doc.rewindToTop();
    setThroughput(state, document);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * rows);
}

void pugiReadDevices(benchmark::State& state, size_t document) {
    pugi::xml_document& doc = documents->pugi(document);
    int64_t rows = 0;
    for (auto _ : state) {
        size_t total = 0;
        rows = 0;
        for (pugi::xml_node row = doc.child("QuelmPair").child("Device"); row; row = row.next_sibling("Device")) {
            total += std::strlen(row.attribute("name").value());
            ++rows;
        }
        benchmark::DoNotOptimize(total);
    }
    setThroughput(state, document);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * rows);
}

// ---- registration -------------------------------------------------------------------------

using BenchFunction = void (*)(benchmark::State&, size_t);

struct Entry {
    const char* name;
    BenchFunction function;
    bool manualTime;
    bool modelTablesOnly;
};

constexpr Entry entries[] = {
    {"Ours/ParseUtf16", oursParseUtf16, false, false},  {"Ours/AssignParseUtf16", oursAssignParseUtf16, false, false},
    {"Pugi/ParseUtf8", pugiParseUtf8, false, false},    {"Pugi/ParseUtf8InPlace", pugiParseUtf8InPlace, true, false},
    {"Ours/LoadFile", oursLoadFile, false, false},      {"Pugi/LoadFile", pugiLoadFile, false, false},
    {"Ours/VisitAll", oursVisitAll, false, false},      {"Pugi/VisitAll", pugiVisitAll, false, false},
    {"Ours/ReadDevices", oursReadDevices, false, true}, {"Pugi/ReadDevices", pugiReadDevices, false, true},
};

// Document by document, so that only one document's data is in memory at a time.
void registerBenchmarks() {
    const auto& all = documents->documents();
    for (size_t d = 0; d < all.size(); ++d) {
        for (const Entry& entry : entries) {
            if (entry.modelTablesOnly && !all[d].modelTable) continue;
            const std::string name = std::string(entry.name) + "/" + all[d].name;
            auto* bench = benchmark::RegisterBenchmark(name.c_str(), entry.function, d);
            bench->Unit(benchmark::kMillisecond);
            // The others keep the default, the thread's CPU time: the runs are single-threaded and
            // every file is in the page cache after its first read.
            if (entry.manualTime) bench->UseManualTime();
        }
    }
}

constexpr std::string_view DocumentsFlag = "--documents=";
constexpr std::string_view WholeProcessFlag = "--whole-process=";
constexpr std::string_view LoaderFlag = "--loader=";

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Our own flags: --documents=FOLDER generates into FOLDER and leaves the files there;
    // --whole-process=N compares whole processes through xml_load (the one beside this program,
    // or --loader=PATH) instead of running the benchmarks.
    std::string keepIn;
    int wholeProcessRuns = 0;
    std::filesystem::path loader = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "xml_load";
    int kept = 1;
    for (int k = 1; k < argc; ++k) {
        const std::string_view argument(argv[k]);
        if (argument.starts_with(DocumentsFlag)) keepIn = argument.substr(DocumentsFlag.size());
        else if (argument.starts_with(WholeProcessFlag))
            wholeProcessRuns = std::atoi(argv[k] + WholeProcessFlag.size());
        else if (argument.starts_with(LoaderFlag))
            loader = argument.substr(LoaderFlag.size());
        else
            argv[kept++] = argv[k];
    }
    argc = kept;
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    if (wholeProcessRuns > 0) {
        try {
            BenchDocuments generated(keepIn);
            // xml_load measures: a process of this size would lend its own peak RSS to every
            // program it starts.
            std::vector<std::string> arguments = {loader.string(), "compare", std::to_string(wholeProcessRuns)};
            for (const BenchDocument& document : generated.documents()) arguments.push_back(document.path.string());
            std::vector<char*> pointers;
            for (std::string& argument : arguments) pointers.push_back(argument.data());
            pointers.push_back(nullptr);
            pid_t child;
            int status = 0;
            if (posix_spawn(&child, pointers[0], nullptr, nullptr, pointers.data(), environ) != 0 ||
                waitpid(child, &status, 0) != child)
                throw std::runtime_error("cannot run " + loader.string());
            return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "xml_bench: %s\n", error.what());
            return 1;
        }
    }

    pugi::set_memory_management_functions(countingAllocate, countingDeallocate);
    try {
        BenchDocuments generated(keepIn);
        documents = &generated;
        registerBenchmarks();
        benchmark::RunSpecifiedBenchmarks();
        documents = nullptr;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "xml_bench: %s\n", error.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
