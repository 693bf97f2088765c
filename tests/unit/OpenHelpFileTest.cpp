// The help tab's route to help.chm, decided from whether the program runs elevated and what the desktop's
// shell answers: which routes were tried in order, and what the operator was told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/MessageTexts.h"
#include "model/OpenHelpFile.h"
#include "tests/support/RecordingPrompts.h"

namespace {

// Records every route it is asked to open the file by, and answers as it is set up.
class RecordingHelpViewer : public HelpViewer {
public:
    bool elevated = false;
    bool directOpens = true, shellOpens = true;
    std::vector<std::string> requests;

    bool runsElevated() override { return elevated; }
    bool open(HelpRoute route, const std::u16string& file) override {
        requests.push_back((route == HelpRoute::Direct ? "direct " : "desktop shell ") + narrow(file));
        return route == HelpRoute::Direct ? directOpens : shellOpens;
    }
};

const char* name(HelpOutcome outcome) {
    switch (outcome) {
        case HelpOutcome::OpenedDirect: return "opened direct";
        case HelpOutcome::OpenedByShell: return "opened by the shell";
        case HelpOutcome::FileNamed: return "file named";
    }
    return "?";
}

TEST(OpenHelpFile, AnElevatedProgramOpensHelpOnlyThroughTheDesktopsShell) {
    const std::u16string file = u"C:\\Program Files\\Amber24\\help.chm";
    const MessageTexts english(MessageTexts::Language::English);
    const std::string told = narrow(FillIn(english.msg_help_not_opened, {file}));
    struct Case {
        const char* situation;
        bool elevated, directOpens, shellOpens;
        std::vector<std::string> requests;
        HelpOutcome outcome;
        const char* message;  // nullptr: none
    };
    const Case cases[] = {
        {"not elevated",
         false,
         true,
         true,
         {"direct C:\\Program Files\\Amber24\\help.chm"},
         HelpOutcome::OpenedDirect,
         nullptr},
        // The shell has its own word for a file or viewer that is missing.
        {"not elevated, the viewer failing",
         false,
         false,
         true,
         {"direct C:\\Program Files\\Amber24\\help.chm"},
         HelpOutcome::OpenedDirect,
         nullptr},
        {"elevated",
         true,
         true,
         true,
         {"desktop shell C:\\Program Files\\Amber24\\help.chm"},
         HelpOutcome::OpenedByShell,
         nullptr},
        // No fall-back to opening it directly: that viewer would be elevated.
        {"elevated, the shell's route missing or failing",
         true,
         true,
         false,
         {"desktop shell C:\\Program Files\\Amber24\\help.chm"},
         HelpOutcome::FileNamed,
         told.c_str()},
        {"elevated, nothing opens at all",
         true,
         false,
         false,
         {"desktop shell C:\\Program Files\\Amber24\\help.chm"},
         HelpOutcome::FileNamed,
         told.c_str()},
    };
    int owner = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        RecordingHelpViewer viewer;
        viewer.elevated = c.elevated;
        viewer.directOpens = c.directOpens;
        viewer.shellOpens = c.shellOpens;
        RecordingPrompts prompts;
        EXPECT_STREQ(name(OpenHelpFile(file, viewer, prompts, english, &owner)), name(c.outcome));
        EXPECT_EQ(viewer.requests, c.requests);
        if (!c.message) {
            EXPECT_TRUE(prompts.events.empty());
            continue;
        }
        ASSERT_EQ(prompts.events.size(), 1u);
        const PromptEvent& event = prompts.events[0];
        EXPECT_EQ(event.kind, PromptEvent::Kind::Message);
        EXPECT_EQ(event.owner, &owner);
        EXPECT_EQ(narrow(event.caption), "QuelmPair");
        EXPECT_EQ(event.icon, PromptIcon::Information);
        EXPECT_EQ(narrow(event.text), c.message);
    }
}

// The message names the file where the operator can find it, in either language.
TEST(OpenHelpFile, TheMessageSaysWhereHelpIs) {
    for (const MessageTexts::Language language : {MessageTexts::Language::Chinese, MessageTexts::Language::English}) {
        const MessageTexts texts(language);
        const std::u16string text = FillIn(texts.msg_help_not_opened, {u"D:\\line 3\\help.chm"});
        EXPECT_NE(text.find(u"D:\\line 3\\help.chm"), std::u16string::npos) << narrow(text);
        EXPECT_EQ(text.find(u"%1"), std::u16string::npos) << narrow(text);
    }
}

}  // namespace
