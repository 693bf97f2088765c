#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "tools/quelmtool/QuelmTool.h"

int wmain(int argc, wchar_t** argv) {
    // Output is UTF-8 bytes with bare line feeds, whatever the console's code page.
    _setmode(_fileno(stdout), _O_BINARY);
    std::vector<std::u16string> arguments;
    for (int k = 1; k < argc; ++k) arguments.emplace_back(reinterpret_cast<const char16_t*>(argv[k]));
    return runQuelmTool(arguments);
}
