#include "pages/WritePage.h"

#include "skin/MessageBoxDlg.h"
#include "skin/SkinResources.h"

namespace {

constexpr COLORREF SelectedBackColor = RGB(0x3B, 0x66, 0x45);
constexpr COLORREF ListBackColor = RGB(0x2D, 0x52, 0x3E);
constexpr COLORREF ItemTextColor = RGB(0, 0, 0);
constexpr COLORREF SelectedTextColor = RGB(0x39, 0xB5, 0x4A);
constexpr short ItemHeight = 17;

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

// The message box that tells the write benchmark when the success face is on the screen: at the end of its
// first paint.
class TimedMessageBox : public CMessageBoxDlg {
public:
    explicit TimedMessageBox(WriteTiming& timing) : timing(timing) {}

protected:
    LRESULT windowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        const LRESULT result = CMessageBoxDlg::windowProc(message, wParam, lParam);
        if (message == WM_PAINT) timing.faceShown();
        return result;
    }

private:
    WriteTiming& timing;
};

}  // namespace

WritePage::WritePage(int templateId, PageServices& services, PageHost* host, DWORD listStyle)
    : SkinPage(templateId,
               PageLook{IDP_WRITE_PAGE_NORMAL, IDP_WRITE_PAGE_HOVER, IDP_WRITE_PAGE_PRESSED, IDP_WRITE_PAGE_DISABLED,
                        IDP_STATUS_RECEIVER_READY},
               services, host),
      listStyle(listStyle),
      timing(services.prompts) {}

bool WritePage::onInitDialog() {
    SkinPage::onInitDialog();
    FillModelList();
    return true;
}

void WritePage::BuildPage() {
    SkinPage::BuildPage();
    const RECT& place = ActionButtonRect;
    const int width = place.right - place.left, height = place.bottom - place.top;
    actionButton.Create(handle(), place);
    // Lowered by two pixels, in the button's own coordinates.
    actionButton.SetTextRect(RECT{0, 2, width, height});
    const StatePictureSet& body = bodyPictures();
    actionButton.SetStateImages(body.normal(), body.hover(), body.pressed(), body.disabled(), place.left, place.top,
                                width, height);
    actionButton.SetCaption(services.texts.str_startwrite, 0, 0, CaptionOrientation::Horizontal);
    actionButton.SetAltCaption(services.texts.str_writeing);

    modelList.Create(handle(), ModelListRect, listStyle, ModelListId);
    modelList.SetBackColors(SelectedBackColor, ListBackColor);
    modelList.SetTextColors(ItemTextColor, SelectedTextColor);
    modelList.SetItemHeight(ItemHeight);
}

void WritePage::FillModelList() {
    SendMessageW(modelList.handle(), LB_RESETCONTENT, 0, 0);
    for (const ST_QUELM_DEVICE& device : services.models.modelList) modelList.AddItem(device.name);
}

std::u16string WritePage::entryText(int index) const {
    const LRESULT length = SendMessageW(modelList.handle(), LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == LB_ERR || length <= 0) return {};
    std::u16string text(static_cast<size_t>(length), u'\0');
    const LRESULT copied =
        SendMessageW(modelList.handle(), LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied == LB_ERR ? 0 : static_cast<size_t>(copied));
    return text;
}

bool WritePage::onCommand(WPARAM wParam, LPARAM lParam) {
    // Every button has identifier 0: the sender is told by its window.
    if (lParam && reinterpret_cast<HWND>(lParam) == actionButton.handle() && CBitmapBtn::IsPress(HIWORD(wParam)))
        onActionPressed();
    return SkinPage::onCommand(wParam, lParam);
}

void WritePage::onActionPressed() {
    // One action at a time on the driver channel, whichever page runs it.
    if (host && host->operationRunning()) return;
    const PageOperation operation(host);
    timing.pressed();
    WriteServices write{
        services.models, services.hidInterfaces, services.channel, services.pacer, timing, services.counter, *this};
    StartWrite(write);
}

bool WritePage::preTranslateMessage(MSG& message) {
    // The page does not react to a selection change: the action reads the list when it runs.
    if (message.message == WM_LBX_SELCHANGE && message.hwnd == handle()) return true;
    return SkinPage::preTranslateMessage(message);
}

void WritePage::showFace(WriteFace face) {
    TimedMessageBox box(timing);
    box.SetFace(faceFor(face));
    if (face == WriteFace::Succeeded) timing.successFaceShowing();
    box.DoModal();
}

void WritePage::setWriting(bool writing) {
    actionButton.SetChecked(writing);
    // Shown at once: the write that follows keeps the thread from painting.
    UpdateWindow(actionButton.handle());
}

void WritePage::redraw() {
    RedrawWindow(GetAncestor(handle(), GA_ROOT), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void WritePage::Record(WriteAttempt attempt) { services.productionLog.Append(std::move(attempt), timing, handle()); }
