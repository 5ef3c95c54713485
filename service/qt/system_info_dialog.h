#pragma once

#include "platform/clock.h"
#include "platform/qt/panel_dialog.h"

namespace halcyr::service {

// System information (dialog 440): this program's version, the panel's
// time and date, and the machine's memory, read afresh at every paint.
// The 1 s timer repaints it while it is open.
class SystemInfoDialog final : public ui::PanelDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 440;
    static constexpr int kExitId = 1244;
    // The five lines, top to bottom: version, time, date, memory, free memory.
    static constexpr int kLineIds[5] = { 1245, 1246, 1247, 1248, 1249 };
    static constexpr QSize kSize { 440, 220 }; // the client area

    SystemInfoDialog(const platform::Clock& clock, QWidget* owner);

protected:
    void paint_client(gfx::Canvas& canvas, QPainter& painter) override;

private:
    const platform::Clock& m_clock;
};

}
