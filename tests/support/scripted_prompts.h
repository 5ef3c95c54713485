#pragma once

#include "platform/prompts.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace halcyr::testing {

// Prompts answered in advance, KeePassXC style: each ask() records what was
// asked and takes the next scripted answer. A prompt nobody expected, or an
// answer its buttons cannot give, fails the test.
class ScriptedPrompts final : public platform::Prompts {
public:
    using PromptAnswer = platform::PromptAnswer;
    using PromptButtons = platform::PromptButtons;
    using PromptIcon = platform::PromptIcon;

    struct Asked {
        std::string text;
        std::string caption;
        PromptButtons buttons;
        PromptIcon icon;
    };

    ScriptedPrompts& then_answer(PromptAnswer answer)
    {
        m_answers.push_back(answer);
        return *this;
    }

    const std::vector<Asked>& asked() const { return m_asked; }
    // Runs while each box is open, as the ticks and events its loop lets
    // through would.
    std::function<void()> while_open;
    std::size_t unused_answers() const { return m_answers.size(); }

    PromptAnswer ask(std::string_view text, std::string_view caption, PromptButtons buttons, PromptIcon icon) override
    {
        m_asked.push_back({ std::string(text), std::string(caption), buttons, icon });
        if (while_open)
            while_open();
        if (m_answers.empty()) {
            ADD_FAILURE() << "unexpected prompt \"" << text << "\" (caption \"" << caption << "\")";
            return platform::escape_answer(buttons);
        }
        PromptAnswer answer = m_answers.front();
        m_answers.pop_front();
        if (!offers(buttons, answer))
            ADD_FAILURE() << "scripted answer \"" << platform::answer_name(answer) << "\" is not a button of prompt \""
                          << text << "\"";
        return answer;
    }

    static bool offers(PromptButtons buttons, PromptAnswer answer)
    {
        using enum PromptAnswer;
        switch (buttons) {
        case PromptButtons::Ok: return answer == Ok;
        case PromptButtons::OkCancel: return answer == Ok || answer == Cancel;
        case PromptButtons::YesNo: return answer == Yes || answer == No;
        case PromptButtons::YesNoCancel: return answer == Yes || answer == No || answer == Cancel;
        case PromptButtons::RetryCancel: return answer == Retry || answer == Cancel;
        }
        return false;
    }

private:
    std::deque<PromptAnswer> m_answers;
    std::vector<Asked> m_asked;
};

}
