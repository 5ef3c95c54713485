#pragma once

#include "setup/hardware_setup.h"
#include "setup/qt/setup_dialog.h"

namespace halcyr::setup {

// Dialog 164, "DRYER HARDWARE SETUP - 05 ". A KV series dryer gets the
// compact layout: fans, fuel, model and sampler moved up and left into
// the room the hidden groups leave.
class HardwareSetupDialog final : public SetupDialog {
    Q_OBJECT
public:
    static constexpr QSize kSize { 620, 410 };

    HardwareSetupDialog(SetupContext services, QWidget* owner);

    const HardwareSetup& model() const { return m_model; }

protected:
    void refresh_states(ControlStates& states) override { m_model.refresh(states); }

private:
    // One group: its frame, its SELECT at the frame's left and its indicators
    // in columns of `rows` beside it.
    void add_option_group(int group_id, const QString& caption, const QRect& frame, int select_id, std::function<void()> select,
        const OptionGroup& options, int rows, int column_width);

    HardwareSetup m_model;
};

}
