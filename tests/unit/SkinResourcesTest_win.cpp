/*
 * Checks the dialog templates, icon, version block and manifest as they sit in the running module,
 * by reading their raw bytes instead of opening any window. For the dialogs, a packed struct is
 * laid over the start of each template, and a small parser walks the variable-length part behind
 * it to reach the font. The two tests share no state, and each finds its resources afresh.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "skin/SkinResources.h"

namespace {

// The test program links QuelmPair's resources: they are in its own module.
HMODULE Module() { return GetModuleHandleW(nullptr); }

// The fixed part of an extended dialog template, up to its size.
#pragma pack(push, 1)
struct DialogTemplateHead {
    // Packing removes the two bytes of tail padding: the fields fill 26 bytes, and an unpacked
    // struct would take 28, so head + 1 would skip the first word of the menu field.
    uint16_t version, signature;
    uint32_t helpId, exStyle, style;
    uint16_t itemCount;
    int16_t x, y, cx, cy;
};
#pragma pack(pop)

// A template's font: after the head come the menu, the class and the title, each an empty string here.
struct DialogFont {
    uint16_t points = 0;
    std::u16string face;
};

// Needs an extended template whose style has DS_SETFONT, since the font block is present only
// then. Nothing here checks the resource's size.
DialogFont FontOf(const DialogTemplateHead* head) {
    const auto* words = reinterpret_cast<const uint16_t*>(head + 1);
    // Each field is either 0xFFFF plus an ordinal (two words) or a zero-terminated string. The
    // inner loop steps past the terminator too, so three empty strings advance exactly three
    // words, to the point size.
    for (int field = 0; field < 3; ++field) {
        if (*words == 0xFFFF) words += 2;  // an ordinal
        else
            while (*words++) {
            }
    }
    DialogFont font;
    font.points = words[0];
    // Then the weight (16 bits), italic and character set (8 bits each).
    for (const uint16_t* letter = words + 3; *letter; ++letter) font.face += static_cast<char16_t>(*letter);
    return font;
}

TEST(SkinResources, DialogTemplatesHaveTheirStyles) {
    struct Case {
        int id;
        uint32_t style;
        int16_t cx, cy;
    };
    const uint32_t page = DS_SETFONT | DS_FIXEDSYS | DS_CONTROL | WS_CHILD;
    // Sizes are in dialog units, which scale with the font. With base units of 6 by 13 pixels, 324
    // x 222 becomes 324 * 6 / 4 = 486 by 222 * 13 / 8 = 360 pixels, so a changed font also changes
    // the window's size.
    const Case cases[] = {
        {IDD_MAIN_WINDOW, DS_SETFONT | DS_FIXEDSYS | WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX, 324, 222},
        {IDD_WRITE_PAGE, page, 324, 161},
        {IDD_MULTI_WRITE_PAGE, page, 324, 161},
        {IDD_MOUSE_PAIR_PAGE, page, 324, 161},
        {IDD_KEYBOARD_PAIR_PAGE, page, 324, 161},
        {IDD_MESSAGE, WS_POPUP | WS_SYSMENU | DS_SETFONT | DS_FIXEDSYS, 316, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const HRSRC resource = FindResourceW(Module(), MAKEINTRESOURCEW(c.id), MAKEINTRESOURCEW(5));  // RT_DIALOG
        ASSERT_TRUE(resource);
        ASSERT_GE(SizeofResource(Module(), resource), sizeof(DialogTemplateHead));
        const auto* head = static_cast<const DialogTemplateHead*>(LockResource(LoadResource(Module(), resource)));
        ASSERT_TRUE(head);
        // Fatal, because a plain template orders its fields differently and every later read would
        // be misplaced.
        ASSERT_EQ(head->signature, 0xFFFF) << "an extended template";
        EXPECT_EQ(head->style, c.style);
        // No caption, no frame: the pictures are the whole window.
        EXPECT_EQ(head->style & (WS_CAPTION | WS_BORDER | WS_THICKFRAME | DS_MODALFRAME), 0u);
        EXPECT_EQ(head->exStyle, 0u);
        EXPECT_EQ(head->itemCount, 0);
        EXPECT_EQ(head->cx, c.cx);
        EXPECT_EQ(head->cy, c.cy);
        const DialogFont font = FontOf(head);
        EXPECT_EQ(font.points, 8);
        EXPECT_TRUE(font.face == u"MS Shell Dlg");
    }
}

TEST(SkinResources, IconVersionAndManifest) {
    const HICON icon = static_cast<HICON>(LoadImageW(Module(), MAKEINTRESOURCEW(IDI_QUELMPAIR), IMAGE_ICON, 16, 16, 0));
    EXPECT_TRUE(icon);
    // Loaded without LR_SHARED, so the handle belongs to the test.
    if (icon) DestroyIcon(icon);

    wchar_t path[MAX_PATH] = {};
    ASSERT_GT(GetModuleFileNameW(Module(), path, MAX_PATH), 0u);
    const DWORD size = GetFileVersionInfoSizeW(path, nullptr);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The pointer returned leads into info, which must stay alive and unresized while fixed is
    // used.
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    // A missing string comes back empty, so the comparison fails without a null being read.
    const auto text = [&](const wchar_t* name) {
        wchar_t* value = nullptr;
        UINT characters = 0;
        const std::wstring query = std::wstring(L"\\StringFileInfo\\080404b0\\") + name;
        return VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &characters) && value
                   ? std::wstring(value)
                   : std::wstring();
    };
    EXPECT_TRUE(text(L"ProductName") == L"QuelmPair");
    // The texts and the numbers name the same version.
    const std::wstring numbers = std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L"." +
                                 std::to_wstring(LOWORD(fixed->dwFileVersionMS)) + L"." +
                                 std::to_wstring(HIWORD(fixed->dwFileVersionLS));
    EXPECT_TRUE(text(L"FileVersion") == numbers);
    EXPECT_TRUE(text(L"ProductVersion") == numbers);

    const HRSRC manifest = FindResourceW(Module(), MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
    ASSERT_TRUE(manifest);
    // The manifest has no terminating zero, so its length must come from the resource size.
    const std::string xml(static_cast<const char*>(LockResource(LoadResource(Module(), manifest))),
                          SizeofResource(Module(), manifest));
    // An exact text match: reordering the attributes or changing the spacing fails it, even if the
    // XML means the same.
    EXPECT_NE(xml.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
    EXPECT_NE(xml.find("level=\"asInvoker\""), std::string::npos);
}

}  // namespace
