/*
 * Tracks open screens as pointers in the order they opened. Screens register through opened and
 * closed, and a second opened call for the same screen is ignored. repaint dispatches by view and
 * repeat_target by repeat window.
 */
#include "setup/setup_session.h"

#include <algorithm>

namespace halcyr::setup {

void SetupSession::opened(OpenScreen& screen)
{
    if (std::find(m_open.begin(), m_open.end(), &screen) == m_open.end())
        m_open.push_back(&screen);
}

void SetupSession::closed(OpenScreen& screen) { std::erase(m_open, &screen); }

// A screen closed by an earlier refresh in this pass is skipped. A screen opened during the pass
// is not in the copy and waits for the next repaint.
void SetupSession::repaint(link::ViewSet views)
{
    // A refresh may open or close screens (a question's answer); work on a copy.
    const std::vector<OpenScreen*> open = m_open;
    for (OpenScreen* s : open) {
        if (std::find(m_open.begin(), m_open.end(), s) == m_open.end())
            continue;
        const std::optional<link::View> view = s->repaint_view();
        if (view && views.contains(*view))
            s->decoder_repaint();
    }
}

// The first match in opening order wins.
RepeatTarget* SetupSession::repeat_target(RepeatWindow window)
{
    for (OpenScreen* s : m_open)
        if (s->repeat_window() == window)
            return &s->repeat_target();
    return nullptr;
}

bool SetupSession::is_open(link::View view) const
{
    return std::any_of(m_open.begin(), m_open.end(), [view](const OpenScreen* s) { return s->repaint_view() == view; });
}

}
