/*
 * Prints message boxes and questions as single output lines instead of showing them, so a command
 * runs on without waiting for anyone. Both calls build their text through one helper, and a
 * question returns the answer fixed at construction.
 */
#include "tools/quelmtool/ConsolePrompts.h"

#include "tools/quelmtool/ConsoleText.h"

std::string ConsolePrompts::describe(OwnerWindow owner, const std::u16string& caption,
                                     const std::u16string& text) const {
    std::string line = quoted(caption) + " " + quoted(text);
    if (printOwner) line += owner ? " owner" : " none";
    return line;
}

void ConsolePrompts::showMessage(OwnerWindow owner, const std::u16string& caption, const std::u16string& text,
                                 PromptIcon) {
    printLine("message: " + describe(owner, caption, text));
}

bool ConsolePrompts::askYesNo(OwnerWindow owner, const std::u16string& caption, const std::u16string& text) {
    printLine("ask: " + describe(owner, caption, text) + " -> " + (answer ? "yes" : "no"));
    return answer;
}
