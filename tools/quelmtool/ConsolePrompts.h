// UserPrompts for quelmtool: each message and question is printed as it would appear, in turn with the
// rest of the output, and answered as the command line says (Yes unless told otherwise).
//   message: "CAPTION" "TEXT"[ owner|none]
//   ask: "CAPTION" "TEXT"[ owner|none] -> yes|no
// The owner (whether the box has an owner window) is printed where the command's output names it.
#pragma once

#include "platform/UserPrompts.h"

class ConsolePrompts : public UserPrompts {
public:
    explicit ConsolePrompts(bool printOwner = false, bool answer = true) : printOwner(printOwner), answer(answer) {}

    void showMessage(OwnerWindow owner, const std::u16string& caption, const std::u16string& text,
                     PromptIcon icon) override;
    bool askYesNo(OwnerWindow owner, const std::u16string& caption, const std::u16string& text) override;

private:
    std::string describe(OwnerWindow owner, const std::u16string& caption, const std::u16string& text) const;

    bool printOwner;
    bool answer;
};
