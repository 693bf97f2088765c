// The pictures of one surface in its buttons' states: all of one size, differing only where the buttons
// are. A button takes its state images by cropping its own rectangle out of each; a page takes its body
// the same way.
#pragma once

#include "skin/SkinPicture.h"

class StatePictureSet {
public:
    StatePictureSet() = default;
    // Without a disabled picture the set shows the normal one in its place.
    StatePictureSet(SkinPicturePtr normal, SkinPicturePtr hover, SkinPicturePtr pressed,
                    SkinPicturePtr disabled = nullptr);

    // The set from the program's resources; disabledId 0 for a surface that has no disabled picture. A
    // picture that is not there leaves its place empty.
    static StatePictureSet Load(HMODULE module, int normalId, int hoverId, int pressedId, int disabledId = 0);

    // The same rectangle out of every picture of the set, as a set of its own. A surface without a
    // disabled picture gives a set without one.
    StatePictureSet Crop(int x, int y, int width, int height) const;

    const SkinPicture* Normal() const { return normalPicture.get(); }
    const SkinPicture* Hover() const { return hoverPicture.get(); }
    const SkinPicture* Pressed() const { return pressedPicture.get(); }
    const SkinPicture* Disabled() const { return disabledPicture ? disabledPicture.get() : Normal(); }

private:
    SkinPicturePtr normalPicture, hoverPicture, pressedPicture, disabledPicture;
};
