// HelpViewer on Windows: ShellExecuteW in this process for the direct route; for the desktop's shell,
// Explorer's own Shell.Application, reached through the desktop's window in ShellWindows, runs the
// open in Explorer's process, with the rights of the user logged on. Windows builds only.
#pragma once

#include "platform/HelpViewer.h"

class ShellHelpViewer : public HelpViewer {
public:
    bool runsElevated() override;
    bool open(HelpRoute route, const std::u16string& file) override;
};
