#include "pages/PairingPage.h"

#include "platform/win32/SystemErrorText.h"
#include "skin/SkinLayout.h"
#include "skin/SkinResources.h"
#include "skin/SkinText.h"

PairingPage::PairingPage(int templateId, int readyId, const InstructionTexts& lines, PageServices& services,
                         PageHost* host)
    : SkinPage(
          templateId,
          PageLook{IDP_PAIR_PAGE_NORMAL, IDP_PAIR_PAGE_HOVER, IDP_PAIR_PAGE_PRESSED, IDP_PAIR_PAGE_DISABLED, readyId},
          services, host),
      lines(lines) {}

void PairingPage::BuildPage() {
    SkinPage::BuildPage();
    const RECT& rect = ActionButtonRect;
    if (!actionButton.Create(Handle(), rect, BodyPictures(), POINT{rect.left, rect.top}))
        ReportFailure(u"CreateWindowExW (pairing button)", GetLastError());
    const POINT& offset = SkinLayout::PairCaptionOffset;
    actionButton.SetCaption(services.texts.str_startpair, offset.x, offset.y, CaptionOrientation::Horizontal);
    actionButton.SetOnClick([this] { OnActionPressed(); });
}

void PairingPage::OnActionPressed() {
    // A press handled after this page's own action has ended starts the next one; a press while any page's
    // action runs (its message box dispatching this one) would share that action's driver channel.
    if (ReceiverPresent() == 0 || actionButton.IsChecked() || (host && host->OperationRunning())) return;
    const PageOperation operation(host);
    StartPairing();
}

void PairingPage::MarkActionStarted() {
    if (actionButton.IsChecked()) return;
    actionButton.SetChecked(true);
    // Whatever the window has pending (a tab clicked just before) is painted too, so what the operator sees
    // during the wait is the page that runs.
    RedrawWindow(GetAncestor(Handle(), GA_ROOT), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    // Where the system puts painted windows on the screen only when their thread looks at its queue (Wine
    // does), a look that takes nothing puts them there before the thread blocks.
    MSG none;
    PeekMessageW(&none, Handle(), WM_APP + 0x3FFF, WM_APP + 0x3FFF, PM_NOREMOVE);
}

void PairingPage::MarkActionEnded() {
    if (actionButton.IsChecked()) actionButton.SetChecked(false);
}

void PairingPage::FinishAction() {
    MarkActionEnded();
    // The cursor left during the wait, when the button could not follow it: the moves since then went to
    // the window now under it, and the button would keep its hover face. Taking the focus from it ends that.
    POINT cursor{};
    if (GetCursorPos(&cursor) && WindowFromPoint(cursor) != actionButton.Handle() &&
        GetFocus() == actionButton.Handle())
        SetFocus(Handle());
    InvalidateRect(Handle(), nullptr, TRUE);
}

void PairingPage::DrawTexts(HDC offscreen) {
    for (size_t k = 0; k < lines.size(); ++k) {
        const RECT& box = SkinLayout::InstructionLines[k];
        DrawSkinText(offscreen, instructionTextColor, services.texts.*lines[k], SkinLayout::InstructionPoints,
                     Gdiplus::StringAlignmentNear, static_cast<float>(box.left), static_cast<float>(box.top),
                     static_cast<float>(box.right - box.left), static_cast<float>(box.bottom - box.top));
    }
}
