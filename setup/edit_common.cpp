#include "setup/edit_common.h"

#include <algorithm>

namespace halcyr::setup {

bool load_reported_into_request(link::LinkState& link_state, std::size_t row)
{
    if (row >= link::kParameterRowCount)
        return false;
    const link::ParameterRow& r = link::parameter_rows()[row];
    if (r.source != link::ValueSource::Requested || r.source_offset + r.count > link::kImageSize)
        return false;
    link_state.with_lock([&](link::SharedLinkData& d) {
        std::copy_n(d.live.begin() + r.source_offset, r.count, d.params.requested.begin() + r.source_offset);
    });
    return true;
}

std::size_t requested_bytes(const link::LinkState& link_state, std::size_t row, std::span<std::uint8_t> out)
{
    if (row >= link::kParameterRowCount)
        return 0;
    const link::ParameterRow& r = link::parameter_rows()[row];
    std::size_t n = std::min<std::size_t>(r.count, out.size());
    link_state.with_lock([&](const link::SharedLinkData& d) {
        std::copy_n(d.params.requested.begin() + r.source_offset, n, out.begin());
    });
    return n;
}

void tell_out_of_range(platform::Prompts& prompts)
{
    prompts.ask(kOutOfRangeText, kOutOfRangeCaption, platform::PromptButtons::Ok, platform::PromptIcon::None);
}

}
