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
    // A set of pictures that stay another's (a picture cache's), which must outlive the set.
    static StatePictureSet Borrow(const SkinPicture* normal, const SkinPicture* hover, const SkinPicture* pressed,
                                  const SkinPicture* disabled = nullptr);

    // The same rectangle out of every picture of the set, as a set of its own. A surface without a
    // disabled picture gives a set without one.
    StatePictureSet Crop(int x, int y, int width, int height) const;

    const SkinPicture* Normal() const { return normalPicture; }
    const SkinPicture* Hover() const { return hoverPicture; }
    const SkinPicture* Pressed() const { return pressedPicture; }
    const SkinPicture* Disabled() const { return disabledPicture ? disabledPicture : Normal(); }

private:
    // The pictures the set owns, if it owns them; the pointers below name them, or the borrowed ones.
    SkinPicturePtr owned[4];
    const SkinPicture* normalPicture = nullptr;
    const SkinPicture* hoverPicture = nullptr;
    const SkinPicture* pressedPicture = nullptr;
    const SkinPicture* disabledPicture = nullptr;
};
