#pragma once

#include "link/link_state.h"
#include "platform/qt/panel_dialog.h"
#include "service/meter_roll_output.h"

#include <QLabel>

namespace halcyr::service {

// Meter rolls output voltage setup (dialog 252). Every way out (ACCEPT,
// CANCEL, Escape, the close box, the owner going away) goes through done()
// or the destructor, and each ends the test output: the rolls are never
// left driven at a test output.
class MeterRollOutputDialog final : public ui::PanelDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 252;
    static constexpr int kMinimumUpId = 1215;
    static constexpr int kMinimumDownId = 1216;
    static constexpr int kMinimumPercentId = 1146;
    static constexpr int kMinimumVoltsId = 1148;
    static constexpr int kMaximumUpId = 1045;
    static constexpr int kMaximumDownId = 1046;
    static constexpr int kMaximumPercentId = 1147;
    static constexpr int kMaximumVoltsId = 1149;
    static constexpr int kDefaultId = 1217;
    static constexpr int kAcceptId = 1219;
    static constexpr int kCancelId = 1220;
    static constexpr QSize kSize { 520, 282 }; // the client area

    MeterRollOutputDialog(link::LinkState& link, QWidget* owner);
    ~MeterRollOutputDialog() override;

    const MeterRollOutputSetup& setup() const { return m_setup; }

    void done(int result) override;

protected:
    void paint_client(gfx::Canvas& canvas, QPainter& painter) override;

private:
    void create_controls();
    void show_values();

    MeterRollOutputSetup m_setup;
    QLabel* m_minimum_percent = nullptr;
    QLabel* m_minimum_volts = nullptr;
    QLabel* m_maximum_percent = nullptr;
    QLabel* m_maximum_volts = nullptr;
};

}
