// UserPrompts for quelmtool: each message and question is printed as it would appear, in turn with the
// rest of the output, and every question is answered Yes.
#pragma once

#include "../../platform/UserPrompts.h"

class ConsolePrompts : public UserPrompts {
public:
    // message: "CAPTION" "TEXT"
    void showMessage(OwnerWindow owner, const std::u16string& caption, const std::u16string& text,
                     PromptIcon icon) override;
    // question: "CAPTION" "TEXT"
    bool askYesNo(OwnerWindow owner, const std::u16string& caption, const std::u16string& text) override;
};
