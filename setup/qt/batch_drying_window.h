#pragma once

#include "platform/qt/panel_window.h"
#include "setup/batch_timers.h"
#include "setup/qt/setup_dialog.h"

#include <QSet>

namespace halcyr::setup {

// BATCH_DRYING_WINDOW: the stage timers of staged batch drying, with a
// button per stage that opens the timer editor on its set time. Holding a
// button is what the 1 s timer's reload questions look for.
class BatchDryingWindow final : public ui::PanelWindow {
    Q_OBJECT
public:
    BatchDryingWindow(const ui::PanelWindowShape& shape, SetupContext services, QWidget* parent);

    // update_batch_buttons: the buttons for the reported drying mode.
    void update_buttons();

    // A visible button held down now.
    bool button_held(int button_id) const;
    // A reload question opens: the buttons held now lose the click that
    // letting go of them would give.
    void take_presses_for_question();
    // The question closed. A finger lifted while it was open never reached
    // the button (the box was modal): buttons still down with no mouse button
    // pressed are let go, without a click.
    void end_lifted_presses();

protected:
    void paint_client(gfx::Canvas& canvas) override;

private:
    void open_editor(int button_id);

    SetupContext m_services;
    // Buttons whose current press raised a reload question.
    QSet<int> m_presses_taken;
};

}
