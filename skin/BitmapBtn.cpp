#include "skin/BitmapBtn.h"

#include "platform/win32/WideText.h"

namespace {

// A property set since the window's creation is changed without a frame change: the button has none.
void RemoveStyle(HWND window, LONG_PTR bits) {
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    if (style & bits) SetWindowLongPtrW(window, GWL_STYLE, style & ~bits);
}

}  // namespace

bool CBitmapBtn::Create(HWND parent, const RECT& rect) {
    return CreateControl(L"BUTTON", L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, rect, parent, 0);
}

bool CBitmapBtn::Create(HWND parent, const RECT& place, const StatePictureSet& surface, POINT crop) {
    if (!Create(parent, place)) return false;
    SetStateImages(surface.Normal(), surface.Hover(), surface.Pressed(), surface.Disabled(), crop.x, crop.y,
                   place.right - place.left, place.bottom - place.top);
    return true;
}

bool CBitmapBtn::OnNotify(UINT code) {
    // Without a handler the press goes on to the parent, as the platform's own button's would.
    if (!onClick || (code != BN_CLICKED && code != BN_DOUBLECLICKED)) return false;
    // A copy: the handler may replace itself, or close the window that owns this button.
    if (const std::function<void()> handler = onClick) handler();
    return true;
}

void CBitmapBtn::OnAttached() {
    // Buttons never take part in keyboard tab navigation.
    RemoveStyle(Handle(), WS_TABSTOP);
}

void CBitmapBtn::SetStateImages(const SkinPicture* normal, const SkinPicture* hover, const SkinPicture* pressed,
                                const SkinPicture* disabled, int x, int y, int width, int height) {
    normalImage.reset();
    hoverImage.reset();
    pressedImage.reset();
    disabledImage.reset();
    normalImage = CropImage(normal, x, y, width, height);
    hoverImage = CropImage(hover, x, y, width, height);
    pressedImage = CropImage(pressed, x, y, width, height);
    disabledImage = CropImage(disabled, x, y, width, height);
    if (Handle()) RemoveStyle(Handle(), WS_BORDER | WS_TABSTOP);
}

void CBitmapBtn::SetCaption(const std::u16string& text, int offsetX, int offsetY, CaptionOrientation direction) {
    caption = text;
    dx = offsetX;
    dy = offsetY;
    orientation = direction;
    Repaint();
}

void CBitmapBtn::SetAltCaption(const std::u16string& text) { altCaption = text; }

void CBitmapBtn::SetTextRect(const RECT& rect) {
    textRect = rect;
    useTextRect = true;
}

void CBitmapBtn::SetChecked(bool check) {
    if (check == checked) return;
    checked = check;
    Repaint();
}

void CBitmapBtn::Repaint() {
    if (Handle()) InvalidateRect(Handle(), nullptr, TRUE);
}

const SkinPicture* CBitmapBtn::ImageFor(ButtonImage image) const {
    switch (image) {
        case ButtonImage::Hover: return hoverImage.get();
        case ButtonImage::Pressed: return pressedImage.get();
        case ButtonImage::Disabled: return disabledImage.get();
        case ButtonImage::Normal: break;
    }
    return normalImage.get();
}

HFONT CBitmapBtn::CaptionFont() {
    if (!font || fontOrientation != orientation) {
        font.reset(CreateFontW(captionFontHeight, 0, CaptionEscapement(orientation), 0, FW_MEDIUM, FALSE, FALSE, FALSE,
                               DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS,
                               L"宋体"));
        fontOrientation = orientation;
    }
    return font.get();
}

bool CBitmapBtn::OnDrawItem(DRAWITEMSTRUCT& item) {
    const HDC dc = item.hDC;
    RECT client{};
    GetClientRect(Handle(), &client);
    const int width = client.right - client.left, height = client.bottom - client.top;

    ButtonState state;
    state.checked = checked;
    state.heldDown = (item.itemState & ODS_SELECTED) != 0;
    state.hovering = hovering;
    state.disabled = (item.itemState & ODS_DISABLED) != 0;
    state.hasCaption = !caption.empty();
    state.hasAltCaption = !altCaption.empty();
    const ButtonLook look = ChooseButtonLook(state);

    {
        Gdiplus::Graphics graphics(dc);
        // Without an image for the state the old screen content stays.
        DrawPicture(graphics, ImageFor(look.image), 0, 0, width, height);
    }
    const COLORREF colours[] = {normalTextColor, hoverTextColor, pressedTextColor};
    SetTextColor(dc, colours[static_cast<int>(look.colour)]);
    if (!look.drawsCaption) return true;

    SetBkMode(dc, TRANSPARENT);
    // The font must not stay selected: it is deleted with the button.
    const ScopedSelect selectedFont(dc, CaptionFont());
    // The caption is placed by its own extent even when the alternative text is drawn.
    SIZE extent{};
    GetTextExtentPoint32W(dc, wide(caption), static_cast<int>(caption.size()), &extent);
    const CaptionPoint origin = CaptionOrigin(orientation, width, height, extent.cx, extent.cy);
    const std::u16string& text = look.drawsAltCaption ? altCaption : caption;
    if (useTextRect) {
        RECT box = textRect;
        DrawTextW(dc, wide(text), static_cast<int>(text.size()), &box,
                  DT_CENTER | DT_VCENTER | DT_WORDBREAK | DT_SINGLELINE | DT_NOCLIP | DT_END_ELLIPSIS);
    } else {
        TextOutW(dc, origin.x + dx, origin.y + dy, wide(text), static_cast<int>(text.size()));
    }
    return true;
}

LRESULT CBitmapBtn::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_KILLFOCUS: {
            const LRESULT result = DefaultProc(message, wParam, lParam);
            hovering = false;
            Repaint();
            return result;
        }
        case WM_MOUSEMOVE: {
            const LRESULT result = DefaultProc(message, wParam, lParam);
            OnMouseMove(wParam, lParam);
            return result;
        }
        case WM_CAPTURECHANGED:
            // The platform's own capture ends with a click: the button repaints and keeps hovering, so it
            // shows its hover image until the next move takes the capture again.
            if (hovering) {
                ReleaseCapture();
                Repaint();
            }
            return DefaultProc(message, wParam, lParam);
        case WM_ERASEBKGND:
            // The image covers the whole button.
            return 0;
    }
    return ChildControl::WindowProc(message, wParam, lParam);
}

void CBitmapBtn::OnMouseMove(WPARAM keys, LPARAM position) {
    const bool leftDown = (keys & MK_LBUTTON) != 0;
    // No hover starts while something is dragged over the button.
    if (leftDown && !hovering) return;

    POINT point{static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
    const HWND self = Handle();
    if (GetCapture() != self && GetActiveWindow() && (GetParent(self) || GetWindow(self, GW_OWNER))) {
        hovering = true;
        // Holding the capture, the button sees the move that leaves it, wherever the cursor goes.
        SetCapture(self);
        Repaint();
        ClientToScreen(self, &point);
    } else {
        ClientToScreen(self, &point);
        const HWND under = WindowFromPoint(point);
        if (under && under != self) {
            if (hovering) {
                hovering = false;
                Repaint();
            }
            if (!leftDown) ReleaseCapture();
        }
    }
    if (const HWND parent = GetParent(self)) {
        PostMessageW(parent, WM_MOUSEMOVE, keys, MAKELPARAM(point.x, point.y));
    }
}
