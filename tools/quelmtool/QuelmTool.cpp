/*
 * Picks the command named by the first argument and passes it the arguments that follow. One
 * command is matched ahead of the table because it also takes today's date; the others share one
 * signature. A missing or unknown name prints the usage to standard error and gives 2.
 */
#include "tools/quelmtool/QuelmTool.h"

#include <cstdio>

namespace {

struct Command {
    const char16_t* name;
    int (*run)(const std::vector<std::u16string>& arguments);
};

// A new command with the plain signature needs an entry here and its own line in the usage text,
// which is kept by hand.
const Command commands[] = {
    {u"xml", runXmlCommand},           {u"models", runModelsCommand}, {u"texts", runTextsCommand},
    {u"discover", runDiscoverCommand}, {u"census", runCensusCommand}, {u"store", runStoreCommand},
};

const char usage[] =
    "usage: quelmtool xml FILE [--set INDEX TEXT]... [--save OUT] [--attribute NAME]\n"
    "       quelmtool models FILE [--acp N]\n"
    "       quelmtool texts FILE [--acp N]\n"
    "       quelmtool block MODELFILE (--id HEX --pair old|new [--owner] | --group HEX,HEX,...)\n"
    "                 [--serial N] [--date YYYY-MM-DD] [--answer yes|no] [--fail REG:TIMES]... [--acp N]\n"
    "       quelmtool discover PATHSFILE\n"
    "       quelmtool census PATHSFILE [--lang N]\n"
    "       quelmtool store init CONNECTION [--start N] [--timeout SECONDS]\n"
    "       quelmtool store lease CONNECTION STATION COUNT [--timeout SECONDS]\n"
    "       quelmtool store status CONNECTION [--timeout SECONDS]\n"
    "         (a password missing from CONNECTION comes from QUELM_STORE_PASSWORD; init sets the station\n"
    "          role's password from QUELM_STATION_PASSWORD)\n";

}  // namespace

int usageError() {
    fputs(usage, stderr);
    return 2;
}

int runQuelmTool(const std::vector<std::u16string>& arguments, Pacer& system) {
    if (arguments.empty()) return usageError();
    // Stepping past the first argument is valid only because an empty list has already returned.
    // With a name alone, rest is empty and the command judges that itself.
    const std::vector<std::u16string> rest(arguments.begin() + 1, arguments.end());
    // The one command that reads the calendar.
    if (arguments[0] == u"block") return runBlockCommand(rest, system.today());
    for (const Command& command : commands)
        if (arguments[0] == command.name) return command.run(rest);
    return usageError();
}
