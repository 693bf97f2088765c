// Prompts for the receiver benchmarks: every question answered Yes, messages only counted.
#pragma once

#include "platform/UserPrompts.h"

class YesPrompts : public UserPrompts {
public:
    void showMessage(OwnerWindow, const std::u16string&, const std::u16string&, PromptIcon) override { ++messages; }
    bool askYesNo(OwnerWindow, const std::u16string&, const std::u16string&) override { return true; }
    int messages = 0;  // a message means something failed
};
