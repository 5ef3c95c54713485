#pragma once

#include "logging/data_logger.h"
#include "logging/panel_settings.h"
#include "platform/prompts.h"
#include "platform/qt/panel_dialog.h"
#include "platform/settings_store.h"

#include <array>
#include <functional>

namespace halcyr::ui {
class Indicator;
}

namespace halcyr::logging {

// What the sample time dialog works with; all of it outlives the dialog.
struct SampleTimeContext {
    DataLogger& data_logger;
    platform::Prompts& prompts;
    platform::SettingsStore& settings_store;
    PanelSettings& settings;
    // ACCEPT / EXIT took a sample time (the status chart's button shows it).
    std::function<void(std::uint8_t minutes)> sample_time_accepted;
    // CLEAR TABLE deleted the short-term files.
    std::function<void()> short_term_cleared;
};

// "Select Data Log Sample Time - 35": how often the short-term data log
// takes a sample while the dryer unloads, and CLEAR TABLE for its files.
class SampleTimeDialog final : public ui::PanelDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 245;
    static constexpr std::array<int, 4> kChoiceIds { 1223, 1225, 1227, 1229 };
    static constexpr std::array<int, 4> kMarkIds { 1222, 1224, 1226, 1228 };
    static constexpr std::array<std::uint8_t, 4> kMinutes { 1, 5, 10, 15 };
    static constexpr int kAcceptId = 1189;
    static constexpr int kClearTableId = 1190;
    static constexpr QSize kSize { 260, 360 }; // the client area

    SampleTimeDialog(SampleTimeContext context, QWidget* owner);

    // The mark of `minutes` (any other value marks 5).
    void mark(std::uint8_t minutes);

private:
    void create_controls();
    void accept_choice();
    void clear_table();

    SampleTimeContext m_context;
    std::array<ui::Indicator*, 4> m_marks {};
};

}
