// Where the picture message box goes: its face centred in the full-screen client area.
#include <gtest/gtest.h>

#include "skin/MessageFace.h"

namespace {

TEST(MessageFacePosition, CentresTheFaceInTheFullScreenClientArea) {
    struct Case {
        int fullWidth, fullHeight, width, height;
        int x, y;
    };
    const Case cases[] = {
        {1920, 1040, 280, 145, 820, 447},
        {1024, 740, 280, 145, 372, 297},
        {281, 146, 280, 145, 0, 0},
        // A screen smaller than the face: the corner leaves it, by half the difference.
        {200, 100, 280, 145, -40, -22},
    };
    for (const Case& c : cases) {
        const FacePosition at = MessageFacePosition(c.fullWidth, c.fullHeight, c.width, c.height);
        EXPECT_EQ(at.x, c.x) << c.fullWidth << " x " << c.fullHeight;
        EXPECT_EQ(at.y, c.y) << c.fullWidth << " x " << c.fullHeight;
    }
}

}  // namespace
