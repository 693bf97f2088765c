// UserPrompts as the system's message boxes (Windows builds only).
#pragma once

#include "platform/UserPrompts.h"

class MessageBoxPrompts : public UserPrompts {
public:
    void showMessage(OwnerWindow owner, const std::u16string& caption, const std::u16string& text,
                     PromptIcon icon) override;
    bool askYesNo(OwnerWindow owner, const std::u16string& caption, const std::u16string& text) override;
};
