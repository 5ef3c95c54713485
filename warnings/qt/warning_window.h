#pragma once

#include "link/link_state.h"
#include "platform/panel_paths.h"
#include "platform/prompts.h"
#include "platform/qt/panel_window.h"
#include "warnings/display_flags.h"
#include "warnings/help_files.h"
#include "warnings/qt/help_dialog.h"
#include "warnings/warning_view.h"

#include <QPointer>

namespace halcyr::ui {
class BitmapButton;
}

namespace halcyr::warnings {

// What the warning window works with; all of it outlives the window.
struct WarningWindowContext {
    link::LinkState& link;
    const DisplayFlags& flags;
    platform::Prompts& prompts;
    const platform::PanelPaths& paths;
};

// The panel's alarm screen: pops up over the other windows while the board
// reports a shutdown warning or the link is lost, and opens the warning's
// help page. The timers decide when it shows; it draws what the live copy
// and the link say at each paint.
class WarningWindow final : public ui::PanelWindow {
    Q_OBJECT
public:
    static constexpr int kHelpButtonId = 34884;
    static constexpr int kHelpButtonBitmap = 205;
    static constexpr int kHelpButtonPressedBitmap = 204;
    static constexpr QRect kHelpButtonRect { 110, 125, 200, 50 };
    // The link-lost bar's track, repainted every 300 ms.
    static constexpr QRect kBandRect { QPoint(105, 65), QPoint(259, 74) };

    // Where it sits, its caption and its ground.
    static ui::PanelWindowShape default_shape();

    WarningWindow(WarningWindowContext context, QWidget* parent);

    // For the timers.
    void repaint_warning()
    {
        update_title();
        repaint_client();
        if (m_help)
            m_help->refresh_picture();
    }
    void repaint_band()
    {
        update_title();
        repaint_client(kBandRect);
    }
    // The warning has cleared with the link up: the help page goes with it,
    // unless the shutdown history opened it.
    void close_help_unless_from_history();
    // One step of the door of warning 0E05 in the open help page.
    void advance_door_animation();

    // Opens the help page of `warning` over `owner`, closing one already
    // open. The shutdown history passes from_history so that the page stays
    // when the warning clears. There is one page at a time; this window
    // keeps track of it, and it lives until it is closed.
    HelpDialog* open_help(WarningPair warning, QWidget* owner, bool from_history);
    // The open page, or null.
    HelpDialog* help_dialog() const;
    bool help_from_history() const;

    const DoorAnimation& door_animation() const { return m_door; }
    const WarningView& view() const { return m_view; }

protected:
    void paint_client(gfx::Canvas& canvas) override;
    void showEvent(QShowEvent* event) override;

private:
    // The caption follows what the view shows; the timers and showing
    // change it, the paint does not.
    void update_title();
    void open_help_for_current_warning();

    WarningWindowContext m_context;
    WarningView m_view;
    DoorAnimation m_door;
    ui::BitmapButton* m_help_button = nullptr;
    // Cleared by Qt when the page is deleted, which closing it does.
    QPointer<HelpDialog> m_help;
};

}
