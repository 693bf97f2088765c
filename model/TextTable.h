// The interface texts the program draws itself, read from language.xml so that the interface can be
// translated without a rebuild.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "xml/XmlDocument.h"

class TextTable {
public:
    // Loads the file and looks up every key in the "QuelmPair" group. A file that cannot be read
    // leaves every text empty; a malformed one gives what its parser recognised. No result.
    void LoadTextTable(const std::u16string& path);
    // The text of the first element named key in the first group element named group among the root's
    // children, or in the first such group nested inside it, level by level; empty when not found.
    std::u16string LookupText(const char16_t* group, const char16_t* key);

    // The key names are the element names in the file (str_WRITE_CODE and str_writeing included).
    std::u16string str_title, str_info, str_WRITE_CODE, str_T6_code, str_24G_code, str_SingleMouse, str_SingleKeyBoard,
        str_MouseKeyBoard, str_type_sel, str_startwrite, str_writeing, str_empty, str_startpair, str_deviceok,
        str_nodevice, str_pairing, str_mouse, str_keyboard;
    std::u16string str_T6_info1, str_T6_info2, str_T6_info3, str_T6_info4, str_T6_info5, str_T6_info6;
    std::u16string str_24G_mouse_info1, str_24G_mouse_info2, str_24G_mouse_info3, str_24G_mouse_info4,
        str_24G_mouse_info5, str_24G_mouse_info6, str_24G_mouse_info7;
    std::u16string str_24G_keyboard_info1, str_24G_keyboard_info2, str_24G_keyboard_info3, str_24G_keyboard_info4,
        str_24G_keyboard_info5, str_24G_keyboard_info6, str_24G_keyboard_info7;
    std::u16string str_24G_write_code_info;

    struct Key {
        const char16_t* name;
        std::u16string TextTable::*text;
    };
    static constexpr size_t KeyCount = 39;
    // In the order of loading.
    static const std::array<Key, KeyCount> keys;

    // Holds language.xml while the texts are looked up, and its contents afterwards.
    XmlDocument languageDocument;
};
