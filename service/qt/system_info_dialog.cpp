/*
 * Draws five lines of system information in fixed rows, with an EXIT button that accepts the
 * dialog. The lines are rebuilt from the clock and a fresh memory read on every paint, so each
 * repaint shows current figures.
 */
#include "service/qt/system_info_dialog.h"

#include "platform/qt/controls.h"
#include "service/system_info.h"

#include <QPushButton>

namespace halcyr::service {

namespace {
constexpr int kLineTop = 16;
constexpr int kLineHeight = 26;
}

SystemInfoDialog::SystemInfoDialog(const platform::Clock& clock, QWidget* owner)
    : PanelDialog({ QStringLiteral("SYSTEM_INFORMATION_DIALOG"), kDialogId, QStringLiteral(" SYSTEM INFORMATION / SOFTWARE VERSION - 32"),
                      kSize, { .raise = 20 } },
          owner)
    , m_clock(clock)
{
    QPushButton* exit = ui::add_dialog_button(client(), kExitId, QStringLiteral("EXIT"), { 160, 160, 120, 44 }, 18);
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
}

void SystemInfoDialog::paint_client(gfx::Canvas& canvas, QPainter&)
{
    const std::array<std::string, 5> lines = system_info_lines(program_version(), m_clock.local_time(), read_memory_figures());
    const gfx::TextStyle style { { 14, 500 }, gfx::colors::black, gfx::HAlign::Left, gfx::VAlign::Center };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Rows start at 16 and are 26 apart, so the fifth line (i = 4) spans 120 to 146, clear of
        // the EXIT button at 160.
        const int top = kLineTop + static_cast<int>(i) * kLineHeight;
        canvas.draw_text({ 20, top, kSize.width() - 20, top + kLineHeight }, lines[i], style);
    }
}

}
