/*
 * Builds the out-of-range warning: Ok only, no icon.
 */
#include "setup/edit_common.h"

namespace halcyr::setup {

platform::Question out_of_range_question()
{
    return { kOutOfRangeText, kOutOfRangeCaption, platform::PromptButtons::Ok, platform::PromptIcon::None };
}

}
