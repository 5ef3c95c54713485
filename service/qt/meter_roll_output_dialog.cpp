/*
 * Builds the meter roll output voltage dialog: two side-by-side groups, minimum and maximum, each
 * with a percent box, a volts box and UP/DOWN buttons, plus DEFAULT, ACCEPT and CANCEL. Each
 * button calls a member of MeterRollOutputSetup and then redraws all four boxes from it, so the
 * setup holds the values and the boxes only mirror them. Leaving the dialog runs m_setup.cancel()
 * through done, and again from the destructor.
 */
#include "service/qt/meter_roll_output_dialog.h"

#include "platform/qt/controls.h"
#include "platform/qt/value_box.h"

#include <QPushButton>

namespace halcyr::service {

namespace {

// Two groups side by side, minimum on the left.
constexpr int kGroupLeft[2] = { 10, 265 };
constexpr int kGroupTop = 10;
constexpr QSize kGroup { 245, 196 };

// Turns a place inside a group into dialog coordinates: group 1 at x 15, y 90 lands at 280, 100.
QRect in_group(int group, int x, int y, int width, int height) { return { kGroupLeft[group] + x, kGroupTop + y, width, height }; }

}

MeterRollOutputDialog::MeterRollOutputDialog(link::LinkState& link, QWidget* owner)
    : PanelDialog({ QStringLiteral("METER_ROLLS_OUTPUT_DIALOG"), kDialogId, QStringLiteral("Meter Rolls Output Voltage Setup - 27"), kSize },
          owner)
    , m_setup(link)
{
    // The value boxes must exist before show_values writes to them, so the controls are created
    // first.
    create_controls();
    show_values();
}

MeterRollOutputDialog::~MeterRollOutputDialog()
{
    // Destroyed with its owner while still open.
    m_setup.cancel();
}

void MeterRollOutputDialog::create_controls()
{
    auto button = [this](int id, const QString& text, const QRect& place, auto action) {
        QPushButton* b = ui::add_dialog_button(client(), id, text, place, 16);
        connect(b, &QPushButton::clicked, this, action);
    };
    // Wraps a setup member pointer in a slot that calls it on m_setup and refreshes the boxes
    // right after, so the shown numbers follow each press.
    auto step = [this](auto action) {
        return [this, action] {
            (m_setup.*action)();
            show_values();
        };
    };
    m_minimum_percent = ui::add_value_box(client(), kMinimumPercentId, in_group(0, 15, 90, 110, 34));
    m_minimum_volts = ui::add_value_box(client(), kMinimumVoltsId, in_group(0, 15, 140, 110, 34));
    button(kMinimumUpId, QStringLiteral("UP"), in_group(0, 140, 90, 90, 34), step(&MeterRollOutputSetup::minimum_up));
    button(kMinimumDownId, QStringLiteral("DOWN"), in_group(0, 140, 140, 90, 34), step(&MeterRollOutputSetup::minimum_down));

    m_maximum_percent = ui::add_value_box(client(), kMaximumPercentId, in_group(1, 15, 90, 110, 34));
    m_maximum_volts = ui::add_value_box(client(), kMaximumVoltsId, in_group(1, 15, 140, 110, 34));
    button(kMaximumUpId, QStringLiteral("UP"), in_group(1, 140, 90, 90, 34), step(&MeterRollOutputSetup::maximum_up));
    button(kMaximumDownId, QStringLiteral("DOWN"), in_group(1, 140, 140, 90, 34), step(&MeterRollOutputSetup::maximum_down));

    button(kDefaultId, QStringLiteral("DEFAULT"), { 10, 222, 150, 48 }, step(&MeterRollOutputSetup::set_defaults));
    // m_setup.accept() runs before accept(), because accept() ends in done, which calls
    // m_setup.cancel().
    button(kAcceptId, QStringLiteral("ACCEPT"), { 185, 222, 150, 48 }, [this] {
        m_setup.accept();
        accept();
    });
    button(kCancelId, QStringLiteral("CANCEL"), { 360, 222, 150, 48 }, [this] { reject(); });
}

void MeterRollOutputDialog::show_values()
{
    // Percent and volts are two views of the same stored minimum or maximum, formatted by
    // output_percent_text and output_volts_text.
    m_minimum_percent->setText(QString::fromStdString(output_percent_text(m_setup.minimum())));
    m_minimum_volts->setText(QString::fromStdString(output_volts_text(m_setup.minimum())));
    m_maximum_percent->setText(QString::fromStdString(output_percent_text(m_setup.maximum())));
    m_maximum_volts->setText(QString::fromStdString(output_volts_text(m_setup.maximum())));
}

void MeterRollOutputDialog::done(int result)
{
    // The one way out: CANCEL, Escape and the close box arrive here as a
    // rejection; ACCEPT has already ended the test.
    m_setup.cancel();
    PanelDialog::done(result);
}

void MeterRollOutputDialog::paint_client(gfx::Canvas& canvas, QPainter&)
{
    const gfx::TextStyle title { { 16, 700 }, gfx::colors::black };
    const gfx::TextStyle note { { 14, 400 }, gfx::colors::red };
    const char* titles[2] = { "Minimum Speed", "Maximum Speed" };
    for (int g = 0; g < 2; ++g) {
        // Each group gets its title in the top 20 pixels, a frame from 22 pixels down to the
        // group's bottom, and a red note inside the frame. The right()+1 and bottom()+1 turn
        // QRect's inclusive edges into outer edges.
        const QRect r = in_group(g, 0, 0, kGroup.width(), kGroup.height());
        canvas.draw_text({ r.left() + 4, r.top(), r.right() + 1, r.top() + 20 }, titles[g], title);
        canvas.draw_frame({ r.left(), r.top() + 22, r.right() + 1, r.bottom() + 1 }, 1, gfx::colors::line_grey);
        canvas.draw_text({ r.left() + 15, r.top() + 34, r.right() - 10, r.top() + 60 }, "Meter rolls need to be on!", note);
    }
}

}
