#include "platform/win32/Win32RecordFiles.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/win32/Handles.h"
#include "platform/win32/SystemErrorText.h"
#include "platform/win32/WideText.h"

namespace {

bool missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// What goes before the lines: a new file's header, or the line end a cut-off last line lacks (a
// previous run stopped by a power cut), so that no line is ever joined to another. 0 when all is well,
// else the system's error.
DWORD linePrefix(HANDLE file, const std::string& header, std::string& prefix) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) return GetLastError();
    if (size.QuadPart == 0) {
        prefix = header;
        return 0;
    }
    LARGE_INTEGER last{};
    last.QuadPart = size.QuadPart - 1;
    char byte = 0;
    DWORD read = 0;
    if (!SetFilePointerEx(file, last, nullptr, FILE_BEGIN) || !ReadFile(file, &byte, 1, &read, nullptr))
        return GetLastError();
    if (read != 1) return ERROR_HANDLE_EOF;
    if (byte != '\n') prefix = "\r\n";
    return 0;
}

}  // namespace

Win32RecordFiles::Win32RecordFiles(std::u16string recordPath, std::u16string sidePath, std::string header)
    : recordPath(std::move(recordPath)), sidePath(std::move(sidePath)), header(std::move(header)) {}

std::u16string Win32RecordFiles::path(RecordFile file) const {
    return file == RecordFile::Record ? recordPath : sidePath;
}

RecordFileResult Win32RecordFiles::append(RecordFile file, std::span<const std::string> lines) {
    // Shared for reading: a spreadsheet may have the file open to look at it, while one that holds it locked
    // makes the open fail. Write access besides appending, so that a line cut short by a full disk can be
    // taken back; the lines still go to the end, which nobody else can move while the file is not shared
    // for writing.
    const UniqueHandle handle(CreateFileW(wide(path(file)),
                                          FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA | SYNCHRONIZE,
                                          FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) return {0, SystemErrorText(GetLastError())};
    std::string text;
    if (const DWORD error = linePrefix(handle.get(), header, text)) return {0, SystemErrorText(error)};
    // Where each line ends in the text: one write for them all, one flush.
    std::vector<size_t> lineEnds;
    for (const std::string& line : lines) {
        text += line;
        lineEnds.push_back(text.size());
    }
    const LARGE_INTEGER none{};
    LARGE_INTEGER end{};
    if (!SetFilePointerEx(handle.get(), none, &end, FILE_END)) return {0, SystemErrorText(GetLastError())};
    DWORD written = 0;
    const bool wrote = WriteFile(handle.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    const DWORD error = wrote ? ERROR_DISK_FULL : GetLastError();
    if (written != text.size()) {
        // A full disk takes part of a line: cut the file back to the last whole line that went in, or to where
        // it ended (the header only comes with a line), so that it holds whole lines only.
        size_t whole = 0;
        while (whole < lineEnds.size() && lineEnds[whole] <= written) ++whole;
        LARGE_INTEGER cut = end;
        if (whole > 0) cut.QuadPart += static_cast<LONGLONG>(lineEnds[whole - 1]);
        if (SetFilePointerEx(handle.get(), cut, nullptr, FILE_BEGIN)) SetEndOfFile(handle.get());
        FlushFileBuffers(handle.get());
        return {whole, SystemErrorText(error)};
    }
    // A failed flush leaves the lines with the system, which writes them when it can: they count as written,
    // since writing them again would put them into the file twice.
    FlushFileBuffers(handle.get());
    return {lines.size(), {}};
}

std::u16string Win32RecordFiles::readEnd(RecordFile file, size_t count, std::string& bytes) {
    bytes.clear();
    // Shared like the spreadsheet that only looks at it; one that holds it locked makes this fail.
    const UniqueHandle handle(CreateFileW(wide(path(file)), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) {
        const DWORD error = GetLastError();
        return missing(error) ? std::u16string() : SystemErrorText(error);
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle.get(), &size)) return SystemErrorText(GetLastError());
    const auto fileSize = static_cast<unsigned long long>(size.QuadPart);
    LARGE_INTEGER start{};
    start.QuadPart = fileSize > count ? static_cast<LONGLONG>(fileSize - count) : 0;
    if (!SetFilePointerEx(handle.get(), start, nullptr, FILE_BEGIN)) return SystemErrorText(GetLastError());
    bytes.resize(static_cast<size_t>(fileSize - static_cast<unsigned long long>(start.QuadPart)));
    size_t done = 0;
    while (done < bytes.size()) {
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        DWORD read = 0;
        if (!ReadFile(handle.get(), bytes.data() + done, want, &read, nullptr)) return SystemErrorText(GetLastError());
        if (read == 0) break;
        done += read;
    }
    bytes.resize(done);
    return {};
}

std::u16string Win32RecordFiles::remove(RecordFile file) {
    if (DeleteFileW(wide(path(file)))) return {};
    const DWORD error = GetLastError();
    return missing(error) ? std::u16string() : SystemErrorText(error);
}
