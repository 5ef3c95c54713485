#pragma once

#include "setup/burner_setup.h"
#include "setup/qt/setup_dialog.h"

namespace halcyr::setup {

// Dialog 177, "Select Burner Mode - 10": the six fan/heaters' burner modes.
class BurnerModeDialog final : public SetupDialog {
    Q_OBJECT
public:
    static constexpr QSize kSize { 610, 390 };

    BurnerModeDialog(SetupContext services, QWidget* owner);

    const BurnerModeSetup& model() const { return m_model; }

protected:
    void refresh_states(ControlStates& states) override { m_model.refresh(states); }

private:
    BurnerModeSetup m_model;
};

// Dialog 170, "MODIFYING BURNER DIFFERENTIAL SETTINGS - 15": each plenum's
// burner differential; the lines are painted, the selected plenum in red.
class BurnerDifferentialDialog final : public SetupDialog {
    Q_OBJECT
public:
    static constexpr QSize kSize { 600, 345 };

    BurnerDifferentialDialog(SetupContext services, QWidget* owner);

    const BurnerDifferentialSetup& model() const { return m_model; }

protected:
    void refresh_states(ControlStates&) override { }
    void paint_client(gfx::Canvas& canvas, QPainter& painter) override;

private:
    BurnerDifferentialSetup m_model;
};

}
