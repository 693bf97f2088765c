// The two pairing pages' common shell: the pairing page's surface, a ready picture with the page's device,
// seven instruction lines from the text table, and the button that puts the receiver into pairing mode.
// Each page's action (RunPairingAction) sends one pairing command and waits; the pages differ in when they
// close the channel.
#pragma once

#include <array>
#include <string>

#include "pages/SkinPage.h"
#include "receiver/PairAction.h"
#include "skin/BitmapBtn.h"
#include "skin/SkinLayout.h"

class PairingPage : public SkinPage, protected PairPageSide {
public:
    using InstructionTexts = std::array<std::u16string TextTable::*, SkinLayout::InstructionLines.size()>;

    // The button's place on the page, which its faces are cut from too.
    static constexpr RECT ActionButtonRect = SkinLayout::PairButton;
    PairingPage(int templateId, int readyId, const InstructionTexts& lines, PageServices& services, PageHost* host);

    HWND ActionButtonHandle() const { return actionButton.Handle(); }
    // Checked from the start of an action to its end.
    bool ActionRunning() const { return actionButton.IsChecked(); }

protected:
    void BuildPage() override;
    bool SwallowsKey(WPARAM key) const override {
        return key == VK_CANCEL || key == VK_RETURN || key == VK_ESCAPE || key == VK_SPACE;
    }
    void DrawTexts(HDC offscreen) override;

    // The page's own order of open, command, close and wait (RunPairingAction).
    virtual void StartPairing() = 0;
    void MarkActionStarted() override;
    void MarkActionEnded() override;
    void FinishAction() override;

private:
    void OnActionPressed();

    InstructionTexts lines;
    CBitmapBtn actionButton;
};
