/*
 * Builds the printer setup dialog over a PrinterSetup edit begun from the link state and keeps its
 * controls in step with that edit. Every button handler changes the edit first and then calls
 * show_edit, so the indicators and the bin field show the edit's state rather than the raw clicks.
 * Leaving goes through print_summary or accept_changes. Each one turns the edit into changes
 * measured against the live image, hands them to the link state and closes the dialog as accepted.
 */
#include "logging/qt/printer_setup_dialog.h"

#include "platform/qt/controls.h"
#include "platform/qt/indicator.h"
#include "platform/qt/painter_canvas.h"

#include <QLineEdit>
#include <QPushButton>

namespace halcyr::logging {

namespace {

using platform::PromptAnswer;
using platform::PromptButtons;
using platform::PromptIcon;

// Indexed in the order of kGrainIds; the button at index i passes i to choose_grain.
constexpr const char* kGrainTexts[] = { "CORN", "WHEAT", "SOYBEANS", "RICE" };
constexpr gfx::Rect kBinLabel { 15, 116, 230, 136 };
constexpr gfx::Rect kGrainLabel { 250, 8, 455, 28 };

}

PrinterSetupDialog::PrinterSetupDialog(PrinterSetupContext context, QWidget* owner)
    : PanelDialog({ QStringLiteral("PRINTER_SETUP_DIALOG"), kDialogId, QStringLiteral(" MOISTURE CONTROL PRINTER SETUP - 16"), kSize,
                      { .raise = 20 } },
          owner)
    , m_context(context)
    , m_edit(begin_printer_edit(context.link_state))
{
    // The controls must exist before show_edit writes the starting edit into them.
    create_controls();
    show_edit();
}

void PrinterSetupDialog::create_controls()
{
    m_enabled = new ui::Indicator(kEnabledMarkId, ui::Indicator::Shape::Radio, QStringLiteral("Printer is ENABLED"), client(), 17);
    m_enabled->setGeometry(15, 10, 220, 22);
    m_disabled = new ui::Indicator(kDisabledMarkId, ui::Indicator::Shape::Radio, QStringLiteral("Printer is DISABLED"), client(), 17);
    m_disabled->setGeometry(15, 36, 220, 22);
    QPushButton* select = ui::add_dialog_button(client(), kSelectId, QStringLiteral("SELECT"), { 15, 64, 215, 40 }, 18);
    connect(select, &QPushButton::clicked, this, [this] {
        m_edit.select();
        show_edit();
    });

    m_bin = new QLineEdit(client());
    ui::set_control_id(m_bin, kBinId);
    m_bin->setReadOnly(true);
    m_bin->setFocusPolicy(Qt::NoFocus);
    m_bin->setAlignment(Qt::AlignCenter);
    m_bin->setFont(gfx::panel_font({ 26, 700 }));
    m_bin->setGeometry(15, 140, 80, 64);
    QPushButton* increase = ui::add_dialog_button(client(), kIncreaseId, QStringLiteral("INCREASE"), { 103, 140, 127, 30 }, 15);
    connect(increase, &QPushButton::clicked, this, [this] {
        m_edit.increase_bin();
        show_edit();
    });
    QPushButton* decrease = ui::add_dialog_button(client(), kDecreaseId, QStringLiteral("DECREASE"), { 103, 174, 127, 30 }, 15);
    connect(decrease, &QPushButton::clicked, this, [this] {
        m_edit.decrease_bin();
        show_edit();
    });

    for (std::size_t i = 0; i < kGrainIds.size(); ++i) {
        // Buttons are 43 pixels apart and 38 high, so index 3 starts at y 163; the 16-pixel mark
        // at y + 11 sits at the button's middle (11 + 16 + 11 = 38).
        const int y = 34 + static_cast<int>(i) * 43;
        QPushButton* grain = ui::add_dialog_button(client(), kGrainIds[i], QString::fromLatin1(kGrainTexts[i]), { 250, y, 165, 38 }, 17);
        // i is captured by value, so each button keeps its own index after the loop ends.
        connect(grain, &QPushButton::clicked, this, [this, i] {
            m_edit.choose_grain(static_cast<int>(i));
            show_edit();
        });
        m_grain_marks[i] = new ui::Indicator(kGrainMarkIds[i], ui::Indicator::Shape::Radio, QString(), client());
        m_grain_marks[i]->setGeometry(428, y + 11, 16, 16);
    }

    QPushButton* print
        = ui::add_dialog_button(client(), kPrintId, QStringLiteral("PRINT MOISTURE CONTROL SUMMARY"), { 15, 216, 440, 44 }, 18);
    connect(print, &QPushButton::clicked, this, &PrinterSetupDialog::print_summary);
    QPushButton* accept = ui::add_dialog_button(client(), kAcceptId, QStringLiteral("ACCEPT / EXIT"), { 145, 272, 180, 48 }, 18);
    connect(accept, &QPushButton::clicked, this, &PrinterSetupDialog::accept_changes);
}

void PrinterSetupDialog::show_edit()
{
    m_bin->setText(QString::number(m_edit.requested().bin_number));
    // With no grain index the grain marks are left as they were, not cleared.
    if (std::optional<int> grain = m_edit.grain_index())
        for (std::size_t i = 0; i < m_grain_marks.size(); ++i)
            m_grain_marks[i]->set_marked(static_cast<int>(i) == *grain);
    // Both radios come from one value, so exactly one of the two is marked.
    m_enabled->set_marked(m_edit.enabled_marked());
    m_disabled->set_marked(!m_edit.enabled_marked());
}

void PrinterSetupDialog::paint_client(gfx::Canvas& canvas, QPainter&)
{
    const gfx::TextStyle label { { 16, 700 }, gfx::colors::black, gfx::HAlign::Center, gfx::VAlign::Center };
    canvas.draw_text(kBinLabel, "BIN NUMBER", label);
    canvas.draw_text(kGrainLabel, "GRAIN TYPE", label);
}

void PrinterSetupDialog::print_summary()
{
    // On Yes the printer is marked enabled and the code goes on to print. On No it leaves through
    // accept_changes with no printout. Cancel, or any other answer, returns with the dialog still
    // open and the edit unchanged.
    if (m_edit.print_needs_enabling()) {
        switch (m_context.prompts.ask(kEnableQuestion, kEnableCaption, PromptButtons::YesNoCancel, PromptIcon::Question)) {
        case PromptAnswer::Yes:
            m_edit.mark_enabled();
            show_edit();
            break;
        case PromptAnswer::No:
            // No printout; the other changes still go.
            accept_changes();
            return;
        default:
            return;
        }
    }
    // The printout request and the other changes go out as one set, computed against the live
    // image at this moment.
    m_context.link_state.request_changes(m_edit.print_changes(m_context.link_state.live_image()));
    accept();
}

void PrinterSetupDialog::accept_changes()
{
    // Changes are computed against the live image as it is now, then the dialog closes as
    // accepted.
    m_context.link_state.request_changes(m_edit.accept_changes(m_context.link_state.live_image()));
    accept();
}

}
