#pragma once

#include "link/link_state.h"

#include <mutex>
#include <utility>

namespace halcyr::link {

// Tests reach the shared state under the link lock to set up a case or to
// read what an operation left behind. The panel's own code has no such way in.
class LinkStateTestAccess {
public:
    template <typename F>
    static decltype(auto) with_lock(LinkState& state, F&& f)
    {
        std::lock_guard lock(state.m_mutex);
        return f(state.m_data);
    }
};

}

namespace halcyr::testing {

template <typename F>
decltype(auto) with_link_lock(link::LinkState& state, F&& f)
{
    return link::LinkStateTestAccess::with_lock(state, std::forward<F>(f));
}

}
