#pragma once

#include "link/link_state.h"
#include "logging/data_logger.h"
#include "platform/panel_paths.h"
#include "platform/prompts.h"
#include "platform/qt/panel_dialog.h"

class QLabel;

namespace halcyr::ui {
class Indicator;
}

namespace halcyr::logging {

// What the day data logger setup works with; all of it outlives the dialog.
struct DayLoggerContext {
    link::LinkState& link_state;
    platform::Prompts& prompts;
    const platform::PanelPaths& paths;
    DataLogger& data_logger;
};

// "DAY DATA LOGGER SETUP - 19": the long-term data log's switch (the
// board's data_logger_flags bit 0, parameter 289), how full the file is,
// and deleting it or copying it to the USB flash card.
class DayLoggerDialog final : public ui::PanelDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 258;
    static constexpr int kOnId = 2;
    static constexpr int kOffId = 3;
    static constexpr int kOnMarkId = 1262;
    static constexpr int kOffMarkId = 1046;
    static constexpr int kUsedSpaceId = 1263;
    static constexpr int kDeleteId = 4;
    static constexpr int kSendId = 5;
    static constexpr int kExitId = 1219;
    static constexpr QSize kSize { 420, 276 }; // the client area
    static constexpr std::uint16_t kLoggerParameter = 289;

    DayLoggerDialog(DayLoggerContext context, QWidget* owner);

    // The switch marks from the logger byte (requested while a change is
    // on its way, else reported) and the used space; the 1 s timer calls it.
    void refresh();

private:
    void create_controls();
    void switch_logging(bool on);
    void delete_file();
    void send_to_usb();
    void show_error(const std::string& text, const char* caption);

    DayLoggerContext m_context;
    link::RowBytes m_logger; // the requested logger byte
    ui::Indicator* m_on_mark = nullptr;
    ui::Indicator* m_off_mark = nullptr;
    QLabel* m_used_space = nullptr;
};

}
