#pragma once

#include "platform/prompts.h"

#include <string>

// A question that guards a change: which one is asked depends on a bit the
// dryer reports (switch the option on, or off), and only Yes acts.
namespace halcyr::setup {

using platform::Question;

struct Confirmation {
    Question when_set;   // asked while the reported bit is set
    Question when_clear; // asked while it is clear

    const Question& question(bool reported_bit) const { return reported_bit ? when_set : when_clear; }
};

// Only Yes carries a confirmation out; No, Cancel and a box closed without
// an answer leave everything as it was.
inline bool confirmed(platform::PromptAnswer answer) { return answer == platform::PromptAnswer::Yes; }

// A help text: shown with OK and Cancel, whatever is answered changes nothing.
inline Question help_question(std::string text, std::string caption)
{
    return { std::move(text), std::move(caption), platform::PromptButtons::OkCancel, platform::PromptIcon::None };
}

}
