/*
 * Declares the moisture sampler setup dialog, a SetupDialog whose control states come from its
 * SamplerSetup model on each refresh run.
 */
#pragma once

#include "setup/qt/setup_dialog.h"
#include "setup/sampler_setup.h"

namespace halcyr::setup {

// Dialog 556, "Moisture Sampler Setup". Every SELECT travels at once.
class SamplerSetupDialog final : public SetupDialog {
    Q_OBJECT
public:
    static constexpr QSize kSize { 560, 320 };

    SamplerSetupDialog(SetupContext services, QWidget* owner);

    const SamplerSetup& model() const { return m_model; }

protected:
    void refresh_states(ControlStates& states) override { m_model.refresh(states); }

private:
    SamplerSetup m_model;
};

}
