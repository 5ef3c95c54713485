#pragma once

#include "link/link_state.h"
#include "platform/qt/indicator.h"
#include "platform/qt/panel_dialog.h"

#include <vector>

namespace halcyr::setup {

// Display I/O Switch Test (dialog 203): a box for each switch contact the
// Display I/O board reads (switch inputs A to E and the dryer type switch),
// marked while the contact is made. The boxes follow the status image;
// touching them does nothing.
class SwitchTestDialog final : public ui::PanelDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 203;
    static constexpr QSize kSize { 600, 410 }; // the client area

    SwitchTestDialog(link::LinkState& link, QWidget* owner);

    // Marks each box from the live image; a box repaints only when it changes.
    void follow_status();

protected:
    void paint_client(gfx::Canvas& canvas, QPainter& painter) override;

private:
    link::LinkState& m_link;
    std::vector<ui::Indicator*> m_boxes; // in the order of switch_groups()
};

}
