// Made by tools/skin/generate_layout_header.py from tools/skin/skin_layout.py, which the skin pictures are
// drawn from too: do not edit by hand. Change skin_layout.py and run the generator; a test fails while the
// two disagree.
//
// Rectangles are left, top, right, bottom, right and bottom exclusive.
#pragma once

#include <windows.h>

#include <array>

namespace SkinLayout {

// The main window, in window coordinates: 0, 0 is its top-left corner (it has no caption or border).

// Also the size of its pictures.
inline constexpr SIZE WindowSize = {486, 360};
// Buttons of the window pictures are cut from the same place.
inline constexpr RECT CloseButton = {433, 0, 485, 28};
inline constexpr RECT SeriesButton = {11, 38, 110, 63};
// The information line (str_info), right-aligned, InfoPoints in size.
inline constexpr RECT InfoText = {290, 38, 480, 58};
inline constexpr float InfoPoints = 8.0f;
// Their faces are cut from TabStripButtons.
inline constexpr std::array<RECT, 5> TabButtons = {{
    {0, 64, 98, 98},
    {98, 64, 195, 98},
    {195, 64, 290, 98},
    {290, 64, 386, 98},
    {386, 64, 475, 98},
}};
// Where every page stands.
inline constexpr RECT PageArea = {0, 98, 486, 360};

// Page pictures: the tab strip's StripHeight rows over the page body, in picture coordinates.

inline constexpr SIZE PagePictureSize = {486, 296};
inline constexpr int StripHeight = 34;
inline constexpr SIZE BodySize = {486, 262};
// The tabs' faces, in the strip.
inline constexpr std::array<RECT, 5> TabStripButtons = {{
    {0, 0, 98, 34},
    {98, 0, 195, 34},
    {195, 0, 290, 34},
    {290, 0, 386, 34},
    {386, 0, 475, 34},
}};

// Pages, in body coordinates: 0, 0 is the page's top-left corner, StripHeight rows into its picture.

inline constexpr RECT WriteButton = {320, 209, 453, 239};
// In the write button's own coordinates: its caption is centred in it.
inline constexpr RECT WriteCaptionRect = {0, 2, 133, 30};
inline constexpr RECT ModelList = {74, 25, 409, 161};
inline constexpr int ListItemHeight = 17;
// Cell height of the model list's font.
inline constexpr int ListFontHeight = 14;
// Where a row's text starts, from the row's top-left corner.
inline constexpr POINT ListTextAt = {5, 2};
inline constexpr SIZE TickSize = {16, 16};
// The tick's left edge stands this far left of its row's right edge.
inline constexpr int TickFromRowRight = 30;
inline constexpr RECT PairButton = {321, 209, 449, 238};
// The pairing button's caption is centred, then moved by this.
inline constexpr POINT PairCaptionOffset = {0, 2};
// The pairing pages' text lines, left-aligned, InstructionPoints in size.
inline constexpr std::array<RECT, 7> InstructionLines = {{
    {50, 26, 450, 46},
    {50, 56, 450, 76},
    {50, 76, 450, 96},
    {50, 96, 550, 116},
    {50, 116, 450, 136},
    {50, 136, 450, 156},
    {56, 156, 456, 176},
}};
inline constexpr float InstructionPoints = 8.0f;
// The status picture's top-left corner.
inline constexpr POINT StatusPosition = {12, 207};
inline constexpr SIZE StatusSize = {119, 35};

// Message faces, in face coordinates: 0, 0 is the face picture's top-left corner, the box's too.

inline constexpr SIZE FaceSize = {280, 145};
// Buttons of the face pictures are cut from the same place.
inline constexpr RECT FaceCloseButton = {245, 0, 279, 28};
inline constexpr RECT FaceOkButton = {208, 112, 252, 132};

// Image buttons: the cell height of their caption font, in logical units.

inline constexpr int CaptionFontHeight = 12;

}  // namespace SkinLayout
