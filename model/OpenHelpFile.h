// The help tab: help.chm opened without handing out the program's rights. Not elevated, the program opens
// it itself; elevated, only the desktop's shell may, and where it cannot the operator is told where the
// file is rather than given an elevated viewer.
#pragma once

#include <string>

#include "platform/HelpViewer.h"
#include "platform/UserPrompts.h"

class MessageTexts;

enum class HelpOutcome { OpenedDirect, OpenedByShell, FileNamed };

HelpOutcome OpenHelpFile(const std::u16string& file, HelpViewer& viewer, UserPrompts& prompts,
                         const MessageTexts& messages, OwnerWindow owner);
