#include "ConsolePrompts.h"

#include "ConsoleText.h"

void ConsolePrompts::showMessage(OwnerWindow, const std::u16string& caption, const std::u16string& text, PromptIcon) {
    printLine("message: " + quoted(caption) + " " + quoted(text));
}

bool ConsolePrompts::askYesNo(OwnerWindow, const std::u16string& caption, const std::u16string& text) {
    printLine("question: " + quoted(caption) + " " + quoted(text));
    return true;
}
