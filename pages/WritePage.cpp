/*
 * Builds the write page's button and model list and runs one write for each press it accepts.
 * OnActionPressed takes the action guard, starts the timing and hands StartWrite a bundle holding
 * the shared services, the timing and the page itself. Through that bundle the write can call back
 * to change the button, show a face or repaint while OnActionPressed is still on the stack.
 */
#include "pages/WritePage.h"

#include "platform/win32/SystemErrorText.h"
#include "skin/MessageBoxDlg.h"
#include "skin/SkinResources.h"

namespace {

constexpr COLORREF SelectedBackColor = RGB(0x3B, 0x66, 0x45);
constexpr COLORREF ListBackColor = RGB(0x2D, 0x52, 0x3E);
constexpr COLORREF ItemTextColor = RGB(0, 0, 0);
constexpr COLORREF SelectedTextColor = RGB(0x39, 0xB5, 0x4A);

// WriteFailed leaves the switch for the last return, which also catches a value outside the
// enumeration, so there is a face for every input.
const MessageFace& faceFor(WriteFace face) {
    switch (face) {
        case WriteFace::Succeeded: return MessageFace::writeSucceeded;
        case WriteFace::SeveralReceivers: return MessageFace::severalReceivers;
        case WriteFace::ModelUnsupported: return MessageFace::modelUnsupported;
        case WriteFace::NoModelChosen: return MessageFace::noModelChosen;
        case WriteFace::ReceiverUnsupported: return MessageFace::multiWriteUnsupported;
        case WriteFace::WriteFailed: break;
    }
    return MessageFace::writeFailed;
}

}  // namespace

// The list style is only kept here, for BuildPage to create the list with. The timing wraps the
// services' prompts, so questions sent through it still reach the user.
WritePage::WritePage(int templateId, PageServices& services, PageHost* host, DWORD listStyle)
    : SkinPage(templateId,
               PageLook{IDP_WRITE_PAGE_NORMAL, IDP_WRITE_PAGE_HOVER, IDP_WRITE_PAGE_PRESSED, IDP_WRITE_PAGE_DISABLED,
                        IDP_STATUS_RECEIVER_READY},
               services, host),
      listStyle(listStyle),
      timing(services.prompts) {}

bool WritePage::OnInitDialog() {
    SkinPage::OnInitDialog();
    // After the base's part, because filling needs the list window that BuildPage creates.
    FillModelList();
    return true;
}

void WritePage::BuildPage() {
    // First, since the button below takes its faces from the pictures loaded here.
    SkinPage::BuildPage();
    const RECT& place = ActionButtonRect;
    // The last argument is the button's own corner on the page, so its faces are cut from the spot
    // it covers.
    if (!actionButton.Create(Handle(), place, BodyPictures(), POINT{place.left, place.top}))
        ReportFailure(u"CreateWindowExW (write button)", GetLastError());
    actionButton.SetTextRect(SkinLayout::WriteCaptionRect);
    actionButton.SetCaption(services.texts.str_startwrite, 0, 0, CaptionOrientation::Horizontal);
    actionButton.SetAltCaption(services.texts.str_writeing);
    actionButton.SetOnClick([this] { OnActionPressed(); });

    if (!modelList.Create(Handle(), ModelListRect, listStyle, ModelListId))
        ReportFailure(u"CreateWindowExW (model list)", GetLastError());
    modelList.SetBackColors(SelectedBackColor, ListBackColor);
    modelList.SetTextColors(ItemTextColor, SelectedTextColor);
    modelList.SetItemHeight(static_cast<short>(SkinLayout::ListItemHeight));
}

void WritePage::FillModelList() {
    // Emptied first, so that filling again does not list the models twice.
    modelList.ResetContent();
    for (const ST_QUELM_DEVICE& device : services.models.modelList) modelList.AddItem(device.name);
}

void WritePage::OnActionPressed() {
    // One action at a time on the driver channel, whichever page runs it.
    if (host && host->OperationRunning()) return;
    // Stays in scope until StartWrite has returned. Without a host the check above is skipped.
    const PageOperation operation(host);
    // Only after the refusal above: a refused press would otherwise restart the clock of the write
    // still running.
    timing.Pressed();
    WriteServices write{
        services.models, services.hidInterfaces, services.channel, services.pacer, timing, services.counter, *this};
    StartWrite(write);
}

bool WritePage::PreTranslateMessage(MSG& message) {
    // The page does not react to a selection change: the action reads the list when it runs.
    if (message.message == WM_LBX_SELCHANGE && message.hwnd == Handle()) return true;
    return SkinPage::PreTranslateMessage(message);
}

void WritePage::ShowFace(WriteFace face) {
    TimedMessageBox box(timing);
    box.SetFace(faceFor(face));
    // Before DoModal, which returns only once the box is closed; set later, the mark would miss
    // the first paint.
    if (face == WriteFace::Succeeded) timing.SuccessFaceShowing();
    box.DoModal();
}

void WritePage::SetWriting(bool writing) {
    actionButton.SetChecked(writing);
    // Shown at once: the write that follows keeps the thread from painting.
    UpdateWindow(actionButton.Handle());
}

void WritePage::Redraw() {
    // Starts at the top-level window, and RDW_UPDATENOW paints before the call returns, without
    // waiting for the message loop.
    RedrawWindow(GetAncestor(Handle(), GA_ROOT), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void WritePage::Record(WriteAttempt attempt) { services.productionLog.Append(std::move(attempt), timing, Handle()); }
