/*
 * Builds a page from cached skin pictures, tracks whether a receiver is attached and paints the
 * result through an off-screen buffer. Initialisation loads the pictures and then looks for a
 * receiver; each device change repeats only the look. The presence found there picks the status
 * picture at the next paint, and derived pages add their texts through DrawTexts.
 */
#include "pages/SkinPage.h"

#include "receiver/HidDevice.h"
#include "skin/BufferedPaint.h"
#include "skin/SkinLayout.h"
#include "skin/SkinResources.h"

SkinPage::SkinPage(int templateId, const PageLook& look, PageServices& services, PageHost* host)
    : Dialog(templateId), services(services), host(host), look(look) {}

bool SkinPage::OnInitDialog() {
    // The virtual call reaches the derived page's BuildPage, which a call from the base
    // constructor could not do.
    BuildPage();
    RefreshPresence();
    return true;
}

void SkinPage::BuildPage() {
    // The surface is shared with the other pages of its kind (and the tab strip); the body is this page's.
    const StatePictureSet surface = services.pictures.Set(look.normalId, look.hoverId, look.pressedId, look.disabledId);
    const SkinPicture* normal = surface.Normal();
    // A null picture counts as 0 by 0, so its size is never read through a null pointer.
    const int width = normal ? normal->Width() : 0;
    const int height = normal ? normal->Height() : 0;
    // Page pictures repeat the tab strip in their top rows; a page is the rest.
    pagePictures = surface.Crop(0, SkinLayout::StripHeight, width, height - SkinLayout::StripHeight);
    noDevicePicture = services.pictures.Get(IDP_STATUS_NO_RECEIVER);
    deviceReadyPicture = services.pictures.Get(look.readyId);
}

void SkinPage::RefreshPresence() {
    InvalidateRect(Handle(), nullptr, TRUE);
    CHidDevice devices(services.hidInterfaces);
    present = devices.HasAnyReceiver() ? 1 : 0;
    InvalidateRect(Handle(), nullptr, TRUE);
}

bool SkinPage::PreTranslateMessage(MSG& message) {
    // Both the press and the release of a swallowed key stop here, before the base class sees
    // them.
    if ((message.message == WM_KEYDOWN || message.message == WM_KEYUP) && SwallowsKey(message.wParam)) return true;
    return Dialog::PreTranslateMessage(message);
}

LRESULT SkinPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // Unlike the two cases below, this one goes on to the base class as well.
        case WM_DEVICECHANGE: RefreshPresence(); break;
        case WM_ERASEBKGND: return TRUE;  // the paint covers the whole page
        case WM_PAINT: Paint(); return 0;
    }
    return Dialog::WindowProc(message, wParam, lParam);
}

void SkinPage::Paint() {
    // BeginPaint and EndPaint must stay paired: BeginPaint validates the update region, without
    // which Windows would keep sending WM_PAINT.
    PAINTSTRUCT paintStruct;
    const HDC dc = BeginPaint(Handle(), &paintStruct);
    const SkinPicture* status = present ? deviceReadyPicture : noDevicePicture;
    PaintBuffered(Handle(), dc, pagePictures.Normal(), [&](Gdiplus::Graphics& graphics, HDC offscreen, SIZE) {
        DrawTexts(offscreen);
        if (status) DrawPicture(graphics, status, StatusOrigin.x, StatusOrigin.y, status->Width(), status->Height());
    });
    EndPaint(Handle(), &paintStruct);
}

void SkinPage::DestroyWindow() {
    // The picture references are dropped before the window goes; Paint skips a null status
    // picture.
    pagePictures = StatePictureSet();
    noDevicePicture = nullptr;
    deviceReadyPicture = nullptr;
    Dialog::DestroyWindow();
}
