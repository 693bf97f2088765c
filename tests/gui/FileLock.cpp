// filelock: holds a file open with no sharing, as a spreadsheet that has the production record open does,
// so that every other program of the same Wine prefix fails to open it. It prints "locked" once the file is
// held, then holds it until its standard input gives a line or ends (or it is killed).
//
//   filelock PATH
//
// Exit status: 0 when the file was held and let go, 1 when it could not be opened, 2 wrong usage.
#include <windows.h>

#include <cstdio>

#include "platform/win32/Handles.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fputs("usage: filelock PATH\n", stderr);
        return 2;
    }
    const UniqueHandle file(
        CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        std::fprintf(stderr, "filelock: cannot open the file (error %lu)\n", GetLastError());
        return 1;
    }
    std::puts("locked");
    std::fflush(stdout);
    // Any byte, or the end of the input, lets the file go.
    char byte = 0;
    DWORD read = 0;
    ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &read, nullptr);
    return 0;
}
