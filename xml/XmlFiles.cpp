// Reading a whole file into a document text and writing it back in the file's encoding.
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "text/Ascii.h"
#include "text/CodePages.h"
#include "xml/DeclaredEncoding.h"
#include "xml/Encoding.h"
#include "xml/FileSystem.h"
#include "xml/XmlDocument.h"

namespace {

struct ByteOrderMark {
    unsigned char bytes[3];
    int length;
    const char16_t* name;
    uint32_t flag;
};

constexpr ByteOrderMark byteOrderMarks[] = {
    {{0xEF, 0xBB, 0xBF}, 3, u"UTF-8", FileUtf8Bom},
    {{0xFF, 0xFE}, 2, u"UTF-16LE", FileUtf16LE},
    {{0xFE, 0xFF}, 2, u"UTF-16BE", FileUtf16BE},
};

constexpr size_t DeclarationSearchBytes = 1024;

// One read or one write of a document file.
struct DocumentFile {
    explicit DocumentFile(FilePort& port) : files(port) {}
    FilePort& files;
    FILE* handle = nullptr;
    uint32_t flags = 0;
    int64_t byteCount = 0;
    int unitSize = 1;
    int64_t unitCount = 0;
    std::u16string fileReport;
    std::u16string encoding;
    bool startsWithTag = false;  // the file's first byte is '<'

    DocumentFile(const DocumentFile&) = delete;
    DocumentFile& operator=(const DocumentFile&) = delete;
    ~DocumentFile() { close(); }

    bool close() {
        if (!handle) return true;
        const bool closed = files.closeFile(handle);
        handle = nullptr;
        flags &= ~(FileReading | FileWriting);
        return closed;
    }
    bool bigEndian() const { return (flags & FileUtf16BE) != 0; }
    bool read(void* data, size_t size) { return files.read(handle, data, size) == size; }
    bool write(const void* data, size_t size) { return files.write(handle, data, size) == size; }
    bool failWithSystemError() {
        fileReport = FileSystem::systemErrorText();
        return false;
    }
};

std::u16string formatted(const char* before, int64_t number) { return asciiText(before) + decimalText(number) + u" "; }

void swapBytes(char16_t* units, size_t count) {
    for (size_t k = 0; k < count; ++k) units[k] = static_cast<char16_t>((units[k] << 8) | (units[k] >> 8));
}

// Declared UTF-16 or UTF-32 in a file without byte-order mark cannot be decoded as such once
// the zero bytes are gone; what is left is read as UTF-8.
bool namesWideEncoding(const std::u16string& encoding) {
    const unsigned codePage = codePageOf(encoding);
    return codePage == CodePages::Utf16 || codePage == CodePages::Utf16BigEndian || codePage == CodePages::Utf32;
}

// The encoding a read takes from the declaration of a file without byte-order mark: the one
// declared in its first kilobyte, decoded as UTF-8 (at most one unit per byte).
std::u16string declarationInHead(const char* bytes, size_t size) {
    const size_t length = std::min(size, DeclarationSearchBytes);
    std::u16string head(length, u'\0');
    const int units = length > 0 ? CodePages::toWide(CodePages::Utf8, bytes, static_cast<int>(length), head.data(),
                                                     static_cast<int>(length))
                                 : 0;
    head.resize(static_cast<size_t>(units));
    return findDeclaredEncoding(head);
}

bool openForReading(DocumentFile& file, const std::u16string& path) {
    file.fileReport.clear();
    file.handle = file.files.openFile(path, false);
    if (!file.handle) return file.failWithSystemError();

    int markLength = 0;
    long size = -1;
    if (fseek(file.handle, 0, SEEK_END) != 0 || (size = ftell(file.handle)) < 0 || fseek(file.handle, 0, SEEK_SET) != 0)
        return file.failWithSystemError();
    file.byteCount = size;
    if (file.byteCount > 0) {
        unsigned char head[DeclarationSearchBytes];
        const size_t headLength = static_cast<size_t>(std::min<int64_t>(file.byteCount, sizeof head));
        if (!file.read(head, headLength)) return file.failWithSystemError();
        file.unitSize = 1;
        for (const ByteOrderMark& mark : byteOrderMarks) {
            if (headLength < static_cast<size_t>(mark.length) || memcmp(head, mark.bytes, mark.length) != 0) continue;
            file.flags |= mark.flag;
            file.byteCount -= mark.length;
            if (mark.length == 2) file.unitSize = 2;
            file.encoding = mark.name;
            markLength = mark.length;
            break;
        }
        if (fseek(file.handle, markLength, SEEK_SET) != 0) return file.failWithSystemError();
        if (markLength == 0) file.encoding = declarationInHead(reinterpret_cast<const char*>(head), headLength);
        // Without mark or declaration the bytes decide, when the text is read.
        file.startsWithTag = head[0] == '<';
    }
    if (!file.encoding.empty()) file.fileReport = file.encoding + (markLength ? u" BOM + " : u" ");
    return true;
}

bool openForWriting(DocumentFile& file, const std::u16string& path) {
    file.fileReport.clear();
    file.handle = file.files.openFile(path, true);
    if (!file.handle) return file.failWithSystemError();
    file.unitSize = 1;
    for (const ByteOrderMark& mark : byteOrderMarks) {
        if ((file.flags & mark.flag) == 0) continue;
        if (!file.write(mark.bytes, static_cast<size_t>(mark.length))) return file.failWithSystemError();
        if (mark.length == 2) {
            file.unitSize = 2;
            file.encoding = mark.name;
        }
        if (!file.encoding.empty()) file.fileReport = file.encoding + u" BOM + ";
        break;
    }
    return true;
}

// Reads byteCount bytes as units of unitSize, dropping zero units and putting big-endian
// units into the host's order.
template <typename Unit>
bool readRawData(DocumentFile& file, std::unique_ptr<Unit[]>& data) {
    file.unitCount = file.byteCount / file.unitSize;
    data = std::make_unique_for_overwrite<Unit[]>(static_cast<size_t>(file.unitCount));
    const size_t bytes = static_cast<size_t>(file.unitCount) * sizeof(Unit);
    if (!file.read(data.get(), bytes)) return file.failWithSystemError();
    file.fileReport = formatted("length ", file.unitCount);

    Unit* const begin = data.get();
    Unit* const end = begin + file.unitCount;
    Unit* firstZero = end;
    if constexpr (sizeof(Unit) == 1) {
        if (void* zero = memchr(begin, 0, static_cast<size_t>(file.unitCount))) firstZero = static_cast<Unit*>(zero);
    } else {
        firstZero = std::find(begin, end, Unit(0));
    }
    Unit* const kept = firstZero == end ? end : std::remove(firstZero, end, Unit(0));
    if (kept != end) {
        file.fileReport += u"(" + decimalText(end - kept) + u" nulls removed) ";
        file.unitCount = kept - begin;
    }
    if constexpr (sizeof(Unit) == 2) {
        if (file.bigEndian()) {
            swapBytes(begin, static_cast<size_t>(file.unitCount));
            file.fileReport += u"endian swap ";
        }
    }
    return true;
}

enum class ChunkedRead { Done, Failed, NotUtf8 };

// UTF-8 read in chunks and decoded straight into the text as it comes: no buffer of the whole
// file, no counting pass, no units buffer copied into the text; each chunk's room in the text is
// zero-filled just before the decode overwrites it, while it is still in the cache. With detect, a
// file without mark or declaration, the bytes are checked as they come and the read stops at the
// first that UTF-8 does not allow: the chunks meet where the decoder's do, so this is the check of
// the whole.
ChunkedRead readUtf8InChunks(DocumentFile& file, std::u16string& text, bool detect) {
    // A small file takes a small buffer: at its start a process pays for every page it touches.
    const size_t Chunk = static_cast<size_t>(std::min<int64_t>(file.byteCount, int64_t(1) << 16));
    auto bytes = std::make_unique_for_overwrite<char[]>(Chunk + 4);
    text.clear();
    CodePages::reserveForDecode(text, static_cast<size_t>(file.byteCount));
    int64_t left = file.byteCount;
    int64_t zeros = 0;
    size_t carried = 0;
    while (left > 0) {
        const size_t wanted = static_cast<size_t>(std::min<int64_t>(left, Chunk));
        char* const begin = bytes.get();
        if (!file.read(begin + carried, wanted)) {
            file.failWithSystemError();
            return ChunkedRead::Failed;
        }
        left -= wanted;
        size_t n = carried + wanted;
        if (memchr(begin + carried, 0, wanted)) {
            char* const kept = std::remove(begin + carried, begin + n, '\0');
            zeros += (begin + n) - kept;
            n = static_cast<size_t>(kept - begin);
        }
        size_t complete = n;
        if (left > 0) {
            // A sequence cut by the chunk's end waits for its other bytes.
            for (size_t back = 1; back <= 3 && back <= n; ++back) {
                const unsigned char b = static_cast<unsigned char>(begin[n - back]);
                if (b < 0x80) break;
                if (b >= 0xC0) {
                    const size_t length = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
                    if (length > back) complete = n - back;
                    break;
                }
            }
        }
        if (detect && !isUtf8(reinterpret_cast<const unsigned char*>(begin), complete)) return ChunkedRead::NotUtf8;
        if (complete > 0) {
            // At most one unit per byte, and the bytes so far never exceed the reserved count.
            const size_t before = text.size();
            text.resize(before + complete);
            const int made = CodePages::toWide(CodePages::Utf8, begin, static_cast<int>(complete), text.data() + before,
                                               static_cast<int>(complete));
            if (made == 0) {
                file.failWithSystemError();
                return ChunkedRead::Failed;
            }
            text.resize(before + static_cast<size_t>(made));
        }
        carried = n - complete;
        memmove(begin, begin + complete, carried);
    }
    file.unitCount = file.byteCount - zeros;
    file.fileReport = formatted("length ", file.byteCount);
    if (zeros > 0) file.fileReport += u"(" + decimalText(zeros) + u" nulls removed) ";
    // A file that begins with '<' has always been taken as UTF-8 without a word about it.
    if (detect && !file.startsWithTag) file.fileReport += u"(used UTF-8 detection) ";
    file.fileReport += u"to " + decimalText(static_cast<int64_t>(text.size())) + u" wide chars ";
    return ChunkedRead::Done;
}

bool readText(DocumentFile& file, std::u16string& text) {
    file.fileReport.clear();
    if (file.byteCount == 0) {
        file.fileReport = u"0 length ";
        return true;
    }
    if (file.byteCount >= INT32_MAX) {
        file.fileReport = u"File too large";
        return false;
    }
    if (file.unitSize == 2) {
        std::unique_ptr<char16_t[]> units;
        if (!readRawData(file, units)) return false;
        text.assign(units.get(), static_cast<size_t>(file.unitCount));
        return true;
    }

    // Without mark or declaration a file is UTF-8 when its bytes are, whatever its first byte;
    // otherwise it is in the ANSI code page.
    const bool undeclared = file.encoding.empty();
    if (undeclared || (!namesWideEncoding(file.encoding) && codePageOf(file.encoding) == CodePages::Utf8)) {
        switch (readUtf8InChunks(file, text, undeclared)) {
            case ChunkedRead::Done:
                if (undeclared) {
                    file.encoding = u"UTF-8";
                    if (!file.startsWithTag) file.flags |= FileUtf8Detected;
                }
                return true;
            case ChunkedRead::Failed: return false;
            case ChunkedRead::NotUtf8:
                text.clear();
                // No mark was read, so the text starts at the file's first byte.
                if (fseek(file.handle, 0, SEEK_SET) != 0) return file.failWithSystemError();
                break;
        }
    }

    std::unique_ptr<char[]> bytes;
    if (!readRawData(file, bytes)) return false;
    if (undeclared) {
        file.flags |= FileAnsiDetected;
        file.fileReport += u"(used UTF-8 detection) ";
    }
    // One pass into the text: no counting pass, no second decode.
    const std::u16string from = namesWideEncoding(file.encoding) ? u"UTF-8" : file.encoding;
    std::optional<std::u16string> decoded = decodeFrom(from, std::string_view(bytes.get(), size_t(file.unitCount)));
    if (!decoded || (decoded->empty() && file.unitCount > 0)) {
        file.failWithSystemError();
        if (const std::u16string unavailable = unavailableCodePageReport(from); !unavailable.empty())
            file.fileReport = unavailable;
        if (file.fileReport.empty()) file.fileReport = u"Cannot convert from " + file.encoding;
        return false;
    }
    text = std::move(*decoded);
    file.fileReport += u"to " + decimalText(static_cast<int64_t>(text.size())) + u" wide chars ";
    return true;
}

bool writeRawData(DocumentFile& file, const void* data) {
    const void* source = data;
    std::unique_ptr<char16_t[]> swapped;
    if (file.unitSize == 2 && file.bigEndian()) {
        swapped = std::make_unique_for_overwrite<char16_t[]>(static_cast<size_t>(file.unitCount));
        memcpy(swapped.get(), data, static_cast<size_t>(file.unitCount) * 2);
        swapBytes(swapped.get(), static_cast<size_t>(file.unitCount));
        source = swapped.get();
        file.fileReport += u"endian swap ";
    }
    const size_t bytes = static_cast<size_t>(file.unitCount) * static_cast<size_t>(file.unitSize);
    if (!file.write(source, bytes)) return file.failWithSystemError();
    file.fileReport += formatted("length ", file.unitCount);
    return true;
}

// A text converted into a file's 8-bit encoding.
struct EncodedText {
    std::string bytes;
    int size = 0;  // 0: the text converts to nothing; -1: the conversion failed
    bool lossy = false;
    std::u16string unavailable;  // the report when the encoding's code page has no converter
    std::u16string refusal;      // why these bytes must not be written, when they must not
};

// Declared UTF-16 or UTF-32 is written as UTF-8, as a read takes a file without byte-order mark
// that declares it: zero bytes dropped, the rest decoded as UTF-8.
EncodedText encodeText(const std::u16string& text, const std::u16string& encoding) {
    EncodedText encoded;
    const std::u16string to = namesWideEncoding(encoding) ? u"UTF-8" : encoding;
    std::optional<std::string> bytes = encodeTo(to, text, &encoded.lossy);
    if (!bytes || bytes->size() > INT_MAX) {
        encoded.unavailable = unavailableCodePageReport(to);
        return encoded;
    }
    encoded.size = static_cast<int>(bytes->size());
    encoded.bytes = std::move(*bytes);
    return encoded;
}

// The code page a read decodes an 8-bit file with when it finds this declared encoding.
unsigned readingCodePage(const std::u16string& encoding) {
    return namesWideEncoding(encoding) ? CodePages::Utf8 : codePageOf(encoding);
}

// The encoding a read of these bytes takes from their declaration; empty when it finds none.
std::u16string declarationReadFrom(const EncodedText& encoded) {
    return encoded.size > 0 ? declarationInHead(encoded.bytes.data(), static_cast<size_t>(encoded.size)) : u"";
}

// Whether a read that takes these bytes in the encoding gives back the text.
bool decodesTo(const EncodedText& encoded, const std::u16string& encoding, const std::u16string& text) {
    if (encoded.size <= 0) return false;
    const std::optional<std::u16string> back =
        decodeFrom(namesWideEncoding(encoding) ? u"UTF-8" : encoding, encoded.bytes);
    return back && *back == text;
}

// The encoding of a save without UTF-16 mark, and the text encoded in it. A declaration counts
// only where a read of the written bytes finds it again, in their first kilobyte: in multi-byte
// text it may lie inside the first kilobyte of units but past that of bytes. Otherwise the file
// is written as a read takes one without declaration.
std::u16string encodingToWrite(uint32_t flags, const std::u16string& text, EncodedText& encoded) {
    // A kilobyte of bytes never holds more than a kilobyte of units.
    const std::u16string declared = findDeclaredEncoding(text.substr(0, DeclarationSearchBytes));
    // A file with a UTF-8 mark is read as UTF-8 whatever it declares; keep it so.
    if (flags & FileUtf8Bom) {
        const std::u16string encoding = codePageOf(declared) == CodePages::Utf8 ? declared : u"UTF-8";
        encoded = encodeText(text, encoding);
        return encoding;
    }
    if (!declared.empty()) {
        encoded = encodeText(text, declared);
        const std::u16string found = declarationReadFrom(encoded);
        if (encoded.size <= 0 || (!found.empty() && readingCodePage(found) == readingCodePage(declared)))
            return declared;
    }
    // A file read in the ANSI code page is written in it again, whatever its first character.
    const bool utf8 = !(flags & FileAnsiDetected) && (text[0] == u'<' || (flags & FileUtf8Detected));
    const std::u16string undeclared = utf8 ? u"UTF-8" : u"";
    EncodedText plain = encodeText(text, undeclared);
    // An encoding that hides its own declaration (EBCDIC, UTF-7) while the plain bytes show it: a
    // read takes the plain bytes in the declared encoding, which gives the text back only where
    // both spell it alike (UTF-7 and ASCII without '+'). Where they do not, no file would read
    // back; the save fails rather than replace the document with one that loses it.
    const std::u16string found = declarationReadFrom(plain);
    if (!declared.empty() && !found.empty() && readingCodePage(found) != readingCodePage(undeclared) &&
        !decodesTo(plain, found, text)) {
        encoded = EncodedText{};
        return declared;
    }
    encoded = std::move(plain);
    // A read takes bytes without mark or declaration as UTF-8 wherever they are valid UTF-8: ANSI
    // bytes that happen to be would come back as another text.
    if (!utf8 && found.empty() && encoded.size > 0 &&
        isUtf8(reinterpret_cast<const unsigned char*>(encoded.bytes.data()), static_cast<size_t>(encoded.size)) &&
        !decodesTo(encoded, u"UTF-8", text))
        encoded.refusal = u"Cannot write the text in ANSI: it would read back as UTF-8";
    return undeclared;
}

bool writeText(DocumentFile& file, const std::u16string& text, const EncodedText& encoded) {
    file.fileReport.clear();
    if (text.empty()) {
        file.fileReport = u"0 length ";
        return true;
    }
    if (file.unitSize == 2) {
        file.unitCount = static_cast<int64_t>(text.size());
        return writeRawData(file, text.data());
    }

    // A text that converts to nothing would leave an empty file in place of the document.
    if (!encoded.unavailable.empty()) {
        file.fileReport = encoded.unavailable;
        return false;
    }
    if (encoded.size == 0) {
        file.fileReport = u"Cannot convert the text to " + (file.encoding.empty() ? u"ANSI" : file.encoding);
        return false;
    }
    if (encoded.size < 0) return file.failWithSystemError();
    if (!encoded.refusal.empty()) {
        file.fileReport = encoded.refusal;
        return false;
    }
    file.unitCount = encoded.size;
    std::u16string note = formatted("from wide length ", static_cast<int64_t>(text.size()));
    if (encoded.lossy) note += u"(chars lost in conversion!) ";
    if (!writeRawData(file, encoded.bytes.data())) return false;
    file.fileReport += note;
    return true;
}

}  // namespace

bool XmlDocument::readDocumentFile(const std::u16string& path, std::u16string& text, std::u16string* report,
                                   uint32_t* flags, FilePort& files) {
    DocumentFile file(files);
    file.flags = (flags ? *flags : 0) | FileReading;
    bool ok = openForReading(file, path);
    std::u16string result = file.fileReport;
    text.clear();
    if (ok) {
        ok = readText(file, text);
        if (!ok) text.clear();
        file.close();
        if (result.empty()) result = file.encoding.empty() ? u"ANSI " : file.encoding + u" ";
        result += file.fileReport;
        if (flags) *flags = file.flags;
    }
    if (report) *report = result;
    return ok;
}

// The document is written to a new file beside the target, which replaces the target only
// once the whole text is on the disk: a failure leaves the old file as it was.
bool XmlDocument::writeDocumentFile(const std::u16string& path, const std::u16string& text, std::u16string* report,
                                    uint32_t* flags, FilePort& files) {
    const std::u16string newFile = path + u".saving";
    DocumentFile file(files);
    file.flags = (flags ? *flags : 0) | FileWriting;
    bool ok = openForWriting(file, newFile);
    std::u16string result = file.fileReport;
    if (ok) {
        EncodedText encoded;
        if (file.unitSize == 1 && !text.empty()) {
            file.encoding = encodingToWrite(file.flags, text, encoded);
            if (!file.encoding.empty()) result += file.encoding + u" ";
        }
        ok = writeText(file, text, encoded);
        if (ok && !(files.flushToDisk(file.handle) && file.close())) ok = file.failWithSystemError();
        file.close();
        if (ok && !files.replaceFile(newFile, path)) ok = file.failWithSystemError();
        result += file.fileReport;
        if (flags) *flags = file.flags;
    }
    if (!ok) {
        const FileSystem::KeptLastError reason;
        // Windows deletes no file that is still open.
        file.close();
        files.removeFile(newFile);
    }
    if (report) *report = result;
    return ok;
}

bool XmlDocument::load(const std::u16string& path, FilePort& files) {
    docFlags = 0;
    if (!readDocumentFile(path, text, &report, &docFlags, files)) {
        // The index must not keep offsets into the text that was replaced.
        clearIndex();
        return false;
    }
    return parse();
}

bool XmlDocument::save(const std::u16string& path, FilePort& files) {
    return writeDocumentFile(path, text, &report, &docFlags, files);
}
