#pragma once

#include "setup/qt/editor_keypad.h"
#include "setup/setup_edit.h"
#include "setup/timer_editor.h"

#include <optional>

namespace halcyr::setup {

// The minutes:seconds editor (dialog 165): two keypads, DEFAULT, ACCEPT
// and CANCEL over a TimerEditContext. Its only effect is the request and
// pending flag of the context's target, sent through its SetupEdit.
class TimerEditorDialog final : public NumberEditorDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 165;
    static constexpr int kDefaultId = 1066;
    static constexpr int kAcceptId = 1090;
    static constexpr int kCancelId = 1089;
    static constexpr int kMinutesDeleteId = 1073;
    static constexpr int kSecondsDeleteId = 1084;
    // Digit keys 1..9, 0.
    static constexpr int kMinutesDigitIds[10] = { 1068, 1071, 1072, 1069, 1074, 1076, 1070, 1075, 1077, 1046 };
    static constexpr int kSecondsDigitIds[10] = { 1079, 1082, 1083, 1080, 1085, 1087, 1081, 1086, 1088, 1078 };
    static constexpr QSize kSize { 600, 340 }; // the client area
    static constexpr QRect kValueBox { QPoint(150, 40), QPoint(397, 109) };

    // Opening loads `target_row` by the load rule.
    TimerEditorDialog(SetupContext services, std::size_t target_row, const TimerLimits& limits, QWidget* owner);

    const TimerEditContext& context() const { return m_context; }

protected:
    void paint_client(gfx::Canvas& canvas, QPainter& painter) override;

private:
    void create_controls();
    void create_keypad(TimerField field, int left, const int (&digit_ids)[10], int delete_id);

    SetupEdit m_edit;
    TimerEditContext m_context;
};

// Runs the editor on a parameter row over `owner`; nothing when `owner`
// went while it ran.
std::optional<int> run_timer_editor(SetupContext services, std::size_t target_row, const TimerLimits& limits, QWidget* owner);

}
