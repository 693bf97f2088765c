// Stands in for the help viewer: registered as the program that opens .chm files, it writes one line to
// OUTPUT, "FILE|PARENT", the file it was given and the executable name of the process that started it, so a
// test sees who opened the help: `helpopened OUTPUT FILE`.
// clang-format off
#include <windows.h>
#include <tlhelp32.h>
// clang-format on

#include <cstdio>
#include <string>

namespace {

// The executable name of the process that started this one, or "?".
std::wstring parentName() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return L"?";
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    DWORD parent = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (entry.th32ProcessID == GetCurrentProcessId()) parent = entry.th32ParentProcessID;
    std::wstring name = L"?";
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        if (parent && entry.th32ProcessID == parent) name = entry.szExeFile;
    CloseHandle(snapshot);
    return name;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fputs("usage: helpopened OUTPUT FILE\n", stderr);
        return 2;
    }
    const std::wstring line = std::wstring(argv[2]) + L"|" + parentName() + L"\n";
    FILE* out = _wfopen(argv[1], L"a, ccs=UTF-8");
    if (!out) return 1;
    std::fputws(line.c_str(), out);
    std::fclose(out);
    return 0;
}
