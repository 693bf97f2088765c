// The write benchmark's hook: with QUELM_WRITE_TIMING naming a file, a write that ends in the success face
// appends one line to it, "write <ms>", the time from the press reaching the page to the end of the face's
// first paint, less the time the operator's questions and messages were open. The questions pass through it
// to the prompts it was given; without the variable it measures nothing.
#pragma once

#include <string>

#include "bench/hooks/TimingHook.h"
#include "platform/UserPrompts.h"
#include "skin/MessageBoxDlg.h"

class WriteTiming : public UserPrompts {
public:
    explicit WriteTiming(UserPrompts& prompts);

    void Pressed();
    // The next face to paint is the success face.
    void SuccessFaceShowing() { awaitingFace = active; }
    void FaceShown();

    void showMessage(OwnerWindow owner, const std::u16string& caption, const std::u16string& text,
                     PromptIcon icon) override;
    bool askYesNo(OwnerWindow owner, const std::u16string& caption, const std::u16string& text) override;

private:
    UserPrompts& prompts;
    TimingHook hook{L"QUELM_WRITE_TIMING"};
    bool active = false;
    bool awaitingFace = false;
    double start = 0, operatorMs = 0;
};

// The message box that tells the write timing when its face is on the screen: at the end of its first paint.
class TimedMessageBox : public CMessageBoxDlg {
public:
    explicit TimedMessageBox(WriteTiming& timing) : timing(timing) {}

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    WriteTiming& timing;
};
