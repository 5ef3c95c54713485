#pragma once

#include "link/link_state.h"
#include "platform/canvas.h"
#include "warnings/display_flags.h"
#include "warnings/warning_screens.h"

#include <optional>
#include <string_view>

namespace halcyr::warnings {

// What the warning window draws, without the window: the grey ground, then
// the link-lost screen while the link is down or the warning screen while
// the board reports a warning, with their pictures. Drawing changes
// nothing: the 100 ms timer moves the bar and renews the reconnect request.
class WarningView {
public:
    static constexpr gfx::Color kBackground { 100, 100, 100 };
    static constexpr std::string_view kLinkLostTitle = " CONNECTION TO DRYER LOST!";
    static constexpr std::string_view kWarningTitle = " WARNING - DRYER SHUTTING DOWN!";

    // Bitmaps and where they go in the client area.
    static constexpr int kLinkLostLeftBitmap = 259;
    static constexpr gfx::Point kLinkLostLeftAt { 30, 40 };
    static constexpr int kLinkLostRightBitmap = 260;
    static constexpr gfx::Point kLinkLostRightAt { 250, 20 };
    static constexpr int kWarningBitmap = 517;
    static constexpr gfx::Point kWarningAt { 20, 1 };

    WarningView(const link::LinkState& link, const DisplayFlags& flags);

    // The title the window is to take for what it shows now, or nothing to
    // keep the one it has.
    std::optional<std::string_view> title() const;
    // Draws the client area.
    void paint(gfx::Canvas& canvas, gfx::Rect client) const;

private:
    const link::LinkState& m_link;
    const DisplayFlags& m_flags;
};

}
