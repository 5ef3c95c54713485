#include "platform/prompts.h"

namespace halcyr::platform {

const char* answer_name(PromptAnswer answer)
{
    switch (answer) {
    case PromptAnswer::Ok: return "ok";
    case PromptAnswer::Cancel: return "cancel";
    case PromptAnswer::Yes: return "yes";
    case PromptAnswer::No: return "no";
    case PromptAnswer::Retry: return "retry";
    }
    return "?";
}

}
