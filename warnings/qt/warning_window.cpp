/*
 * Builds the alarm window and its help button, paints it through the warning view and keeps its
 * caption in step with that view. The constructor wires the button to open help for the live
 * warning and lists what a paint depends on. The timers call the repaint, close and door steps.
 * Each help page opened replaces the one before, and m_help tracks it.
 */
#include "warnings/qt/warning_window.h"

#include "platform/qt/controls.h"
#include "warnings/qt/help_dialog.h"

namespace halcyr::warnings {

ui::PanelWindowShape WarningWindow::default_shape()
{
    // The window class's ground is white; the paint covers it in grey.
    return { QStringLiteral("WARNING_WINDOW"), QStringLiteral(" WARNING - DRYER SHUTTING DOWN! - 05"), QRect(10, 20, 430, 325), true,
        gfx::colors::white };
}

WarningWindow::WarningWindow(WarningWindowContext context, QWidget* parent)
    : PanelWindow(default_shape(), parent)
    , m_context(context)
    , m_view(context.link, context.flags)
{
    m_help_button = new ui::BitmapButton(kHelpButtonId, kHelpButtonBitmap, kHelpButtonPressedBitmap, client());
    m_help_button->setObjectName(QStringLiteral("WARNING_HELP"));
    m_help_button->setText(QStringLiteral("WARNING_HELP"));
    m_help_button->setGeometry(kHelpButtonRect);
    connect(m_help_button, &QAbstractButton::clicked, this, &WarningWindow::open_help_for_current_warning);
    // The band's 300 ms repaint finds nothing new while the link is up.
    set_inputs([this] {
        const warnings::LinkLostBar& bar = m_context.flags.link_lost_bar();
        return ui::ViewInputs()
            .add(m_context.link.live_image().bytes())
            .add(m_context.link.link_is_up())
            .add(static_cast<std::uint8_t>(bar.position))
            .add(bar.moving_right)
            .add(m_context.flags.blink_on());
    });
}

void WarningWindow::paint_client(gfx::Canvas& canvas)
{
    const QSize size = client_size();
    m_view.paint(canvas, { 0, 0, size.width(), size.height() });
}

void WarningWindow::showEvent(QShowEvent* event)
{
    update_title();
    // The caption is set before the base class shows the window, so it appears with the view's
    // caption when the view has one.
    PanelWindow::showEvent(event);
}

void WarningWindow::update_title()
{
    // With no title from the view, the caption stays as it was.
    if (std::optional<std::string_view> title = m_view.title())
        set_title(QString::fromUtf8(title->data(), static_cast<qsizetype>(title->size())));
}

HelpDialog* WarningWindow::help_dialog() const { return m_help && m_help->isVisible() ? m_help.data() : nullptr; }

bool WarningWindow::help_from_history() const { return help_dialog() && m_help->from_history(); }

void WarningWindow::close_help_unless_from_history()
{
    // A hidden page, or one the history opened, stays open; only its picture is redrawn.
    if (help_dialog() && !m_help->from_history())
        m_help->close_help();
    else if (m_help)
        m_help->refresh_picture();
}

void WarningWindow::advance_door_animation()
{
    m_door.advance();
    // The open page shows the door's current step, so its picture is redrawn after each advance.
    if (m_help)
        m_help->refresh_picture();
}

void WarningWindow::open_help_for_current_warning()
{
    // Both ids are read from one image value, so they cannot come from two different warnings.
    const link::StatusImage image = m_context.link.live_image();
    open_help({ image.warning_node_id(), image.warning_id() }, this, false);
}

HelpDialog* WarningWindow::open_help(WarningPair warning, QWidget* owner, bool from_history)
{
    // Closing the old page first keeps one page at a time; closing deletes it, which also clears
    // m_help.
    if (m_help)
        m_help->close_help();
    m_help = new HelpDialog({ m_context.link, m_context.paths, m_context.prompts, m_door }, warning, from_history, owner);
    m_help->show();
    return m_help;
}

}
