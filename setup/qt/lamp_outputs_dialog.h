#pragma once

#include "link/link_state.h"
#include "platform/prompts.h"
#include "platform/qt/indicator.h"
#include "platform/qt/panel_dialog.h"

#include <array>

namespace halcyr::setup {

// Display I/O Switch Light Outputs (dialog 202): an ACTIVATED and a SHORTED
// box for each of the sixteen lamp outputs of connectors J1 and J2. The
// boxes follow the status image; touching them does nothing.
class LampOutputsDialog final : public ui::PanelDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 202;
    static constexpr QSize kSize { 560, 330 }; // the client area

    LampOutputsDialog(link::LinkState& link, platform::Prompts& prompts, QWidget* owner);

    // Marks each box from the live image; a box repaints only when it changes.
    void follow_status();

private:
    link::LinkState& m_link;
    platform::Prompts& m_prompts;
    std::array<ui::Indicator*, 32> m_boxes {}; // activated, shorted, per output
};

}
