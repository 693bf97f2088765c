// UserPrompts for tests: every message and question becomes a line in the shared event list, and
// questions are answered from a script (Yes when it runs out).
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/UserPrompts.h"
#include "support/TextConversions.h"

class ScriptedPrompts : public UserPrompts {
public:
    explicit ScriptedPrompts(std::vector<std::string>& events) : events(events) {}

    std::deque<bool> answers;

    // "message: CAPTION | TEXT | owner|none"
    void showMessage(OwnerWindow owner, const std::u16string& caption, const std::u16string& text,
                     PromptIcon) override {
        events.push_back("message: " + narrow(caption) + " | " + narrow(text) + " | " + (owner ? "owner" : "none"));
    }
    // "ask: CAPTION | TEXT | owner|none -> yes|no"
    bool askYesNo(OwnerWindow owner, const std::u16string& caption, const std::u16string& text) override {
        const bool yes = answers.empty() ? true : answers.front();
        if (!answers.empty()) answers.pop_front();
        events.push_back("ask: " + narrow(caption) + " | " + narrow(text) + " | " + (owner ? "owner" : "none") +
                         " -> " + (yes ? "yes" : "no"));
        return yes;
    }

private:
    std::vector<std::string>& events;
};
