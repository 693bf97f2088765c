// The benchmarks' way into the program, and nothing else: with the environment variable a hook is named
// after naming a file, the hook appends its measurements there, one line each; without it, it is off and
// measures nothing.
#pragma once

#include <string>

class TimingHook {
public:
    explicit TimingHook(const wchar_t* variable);
    bool On() const { return !file.empty(); }
    // Appends the line (which ends with its line feed); nothing when off.
    void Append(const std::string& line) const;
    // A clock in milliseconds, for differences.
    static double NowMs();

private:
    std::wstring file;
};
