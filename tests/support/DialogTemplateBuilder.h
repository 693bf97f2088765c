// Dialog templates built in memory, so that Windows tests make real dialogs without a resource
// script. Sizes are in dialog units, as in a resource script. Windows builds only.
#pragma once

#include <windows.h>

#include <string_view>
#include <vector>

class DialogTemplateBuilder {
public:
    DialogTemplateBuilder(DWORD style, short width, short height) {
        putLong(style);
        putLong(0);          // extended style
        words.push_back(0);  // control count, counted in by control()
        putRect(0, 0, width, height);
        words.push_back(0);  // no menu
        words.push_back(0);  // the dialog class
        putText(L"");        // title
    }

    DialogTemplateBuilder& control(std::wstring_view windowClass, WORD id, DWORD style, short x, short y, short width,
                                   short height) {
        if (words.size() % 2) words.push_back(0);  // every control starts on a DWORD
        putLong(style);
        putLong(0);
        putRect(x, y, width, height);
        words.push_back(id);
        putText(windowClass);
        putText(L"");
        words.push_back(0);  // no creation data
        ++words[countAt];
        return *this;
    }

    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words.data()); }

private:
    static constexpr size_t countAt = 4;

    void putLong(DWORD value) {
        words.push_back(LOWORD(value));
        words.push_back(HIWORD(value));
    }
    void putRect(short x, short y, short width, short height) {
        for (short value : {x, y, width, height}) words.push_back(static_cast<WORD>(value));
    }
    void putText(std::wstring_view text) {
        words.insert(words.end(), text.begin(), text.end());
        words.push_back(0);
    }

    std::vector<WORD> words;  // new[] storage: aligned for the template's DWORDs
};
