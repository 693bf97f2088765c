#include "skin/MessageBoxDlg.h"

#include "skin/BufferedPaint.h"
#include "skin/SkinResources.h"

CMessageBoxDlg::CMessageBoxDlg(HWND parent) : Dialog(IDD_MESSAGE, parent) {}

// The buttons' windows go with the box's own window; their objects, and the pictures, go here.
CMessageBoxDlg::~CMessageBoxDlg() = default;

bool CMessageBoxDlg::onInitDialog() {
    Dialog::onInitDialog();
    const HMODULE module = GetModuleHandleW(nullptr);
    faceImage = LoadPngResource(module, faceImageId);
    pressedImage = LoadPngResource(module, pressedImageId);
    hoverImage = LoadPngResource(module, hoverImageId);

    // The box is as large as its face. Without one it keeps the template's size, placed the same way.
    RECT window{};
    GetWindowRect(handle(), &window);
    int width = window.right - window.left, height = window.bottom - window.top;
    if (faceImage && faceImage->width() > 0 && faceImage->height() > 0) {
        width = faceImage->width();
        height = faceImage->height();
    }
    const FacePosition at =
        MessageFacePosition(GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN), width, height);
    MoveWindow(handle(), at.x, at.y, width, height, TRUE);

    const struct {
        CBitmapBtn& button;
        const RECT& rect;
    } buttons[] = {{closeButton, closeButtonRect}, {okButton, okButtonRect}};
    for (const auto& [button, rect] : buttons) {
        button.Create(handle(), rect);
        button.SetStateImages(faceImage.get(), hoverImage.get(), pressedImage.get(), faceImage.get(), rect.left,
                              rect.top, rect.right - rect.left, rect.bottom - rect.top);
    }
    return true;
}

bool CMessageBoxDlg::onCommand(WPARAM wParam, LPARAM lParam) {
    const auto sender = reinterpret_cast<HWND>(lParam);
    // Posted, not sent: the button is still inside its click when it tells us.
    if (sender && (sender == closeButton.handle() || sender == okButton.handle()) &&
        CBitmapBtn::IsPress(HIWORD(wParam))) {
        PostMessageW(handle(), WM_CLOSE, 0, 0);
    }
    return Dialog::onCommand(wParam, lParam);
}

LRESULT CMessageBoxDlg::windowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND:
            // The whole face in one step; the buttons paint themselves over it.
            PaintBuffered(handle(), reinterpret_cast<HDC>(wParam), faceImage.get());
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            BeginPaint(handle(), &paint);
            EndPaint(handle(), &paint);
            return 0;
        }
    }
    return Dialog::windowProc(message, wParam, lParam);
}
