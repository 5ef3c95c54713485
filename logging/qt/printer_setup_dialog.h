#pragma once

#include "link/link_state.h"
#include "logging/printer_setup.h"
#include "platform/prompts.h"
#include "platform/qt/panel_dialog.h"

#include <array>

class QLineEdit;

namespace halcyr::ui {
class Indicator;
}

namespace halcyr::logging {

struct PrinterSetupContext {
    link::LinkState& link_state;
    platform::Prompts& prompts;
};

// " MOISTURE CONTROL PRINTER SETUP - 16": printer on or off, grain type,
// bin number, and the printout of the moisture control summary. The
// settings belong to the dryer; leaving through ACCEPT / EXIT or PRINT
// sends what was changed, PRINT in the same frame as its request.
class PrinterSetupDialog final : public ui::PanelDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 322;
    static constexpr int kEnabledMarkId = 1052;
    static constexpr int kDisabledMarkId = 1051;
    static constexpr int kSelectId = 1050;
    static constexpr int kPrintId = 1053;
    static constexpr std::array<int, 4> kGrainIds { 1056, 1057, 1058, 1059 };
    static constexpr std::array<int, 4> kGrainMarkIds { 1319, 1320, 1321, 1322 };
    static constexpr int kIncreaseId = 1054;
    static constexpr int kDecreaseId = 1055;
    static constexpr int kBinId = 1146;
    static constexpr int kAcceptId = 1229;
    static constexpr QSize kSize { 470, 330 }; // the client area

    static constexpr const char* kEnableQuestion = "Enable printer and print summary?";
    static constexpr const char* kEnableCaption = "PRINTER IS NOT ENABLED";

    PrinterSetupDialog(PrinterSetupContext context, QWidget* owner);

    const PrinterSetup& edit() const { return m_edit; }

protected:
    void paint_client(gfx::Canvas& canvas, QPainter& painter) override;

private:
    void create_controls();
    void show_edit();
    void print_summary();
    void accept_changes();

    PrinterSetupContext m_context;
    PrinterSetup m_edit;
    ui::Indicator* m_enabled = nullptr;
    ui::Indicator* m_disabled = nullptr;
    std::array<ui::Indicator*, 4> m_grain_marks {};
    QLineEdit* m_bin = nullptr;
};

}
