#include "QuelmTool.h"

#include <cstdio>

const char xmlUsage[] = "usage: quelmtool xml FILE [--set INDEX TEXT]... [--save OUT] [--attribute NAME]\n";

int runQuelmTool(const std::vector<std::u16string>& arguments) {
    if (!arguments.empty() && arguments[0] == u"xml")
        return runXmlCommand(std::vector<std::u16string>(arguments.begin() + 1, arguments.end()));
    fputs(xmlUsage, stderr);
    return 2;
}
