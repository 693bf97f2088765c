/*
 * Writes the benchmark's XML documents to a folder and hands each out in the forms to be measured:
 * raw bytes, UTF-16 text and the trees of two parsers. The constructor generates the files and
 * keeps only their names, paths and sizes; the accessors load a form when it is first asked for
 * and cache it. They all go through select, which drops the former document's forms, so a
 * reference obtained for one document dies when another is asked for. The synthetic documents come
 * from fixed seeds, so equal sizes give equal bytes.
 */
#include "bench/BenchDocuments.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string_view>

namespace {

// A fixed generator (not std::minstd or a distribution, whose results may differ between
// standard libraries), so every build writes the same documents.
struct Lcg {
    uint64_t state;
    explicit Lcg(uint64_t seed) : state(seed) {}
    // The multiplication wraps modulo 2^64, which unsigned arithmetic defines. The upper 31 bits
    // are returned, because the low bits of such a generator repeat after short periods.
    uint32_t next() {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return static_cast<uint32_t>(state >> 33);
    }
    // Gives 0 to n - 1 and uses up one draw; n must not be zero.
    uint32_t below(uint32_t n) { return next() % n; }
    template <typename T, size_t N>
    const T& pick(const T (&items)[N]) {
        return items[below(static_cast<uint32_t>(N))];
    }
};

// Appends exactly six characters: 0x0501 becomes "0x0501" with its leading zero. Bits above the
// lowest 16 are dropped. The array has no terminator, hence the explicit length.
void appendHex4(std::string& out, uint32_t value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    const char hex[6] = {
        '0', 'x', digits[(value >> 12) & 15], digits[(value >> 8) & 15], digits[(value >> 4) & 15], digits[value & 15]};
    out.append(hex, sizeof hex);
}

// The model number is written between the two parts: "MK", 250 and " Combo" give "MK250 Combo".
// Prefix and suffix go into an attribute as they stand, so like the string they must hold no raw
// markup characters.
struct Family {
    const char* prefix;  // before the model number
    const char* suffix;  // after it
    const char* string;  // the "string" attribute, already escaped
};

constexpr Family families[] = {
    {"M", " Mouse", "Wireless Mouse"},
    {"K", " Keyboard", "Wireless Keyboard"},
    {"MK", " Combo", "Wireless Mouse &amp; Keyboard"},
    {"无线鼠标 M", "", "无线鼠标"},
    {"无线键盘 K", "", "无线键盘"},
    {"P", " Presenter", "Wireless Presenter"},
    {"G", " Gaming Mouse", "2.4G Gaming Mouse"},
    {"R", " Receiver", "USB Receiver"},
    {"T", " Touchpad", "Wireless Touchpad"},
    {"迷你接收器 R", "", "迷你无线接收器"},
};

constexpr uint32_t vendors[] = {0x1BCF, 0x046D, 0x248A, 0x25A7, 0x3151, 0x1D57};
constexpr uint32_t workModes[] = {0x0001, 0x0002, 0x0003, 0x0011};

// Starts with a space, so it can follow any earlier attribute of an open tag. Neither the name nor
// the hex digits need escaping.
void appendAttribute(std::string& out, const char* name, uint32_t value) {
    out += ' ';
    out += name;
    out += "=\"";
    appendHex4(out, value);
    out += '"';
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the test, because buffered bytes may reach the disk only now and a full disk
    // would otherwise go unnoticed.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    // Binary mode makes the file's size equal the number of bytes read; a file that yields fewer
    // sets the stream's failure state and throws below.
    std::string bytes(static_cast<size_t>(std::filesystem::file_size(path)), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return bytes;
}

constexpr const char* CldrCommonFolder = "/usr/share/unicode/cldr/common";

}  // namespace

// Rows draw from one generator in a fixed order. Adding, removing or moving a draw changes the
// rows after it, and with them the document that results are compared on.
std::string generateModelTable(int32_t devices) {
    std::string out;
    // About 200 bytes a row, so a million devices reserve some 200 MB at once instead of growing
    // and copying step by step.
    out.reserve(static_cast<size_t>(devices) * 200 + 128);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuelmPair>\n  <RFID>41</RFID>\n";
    // The row count is part of the seed, so tables of different lengths start from different
    // states.
    Lcg random(0x51E1u + static_cast<uint64_t>(devices));
    for (int32_t d = 0; d < devices; ++d) {
        // The first row is the table's usual example; the rest vary.
        const Family& family = d == 0 ? families[0] : random.pick(families);
        // Model numbers run from 100 to 9999.
        const uint32_t model = d == 0 ? 100 : 100 + random.below(9900);
        const uint32_t oldVid = d == 0 ? 0x1BCF : random.pick(vendors);
        const uint32_t oldPid = d == 0 ? 0x0005 : random.below(0x10000);
        // Three devices in four keep their vendor; the fourth draws again and may still hit the
        // same one.
        const uint32_t newVid = d == 0 ? 0x1BCF : (random.below(4) == 0 ? random.pick(vendors) : oldVid);
        const uint32_t newPid = d == 0 ? 0x0501 : random.below(0x10000);
        const uint32_t workMode = d == 0 ? 0x0001 : random.pick(workModes);
        out += "  <Device name=\"";
        out += family.prefix;
        out += std::to_string(model);
        out += family.suffix;
        out += '"';
        appendAttribute(out, "oldvid", oldVid);
        appendAttribute(out, "oldpid", oldPid);
        appendAttribute(out, "newvid", newVid);
        appendAttribute(out, "newpid", newPid);
        appendAttribute(out, "workmode", workMode);
        // About one value in eight is drawn, the others are zero. The first row stops at the test
        // of d and uses up no draws.
        for (const char* custom : {"cus1", "cus2", "cus3", "cus4"})
            appendAttribute(out, custom, d != 0 && random.below(8) == 0 ? random.below(0x10000) : 0);
        out += " string=\"";
        out += family.string;
        out += "\"/>\n";
    }
    out += "</QuelmPair>\n";
    return out;
}

std::string generateTextDocument(int64_t bytes) {
    static constexpr const char* words[] = {
        "the",   "receiver", "pairs",    "with",     "a",      "mouse", "keyboard", "when",    "button",     "is",
        "held",  "for",      "three",    "seconds",  "and",    "LED",   "blinks",   "twice",   "channel",    "hopping",
        "2.4",   "GHz",      "band",     "firmware", "writes", "new",   "vendor",   "product", "identifier", "to",
        "flash", "station",  "operator", "checks",   "label",  "on",    "tray",     "before",  "packing",    "of",
        "每个",  "接收器",   "在",       "出厂",     "前",     "配对",  "无线",     "鼠标",
    };
    // Character references and escaped markup, as prose about the devices would carry them.
    static constexpr const char* references[] = {
        "R&amp;D",          "&lt;receiver&gt;", "&#x4E2D;&#x6587;", "caf&eacute;", "&#233;t&#233;",
        "&quot;pair&quot;", "operator&apos;s",  "&#169; 2024",      "&#x2192;",    "Stra&szlig;e",
        "&amp;&amp;",       "&nbsp;",           "&#8364;12",        "na&iuml;ve",  "&#x1F5B1;",
    };
    // Written unescaped inside CDATA sections, where markup characters are plain text. No entry
    // may contain "]]>", which would end the section early.
    static constexpr const char* code[] = {
        "if (vid < 0x2000 && pid > 0x0100) { write(&record); }",
        "<Device name=\"raw\" oldvid=\"0x1BCF\"/> is kept as text here",
        "for (i = 0; i < n; ++i) sum += table[i] >> 2;",
        "echo \"<pair>\" > /dev/null && echo '&amp;' | grep '&'",
    };

    std::string out;
    out.reserve(static_cast<size_t>(bytes) + 4096);
    out +=
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- Factory guide: generated prose with references, inline markup and code listings -->\n"
        "<Guide name=\"Pairing guide\">\n";
    // The seed does not depend on the requested size, so a shorter document's sections are also
    // the first sections of a longer one.
    Lcg random(0x7E47u);
    int64_t section = 0;
    int64_t element = 0;
    // The size is tested only between sections, so the result passes the requested size by up to
    // one section and the closing tag. Zero or a small number gives no section at all.
    while (static_cast<int64_t>(out.size()) < bytes) {
        ++section;
        out += "  <Section name=\"Section " + std::to_string(section) + "\">\n";
        out += "    <Title name=\"t" + std::to_string(section) + "\">Pairing &amp; programming, step " +
               std::to_string(section) + "</Title>\n";
        const uint32_t paragraphs = 8 + random.below(16);
        for (uint32_t p = 0; p < paragraphs; ++p) {
            // Paragraphs and listings share one counter that runs on across sections, so their
            // names are unique: p7 may be followed by l8 and then p9.
            out += "    <Para name=\"p" + std::to_string(++element) + "\">";
            const uint32_t count = 60 + random.below(120);
            for (uint32_t w = 0; w < count; ++w) {
                if (w > 0) out += ' ';
                // Of 40 equally likely values, 0 gives an emphasised word, 1 to 4 a reference and
                // the other 35 a plain word, so one piece in ten is a reference.
                const uint32_t kind = random.below(40);
                if (kind == 0) {
                    out += "<em>";
                    out += random.pick(words);
                    out += "</em>";
                } else if (kind < 5) {
                    out += random.pick(references);
                } else {
                    out += random.pick(words);
                }
            }
            out += "</Para>\n";
            // On average one paragraph in six is followed by a listing, of 2 to 11 lines.
            if (random.below(6) == 0) {
                out += "    <Listing name=\"l" + std::to_string(++element) + "\"><![CDATA[\n";
                const uint32_t lines = 2 + random.below(10);
                for (uint32_t l = 0; l < lines; ++l) {
                    out += "      ";
                    out += random.pick(code);
                    out += '\n';
                }
                out += "    ]]></Listing>\n";
            }
        }
        out += "  </Section>\n";
    }
    out += "</Guide>\n";
    return out;
}

// Joins the folder's XML files under one root element, each inside a file element that carries its
// relative path. A missing folder gives an empty string, which the constructor takes as the sign
// to skip the document.
std::string concatenateCldr(const std::filesystem::path& common) {
    std::error_code error;
    if (!std::filesystem::is_directory(common, error)) return {};
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(common)) {
        const std::filesystem::path relative = entry.path().lexically_relative(common);
        // The first component of the relative path, so the two excluded names match only directly
        // below the common folder, with everything under them.
        const std::string top = relative.begin()->string();
        if (entry.is_regular_file() && entry.path().extension() == ".xml" && top != "annotationsDerived" &&
            top != "subdivisions")
            files.push_back(relative);
    }
    // Directory iteration has no defined order; sorting makes the same set of files give the same
    // document.
    std::sort(files.begin(), files.end());
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cldr>\n";
    for (const std::filesystem::path& file : files) {
        const std::string bytes = readFile(common / file);
        // The content begins after the declaration and the document type, which have no place
        // inside an element.
        size_t from = 0;
        // The declaration comes first, because the search for the document type begins where the
        // declaration ended. Anything between the two is cut as well. An opening that is absent,
        // or more than 512 bytes further on and so taken for content, leaves the start where it
        // was.
        for (const char* opening : {"<?xml", "<!DOCTYPE"}) {
            const size_t at = bytes.find(opening, from);
            if (at == std::string::npos || at > from + 512) continue;
            const size_t subset = bytes.find('[', at);
            size_t end = bytes.find('>', at);
            // A bracket before the first ">" means an internal subset, whose own declarations
            // contain ">". In <?xml?><!DOCTYPE a [<!ENTITY b "c">]><a/> the bracket is at 19 and
            // the first ">" at 34, inside the subset; "]>" at 35 puts the end at 36, and the
            // content starts at 37.
            if (subset != std::string::npos && subset < end) end = bytes.find("]>", subset) + 1;
            from = end + 1;
        }
        // The generic form writes forward slashes on every platform, so the name does not depend
        // on where it is built.
        out += "<file name=\"" + file.generic_string() + "\">";
        out.append(bytes, from);
        out += "</file>\n";
    }
    out += "</cldr>\n";
    return out;
}

// With no folder given, a temporary one is made, and the destructor removes it. A given folder
// stays with its files, and files of the same names in it are overwritten.
BenchDocuments::BenchDocuments(const std::filesystem::path& keepIn) {
    if (keepIn.empty()) {
        std::random_device seed;
        folder = std::filesystem::temp_directory_path() / ("quelm-bench-" + std::to_string(seed()));
        removeFolder = true;
    } else {
        folder = keepIn;
    }
    std::filesystem::create_directories(folder);

    enum class Kind { ModelTable, Text, Cldr };
    struct Plan {
        const char* name;
        Kind kind;
        int64_t size;  // devices, or bytes of text
    };
    // The order here is the order of the indices the accessors take. The document that may be
    // skipped stands last, so skipping it moves no other index.
    constexpr Plan plans[] = {
        {"table100", Kind::ModelTable, 100},
        {"table1M", Kind::ModelTable, 1'000'000},
        {"text50MB", Kind::Text, 50'000'000},
        {"cldr", Kind::Cldr, 0},
    };
    for (const Plan& plan : plans) {
        const auto started = std::chrono::steady_clock::now();
        BenchDocument document;
        document.name = plan.name;
        document.modelTable = plan.kind == Kind::ModelTable;
        document.path = folder / (std::string(plan.name) + ".xml");
        document.widePath = document.path.u16string();
        // Hides the member of the same name. It is freed at the end of each round, so one
        // document's bytes are gone before the next is generated.
        std::string bytes;
        switch (plan.kind) {
            case Kind::ModelTable: bytes = generateModelTable(static_cast<int32_t>(plan.size)); break;
            case Kind::Text: bytes = generateTextDocument(plan.size); break;
            case Kind::Cldr: bytes = concatenateCldr(CldrCommonFolder); break;
        }
        // Only the joined document can be empty, since both generators write at least their root
        // element. A skipped document is not listed, so each index stands for a file that was
        // written.
        if (bytes.empty()) {
            std::fprintf(stderr, "skipped %s: %s is missing (Debian package unicode-cldr-core)\n", plan.name,
                         CldrCommonFolder);
            continue;
        }
        writeFile(document.path, bytes);
        document.fileBytes = static_cast<int64_t>(bytes.size());
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::fprintf(stderr, "generated %s: %lld bytes in %.2f s\n", document.path.string().c_str(),
                     static_cast<long long>(document.fileBytes), seconds);
        all.push_back(std::move(document));
    }
}

BenchDocuments::~BenchDocuments() {
    // No document has this index, so the call only releases the loaded forms before the folder
    // goes.
    select(SIZE_MAX);
    if (removeFolder) {
        // The overload with an error code is used because an exception must not leave a
        // destructor; a folder that cannot be removed stays behind.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

// Asking for the current document again keeps its forms, so several forms of one document can be
// in memory side by side.
void BenchDocuments::select(size_t document) {
    if (document == current) return;
    // Released before anything of the next document is read, so two large ones never meet.
    bytes.reset();
    text.reset();
    oursDocument.reset();
    pugiDocument.reset();
    current = document;
}

// The index is not checked: it must be below the number of listed documents. This holds for the
// other accessors too.
const std::string& BenchDocuments::utf8(size_t document) {
    select(document);
    if (!bytes) bytes = std::make_unique<std::string>(readFile(all[document].path));
    return *bytes;
}

// The reference is to the cached text itself, so what a caller changes in it is seen by later
// calls until another document is selected.
std::u16string& BenchDocuments::utf16(size_t document) {
    select(document);
    if (!text) {
        text = std::make_unique<std::u16string>();
        std::u16string report;
        if (!XmlDocument::readDocumentFile(all[document].widePath, *text, &report, nullptr))
            throw std::runtime_error("cannot read " + all[document].path.string());
    }
    return *text;
}

// The first call for a document pays for reading and parsing; later ones return the same tree,
// with any changes made to it.
XmlDocument& BenchDocuments::ours(size_t document) {
    select(document);
    if (!oursDocument) {
        oursDocument = std::make_unique<XmlDocument>();
        if (!oursDocument->load(all[document].widePath))
            throw std::runtime_error("not well-formed for XmlDocument: " + all[document].path.string());
    }
    return *oursDocument;
}

// Loads from the file, not from the cached bytes. The default parse options leave comments, the
// declaration and the document type out of the tree.
pugi::xml_document& BenchDocuments::pugi(size_t document) {
    select(document);
    if (!pugiDocument) {
        pugiDocument = std::make_unique<pugi::xml_document>();
        const pugi::xml_parse_result result = pugiDocument->load_file(all[document].path.c_str());
        if (!result) throw std::runtime_error("pugixml: " + all[document].path.string() + ": " + result.description());
    }
    return *pugiDocument;
}

// Taken from the tree's record counter, so no walk is needed. It loads the document if necessary
// and, like any accessor, releases the forms of another.
int64_t BenchDocuments::elementCount(size_t document) { return ours(document).nextFreeRecord - 1; }
