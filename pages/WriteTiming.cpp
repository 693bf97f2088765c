/*
 * Keeps one measurement at a time: a press starts the clock, prompts add up their open time, and
 * the first face painted after the success mark writes the result and ends it.
 */
#include "pages/WriteTiming.h"

#include <cstdio>

#include "platform/win32/Handles.h"

WriteTiming::WriteTiming(UserPrompts& prompts) : prompts(prompts) {
    wchar_t name[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"QUELM_WRITE_TIMING", name, MAX_PATH);
    // Zero means unset or empty, and MAX_PATH or more means the name did not fit; both leave the
    // file name empty, which turns measuring off.
    if (length > 0 && length < MAX_PATH) file = name;
}

double WriteTiming::now() const {
    LARGE_INTEGER counter{}, frequency{};
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    // In floating point, to keep fractions: 25,000 ticks at 10,000,000 a second give 2.5 ms.
    return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void WriteTiming::pressed() {
    active = !file.empty();
    awaitingFace = false;
    operatorMs = 0;
    if (active) start = now();
}

void WriteTiming::faceShown() {
    if (!awaitingFace) return;
    // Cleared before writing, so repaints of the same face add no more lines.
    awaitingFace = active = false;
    char line[64];
    // Pressed at 1000, painted at 1900 with 600 spent in prompts: "write 300.000".
    const int size = std::snprintf(line, sizeof line, "write %.3f\n", now() - start - operatorMs);
    const UniqueHandle out(CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (out && size > 0) WriteFile(out.get(), line, static_cast<DWORD>(size), &written, nullptr);
}

void WriteTiming::showMessage(OwnerWindow owner, const std::u16string& caption, const std::u16string& text,
                              PromptIcon icon) {
    const double opened = active ? now() : 0;
    prompts.showMessage(owner, caption, text, icon);
    if (active) operatorMs += now() - opened;
}

bool WriteTiming::askYesNo(OwnerWindow owner, const std::u16string& caption, const std::u16string& text) {
    const double opened = active ? now() : 0;
    const bool answer = prompts.askYesNo(owner, caption, text);
    if (active) operatorMs += now() - opened;
    return answer;
}
