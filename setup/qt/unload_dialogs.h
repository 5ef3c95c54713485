#pragma once

#include "setup/qt/setup_dialog.h"
#include "setup/unload_setup.h"

namespace halcyr::setup {

// Dialog 513, "Unload Parameters - 11": the maximum and minimum unload rate
// with the bushels per hour they stand for.
class UnloadRateDialog final : public SetupDialog {
    Q_OBJECT
public:
    static constexpr QSize kSize { 520, 330 };

    UnloadRateDialog(SetupContext services, QWidget* owner);

    const UnloadRateSetup& model() const { return m_model; }

protected:
    void refresh_states(ControlStates& states) override { m_model.refresh(states); }

private:
    void ask_conflict(const std::optional<Question>& question);

    UnloadRateSetup m_model;
};

// Dialog 226, " UNLOAD BUSHELS SETUP SCREEN - 17": the bushel counter's
// calibration and its reset. Held arrows repeat; the decoder repaints it
// as the counter moves.
class UnloadBushelsDialog final : public SetupDialog {
    Q_OBJECT
public:
    static constexpr QSize kSize { 470, 280 };

    UnloadBushelsDialog(SetupContext services, QWidget* owner);

    const UnloadBushelsSetup& model() const { return m_model; }

protected:
    void refresh_states(ControlStates& states) override { m_model.refresh(states); }

private:
    UnloadBushelsSetup m_model;
};

}
