#pragma once

#include "link/link_state.h"
#include "link/views.h"
#include "platform/prompts.h"
#include "platform/qt/asking.h"
#include "platform/qt/controls.h"
#include "platform/qt/indicator.h"
#include "platform/qt/panel_dialog.h"
#include "setup/confirmation.h"
#include "setup/control_states.h"
#include "setup/setup_session.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QString>

#include <functional>
#include <map>
#include <optional>

// What the setup dialogs share: the services they work with, where they
// open, their controls, and the SetupDialog frame. A setup dialog is a
// ui::PanelDialog.
namespace halcyr::setup {

struct SetupContext {
    link::LinkState& link_state;
    platform::Prompts& prompts;
    // Where open setup screens are found by the decoder's repaints and the
    // 100 ms timer; a dialog without one keeps a session of its own.
    SetupSession* session = nullptr;
};

// Setup dialogs open centred over their owner and raised by 20 pixels.
inline constexpr ui::DialogPlacement kSetupDialogPlacement { .raise = 20 };

// A push button of a setup dialog, found by its template id.
using ui::add_dialog_button;

// How the operator may leave a setup dialog.
enum class Leaving : std::uint8_t {
    AnyWay,        // its buttons, Escape or the close box
    ByItsButtons,  // only its buttons: Escape and the close box do nothing
};

struct SetupDialogShape {
    ui::PanelDialogShape frame;
    // Decoder repaints of this view run the dialog's refresh.
    std::optional<link::View> repaint_view = std::nullopt;
    // The 100 ms timer repeats this window's held buttons.
    std::optional<RepeatWindow> repeat = std::nullopt;
    Leaving leaving = Leaving::AnyWay;
};

// The frame of every setup dialog.
//
// - Controls are made with the add_ functions, each with its template id.
//   A button's action runs, then the refresh run.
// - The refresh run (refresh_states) is where a screen decides what its
//   controls show and applies rules that change its requests: at opening,
//   after every button and whenever the decoder repaints its view. Painting
//   only draws.
// - Every way out (a button, Escape, the close box, the owner closing it)
//   goes through done(), which runs the screen's exit_rule once. A screen
//   whose only way out is its ACCEPT (Leaving::ByItsButtons) ignores
//   Escape and the close box; its owner closing still closes it.
// - While shown it is in the session: the decoder's repaints and the 100 ms
//   timer's repeat of held buttons find it there.
// - It asks through its own Asker (ask()), and runs the dialogs it opens
//   with ui::exec_owned, as their owner.
//
//   class SamplerSetupDialog final : public SetupDialog {
//       SamplerSetupDialog(SetupContext services, QWidget* owner)
//           : SetupDialog({ { "SAMPLER_SETUP_DIALOG", 556, "Moisture Sampler Setup", { 420, 300 } } }, services, owner)
//           , m_model(services.link_state)
//       {
//           add_button(1337, "SELECT", { 10, 10, 90, 30 }, [this] { m_model.select_action(); });
//           add_indicator(1336, "Shutdown Dryer Immediately", { 110, 10, 300, 20 });
//       }
//       void refresh_states(ControlStates& states) override { m_model.refresh(states); }
//   };
class SetupDialog : public ui::PanelDialog, private OpenScreen, private RepeatTarget {
    Q_OBJECT
public:
    SetupDialog(const SetupDialogShape& shape, SetupContext services, QWidget* owner);
    ~SetupDialog() override;

    // The refresh run; the controls then follow the states it decided.
    void refresh();
    const ControlStates& control_states() const { return m_states; }

    // A button's action as its click runs it, the button staying as it is.
    void run_command(int id);

    // The one way out.
    void done(int result) override;
    bool closing() const { return m_closing; }

protected:
    virtual void refresh_states(ControlStates& states) = 0;
    // What leaving the screen must do, whichever way it is left.
    virtual void exit_rule(int result);

    QPushButton* add_button(int id, const QString& text, const QRect& place, std::function<void()> action, int font_height = 14);
    ui::BitmapButton* add_picture_button(int id, int normal_bitmap, int pressed_bitmap, const QString& label, const QRect& place,
        std::function<void()> action);
    // Marks the code sets; a touch does not change them.
    ui::Indicator* add_indicator(int id, const QString& text, const QRect& place, int font_height = 13);
    ui::Indicator* add_indicator_box(int id, const QString& text, const QRect& place, int font_height = 13);
    // A framed box that shows a value.
    QLabel* add_box(int id, const QRect& place, int font_height = 16, Qt::Alignment align = Qt::AlignCenter);
    // A static text.
    QLabel* add_label(const QString& text, const QRect& place, int font_height = 13, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
    // A group frame; its controls are made after it, beside it, not in it.
    QGroupBox* add_group(int id, const QString& title, const QRect& place);

    // Posts the question; `then` gets the answer if the dialog is still
    // open, and the refresh run follows it.
    void ask(const Question& question, std::function<void(platform::PromptAnswer)> then = {});
    // Runs `dialog`, made on the heap as a child of this one; nothing when
    // this dialog went while it ran.
    std::optional<int> run_owned(QDialog* dialog);

    const SetupContext& services() const { return m_services; }
    SetupSession& session() { return *m_session; }

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void apply(const ControlStates& states);
    void leave_session();

    // OpenScreen
    std::optional<link::View> repaint_view() const override { return m_repaint_view; }
    std::optional<RepeatWindow> repeat_window() const override { return m_repeat; }
    RepeatTarget& repeat_target() override { return *this; }
    void decoder_repaint() override { refresh(); }
    // RepeatTarget
    bool button_held(int id) const override;
    void repeat_command(int id) override { run_command(id); }

    SetupContext m_services;
    ui::Asking m_asking;
    SetupSession m_own_session;
    SetupSession* m_session;
    std::optional<link::View> m_repaint_view;
    std::optional<RepeatWindow> m_repeat;
    Leaving m_leaving;
    ControlStates m_states;
    std::map<int, std::function<void()>> m_actions;
    bool m_in_session = false;
    bool m_closing = false;
};

}
