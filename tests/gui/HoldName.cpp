// Holds a named kernel object of another kind than a mutex (an event) until it is killed, so that the
// program's single-instance mutex of that name cannot be made: `holdname NAME`. Prints "holding" once the
// name is taken.
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fputs("usage: holdname NAME\n", stderr);
        return 2;
    }
    const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, argv[1]);
    if (!event) {
        std::fprintf(stderr, "CreateEventW failed: %lu\n", GetLastError());
        return 1;
    }
    std::puts("holding");
    std::fflush(stdout);
    WaitForSingleObject(event, INFINITE);  // never set: until killed
    CloseHandle(event);
    return 0;
}
