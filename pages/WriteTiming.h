// A measurement hook for the write benchmark, and nothing else: with the environment variable
// QUELM_WRITE_TIMING naming a file, a write that ends in the success face appends one line to it,
// "write <ms>", the time from the press reaching the page to the end of the face's first paint, less the
// time the operator's questions and messages were open. The questions pass through it to the prompts
// it was given; without the variable it measures nothing.
#pragma once

#include <windows.h>

#include <string>

#include "platform/UserPrompts.h"

class WriteTiming : public UserPrompts {
public:
    explicit WriteTiming(UserPrompts& prompts);

    void pressed();
    // The next face to paint is the success face.
    void successFaceShowing() { awaitingFace = active; }
    void faceShown();

    void showMessage(OwnerWindow owner, const std::u16string& caption, const std::u16string& text,
                     PromptIcon icon) override;
    bool askYesNo(OwnerWindow owner, const std::u16string& caption, const std::u16string& text) override;

private:
    double now() const;

    UserPrompts& prompts;
    std::wstring file;
    bool active = false;
    bool awaitingFace = false;
    double start = 0, operatorMs = 0;
};
