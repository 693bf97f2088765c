#include "model/TextTable.h"

#define QUELM_TEXT_KEY(name) \
    TextTable::Key { u## #name, &TextTable::name }

const std::array<TextTable::Key, TextTable::KeyCount> TextTable::keys = {
    QUELM_TEXT_KEY(str_title),
    QUELM_TEXT_KEY(str_info),
    QUELM_TEXT_KEY(str_WRITE_CODE),
    QUELM_TEXT_KEY(str_T6_code),
    QUELM_TEXT_KEY(str_24G_code),
    QUELM_TEXT_KEY(str_SingleMouse),
    QUELM_TEXT_KEY(str_SingleKeyBoard),
    QUELM_TEXT_KEY(str_MouseKeyBoard),
    QUELM_TEXT_KEY(str_type_sel),
    QUELM_TEXT_KEY(str_startwrite),
    QUELM_TEXT_KEY(str_writeing),
    QUELM_TEXT_KEY(str_empty),
    QUELM_TEXT_KEY(str_startpair),
    QUELM_TEXT_KEY(str_deviceok),
    QUELM_TEXT_KEY(str_nodevice),
    QUELM_TEXT_KEY(str_pairing),
    QUELM_TEXT_KEY(str_mouse),
    QUELM_TEXT_KEY(str_keyboard),
    QUELM_TEXT_KEY(str_T6_info1),
    QUELM_TEXT_KEY(str_T6_info2),
    QUELM_TEXT_KEY(str_T6_info3),
    QUELM_TEXT_KEY(str_T6_info4),
    QUELM_TEXT_KEY(str_T6_info5),
    QUELM_TEXT_KEY(str_T6_info6),
    QUELM_TEXT_KEY(str_24G_mouse_info1),
    QUELM_TEXT_KEY(str_24G_mouse_info2),
    QUELM_TEXT_KEY(str_24G_mouse_info3),
    QUELM_TEXT_KEY(str_24G_mouse_info4),
    QUELM_TEXT_KEY(str_24G_mouse_info5),
    QUELM_TEXT_KEY(str_24G_mouse_info6),
    QUELM_TEXT_KEY(str_24G_mouse_info7),
    QUELM_TEXT_KEY(str_24G_keyboard_info1),
    QUELM_TEXT_KEY(str_24G_keyboard_info2),
    QUELM_TEXT_KEY(str_24G_keyboard_info3),
    QUELM_TEXT_KEY(str_24G_keyboard_info4),
    QUELM_TEXT_KEY(str_24G_keyboard_info5),
    QUELM_TEXT_KEY(str_24G_keyboard_info6),
    QUELM_TEXT_KEY(str_24G_keyboard_info7),
    QUELM_TEXT_KEY(str_24G_write_code_info),
};

#undef QUELM_TEXT_KEY

void TextTable::LoadTextTable(const std::u16string& path) {
    // Whether the parse succeeded does not matter: a malformed file is searched as far as the parser
    // indexed it, and an unread one leaves the document empty.
    languageDocument.load(path);
    for (const Key& key : keys) this->*key.text = LookupText(u"QuelmPair", key.name);
}

std::u16string TextTable::LookupText(const char16_t* group, const char16_t* key) {
    languageDocument.rewindToTop();
    // The first round makes the root current and finds its group child; each later round finds the
    // group nested in the current one, so a missing key is looked for one level deeper.
    while (languageDocument.findNextChild(group)) {
        languageDocument.descend();
        if (languageDocument.findNextChild(key)) return languageDocument.childText();
    }
    return {};
}
