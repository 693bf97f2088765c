#include "skin/MessageBoxDlg.h"

#include "platform/win32/SystemErrorText.h"
#include "skin/BufferedPaint.h"
#include "skin/SkinResources.h"

CMessageBoxDlg::CMessageBoxDlg(HWND parent) : Dialog(IDD_MESSAGE, parent) {}

// The buttons' windows go with the box's own window; their objects, and the pictures, go here.
CMessageBoxDlg::~CMessageBoxDlg() = default;

bool CMessageBoxDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    faces = StatePictureSet::Load(GetModuleHandleW(nullptr), faceImageId, hoverImageId, pressedImageId);
    const SkinPicture* face = faces.Normal();
    // The box is as large as its face. Without one it keeps the template's size, placed the same way.
    RECT window{};
    GetWindowRect(Handle(), &window);
    int width = window.right - window.left, height = window.bottom - window.top;
    if (face && face->Width() > 0 && face->Height() > 0) {
        width = face->Width();
        height = face->Height();
    }
    const FacePosition at =
        MessageFacePosition(GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN), width, height);
    MoveWindow(Handle(), at.x, at.y, width, height, TRUE);

    for (CBitmapBtn* button : {&closeButton, &okButton}) {
        const RECT& rect = button == &closeButton ? closeButtonRect : okButtonRect;
        if (!button->Create(Handle(), rect, faces, POINT{rect.left, rect.top}))
            ReportFailure(u"CreateWindowExW (message box button)", GetLastError());
        // Posted, not sent: the button is still inside its click when it tells us.
        button->SetOnClick([this] { PostMessageW(Handle(), WM_CLOSE, 0, 0); });
    }
    return true;
}

LRESULT CMessageBoxDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND:
            // The whole face in one step; the buttons paint themselves over it.
            PaintBuffered(Handle(), reinterpret_cast<HDC>(wParam), faces.Normal());
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            BeginPaint(Handle(), &paint);
            EndPaint(Handle(), &paint);
            return 0;
        }
    }
    return Dialog::WindowProc(message, wParam, lParam);
}
