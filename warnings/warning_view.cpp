/*
 * Chooses the warning window's title and drawing from the link state and display flags, which it
 * only reads through references and must not outlive. A lost link wins over any warning in both
 * title and paint.
 */
#include "warnings/warning_view.h"

namespace halcyr::warnings {

WarningView::WarningView(const link::LinkState& link, const DisplayFlags& flags)
    : m_link(link)
    , m_flags(flags)
{
}

// Returns nothing while the link is up and no warning is present.
std::optional<std::string_view> WarningView::title() const
{
    if (!m_link.link_is_up())
        return kLinkLostTitle;
    if (m_link.live_image().warning_present())
        return kWarningTitle;
    return std::nullopt;
}

void WarningView::paint(gfx::Canvas& canvas, gfx::Rect client) const
{
    canvas.fill_rect(client, kBackground);

    if (!m_link.link_is_up()) {
        draw_link_lost_screen(canvas, m_flags.link_lost_bar());
        canvas.draw_bitmap(kLinkLostLeftBitmap, kLinkLostLeftAt);
        canvas.draw_bitmap(kLinkLostRightBitmap, kLinkLostRightAt);
        return;
    }

    // The image is read into a local once, so the presence check and the drawing use the same
    // snapshot.
    const link::StatusImage image = m_link.live_image();
    if (!image.warning_present())
        return;
    canvas.draw_bitmap(kWarningBitmap, kWarningAt);
    draw_warning_screen(canvas, image, m_flags.blink_on());
}

}
