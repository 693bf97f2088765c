// The prompts port on Windows: MessageBoxW, modal to the owner window when there is one.
#include "platform/win32/MessageBoxPrompts.h"

#include <windows.h>

#include "platform/win32/WideText.h"

namespace {

UINT iconStyle(PromptIcon icon) {
    switch (icon) {
        case PromptIcon::Warning: return MB_ICONWARNING;
        case PromptIcon::Question: return MB_ICONQUESTION;
        case PromptIcon::Information: return MB_ICONINFORMATION;
    }
    // A value outside the enumeration gets a box without an icon.
    return 0;
}

}  // namespace

void MessageBoxPrompts::showMessage(OwnerWindow owner, const std::u16string& caption, const std::u16string& text,
                                    PromptIcon icon) {
    // Blocks until the box is closed. A null owner disables no window, so the program's other
    // windows still take input meanwhile.
    MessageBoxW(static_cast<HWND>(owner), wide(text), wide(caption), MB_OK | iconStyle(icon));
}

bool MessageBoxPrompts::askYesNo(OwnerWindow owner, const std::u16string& caption, const std::u16string& text) {
    // Without a Cancel button, Escape does not close the box. A box that could not be shown
    // returns 0 and so counts as No.
    return MessageBoxW(static_cast<HWND>(owner), wide(text), wide(caption), MB_YESNO | MB_ICONQUESTION) == IDYES;
}
