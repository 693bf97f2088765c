#include "skin/SkinPicture.h"

#include <cstdint>
#include <cstring>
#include <new>

SkinPicture::SkinPicture(Gdiplus::Bitmap* bitmap, UniqueGlobalMemory streamBytes)
    : bytes(std::move(streamBytes)), image(bitmap) {
    RecordStatus(bitmap->GetLastStatus());
}

int SkinPicture::Width() const {
    const UINT result = GetBitmap()->GetWidth();
    RecordStatus(GetBitmap()->GetLastStatus());
    return static_cast<int>(result);
}

int SkinPicture::Height() const {
    const UINT result = GetBitmap()->GetHeight();
    RecordStatus(GetBitmap()->GetLastStatus());
    return static_cast<int>(result);
}

namespace {

// Nothing is thrown across modules: when the picture cannot be allocated, its image and memory go at once.
SkinPicturePtr Adopt(Gdiplus::Bitmap* bitmap, UniqueGlobalMemory bytes = UniqueGlobalMemory()) {
    if (!bitmap) return nullptr;
    SkinPicturePtr picture(new (std::nothrow) SkinPicture(bitmap, std::move(bytes)));
    if (!picture) delete bitmap;
    return picture;
}

}  // namespace

SkinPicturePtr LoadPngResource(HMODULE module, int id) {
    const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), L"PNG");
    if (!resource) return nullptr;
    const DWORD size = SizeofResource(module, resource);
    const HGLOBAL loaded = LoadResource(module, resource);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data || size == 0) return nullptr;

    // A stream reads global memory, which a resource is not: the picture gets a copy, and keeps it as
    // long as it lives. Movable memory, as CreateStreamOnHGlobal asks for.
    UniqueGlobalMemory bytes(GlobalAlloc(GMEM_MOVEABLE, size));
    if (!bytes) return nullptr;
    void* copy = GlobalLock(bytes.get());
    if (!copy) return nullptr;
    std::memcpy(copy, data, size);
    GlobalUnlock(bytes.get());

    // The stream does not free the memory: the picture does, after its image has let go of the stream.
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(bytes.get(), FALSE, &stream))) return nullptr;
    // A bitmap rather than a plain image, so that it can be cropped; the image holds its own reference
    // to the stream.
    auto* bitmap = new Gdiplus::Bitmap(stream);
    stream->Release();
    return Adopt(bitmap, std::move(bytes));
}

SkinPicturePtr CropImage(const SkinPicture* source, int x, int y, int width, int height) {
    if (!source) return nullptr;
    // Checked here rather than left to GDI+, whose own check adds in 32 bits and can overflow.
    const int64_t right = int64_t{x} + width;
    const int64_t bottom = int64_t{y} + height;
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || right > source->Width() || bottom > source->Height()) {
        source->RecordStatus(Gdiplus::InvalidParameter);
        return nullptr;
    }
    Gdiplus::Bitmap* copy = source->GetBitmap()->Clone(x, y, width, height, PixelFormatDontCare);
    source->RecordStatus(source->GetBitmap()->GetLastStatus());
    return Adopt(copy);
}

void DrawPicture(Gdiplus::Graphics& graphics, const SkinPicture* picture, int x, int y, int width, int height) {
    if (picture) graphics.DrawImage(picture->GetBitmap(), x, y, width, height);
}
