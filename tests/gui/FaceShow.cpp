// faceshow: shows one message face of the skinned message box, as a page does, for the window tests to act
// on. It prints the full-screen client size the box centres itself in, then waits for the box to close and
// prints its result.
//
//   faceshow FACE HOVER PRESSED     (picture ids, e.g. 169 168 170)
//
// Exit status: 0 when the box ran and closed, 1 when it could not be shown, 2 wrong usage.
#include <windows.h>

#include <cstdio>
#include <cwchar>

#include "framework/Application.h"
#include "platform/win32/GdiplusOwners.h"
#include "skin/MessageBoxDlg.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::fputs("usage: faceshow FACE HOVER PRESSED\n", stderr);
        return 2;
    }
    const MessageFace face{static_cast<int>(std::wcstol(argv[1], nullptr, 10)),
                           static_cast<int>(std::wcstol(argv[2], nullptr, 10)),
                           static_cast<int>(std::wcstol(argv[3], nullptr, 10))};
    const Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    const UniqueGdiplusToken gdiplus(token);
    Application application(u"faceshow");

    std::printf("fullscreen %d %d\n", GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN));
    std::fflush(stdout);
    INT_PTR result = -1;
    {
        CMessageBoxDlg box;
        box.SetFace(face);
        result = box.DoModal();
    }
    std::printf("closed %d\n", static_cast<int>(result));
    return result == -1 ? 1 : 0;
}
