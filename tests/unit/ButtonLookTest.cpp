// The image button's look, decided from its state: image, caption colour, which caption, and where a
// caption starts in each orientation.
#include <gtest/gtest.h>

#include "skin/ButtonLook.h"

namespace {

const char* name(ButtonImage image) {
    switch (image) {
        case ButtonImage::Normal: return "normal";
        case ButtonImage::Hover: return "hover";
        case ButtonImage::Pressed: return "pressed";
        case ButtonImage::Disabled: return "disabled";
    }
    return "?";
}

const char* name(CaptionColour colour) {
    switch (colour) {
        case CaptionColour::Normal: return "normal";
        case CaptionColour::Hover: return "hover";
        case CaptionColour::Pressed: return "pressed";
    }
    return "?";
}

TEST(ButtonLook, FirstRuleThatAppliesChoosesImageAndColour) {
    using enum ButtonImage;
    using C = CaptionColour;
    struct Case {
        bool checked, heldDown, hovering, disabled;
        ButtonImage image;
        CaptionColour colour;
    };
    // Checked beats held down beats hovering beats disabled.
    const Case cases[] = {
        {false, false, false, false, Normal, C::Normal},  {false, false, false, true, Disabled, C::Normal},
        {false, false, true, false, Hover, C::Hover},     {false, false, true, true, Hover, C::Hover},
        {false, true, false, false, Pressed, C::Pressed}, {false, true, true, false, Pressed, C::Pressed},
        {false, true, true, true, Pressed, C::Pressed},   {true, false, false, false, Pressed, C::Pressed},
        {true, false, true, false, Pressed, C::Pressed},  {true, false, false, true, Pressed, C::Pressed},
        {true, true, true, true, Pressed, C::Pressed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "checked " << c.checked << ", held " << c.heldDown << ", hovering "
                                        << c.hovering << ", disabled " << c.disabled);
        ButtonState state;
        state.checked = c.checked;
        state.heldDown = c.heldDown;
        state.hovering = c.hovering;
        state.disabled = c.disabled;
        state.hasCaption = true;
        const ButtonLook look = ChooseButtonLook(state);
        EXPECT_STREQ(name(look.image), name(c.image));
        EXPECT_STREQ(name(look.colour), name(c.colour));
    }
}

TEST(ButtonLook, CaptionAndAlternativeCaption) {
    struct Case {
        bool checked, heldDown, hovering, disabled, hasCaption, hasAltCaption;
        bool drawsCaption, drawsAlt;
    };
    const Case cases[] = {
        // A plain caption, in every state but disabled.
        {false, false, false, false, true, false, true, false},
        {false, false, true, false, true, false, true, false},
        {true, false, false, false, true, false, true, false},
        // The alternative text only while checked or held down.
        {false, false, false, false, true, true, true, false},
        {false, false, true, false, true, true, true, false},
        {true, false, false, false, true, true, true, true},
        {false, true, false, false, true, true, true, true},
        // Disabled: no caption, checked or not.
        {false, false, false, true, true, true, false, false},
        {true, false, false, true, true, true, false, false},
        {false, true, false, true, true, true, false, false},
        // Without a caption the alternative one never shows.
        {true, false, false, false, false, true, false, false},
        {false, true, true, false, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "checked " << c.checked << ", held " << c.heldDown << ", hovering "
                                        << c.hovering << ", disabled " << c.disabled << ", caption " << c.hasCaption
                                        << ", alt " << c.hasAltCaption);
        const ButtonLook look =
            ChooseButtonLook({c.checked, c.heldDown, c.hovering, c.disabled, c.hasCaption, c.hasAltCaption});
        EXPECT_EQ(look.drawsCaption, c.drawsCaption);
        EXPECT_EQ(look.drawsAltCaption, c.drawsAlt);
    }
}

TEST(ButtonLook, CaptionOriginHalvesEachSizeOnItsOwn) {
    struct Case {
        int orientation, width, height, cx, cy;
        int x, y;
    };
    const Case cases[] = {
        // The write button: 67 - 25, not (134 - 51) / 2.
        {1, 134, 30, 51, 12, 42, 9},
        {1, 133, 30, 51, 12, 41, 9},
        {1, 128, 29, 40, 13, 44, 8},
        // A caption wider than its button starts left of it.
        {1, 20, 10, 31, 12, -5, -1},
        // Bottom to top: starts at the bottom of its turned cell.
        {2, 30, 134, 51, 12, 9, 92},
        {2, 31, 133, 51, 13, 9, 91},
        // Top to bottom: starts at the top, right of its turned cell.
        {3, 30, 134, 51, 12, 21, 42},
        {3, 31, 133, 51, 13, 21, 41},
        // Anything but the two rotations is horizontal.
        {0, 134, 30, 51, 12, 42, 9},
        {4, 134, 30, 51, 12, 42, 9},
        {-1, 134, 30, 51, 12, 42, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << ", " << c.width << " x " << c.height
                                        << ", text " << c.cx << " x " << c.cy);
        const CaptionPoint origin =
            CaptionOrigin(static_cast<CaptionOrientation>(c.orientation), c.width, c.height, c.cx, c.cy);
        EXPECT_EQ(origin.x, c.x);
        EXPECT_EQ(origin.y, c.y);
    }
}

TEST(ButtonLook, EscapementTurnsOnlyTheTwoRotations) {
    struct Case {
        int orientation, escapement;
    };
    const Case cases[] = {{1, 0}, {2, 900}, {3, 2700}, {0, 0}, {4, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(CaptionEscapement(static_cast<CaptionOrientation>(c.orientation)), c.escapement) << c.orientation;
    }
}

}  // namespace
