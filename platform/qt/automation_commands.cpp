/*
 * Turns one automation command line into a one-line answer and, for commands that act, queues the
 * action for the event loop. execute() hands the line to the shared parser and dispatches on its
 * verb. Commands aimed at a control look it up by id through visible_control(), which searches the
 * active modal window first; usable_button() then adds the button, enabled and not-blocked checks.
 * Actions go through later(), so the answer is returned before any click, press, scroll or key
 * event reaches program code. The only state kept between commands is m_held: the buttons press
 * has put down and release has not yet let go.
 */
#include "platform/qt/automation_commands.h"

#include "platform/automation_parse.h"

#include "platform/qt/controls.h"
#include "platform/qt/panel_dialog.h"
#include "platform/qt/panel_window.h"
#include "platform/qt/qt_prompts.h"
#include "platform/qt/screenshot.h"
#include "platform/qt/window_stack.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QListView>
#include <QMessageBox>
#include <QScrollBar>
#include <QTimer>

#include <chrono>
#include <optional>
#include <thread>

namespace halcyr::ui {

namespace {

// An empty rest gives plain "ok"; otherwise a space separates the two, so ok("x") gives "ok x".
QString ok(const QString& rest = {}) { return rest.isEmpty() ? QStringLiteral("ok") : QStringLiteral("ok ") + rest; }
QString error(const QString& reason) { return QStringLiteral("error ") + reason; }
QString usage(const char* form) { return QString::fromStdString(platform::automation_usage(form)); }

// The text is passed to the shared parser as UTF-8; nullopt means the parser did not accept it as
// an id.
std::optional<int> parse_id(const QString& text) { return platform::parse_control_id(text.toUtf8().toStdString()); }

// The modal window that keeps the operator from touching `control`, if any.
QWidget* blocking_window(const QWidget* control)
{
    // With no modal window open, nothing can block the control.
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return nullptr;
    // Windows opened from the modal window itself stay usable.
    for (const QWidget* w = control->window(); w; w = w->parentWidget())
        if (w == modal)
            return nullptr;
    // Reached only when the modal window is neither the control's window nor any parent of that
    // window, so the modal window blocks it.
    return modal;
}

QString window_name(const QWidget* window)
{
    // An unnamed window is reported by its class name, so every listed entry has a name.
    return window->objectName().isEmpty() ? QString::fromLatin1(window->metaObject()->className()) : window->objectName();
}

// Visible panel windows under `parent`, bottom first: Qt keeps a widget's
// children in stacking order, and a window is under the windows inside it.
void collect_panel_windows(const QWidget* parent, QStringList& out)
{
    // Recursion goes only through visible child widgets that are not windows. A top-level child or
    // a hidden widget is skipped together with everything under it.
    for (QObject* child : parent->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow() || !w->isVisible())
            continue;
        if (auto* panel = qobject_cast<PanelWindow*>(w))
            out << window_name(panel) + QLatin1Char(' ') + quoted(panel->title());
        collect_panel_windows(w, out);
    }
}

// The first matching kind wins, in this order: button, label, line edit, item view, panel window,
// then any window's title. Any other control gives nullopt, and text() reports that it has no
// text.
std::optional<QString> text_of(const QWidget* control)
{
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    if (auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (auto* view = qobject_cast<const QAbstractItemView*>(control); view && view->model()) {
        const QAbstractItemModel* model = view->model();
        auto* list = qobject_cast<const QListView*>(view);
        // A list view may show a column other than 0. Other item views read column 0 of each row
        // under their root index.
        const int column = list ? list->modelColumn() : 0;
        QStringList rows;
        // Rows "a", "b" and "c" come back as "a\nb\nc"; a view with no rows gives an empty string,
        // not nullopt.
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
            rows << model->index(row, column, view->rootIndex()).data(Qt::DisplayRole).toString();
        return rows.join(QLatin1Char('\n'));
    }
    if (auto* panel = qobject_cast<const PanelWindow*>(control))
        return panel->title();
    if (control->isWindow())
        return control->windowTitle();
    return std::nullopt;
}

// Only these five lowercase words map to a button. Anything else is nullopt, and answer() replies
// with its usage.
std::optional<QMessageBox::StandardButton> button_named(const QString& word)
{
    if (word == QLatin1String("yes"))
        return QMessageBox::Yes;
    if (word == QLatin1String("no"))
        return QMessageBox::No;
    if (word == QLatin1String("ok"))
        return QMessageBox::Ok;
    if (word == QLatin1String("cancel"))
        return QMessageBox::Cancel;
    if (word == QLatin1String("retry"))
        return QMessageBox::Retry;
    return std::nullopt;
}

// Runs `action` on the next turn of the event loop, unless `context` is gone by then.
template<typename Action>
void later(QObject* context, Action action)
{
    // With a zero delay the functor runs on a later pass of the event loop. Because it is tied to
    // `context`, it is dropped if `context` is destroyed first.
    QTimer::singleShot(0, context, std::move(action));
}

}

// The text goes through std::string as UTF-8 and back, so non-ASCII characters survive the
// escaping.
QString quoted(const QString& text) { return QString::fromStdString(platform::automation_quoted(text.toStdString())); }

AutomationCommands::AutomationCommands(QWidget* main_window)
    : m_main_window(main_window)
{
}

// A line the parser refuses gets the parser's own refusal text as the answer, unchanged.
QString AutomationCommands::execute(const QString& line)
{
    using platform::AutomationVerb;
    const platform::ParsedAutomationLine parsed = platform::parse_automation_line(line.toStdString());
    if (!parsed.call)
        return QString::fromStdString(parsed.refusal);
    const std::vector<std::string>& args = parsed.call->args;
    // arg() indexes without a bounds check, so each verb relies on the parser supplying every
    // argument that the verb reads.
    auto arg = [&](std::size_t i) { return QString::fromStdString(args[i]); };
    switch (parsed.call->verb) {
    case AutomationVerb::Click: return click(arg(0));
    case AutomationVerb::Press: return press(arg(0));
    case AutomationVerb::Release: return release(arg(0));
    case AutomationVerb::Scroll: return scroll(arg(0), arg(1));
    case AutomationVerb::Answer: return answer(arg(0));
    case AutomationVerb::Key: return key(arg(0));
    case AutomationVerb::Text: return text(arg(0));
    case AutomationVerb::Texts: return texts(arg(0));
    case AutomationVerb::Windows: return windows();
    case AutomationVerb::Prompt: return prompt();
    case AutomationVerb::Shot: return shot(arg(0));
    case AutomationVerb::Hang: return hang(arg(0));
    case AutomationVerb::Help:
        return ok(QStringLiteral("commands: click ID | press ID | release ID | scroll ID line-|line+|page-|page+|first|last | "
                                 "answer yes|no|ok|cancel|retry | key escape | windows | prompt | shot PATH | text ID | "
                                 "texts WINDOW | hang MS | help (ID decimal or 0x hex)"));
    }
    // Reached only for a verb value that no case of the switch handles.
    return error(QStringLiteral("unknown command"));
}

QString AutomationCommands::hang(const QString& ms_text)
{
    bool number = false;
    const int ms = ms_text.toInt(&number);
    // Only whole numbers from 1 to 30000 are accepted; "0", "abc" or "40000" get the usage text.
    if (!number || ms < 1 || ms > 30000)
        return usage("hang MS");
    // The sleep is queued rather than done here, so the ok answer leaves first and the UI thread
    // blocks afterwards.
    later(m_main_window, [ms] { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
    return ok();
}

AutomationCommands::Found AutomationCommands::visible_control(const QString& id_text) const
{
    const std::optional<int> id = parse_id(id_text);
    if (!id)
        return { nullptr, QStringLiteral("bad control id %1").arg(quoted(id_text)) };
    // With a modal window open its controls come first, so a dialog's OK
    // wins over a twin id elsewhere.
    QWidget* control = nullptr;
    // The modal window is searched first, so a dialog's control wins over a twin id elsewhere.
    if (QWidget* modal = QApplication::activeModalWidget())
        control = find_control(modal, *id);
    // Falls back to every top-level window when the modal window lacks the id or its match is
    // hidden.
    if (!control || !control->isVisible())
        control = find_control_anywhere(*id);
    // The error repeats the id as typed, without quotes.
    if (!control || !control->isVisible())
        return { nullptr, QStringLiteral("no visible control %1").arg(id_text) };
    return { control, {} };
}

AutomationCommands::Found AutomationCommands::usable_button(const QString& id_text) const
{
    Found found = visible_control(id_text);
    if (!found.control)
        return found;
    // Checks run in order: button type, then enabled, then blocked. The error names the first rule
    // that fails.
    if (!qobject_cast<QAbstractButton*>(found.control))
        return { nullptr, QStringLiteral("control %1 is not a button").arg(id_text) };
    if (!found.control->isEnabled())
        return { nullptr, QStringLiteral("control %1 is disabled").arg(id_text) };
    if (QWidget* modal = blocking_window(found.control))
        return { nullptr, QStringLiteral("control %1 is behind the modal window %2").arg(id_text, window_name(modal)) };
    return found;
}

QString AutomationCommands::click(const QString& id_text)
{
    Found found = usable_button(id_text);
    if (!found.control)
        return error(found.error);
    // The static_cast holds because usable_button() accepted only a QAbstractButton.
    auto* button = static_cast<QAbstractButton*>(found.control);
    // The click is tied to the button, so it is dropped if the button is destroyed before the next
    // pass of the loop.
    later(button, [button] { button->click(); });
    return ok();
}

QString AutomationCommands::press(const QString& id_text)
{
    Found found = usable_button(id_text);
    if (!found.control)
        return error(found.error);
    auto* button = static_cast<QAbstractButton*>(found.control);
    // A second press of a button already held is not recorded twice, so a single release lets it
    // go.
    if (std::find(m_held.begin(), m_held.end(), button) == m_held.end())
        m_held.emplace_back(button);
    later(button, [button] {
        // Press only sets the down state and emits pressed; any click waits for release.
        button->setDown(true);
        emit button->pressed();
    });
    return ok();
}

QString AutomationCommands::release(const QString& id_text)
{
    // Buttons destroyed while held leave null pointers behind. Removing them first keeps the
    // search below from reading the id of a destroyed widget.
    std::erase_if(m_held, [](const QPointer<QAbstractButton>& b) { return b.isNull(); });
    // A held button is let go wherever it is now: hidden, disabled or under
    // a dialog its press opened, a finger lifting off it still releases it.
    const std::optional<int> id = parse_id(id_text);
    // An id that does not parse matches nothing held, so it falls through to usable_button(),
    // which reports it.
    auto held = std::find_if(m_held.begin(), m_held.end(), [&](const auto& b) { return id && control_id(b) == *id; });
    QAbstractButton* button = nullptr;
    const bool was_held = held != m_held.end();
    if (was_held) {
        button = *held;
        m_held.erase(held);
    } else {
        // A button that is not held must pass the same checks as click.
        Found found = usable_button(id_text);
        if (!found.control)
            return error(found.error);
        button = static_cast<QAbstractButton*>(found.control);
    }
    later(button, [button, was_held] {
        button->setDown(false);
        emit button->released();
        // Only a press followed by a release counts as a click. A checkable button toggles first,
        // so clicked carries its new state. A release without a press sends released alone.
        if (was_held) {
            if (button->isCheckable())
                button->setChecked(!button->isChecked());
            emit button->clicked(button->isChecked());
        }
    });
    return ok();
}

QString AutomationCommands::scroll(const QString& id_text, const QString& step)
{
    // Each STEP word maps to the slider action of an arrow, the track or an end of the bar.
    static const std::pair<const char*, QAbstractSlider::SliderAction> kSteps[] = {
        { "line-", QAbstractSlider::SliderSingleStepSub },
        { "line+", QAbstractSlider::SliderSingleStepAdd },
        { "page-", QAbstractSlider::SliderPageStepSub },
        { "page+", QAbstractSlider::SliderPageStepAdd },
        { "first", QAbstractSlider::SliderToMinimum },
        { "last", QAbstractSlider::SliderToMaximum },
    };
    // Step words must match exactly; an unknown word gets the usage text before the id is even
    // looked at.
    const auto* found_step = std::find_if(std::begin(kSteps), std::end(kSteps), [&](const auto& s) { return step == QLatin1String(s.first); });
    if (found_step == std::end(kSteps))
        return usage("scroll ID line-|line+|page-|page+|first|last");
    Found found = visible_control(id_text);
    if (!found.control)
        return error(found.error);
    // Only a QScrollBar can be scrolled; other sliders and scroll areas are refused.
    auto* bar = qobject_cast<QScrollBar*>(found.control);
    if (!bar)
        return error(QStringLiteral("control %1 is not a scroll bar").arg(id_text));
    if (!bar->isEnabled())
        return error(QStringLiteral("control %1 is disabled").arg(id_text));
    if (QWidget* modal = blocking_window(bar))
        return error(QStringLiteral("control %1 is behind the modal window %2").arg(id_text, window_name(modal)));
    // The action is captured by value, because the lambda runs after this call returns.
    later(bar, [bar, action = found_step->second] { bar->triggerAction(action); });
    return ok();
}

QString AutomationCommands::answer(const QString& word)
{
    const std::optional<QMessageBox::StandardButton> which = button_named(word);
    if (!which)
        return usage("answer yes|no|ok|cancel|retry");
    QMessageBox* box = open_message_box();
    if (!box)
        return error(QStringLiteral("no message box is open"));
    // button() gives null when the box has no button of that kind, for example "retry" on a yes/no
    // box.
    QAbstractButton* button = box->button(*which);
    if (!button)
        return error(QStringLiteral("the message box has no %1 button").arg(word));
    later(button, [button] { button->click(); });
    return ok();
}

QString AutomationCommands::key(const QString& name)
{
    // Escape is the only key this command sends.
    if (name != QLatin1String("escape"))
        return usage("key escape");
    // Where a finger on a keyboard would land: the dialog that holds the
    // panel modal, else the window in front.
    QWidget* target = QApplication::activeModalWidget();
    if (!target)
        target = QApplication::activeWindow();
    if (!target)
        return error(QStringLiteral("no window takes keys"));
    // Press and release are sent straight to the target on the next pass of the loop, press first,
    // so the widget sees a complete keystroke.
    later(target, [target] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    });
    // The answer names the window chosen now, before the key actually reaches it.
    return ok(window_name(target));
}

QString AutomationCommands::windows() const
{
    QStringList shown;
    // Panel windows are listed only while the main window is shown, and always ahead of the
    // dialogs.
    if (m_main_window && m_main_window->isVisible())
        collect_panel_windows(m_main_window, shown);
    for (const QWidget* dialog : stacked_dialogs(m_main_window))
        shown << window_name(dialog) + QLatin1Char(' ') + quoted(dialog->windowTitle());
    return ok(shown.join(QLatin1String(" | ")));
}

QString AutomationCommands::prompt() const
{
    const QMessageBox* box = open_message_box();
    if (!box)
        return ok(QStringLiteral("none"));
    // The answer is the box's caption followed by its text, each quoted.
    return ok(quoted(box->windowTitle()) + QLatin1Char(' ') + quoted(prompt_text(box)));
}

QString AutomationCommands::shot(const QString& path) const
{
    QString why;
    // On failure, save_screenshot's reason becomes the error text.
    if (!save_screenshot(m_main_window, path, &why))
        return error(why);
    return ok(path);
}

QString AutomationCommands::text(const QString& id_text) const
{
    Found found = visible_control(id_text);
    if (!found.control)
        return error(found.error);
    const std::optional<QString> shown = text_of(found.control);
    if (!shown)
        return error(QStringLiteral("control %1 has no text").arg(id_text));
    return ok(quoted(*shown));
}

QString AutomationCommands::texts(const QString& name) const
{
    // What the operator reads in a panel window or an open panel dialog:
    // the texts of its last paint, a dialog's drawn caption first.
    auto answer = [](const QStringList& texts) {
        QStringList shown;
        for (const QString& t : texts)
            shown << quoted(t);
        return ok(shown.join(QLatin1Char(' ')));
    };
    // The search is by object name through all descendants and returns on the first match, so a
    // panel window wins over a panel dialog of the same name.
    for (PanelWindow* panel : m_main_window->findChildren<PanelWindow*>(name))
        return answer(panel->drawn_texts());
    const QList<QWidget*> dialogs = stacked_dialogs(m_main_window);
    // Dialogs are walked from the end of the list, so of two panel dialogs with the same name, the
    // later one in the list answers.
    for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
        if (auto* dialog = qobject_cast<PanelDialog*>(*it); dialog && dialog->objectName() == name)
            return answer(dialog->drawn_texts());
    // Neither a panel window nor an open panel dialog has that name.
    return error(QStringLiteral("no window %1").arg(name));
}

}
