#pragma once

#include <string>
#include <string_view>

namespace halcyr::platform {

enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class PromptIcon { None, Information, Question, Exclamation, Stop };
enum class PromptAnswer { Ok, Cancel, Yes, No, Retry };

// Every message box of the panel goes through here: the program shows a
// modal box; tests set the answers in advance and read what was asked.
class Prompts {
public:
    virtual ~Prompts() = default;
    virtual PromptAnswer ask(std::string_view text, std::string_view caption, PromptButtons buttons, PromptIcon icon) = 0;
};

const char* answer_name(PromptAnswer answer); // "yes", "no", "ok", "cancel", "retry"

}
