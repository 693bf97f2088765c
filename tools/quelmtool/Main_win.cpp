#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "platform/win32/WideText.h"
#include "platform/win32/Win32Pacer.h"
#include "tools/quelmtool/QuelmTool.h"

int wmain(int argc, wchar_t** argv) {
    // Output is UTF-8 bytes with bare line feeds, whatever the console's code page.
    _setmode(_fileno(stdout), _O_BINARY);
    std::vector<std::u16string> arguments;
    for (int k = 1; k < argc; ++k) arguments.push_back(fromWide(argv[k]));
    Win32Pacer system;
    return runQuelmTool(arguments, system);
}
