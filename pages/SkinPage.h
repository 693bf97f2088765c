// What the four pages share: a borderless child dialog of the main window, painted from the body of its
// state picture set with the receiver's status picture over it, which looks for a receiver again whenever
// the main window passes a device change on.
#pragma once

#include "framework/Dialog.h"
#include "pages/PageServices.h"
#include "skin/SkinLayout.h"
#include "skin/SkinPicture.h"
#include "skin/StatePictureSet.h"

// The pictures of a page's surface and its ready status (resource ids).
struct PageLook {
    int normalId, hoverId, pressedId, disabledId;
    int readyId;
};

class SkinPage : public Dialog {
public:
    // Where pages sit in the main window: below the tabs.
    static constexpr RECT Area = SkinLayout::PageArea;
    // Where the status picture stands on the page.
    static constexpr POINT StatusOrigin = SkinLayout::StatusPosition;

    SkinPage(int templateId, const PageLook& look, PageServices& services, PageHost* host);

    // Asks again whether a supported receiver is attached, and repaints.
    void RefreshPresence();
    int ReceiverPresent() const { return present; }
    // Releases the pictures with the window.
    void DestroyWindow() override;

protected:
    bool OnInitDialog() override;
    bool PreTranslateMessage(MSG& message) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Loads the pictures; the next issue's pages add their controls here.
    virtual void BuildPage();
    // Keys the page takes from the dialog manager, so that they neither end nor press anything.
    virtual bool SwallowsKey(WPARAM key) const = 0;
    // Texts drawn over the body, before the status picture.
    virtual void DrawTexts(HDC) {}
    // The page's body in its four states, which its buttons' faces are cut from.
    const StatePictureSet& BodyPictures() const { return pagePictures; }

    PageServices& services;
    PageHost* host;

private:
    void Paint();

    PageLook look;
    int present = 0;
    StatePictureSet pagePictures;
    // The picture cache's.
    const SkinPicture* noDevicePicture = nullptr;
    const SkinPicture* deviceReadyPicture = nullptr;
};
