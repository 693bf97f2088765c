/*
 * Builds sets of one surface's pictures, which either own them or only point at another's. Load
 * and Crop go through the constructor, which fills owned and then aims the plain pointers at it,
 * while Borrow sets the pointers alone. Readers use the pointers, so both kinds of set look alike
 * to them.
 */
#include "skin/StatePictureSet.h"

#include <utility>

StatePictureSet::StatePictureSet(SkinPicturePtr normal, SkinPicturePtr hover, SkinPicturePtr pressed,
                                 SkinPicturePtr disabled)
    : owned{std::move(normal), std::move(hover), std::move(pressed), std::move(disabled)},
      normalPicture(owned[0].get()),
      hoverPicture(owned[1].get()),
      pressedPicture(owned[2].get()),
      disabledPicture(owned[3].get()) {}

StatePictureSet StatePictureSet::Load(HMODULE module, int normalId, int hoverId, int pressedId, int disabledId) {
    return StatePictureSet(LoadPngResource(module, normalId), LoadPngResource(module, hoverId),
                           LoadPngResource(module, pressedId),
                           disabledId ? LoadPngResource(module, disabledId) : nullptr);
}

StatePictureSet StatePictureSet::Borrow(const SkinPicture* normal, const SkinPicture* hover, const SkinPicture* pressed,
                                        const SkinPicture* disabled) {
    // owned stays empty here, so the set's destructor frees nothing.
    StatePictureSet set;
    set.normalPicture = normal;
    set.hoverPicture = hover;
    set.pressedPicture = pressed;
    set.disabledPicture = disabled;
    return set;
}

StatePictureSet StatePictureSet::Crop(int x, int y, int width, int height) const {
    // disabledPicture is read directly, since Disabled() would fall back to the normal picture and
    // have it copied twice.
    return StatePictureSet(CropImage(Normal(), x, y, width, height), CropImage(Hover(), x, y, width, height),
                           CropImage(Pressed(), x, y, width, height), CropImage(disabledPicture, x, y, width, height));
}
