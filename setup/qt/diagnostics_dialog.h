#pragma once

#include "link/views.h"
#include "platform/qt/indicator.h"
#include "setup/diagnostics.h"
#include "setup/qt/setup_dialog.h"

#include <QPointer>
#include <QPushButton>

#include <functional>

namespace halcyr::setup {

class LampOutputsDialog;
class SwitchTestDialog;

// System Diagnostics (dialog 168): switches air switch testing, the
// metering speed input and the metering roll sensor shutdown, and opens the
// lamp outputs, switch test, meter rolls output and moisture sensor
// calibration screens, which it owns.
class DiagnosticsDialog final : public ui::PanelDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 168;
    static constexpr QSize kSize { 560, 334 }; // the client area

    DiagnosticsDialog(SetupContext services, QWidget* owner);

    // Calibrate Moisture Sensors opens what this is given, owned by `owner`.
    void set_calibrate_action(std::function<void(QWidget* owner)> action) { m_calibrate = std::move(action); }

    // A decode's views: the screen's refresh run on its own, the boxes of
    // an open test screen on theirs.
    void follow_status(link::ViewSet views);

    const DiagnosticsEdit& edit() const { return m_edit; }

private:
    void create_controls();
    // Runs the refresh and shows its result.
    void refresh();
    // Runs a screen this one owns; `open` follows it while it is open.
    template <typename Dialog>
    void run_owned(Dialog* dialog, QPointer<Dialog>* open = nullptr);

    SetupContext m_services;
    DiagnosticsEdit m_edit;
    QPushButton* m_air_switch = nullptr;
    ui::Indicator* m_air_switch_disabled = nullptr;
    std::function<void(QWidget*)> m_calibrate;
    QPointer<LampOutputsDialog> m_lamp_outputs;
    QPointer<SwitchTestDialog> m_switch_test;
};

}
