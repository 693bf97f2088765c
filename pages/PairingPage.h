// The two pairing pages' common shell: the pairing page's surface, a ready picture with the page's device,
// seven instruction lines from the text table, and the button that puts the receiver into pairing mode.
// Each page's action sends one pairing command and waits; the pages differ in when they close the channel.
#pragma once

#include <array>
#include <string>

#include "pages/SkinPage.h"
#include "skin/BitmapBtn.h"

class PairingPage : public SkinPage {
public:
    using InstructionTexts = std::array<std::u16string TextTable::*, 7>;

    // The button's place on the page, which its faces are cut from too.
    static constexpr RECT ActionButtonRect = {321, 209, 449, 238};
    // The receiver's listening time the operator has to switch the device on.
    static constexpr uint32_t PairingWaitMs = 3000;

    PairingPage(int templateId, int readyId, const InstructionTexts& lines, PageServices& services, PageHost* host);

    HWND actionButtonHandle() const { return actionButton.handle(); }
    // Checked from the start of an action to its end.
    bool actionRunning() const { return actionButton.IsChecked(); }

protected:
    void BuildPage() override;
    bool onCommand(WPARAM wParam, LPARAM lParam) override;
    bool swallowsKey(WPARAM key) const override {
        return key == VK_CANCEL || key == VK_RETURN || key == VK_ESCAPE || key == VK_SPACE;
    }
    void drawTexts(HDC offscreen) override;

    // The page's own order of open, command, close and wait.
    virtual void StartPairing() = 0;
    // Checks the button and paints it at once: the wait that follows blocks the thread, and the operator must
    // see that the receiver is listening.
    void markActionStarted();
    // Unchecks the button if it is checked.
    void markActionEnded();
    // The button back to normal and the whole page repainted.
    void finishAction();

private:
    InstructionTexts lines;
    CBitmapBtn actionButton;
};
