#include "pages/SkinPage.h"

#include "receiver/HidDevice.h"
#include "skin/BufferedPaint.h"
#include "skin/SkinResources.h"

namespace {

// Page pictures repeat the tab strip in their top rows; a page is the rest.
constexpr int TabStripHeight = 34;

}  // namespace

SkinPage::SkinPage(int templateId, const PageLook& look, PageServices& services, PageHost* host)
    : Dialog(templateId), services(services), host(host), look(look) {}

bool SkinPage::onInitDialog() {
    BuildPage();
    RefreshPresence();
    return true;
}

void SkinPage::BuildPage() {
    const HMODULE module = services.skinModule;
    const StatePictureSet surface =
        StatePictureSet::Load(module, look.normalId, look.hoverId, look.pressedId, look.disabledId);
    const SkinPicture* normal = surface.normal();
    const int width = normal ? normal->width() : 0;
    const int height = normal ? normal->height() : 0;
    pagePictures = surface.Crop(0, TabStripHeight, width, height - TabStripHeight);
    noDevicePicture = LoadPngResource(module, IDP_STATUS_NO_RECEIVER);
    deviceReadyPicture = LoadPngResource(module, look.readyId);
}

void SkinPage::RefreshPresence() {
    InvalidateRect(handle(), nullptr, TRUE);
    CHidDevice devices(services.hidInterfaces);
    present = devices.HasAnyReceiver() ? 1 : 0;
    InvalidateRect(handle(), nullptr, TRUE);
}

bool SkinPage::preTranslateMessage(MSG& message) {
    if ((message.message == WM_KEYDOWN || message.message == WM_KEYUP) && swallowsKey(message.wParam)) return true;
    return Dialog::preTranslateMessage(message);
}

LRESULT SkinPage::windowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DEVICECHANGE: RefreshPresence(); break;
        case WM_ERASEBKGND: return TRUE;  // the paint covers the whole page
        case WM_PAINT: paint(); return 0;
    }
    return Dialog::windowProc(message, wParam, lParam);
}

void SkinPage::paint() {
    PAINTSTRUCT paintStruct;
    const HDC dc = BeginPaint(handle(), &paintStruct);
    const SkinPicture* status = present ? deviceReadyPicture.get() : noDevicePicture.get();
    PaintBuffered(handle(), dc, pagePictures.normal(), [&](Gdiplus::Graphics& graphics, HDC offscreen, SIZE) {
        drawTexts(offscreen);
        if (status) DrawPicture(graphics, status, StatusOrigin.x, StatusOrigin.y, status->width(), status->height());
    });
    EndPaint(handle(), &paintStruct);
}

void SkinPage::destroyWindow() {
    pagePictures = StatePictureSet();
    noDevicePicture.reset();
    deviceReadyPicture.reset();
    Dialog::destroyWindow();
}
