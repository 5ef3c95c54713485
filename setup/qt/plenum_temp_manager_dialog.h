/*
 * Declares the plenum temperature manager dialog, a SetupDialog built over the link state whose
 * control states come from its PlenumTempManager model.
 */
#pragma once

#include "setup/plenum_temp_manager.h"
#include "setup/qt/setup_dialog.h"

namespace halcyr::setup {

// Dialog 514, "PLENUM TEMPERATURE MANAGER - 12".
class PlenumTempManagerDialog final : public SetupDialog {
    Q_OBJECT
public:
    static constexpr QSize kSize { 440, 300 };

    PlenumTempManagerDialog(SetupContext services, QWidget* owner);

    const PlenumTempManager& model() const { return m_model; }

protected:
    void refresh_states(ControlStates& states) override { m_model.refresh(states); }

private:
    PlenumTempManager m_model;
};

}
