#pragma once

#include "link/views.h"
#include "setup/bracketed_setup.h"
#include "setup/stepper.h"

#include <functional>
#include <optional>
#include <vector>

// What lives beside the setup screens for the whole run: the screens open
// now, where the decoder's repaints and the 100 ms timer's repeats find
// them, and the few choices a screen keeps from one opening to the next.
namespace halcyr::setup {

// An open setup screen as the session sees it.
class OpenScreen {
public:
    virtual ~OpenScreen() = default;
    // The view whose decoder repaints run the screen's refresh.
    virtual std::optional<link::View> repaint_view() const = 0;
    // The timer's name for it when it repeats held buttons.
    virtual std::optional<RepeatWindow> repeat_window() const = 0;
    virtual RepeatTarget& repeat_target() = 0;
    // The decoder changed what the screen shows.
    virtual void decoder_repaint() = 0;
};

class SetupSession {
public:
    void opened(OpenScreen& screen);
    void closed(OpenScreen& screen);

    // The decoder's view set: the open screens that show any of it refresh.
    void repaint(link::ViewSet views);
    // The open window of `window`, or null.
    RepeatTarget* repeat_target(RepeatWindow window);
    bool is_open(link::View view) const;

    // The bracket pair the bracketed 5 speed setup left selected.
    BracketPair bracket_pair = BracketPair::Outer;
    // The unload rate conflict is asked about once a run at the arrows.
    bool unload_rate_conflict_asked = false;
    // The hardware setup was accepted: the plenums view is to follow.
    std::function<void()> hardware_changed;

private:
    std::vector<OpenScreen*> m_open;
};

}
