// The two pairing pages' common shell: the pairing page's surface, a ready picture with the page's device,
// and seven instruction lines from the text table. The pairing button and its action come with the pages'
// own behaviour.
#pragma once

#include <array>
#include <string>

#include "pages/SkinPage.h"

class PairingPage : public SkinPage {
public:
    using InstructionTexts = std::array<std::u16string TextTable::*, 7>;

    PairingPage(int templateId, int readyId, const InstructionTexts& lines, PageServices& services, PageHost* host);

protected:
    bool swallowsKey(WPARAM key) const override {
        return key == VK_CANCEL || key == VK_RETURN || key == VK_ESCAPE || key == VK_SPACE;
    }
    void drawTexts(HDC offscreen) override;

private:
    InstructionTexts lines;
};
