/*
 * Wraps a BracketedSetup model in a SetupDialog of fixed size 600 by 275. The dialog owns the
 * model, exposes it read-only, and forwards refresh_states and paint_client to it.
 */
#pragma once

#include "setup/bracketed_setup.h"
#include "setup/qt/setup_dialog.h"

namespace halcyr::setup {

// Dialog 435, "BRACKETED 5 SPEED MOISTURE CONTROL SETUP - 23".
class BracketedSetupDialog final : public SetupDialog {
    Q_OBJECT
public:
    static constexpr QSize kSize { 600, 275 };

    BracketedSetupDialog(SetupContext services, QWidget* owner);

    const BracketedSetup& model() const { return m_model; }

protected:
    void refresh_states(ControlStates& states) override { m_model.refresh(states); }
    void paint_client(gfx::Canvas& canvas, QPainter& painter) override;

private:
    BracketedSetup m_model;
};

}
