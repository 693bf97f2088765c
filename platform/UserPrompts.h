// The questions and messages shown to the user: system message boxes on Windows, recorded
// answers in tests and in quelmtool.
#pragma once

#include <string>

// An owner window for a message box, or nullptr for none.
using OwnerWindow = void*;

enum class PromptIcon { Warning, Question, Information };

class UserPrompts {
public:
    virtual ~UserPrompts() = default;
    // A message with an OK button; returns when the user has closed it.
    virtual void showMessage(OwnerWindow owner, const std::u16string& caption, const std::u16string& text,
                             PromptIcon icon) = 0;
    // A question with Yes and No buttons and the question icon; true for Yes.
    virtual bool askYesNo(OwnerWindow owner, const std::u16string& caption, const std::u16string& text) = 0;
};
