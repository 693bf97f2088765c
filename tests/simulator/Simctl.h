// simctl.exe, run as a child process the way a test harness or an engineer runs it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "../../simulator/client/UniqueHandle.h"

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

// Reads a pipe to its end.
inline std::string readAll(HANDLE pipe) {
    std::string text;
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &count, nullptr) && count > 0) text.append(buffer, count);
    return text;
}

// Runs simctl with the arguments and waits for it.
inline SimctlRun runSimctl(const std::wstring& arguments) {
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
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        return run;
    UniqueHandle child(process.hProcess), thread(process.hThread);
    // With our copies of the write ends closed, the pipes end when simctl does. Standard error is
    // read second: simctl writes at most a line there, which the pipe holds meanwhile.
    outputWriter.reset();
    errorWriter.reset();
    run.output = readAll(outputReader.get());
    run.errors = readAll(errorReader.get());
    WaitForSingleObject(child.get(), INFINITE);
    GetExitCodeProcess(child.get(), &run.exitCode);
    return run;
}
