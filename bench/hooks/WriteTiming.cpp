/*
 * Times one write from Pressed() to the first paint after SuccessFaceShowing(). It stands in front
 * of the real prompts, so the time spent inside each prompt call can be summed and subtracted.
 * FaceShown() ends the measurement, so later paints add no line until another press.
 */
#include "bench/hooks/WriteTiming.h"

#include <cstdio>

WriteTiming::WriteTiming(UserPrompts& prompts) : prompts(prompts) {}

void WriteTiming::Pressed() {
    active = hook.On();
    awaitingFace = false;
    operatorMs = 0;
    if (active) start = TimingHook::NowMs();
}

void WriteTiming::FaceShown() {
    if (!awaitingFace) return;
    awaitingFace = active = false;
    char line[64];
    // Pressed at 1000, prompts open for 300, painted at 1500: the line says 200.
    const int size = std::snprintf(line, sizeof line, "write %.3f\n", TimingHook::NowMs() - start - operatorMs);
    if (size > 0) hook.Append(std::string(line, static_cast<size_t>(size)));
}

void WriteTiming::showMessage(OwnerWindow owner, const std::u16string& caption, const std::u16string& text,
                              PromptIcon icon) {
    const double opened = active ? TimingHook::NowMs() : 0;
    prompts.showMessage(owner, caption, text, icon);
    if (active) operatorMs += TimingHook::NowMs() - opened;
}

bool WriteTiming::askYesNo(OwnerWindow owner, const std::u16string& caption, const std::u16string& text) {
    const double opened = active ? TimingHook::NowMs() : 0;
    const bool answer = prompts.askYesNo(owner, caption, text);
    if (active) operatorMs += TimingHook::NowMs() - opened;
    return answer;
}

LRESULT TimedMessageBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CMessageBoxDlg::WindowProc(message, wParam, lParam);
    // The base class has handled the paint by now, so its drawing is part of the time.
    if (message == WM_PAINT) timing.FaceShown();
    return result;
}
