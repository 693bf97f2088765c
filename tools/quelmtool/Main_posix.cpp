/*
 * Decodes the arguments after the program name from UTF-8 and runs the tool with the POSIX pacer.
 */
#include "platform/posix/PosixPacer.h"
#include "tools/quelmtool/ConsoleText.h"
#include "tools/quelmtool/QuelmTool.h"

int main(int argc, char** argv) {
    std::vector<std::u16string> arguments;
    for (int k = 1; k < argc; ++k) arguments.push_back(utf16Of(argv[k]));
    PosixPacer system;
    return runQuelmTool(arguments, system);
}
