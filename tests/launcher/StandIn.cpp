// Stands in for a variant's QuelmPair.exe in the launcher tests: records in started.txt beside itself
// that it ran, with its own path and its command line, one line each (UTF-8), and ends.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const std::wstring& text) {
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    const std::wstring record = path.substr(0, path.find_last_of(L'\\') + 1) + L"started.txt";
    FILE* file = _wfopen(record.c_str(), L"ab");
    if (!file) return 1;
    const std::string lines = Utf8(path) + "\n" + Utf8(GetCommandLineW()) + "\n";
    fwrite(lines.data(), 1, lines.size(), file);
    fclose(file);
    return 0;
}
