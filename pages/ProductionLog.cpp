#include "pages/ProductionLog.h"

#include <windows.h>

#include <string>
#include <utility>

#include "platform/win32/Handles.h"
#include "platform/win32/WideText.h"
#include "text/Ascii.h"

namespace {

constexpr char Utf8Bom[] = "\xEF\xBB\xBF";

LocalTime localTime() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
}

std::u16string computerName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &length)) return u"";
    return fromWide(name).substr(0, length);
}

// The system's text for the error, and its number, which names it where the text does not.
std::u16string systemReason(DWORD error) {
    wchar_t buffer[512];
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                        buffer, 512, nullptr);
    std::u16string text = fromWide(buffer).substr(0, length);
    text.erase(text.find_last_not_of(u" \r\n.") + 1);
    if (!text.empty()) text += u" ";
    return text + u"(error " + decimalText(error) + u")";
}

// What goes before the line: a new file's mark and header, or the line end a cut-off last line lacks (a
// previous run stopped by a power cut), so that no line is ever joined to another. 0 when all is well,
// else the system's error.
DWORD linePrefix(HANDLE file, std::string& prefix) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) return GetLastError();
    if (size.QuadPart == 0) {
        prefix = std::string(Utf8Bom) + ProductionHeaderLine();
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

// One write of the whole text, then onto the disk. 0 or the system's error.
DWORD appendLine(const std::u16string& path, const WriteAttempt& attempt) {
    // Shared for reading: a spreadsheet may have the file open to look at it, while one that holds it locked
    // makes the open fail. Write access besides appending, so that a line cut short by a full disk can be
    // taken back; the line still goes to the end, which nobody else can move while the file is not shared
    // for writing.
    const UniqueHandle file(CreateFileW(wide(path), FILE_READ_DATA | FILE_WRITE_DATA | FILE_APPEND_DATA | SYNCHRONIZE,
                                        FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return GetLastError();
    std::string text;
    if (const DWORD error = linePrefix(file.get(), text)) return error;
    text += FormatProductionLine(attempt);
    const LARGE_INTEGER none{};
    LARGE_INTEGER end{};
    if (!SetFilePointerEx(file.get(), none, &end, FILE_END)) return GetLastError();
    DWORD written = 0;
    const bool wrote = WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    const DWORD error = wrote ? ERROR_DISK_FULL : GetLastError();
    if (written != text.size()) {
        // A full disk takes part of a line: cut it off again, so that the file holds whole lines only.
        if (SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN)) SetEndOfFile(file.get());
        return error;
    }
    if (!FlushFileBuffers(file.get())) return GetLastError();
    return 0;
}

}  // namespace

ProductionLog::ProductionLog(std::u16string path) : file(std::move(path)) {}

bool ProductionLog::Append(WriteAttempt attempt, UserPrompts& prompts, OwnerWindow owner) {
    attempt.time = localTime();
    attempt.computer = computerName();
    const DWORD error = appendLine(file, attempt);
    if (error == 0) return true;
    if (!reported) {
        reported = true;
        prompts.showMessage(owner, u"Warning",
                            u"The production record could not be written to " + file + u".\n" + systemReason(error) +
                                u"\nProduction goes on; this is shown once until the program is started again.",
                            PromptIcon::Warning);
    }
    return false;
}
