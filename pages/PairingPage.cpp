#include "pages/PairingPage.h"

#include "skin/SkinResources.h"
#include "skin/SkinText.h"

namespace {

struct LineBox {
    float x, y, width, height;
};
// The first line stands apart from the rest; the fourth may run wider, the last is indented.
constexpr std::array<LineBox, 7> lineBoxes = {{
    {50, 26, 400, 20},
    {50, 56, 400, 20},
    {50, 76, 400, 20},
    {50, 96, 500, 20},
    {50, 116, 400, 20},
    {50, 136, 400, 20},
    {56, 156, 400, 20},
}};
constexpr float instructionPoints = 8;

}  // namespace

PairingPage::PairingPage(int templateId, int readyId, const InstructionTexts& lines, PageServices& services,
                         PageHost* host)
    : SkinPage(
          templateId,
          PageLook{IDP_PAIR_PAGE_NORMAL, IDP_PAIR_PAGE_HOVER, IDP_PAIR_PAGE_PRESSED, IDP_PAIR_PAGE_DISABLED, readyId},
          services, host),
      lines(lines) {}

void PairingPage::drawTexts(HDC offscreen) {
    for (size_t k = 0; k < lines.size(); ++k) {
        const LineBox& box = lineBoxes[k];
        DrawSkinText(offscreen, instructionTextColor, services.texts.*lines[k], instructionPoints,
                     Gdiplus::StringAlignmentNear, box.x, box.y, box.width, box.height);
    }
}
