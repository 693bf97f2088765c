// A UserPrompts double: records every message and question as it is asked, and answers questions
// from a script (Yes once the script is used up). Given a line list, it also adds each event to it
// as a line, "message: CAPTION | TEXT | owner|none" or "ask: CAPTION | TEXT | owner|none -> yes|no",
// so that prompts and device requests can be checked in the order they happened.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/UserPrompts.h"
#include "tests/support/TextConversions.h"

struct PromptEvent {
    enum class Kind { Message, Question };
    Kind kind;
    OwnerWindow owner;
    std::u16string caption;
    std::u16string text;
    PromptIcon icon;  // Question for every question
    bool answer;      // what a question was answered; true for a message

    bool operator==(const PromptEvent&) const = default;
};

class RecordingPrompts : public UserPrompts {
public:
    RecordingPrompts() = default;
    explicit RecordingPrompts(std::vector<std::string>& lines) : lines(&lines) {}

    void showMessage(OwnerWindow owner, const std::u16string& caption, const std::u16string& text,
                     PromptIcon icon) override {
        record({PromptEvent::Kind::Message, owner, caption, text, icon, true});
    }
    bool askYesNo(OwnerWindow owner, const std::u16string& caption, const std::u16string& text) override {
        bool answer = true;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        record({PromptEvent::Kind::Question, owner, caption, text, PromptIcon::Question, answer});
        return answer;
    }

    // The texts of the events in order, for comparing a whole sequence at once.
    std::vector<std::u16string> texts() const {
        std::vector<std::u16string> out;
        for (const PromptEvent& event : events) out.push_back(event.text);
        return out;
    }

    std::vector<PromptEvent> events;
    std::deque<bool> answers;  // the answers to the next questions, in order

private:
    void record(const PromptEvent& event) {
        events.push_back(event);
        if (!lines) return;
        const bool question = event.kind == PromptEvent::Kind::Question;
        std::string line = std::string(question ? "ask: " : "message: ") + narrow(event.caption) + " | " +
                           narrow(event.text) + " | " + (event.owner ? "owner" : "none");
        if (question) line += event.answer ? " -> yes" : " -> no";
        lines->push_back(line);
    }

    std::vector<std::string>* lines = nullptr;
};
