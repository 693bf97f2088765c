// The program's one kind of button: an owner-drawn push button whose whole face is an image cut from the
// state pictures of the surface it sits on, with an optional caption over it. It adds hover tracking through
// the mouse capture, and a checked state its owner sets (the selected tab, a running action).
//
// Every button has control identifier 0, so a press reaches its owner as the button's own call (SetOnClick),
// never as a WM_COMMAND to sort out. The parent must be a Dialog, which reflects WM_DRAWITEM and WM_COMMAND
// back to the button.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "framework/ChildControl.h"
#include "platform/win32/Handles.h"
#include "skin/ButtonLook.h"
#include "skin/SkinLayout.h"
#include "skin/SkinPicture.h"
#include "skin/StatePictureSet.h"

class CBitmapBtn : public ChildControl {
public:
    CBitmapBtn() = default;

    // The window: empty text, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, identifier 0, the rectangle in the
    // parent's client coordinates.
    bool Create(HWND parent, const RECT& rect);
    // The window at place, with its faces cut from the surface's pictures at crop (in the pictures'
    // coordinates): the way every skinned button is made.
    bool Create(HWND parent, const RECT& place, const StatePictureSet& surface, POINT crop);
    // Called on every press. An owner-drawn button reports the second click of a double-click as
    // BN_DOUBLECLICKED instead of BN_CLICKED; for the operator it is a press all the same.
    void SetOnClick(std::function<void()> handler) { onClick = std::move(handler); }

    // The four state images are the same rectangle cut from each picture (the pictures' coordinates,
    // not necessarily the button's place in its parent); a null picture leaves its state without an
    // image, drawn as nothing. Replaces the images of an earlier call. The pictures stay the caller's.
    void SetStateImages(const SkinPicture* normal, const SkinPicture* hover, const SkinPicture* pressed,
                        const SkinPicture* disabled, int x, int y, int width, int height);
    // The caption, centred and moved by (dx, dy); repaints.
    void SetCaption(const std::u16string& text, int dx = 0, int dy = 0,
                    CaptionOrientation orientation = CaptionOrientation::Horizontal);
    // Shown instead of the caption while checked or held down; no repaint.
    void SetAltCaption(const std::u16string& text);
    // The caption is centred in this rectangle (client coordinates) instead; the offset then plays no
    // part. No repaint.
    void SetTextRect(const RECT& rect);
    void SetChecked(bool check);
    bool IsChecked() const { return checked; }
    bool IsHovering() const { return hovering; }

    static constexpr COLORREF normalTextColor = RGB(0x55, 0x5F, 0x73);
    static constexpr COLORREF hoverTextColor = RGB(0xFF, 0xFF, 0xFF);
    static constexpr COLORREF pressedTextColor = RGB(0x39, 0xB5, 0x4A);
    // Cell height of the caption font, in logical units.
    static constexpr int captionFontHeight = SkinLayout::CaptionFontHeight;

protected:
    void OnAttached() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool OnDrawItem(DRAWITEMSTRUCT& item) override;
    bool OnNotify(UINT code) override;

private:
    void OnMouseMove(WPARAM keys, LPARAM position);
    void Repaint();
    const SkinPicture* ImageFor(ButtonImage image) const;
    // The caption font for the current orientation, made when first needed.
    HFONT CaptionFont();

    std::function<void()> onClick;
    bool checked = false;
    bool hovering = false;
    SkinPicturePtr normalImage, hoverImage, pressedImage, disabledImage;
    std::u16string caption, altCaption;
    bool useTextRect = false;
    RECT textRect{};
    int dx = 0, dy = 0;
    CaptionOrientation orientation = CaptionOrientation::Horizontal;
    UniqueFont font;
    CaptionOrientation fontOrientation = CaptionOrientation::Horizontal;
};
