/*
 * Builds one push button per batch stage and opens the timer editor on a click, unless a reload
 * question took that press. m_presses_taken holds the taken presses: a new press clears its
 * button's mark, and a release that finds the mark removes it and opens nothing. Each paint first
 * matches button visibility to the live image, then paints the timers.
 */
#include "setup/qt/batch_drying_window.h"

#include "platform/qt/controls.h"
#include "setup/qt/timer_editor_dialog.h"

#include <QGuiApplication>
#include <QPushButton>

namespace halcyr::setup {

BatchDryingWindow::BatchDryingWindow(const ui::PanelWindowShape& shape, SetupContext services, QWidget* parent)
    : PanelWindow(shape, parent)
    , m_services(services)
{
    for (const BatchButton& b : batch_buttons()) {
        auto* button = new QPushButton(QString::fromLatin1(b.text), client());
        ui::set_control_id(button, b.id);
        button->setGeometry(b.place.left, b.place.top, b.place.width(), b.place.height());
        button->setFocusPolicy(Qt::NoFocus);
        button->setVisible(b.initially_shown);
        // A new press clears any mark left by an earlier question.
        connect(button, &QPushButton::pressed, this, [this, id = b.id] { m_presses_taken.remove(id); });
        connect(button, &QPushButton::clicked, this, [this, id = b.id] {
            // QSet::remove returns whether the id was there, so each taken press swallows exactly
            // one release.
            if (!m_presses_taken.remove(id))
                open_editor(id);
        });
    }
}

void BatchDryingWindow::update_buttons()
{
    for (const ButtonShown& b : batch_button_visibility(m_services.link_state.live_image()))
        if (QWidget* w = ui::find_control(this, b.id); w && w->isVisibleTo(this) != b.shown)
            w->setVisible(b.shown);
    // The dry button is enabled on every update, whether shown or not.
    ui::find_control(this, batch_button::dry)->setEnabled(true);
}

bool BatchDryingWindow::button_held(int button_id) const
{
    auto* button = qobject_cast<QAbstractButton*>(ui::find_control(const_cast<BatchDryingWindow*>(this), button_id));
    return button && button->isVisible() && button->isDown();
}

void BatchDryingWindow::take_presses_for_question()
{
    for (const BatchButton& b : batch_buttons())
        if (button_held(b.id))
            m_presses_taken.insert(b.id);
}

void BatchDryingWindow::end_lifted_presses()
{
    // While any mouse button is down, a held button may still be a real press, so none is let go.
    if (QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    for (const BatchButton& b : batch_buttons())
        if (auto* button = qobject_cast<QAbstractButton*>(ui::find_control(this, b.id)); button && button->isDown())
            button->setDown(false);
}

void BatchDryingWindow::paint_client(gfx::Canvas& canvas)
{
    update_buttons();
    paint_batch_timers(canvas, m_services.link_state.live_image());
}

void BatchDryingWindow::open_editor(int button_id)
{
    // An id without a timer edit opens nothing.
    if (std::optional<BatchTimerEdit> edit = batch_timer_edit(button_id))
        run_timer_editor(m_services, edit->row, edit->limits, this);
}

}
