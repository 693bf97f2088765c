// What an image button shows, decided from its state alone: which of its four images, which caption colour,
// whether a caption is drawn and which text, and where a caption goes. Portable, so the rules are tested
// natively as well as in the drawn button.
#pragma once

// The direction of a caption. Values other than the two rotations draw horizontally, as 0 or 4 do.
enum class CaptionOrientation : int {
    Horizontal = 1,
    Rotated90 = 2,   // bottom to top
    Rotated270 = 3,  // top to bottom
};

// The font escapement, in tenths of a degree, that turns a caption into its orientation.
constexpr int CaptionEscapement(CaptionOrientation orientation) {
    switch (orientation) {
        case CaptionOrientation::Rotated90: return 900;
        case CaptionOrientation::Rotated270: return 2700;
        default: return 0;
    }
}

enum class ButtonImage { Normal, Hover, Pressed, Disabled };
enum class CaptionColour { Normal, Hover, Pressed };

// What the button knows when it draws: two facts of its own, two of the platform's item state.
struct ButtonState {
    bool checked = false;   // set by the owner
    bool heldDown = false;  // ODS_SELECTED: held down by the mouse or a key
    bool hovering = false;  // the mouse is over the button and the button holds the capture
    bool disabled = false;  // ODS_DISABLED
    bool hasCaption = false;
    bool hasAltCaption = false;
};

struct ButtonLook {
    ButtonImage image = ButtonImage::Normal;
    CaptionColour colour = CaptionColour::Normal;
    bool drawsCaption = false;
    // The alternative caption in place of the caption (while checked or held down).
    bool drawsAltCaption = false;
};

// The first rule that applies: checked, held down, hovering, disabled, normal.
constexpr ButtonLook ChooseButtonLook(const ButtonState& state) {
    ButtonLook look;
    if (state.checked || state.heldDown) {
        look.image = ButtonImage::Pressed;
        look.colour = CaptionColour::Pressed;
    } else if (state.hovering) {
        look.image = ButtonImage::Hover;
        look.colour = CaptionColour::Hover;
    } else if (state.disabled) {
        look.image = ButtonImage::Disabled;
    }
    // A disabled button keeps its image (a checked one shows pressed) but never a caption; without a
    // caption the alternative one is not drawn either.
    look.drawsCaption = state.hasCaption && !state.disabled;
    look.drawsAltCaption = look.drawsCaption && state.hasAltCaption && (state.checked || state.heldDown);
    return look;
}

struct CaptionPoint {
    int x = 0, y = 0;
};

// Where TextOutW starts a caption measured cx by cy in a button of width by height, so that its cell is
// centred: each half is taken on its own, truncating (134 / 2 - 51 / 2 = 42, not (134 - 51) / 2 = 41).
// A rotated caption starts at the end its text runs from, its cell turned on its side.
constexpr CaptionPoint CaptionOrigin(CaptionOrientation orientation, int width, int height, int cx, int cy) {
    switch (orientation) {
        case CaptionOrientation::Rotated90: return {width / 2 - cy / 2, height / 2 + cx / 2};
        case CaptionOrientation::Rotated270: return {width / 2 + cy / 2, height / 2 - cx / 2};
        default: return {width / 2 - cx / 2, height / 2 - cy / 2};
    }
}
