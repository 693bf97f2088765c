// Owners of GDI+ resources, apart from Handles.h so that only the files that draw with GDI+ include
// its headers. They count like the other owners (UniqueOwner).
#pragma once

// clang-format off
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>
// clang-format on

#include "platform/win32/Handles.h"

// The token of a GdiplusStartup; shut down with it. Every GDI+ object must be gone by then.
struct GdiplusTokenTraits {
    using Handle = ULONG_PTR;
    static Handle none() { return 0; }
    static bool valid(Handle handle) { return handle != 0; }
    static void release(Handle handle) { Gdiplus::GdiplusShutdown(handle); }
};
using UniqueGdiplusToken = UniqueOwner<GdiplusTokenTraits>;

// A picture loaded or cropped with GDI+ (a Gdiplus::Bitmap is one too).
struct GdiplusImageTraits {
    using Handle = Gdiplus::Image*;
    static Handle none() { return nullptr; }
    static bool valid(Handle handle) { return handle != nullptr; }
    static void release(Handle handle) { delete handle; }
};
using UniqueImage = UniqueOwner<GdiplusImageTraits>;
