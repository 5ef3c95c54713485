/*
 * Builds the lamp output diagnostic: column headings for each connector, then one row for each
 * lamp output with its name and two indicator boxes. Rows are placed by index, eight to a column.
 * refresh_states reads the live status image once and checks each box by that box's own marked
 * test against it.
 */
#include "setup/qt/lamp_outputs_dialog.h"

#include "platform/qt/painter_canvas.h"
#include "setup/diagnostics.h"

namespace halcyr::setup {

namespace {

// J1 on the left, J2 on the right: the output's name, then its boxes
// under the column headings.
constexpr int kColumnLeft[2] = { 10, 280 };
constexpr int kHeadingTop = 8;
constexpr int kRowTop = 32;
constexpr int kRowHeight = 28;
constexpr int kActivatedX = 140;
constexpr int kShortedX = 212;

// Converts by explicit length as Latin-1, so the view does not need a terminating null.
QString text(std::string_view s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

}

LampOutputsDialog::LampOutputsDialog(SetupContext services, QWidget* owner)
    : SetupDialog({ { QStringLiteral("LAMP_OUTPUTS_DIALOG"), kDialogId, QStringLiteral("Display I/O Switch Light Outputs - 28"), kSize,
                        { .shift_right = 20 } },
                      link::View::LampOutputs },
          services, owner)
{
    for (int column = 0; column < 2; ++column) {
        const int left = kColumnLeft[column];
        add_label(column == 0 ? QStringLiteral("OUTPUT J1") : QStringLiteral("OUTPUT J2"), { left, kHeadingTop, 130, 20 }, 14);
        // Each heading starts left of its boxes: ACTIVATED at left + 118 for boxes at left + 140,
        // and SHORTED at left + 198 for boxes at left + 212.
        add_label(QStringLiteral("ACTIVATED"), { left + kActivatedX - 22, kHeadingTop, 80, 20 }, 14);
        add_label(QStringLiteral("SHORTED"), { left + kShortedX - 14, kHeadingTop, 70, 20 }, 14);
    }
    const auto outputs = lamp_outputs();
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const LampOutput& o = outputs[i];
        // i / 8 picks the column and i % 8 the row. Example: i = 10 is in the J2 column at 280,
        // with top 32 + 2 * 28 = 88.
        const int left = kColumnLeft[i / 8];
        const int top = kRowTop + static_cast<int>(i % 8) * kRowHeight;
        add_label(text(o.name), { left, top, 130, kRowHeight }, 14)->setFont(gfx::panel_font({ 14, 400 }));
        // Each 16-pixel box is centred in its 28-pixel row by (28 - 16) / 2 = 6. It has no text of
        // its own; its label is shown as the tooltip.
        for (const auto& [box, x] : { std::pair { o.activated, kActivatedX }, std::pair { o.shorted, kShortedX } })
            add_indicator_box(box.control_id, QString(), { left + x, top + (kRowHeight - 16) / 2, 16, 16 })->setToolTip(text(box.label));
    }
    add_button(lamp_outputs_control::help, QStringLiteral("HELP"), { 130, 274, 130, 46 }, [this] { ask(lamp_outputs_help()); }, 18);
    add_button(lamp_outputs_control::exit, QStringLiteral("EXIT"), { 300, 274, 130, 46 }, [this] { done(Accepted); }, 18);
}

void LampOutputsDialog::refresh_states(ControlStates& states)
{
    // A single copy of the image is used, so every box in one refresh reflects the same report.
    const link::StatusImage image = services().link_state.live_image();
    for (const LampOutput& o : lamp_outputs()) {
        states.check(o.activated.control_id, o.activated.marked(image));
        states.check(o.shorted.control_id, o.shorted.marked(image));
    }
}

}
