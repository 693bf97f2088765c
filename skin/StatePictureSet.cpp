#include "skin/StatePictureSet.h"

#include <utility>

StatePictureSet::StatePictureSet(SkinPicturePtr normal, SkinPicturePtr hover, SkinPicturePtr pressed,
                                 SkinPicturePtr disabled)
    : normalPicture(std::move(normal)),
      hoverPicture(std::move(hover)),
      pressedPicture(std::move(pressed)),
      disabledPicture(std::move(disabled)) {}

StatePictureSet StatePictureSet::Load(HMODULE module, int normalId, int hoverId, int pressedId, int disabledId) {
    return StatePictureSet(LoadPngResource(module, normalId), LoadPngResource(module, hoverId),
                           LoadPngResource(module, pressedId),
                           disabledId ? LoadPngResource(module, disabledId) : nullptr);
}

StatePictureSet StatePictureSet::Crop(int x, int y, int width, int height) const {
    return StatePictureSet(CropImage(Normal(), x, y, width, height), CropImage(Hover(), x, y, width, height),
                           CropImage(Pressed(), x, y, width, height),
                           CropImage(disabledPicture.get(), x, y, width, height));
}
