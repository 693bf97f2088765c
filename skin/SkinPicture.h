// The pictures the skin is drawn from: PNG resources of the program decoded by GDI+, and rectangles cut
// out of them. GDI+ must be running while any picture lives.
#pragma once

#include <memory>

#include "platform/win32/GdiplusOwners.h"

// One picture and the status of the last GDI+ call made on it that failed (Ok if none did). A picture
// whose data did not decode has no image behind it: it measures 0 x 0 and draws nothing.
class SkinPicture {
public:
    // Takes the bitmap, and the memory its stream reads if it was loaded from one.
    explicit SkinPicture(Gdiplus::Bitmap* bitmap, UniqueGlobalMemory streamBytes = UniqueGlobalMemory());

    Gdiplus::Bitmap* GetBitmap() const { return static_cast<Gdiplus::Bitmap*>(image.get()); }
    // 0 when the query fails; the failure is recorded.
    int Width() const;
    int Height() const;
    Gdiplus::Status LastStatus() const { return status; }
    void RecordStatus(Gdiplus::Status result) const {
        if (result != Gdiplus::Ok) status = result;
    }

private:
    // Declared before the image, so it is freed after it: the image may read its stream again as long as
    // it lives.
    UniqueGlobalMemory bytes;
    UniqueImage image;
    mutable Gdiplus::Status status = Gdiplus::Ok;
};

using SkinPicturePtr = std::unique_ptr<SkinPicture>;

// The picture stored as resource type "PNG" under the id. Null when there is no such resource or its
// data cannot be had; a picture of 0 x 0 when the data is not a picture.
SkinPicturePtr LoadPngResource(HMODULE module, int id);

// A copy of the rectangle, in the source's pixel format. Null when the source is null or the rectangle
// does not lie wholly inside it (a zero or negative size does not), the failure then recorded on the
// source; null as well when GDI+ cannot make the copy.
SkinPicturePtr CropImage(const SkinPicture* source, int x, int y, int width, int height);

// Draws the picture stretched into the rectangle; a missing or empty picture draws nothing.
void DrawPicture(Gdiplus::Graphics& graphics, const SkinPicture* picture, int x, int y, int width, int height);
