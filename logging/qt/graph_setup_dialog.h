#pragma once

#include "platform/qt/panel_dialog.h"

#include <array>

namespace halcyr::ui {
class Indicator;
}

namespace halcyr::logging {

// Dialog 196, GRAPH SETUP - 25: four scale buttons that mark their
// read-only indicator, and ACCEPT/EXIT. Escape and the close box leave the scale as
// it was.
class GraphSetupDialog final : public ui::PanelDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 196;
    static constexpr int kAcceptId = 1008;
    static constexpr std::array<int, 4> kScaleButtonIds { 1103, 1044, 1045, 1046 };
    static constexpr std::array<int, 4> kIndicatorIds { 1049, 1050, 1051, 1052 };

    // `scale` out of 0..3 opens on 1 hour.
    GraphSetupDialog(int scale, QWidget* owner);

    // The first marked indicator's scale; none marked gives 0.
    int chosen_scale() const;

private:
    void mark(int scale);

    std::array<ui::Indicator*, 4> m_indicators {};
};

}
