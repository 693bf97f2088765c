// simctl.exe, run as a child process the way a test harness or an engineer runs it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/Handles.h"

struct SimctlRun {
    DWORD exitCode = 0xFFFFFFFF;
    std::string output;  // standard output, bytes as written
    std::string errors;  // standard error
};

// simctl.exe is built into the same folder as the test program.
inline std::wstring simctlPath() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + L"simctl.exe";
}

// Moves what the pipe holds now into text, without waiting for more.
inline void drain(HANDLE pipe, std::string& text) {
    char buffer[4096];
    DWORD available = 0;
    while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
        DWORD count = 0;
        if (!ReadFile(pipe, buffer, available < sizeof buffer ? available : sizeof buffer, &count, nullptr) ||
            count == 0)
            return;
        text.append(buffer, count);
    }
}

// Runs simctl with the arguments and waits for it, at most a minute. Its output is collected while
// it runs, so neither pipe can fill up and stall it, and the run ends when simctl does: a process it
// happens to start (Wine's desktop, say) may hold the pipes open for ever.
inline SimctlRun runSimctl(const std::wstring& arguments) {
    constexpr DWORD kPollMs = 2, kLimitMs = 60000;
    SimctlRun run;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE ends[4] = {};
    if (!CreatePipe(&ends[0], &ends[1], &inherit, 0)) return run;
    UniqueHandle outputReader(ends[0]), outputWriter(ends[1]);
    if (!CreatePipe(&ends[2], &ends[3], &inherit, 0)) return run;
    UniqueHandle errorReader(ends[2]), errorWriter(ends[3]);
    SetHandleInformation(outputReader.get(), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errorReader.get(), HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outputWriter.get();
    startup.hStdError = errorWriter.get();
    std::wstring commandLine = L"\"" + simctlPath() + L"\" " + arguments;
    PROCESS_INFORMATION process{};
    // Under load Wine has been seen to fail a process start now and then; a failure that stays is
    // reported with its error.
    bool started = false;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        if (attempt > 0) Sleep(500);
        started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                 &process) != FALSE;
    }
    if (!started) {
        run.errors = "cannot start simctl (error " + std::to_string(GetLastError()) + ")\n";
        return run;
    }
    UniqueHandle child(process.hProcess), thread(process.hThread);
    outputWriter.reset();
    errorWriter.reset();

    const ULONGLONG startedAt = GetTickCount64();
    for (;;) {
        const bool ended = WaitForSingleObject(child.get(), kPollMs) == WAIT_OBJECT_0;
        // Once simctl has ended, everything it wrote is in the pipes.
        drain(outputReader.get(), run.output);
        drain(errorReader.get(), run.errors);
        if (ended) break;
        if (GetTickCount64() - startedAt > kLimitMs) {
            TerminateProcess(child.get(), 0xFFFFFFFF);
            WaitForSingleObject(child.get(), INFINITE);
            run.errors += "simctl did not end within a minute\n";
            break;
        }
    }
    GetExitCodeProcess(child.get(), &run.exitCode);
    return run;
}
