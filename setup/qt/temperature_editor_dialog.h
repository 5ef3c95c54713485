#pragma once

#include "setup/qt/editor_keypad.h"
#include "setup/setup_edit.h"
#include "setup/temperature_editor.h"

#include <optional>

namespace halcyr::setup {

// The temperature editor (dialog 101): a three-digit keypad with DELETE and
// CLEAR, DEFAULT, ACCEPT and CANCEL over a TemperatureEditContext. Its only
// effect is the request and pending flag of the context's target, sent
// through its SetupEdit.
class TemperatureEditorDialog final : public NumberEditorDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 101;
    static constexpr int kDeleteId = 1006;
    static constexpr int kClearId = 1015;
    static constexpr int kDefaultId = 1014;
    static constexpr int kAcceptId = 1013;
    static constexpr int kCancelId = 1001;
    // Digit keys 1..9, 0.
    static constexpr int kDigitIds[10] = { 1003, 1007, 1008, 1004, 1009, 1011, 1005, 1010, 1012, 1002 };
    static constexpr QSize kSize { 560, 340 }; // the client area
    static constexpr QRect kValueBox { QPoint(150, 40), QPoint(397, 109) };

    // Opening loads `target_row` by the load rule, in the units the panel
    // shows now.
    TemperatureEditorDialog(SetupContext services, std::size_t target_row, const TemperatureLimits& limits, QWidget* owner);

    const TemperatureEditContext& context() const { return m_context; }

protected:
    void paint_client(gfx::Canvas& canvas, QPainter& painter) override;

private:
    void create_controls();

    SetupEdit m_edit;
    TemperatureEditContext m_context;
};

// Runs the editor on a parameter row over `owner`; nothing when `owner`
// went while it ran.
std::optional<int> run_temperature_editor(SetupContext services, std::size_t target_row, const TemperatureLimits& limits, QWidget* owner);

}
