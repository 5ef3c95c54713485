/*
 * Implements the frame the setup dialogs share. add_button and add_picture_button store each
 * action in m_actions by id. Clicks, held-button repeats and commands all go through run_command,
 * which runs the action and then the refresh run. The refresh run asks the subclass for control
 * states and applies them to the controls it finds by id. Showing the dialog joins the session.
 * done() sets m_closing, leaves the session and runs exit_rule once; after that, refresh and
 * run_command do nothing.
 */
#include "setup/qt/setup_dialog.h"

#include "platform/qt/painter_canvas.h"
#include "platform/qt/value_box.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>

namespace halcyr::setup {

namespace {

// Gives the widget the panel font at the given height, bold by default, and keeps it out of
// keyboard focus.
template <typename W>
W* with_font(W* widget, int font_height, int weight = 700)
{
    widget->setFont(gfx::panel_font({ font_height, weight }));
    widget->setFocusPolicy(Qt::NoFocus);
    return widget;
}

}

// When the context has no session, the dialog registers with m_own_session, so opened() and
// closed() always have a target.
SetupDialog::SetupDialog(const SetupDialogShape& shape, SetupContext services, QWidget* owner)
    : PanelDialog(shape.frame, owner)
    , m_services(services)
    , m_asking(this, services.prompts)
    , m_session(services.session ? services.session : &m_own_session)
    , m_repaint_view(shape.repaint_view)
    , m_repeat(shape.repeat)
    , m_leaving(shape.leaving)
{
}

SetupDialog::~SetupDialog() { leave_session(); }

void SetupDialog::exit_rule(int) { }

// Calls closed() only while joined and then clears the flag, so the destructor that runs after
// done() does not report the dialog a second time.
void SetupDialog::leave_session()
{
    if (m_in_session)
        m_session->closed(*this);
    m_in_session = false;
}

void SetupDialog::showEvent(QShowEvent* event)
{
    PanelDialog::showEvent(event);
    // A dialog shown again, or one already closing, does not join a second time; the refresh still
    // runs on every show.
    if (!m_in_session && !m_closing) {
        m_session->opened(*this);
        m_in_session = true;
    }
    refresh();
}

void SetupDialog::keyPressEvent(QKeyEvent* event)
{
    // For ByItsButtons screens Escape is consumed here, so it never reaches the base dialog, which
    // would reject the dialog.
    if (m_leaving == Leaving::ByItsButtons && event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    PanelDialog::keyPressEvent(event);
}

void SetupDialog::closeEvent(QCloseEvent* event)
{
    // The close box, or a window system's close; done() does not pass here.
    if (m_leaving == Leaving::ByItsButtons && !m_closing) {
        // The close is ignored until done() has set m_closing, so only the screen's buttons or its
        // owner can close it.
        event->ignore();
        return;
    }
    PanelDialog::closeEvent(event);
}

void SetupDialog::refresh()
{
    if (m_closing)
        return;
    m_states.clear();
    refresh_states(m_states);
    apply(m_states);
    repaint_client();
}

void SetupDialog::apply(const ControlStates& states)
{
    // Each state changes only the fields it sets. An id with no control under client() is skipped.
    for (const ControlState& s : states.all()) {
        QWidget* w = ui::find_control(client(), s.id);
        if (!w)
            continue;
        if (s.enabled)
            w->setEnabled(*s.enabled);
        if (s.shown)
            w->setVisible(*s.shown);
        if (s.checked)
            if (auto* button = qobject_cast<QAbstractButton*>(w))
                button->setChecked(*s.checked);
        // The text goes to whichever of button, label or group box the control turns out to be;
        // other widgets keep their own text.
        if (s.text) {
            const QString text = QString::fromStdString(*s.text);
            if (auto* button = qobject_cast<QAbstractButton*>(w))
                button->setText(text);
            else if (auto* label = qobject_cast<QLabel*>(w))
                label->setText(text);
            else if (auto* group = qobject_cast<QGroupBox*>(w))
                group->setTitle(text);
        }
    }
}

void SetupDialog::run_command(int id)
{
    auto it = m_actions.find(id);
    // An unknown id, or any command after done(), does nothing.
    if (it == m_actions.end() || m_closing)
        return;
    // The action may close the dialog or run another one, whose owner may
    // close this one meanwhile; keep a copy, and look before going on.
    const std::function<void()> action = it->second;
    QPointer<SetupDialog> self(this);
    action();
    if (self)
        refresh();
}

void SetupDialog::done(int result)
{
    // m_closing is set before exit_rule runs, so any refresh or command that exit_rule triggers is
    // ignored. A second done() goes straight to the base.
    if (!m_closing) {
        m_closing = true;
        leave_session();
        exit_rule(result);
    }
    PanelDialog::done(result);
}

bool SetupDialog::button_held(int id) const
{
    auto* button = qobject_cast<QAbstractButton*>(ui::find_control(client(), id));
    // A hidden or disabled button never counts as held, so the repeat timer does not run its
    // action.
    return button && button->isVisible() && button->isEnabled() && button->isDown();
}

QPushButton* SetupDialog::add_button(int id, const QString& text, const QRect& place, std::function<void()> action, int font_height)
{
    QPushButton* button = add_dialog_button(client(), id, text, place, font_height);
    m_actions[id] = std::move(action);
    connect(button, &QPushButton::clicked, this, [this, id] { run_command(id); });
    return button;
}

ui::BitmapButton* SetupDialog::add_picture_button(int id, int normal_bitmap, int pressed_bitmap, const QString& label,
    const QRect& place, std::function<void()> action)
{
    auto* button = new ui::BitmapButton(id, normal_bitmap, pressed_bitmap, client());
    button->setText(label);
    button->setGeometry(place);
    m_actions[id] = std::move(action);
    connect(button, &QAbstractButton::clicked, this, [this, id] { run_command(id); });
    return button;
}

ui::Indicator* SetupDialog::add_indicator(int id, const QString& text, const QRect& place, int font_height)
{
    auto* indicator = new ui::Indicator(id, ui::Indicator::Shape::Radio, text, client(), font_height);
    indicator->setGeometry(place);
    return indicator;
}

ui::Indicator* SetupDialog::add_indicator_box(int id, const QString& text, const QRect& place, int font_height)
{
    auto* box = new ui::Indicator(id, ui::Indicator::Shape::Check, text, client(), font_height);
    box->setGeometry(place);
    return box;
}

QLabel* SetupDialog::add_box(int id, const QRect& place, int font_height, Qt::Alignment align)
{
    return ui::add_value_box(client(), id, place, font_height, align);
}

QLabel* SetupDialog::add_label(const QString& text, const QRect& place, int font_height, Qt::Alignment align)
{
    auto* label = with_font(new QLabel(text, client()), font_height);
    label->setGeometry(place);
    label->setAlignment(align);
    label->setWordWrap(true);
    return label;
}

QGroupBox* SetupDialog::add_group(int id, const QString& title, const QRect& place)
{
    auto* group = with_font(new QGroupBox(title, client()), 13);
    if (id != 0)
        ui::set_control_id(group, id);
    group->setGeometry(place);
    return group;
}

void SetupDialog::ask(const Question& question, std::function<void(platform::PromptAnswer)> then)
{
    // An answer acts as a button does: the refresh run follows it.
    m_asking.post_ask(question.caption, question, [this, then = std::move(then)](platform::PromptAnswer answer) {
        if (then)
            then(answer);
        refresh();
    });
}

std::optional<int> SetupDialog::run_owned(QDialog* dialog) { return ui::exec_owned(dialog); }

}
