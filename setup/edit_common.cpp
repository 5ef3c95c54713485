#include "setup/edit_common.h"

namespace halcyr::setup {

void tell_out_of_range(platform::Prompts& prompts)
{
    prompts.ask(kOutOfRangeText, kOutOfRangeCaption, platform::PromptButtons::Ok, platform::PromptIcon::None);
}

}
