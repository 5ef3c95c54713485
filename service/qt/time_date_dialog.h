#pragma once

#include "platform/panel_clock.h"
#include "platform/prompts.h"
#include "platform/qt/panel_dialog.h"
#include "service/time_date.h"

#include <QLabel>

#include <array>

namespace halcyr::service {

// Set Time / Date (dialog 199): the panel's clock stepped field by field.
// ACCEPT / EXIT sets the panel's clock (the machine's where it may) and
// tells the operator when that did not work; CANCEL leaves it.
class TimeDateDialog final : public ui::PanelDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 199;
    static constexpr int kAcceptId = 1008;
    static constexpr int kCancelId = 1009;
    static constexpr int kAmId = 1048;
    static constexpr int kPmId = 1047;
    static constexpr int kAmPmBoxId = 1152;

    struct FieldControls {
        TimeField field;
        int box;
        int up;
        int down;
    };
    static constexpr std::array<FieldControls, 6> kFields { {
        { TimeField::Month, 1146, 1056, 1055 },
        { TimeField::Day, 1147, 1058, 1057 },
        { TimeField::Year, 1148, 1060, 1059 },
        { TimeField::Weekday, 1149, 1062, 1061 },
        { TimeField::Hour, 1150, 1210, 1211 },
        { TimeField::Minute, 1151, 1046, 1045 },
    } };
    static constexpr QSize kSize { 600, 282 }; // the client area

    TimeDateDialog(platform::PanelClock& clock, platform::Prompts& prompts, QWidget* owner);

    const TimeDateEdit& edit() const { return m_edit; }

protected:
    void paint_client(gfx::Canvas& canvas, QPainter& painter) override;

private:
    void create_controls();
    void show_field(TimeField field);
    void show_am_pm();
    void accept_time();

    platform::PanelClock& m_clock;
    platform::Prompts& m_prompts;
    TimeDateEdit m_edit;
    std::array<QLabel*, 6> m_boxes {};
    QLabel* m_am_pm = nullptr;
};

}
