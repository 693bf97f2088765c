// Opening help.chm in the system's viewer. A viewer started by an elevated program is elevated too, and
// its dialogs can start any program with those rights; the desktop's shell runs with the user's own.
#pragma once

#include <string>

enum class HelpRoute { Direct, DesktopShell };

class HelpViewer {
public:
    virtual ~HelpViewer() = default;
    // True when the program runs with administrator rights, or when that cannot be told.
    virtual bool runsElevated() = 0;
    // False when the route is missing or did not take the file.
    virtual bool open(HelpRoute route, const std::u16string& file) = 0;
};
