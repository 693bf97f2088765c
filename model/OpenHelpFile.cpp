#include "model/OpenHelpFile.h"

#include "model/MessageTexts.h"
#include "model/ModelTableFile.h"

HelpOutcome OpenHelpFile(const std::u16string& file, HelpViewer& viewer, UserPrompts& prompts,
                         const MessageTexts& messages, OwnerWindow owner) {
    if (!viewer.runsElevated()) {
        // As ever: a missing file is the shell's business, not a message of ours.
        viewer.open(HelpRoute::Direct, file);
        return HelpOutcome::OpenedDirect;
    }
    if (viewer.open(HelpRoute::DesktopShell, file)) return HelpOutcome::OpenedByShell;
    // Never the direct route here: its viewer would run with administrator rights.
    prompts.showMessage(owner, ApplicationName, FillIn(messages.msg_help_not_opened, {file}), PromptIcon::Information);
    return HelpOutcome::FileNamed;
}
