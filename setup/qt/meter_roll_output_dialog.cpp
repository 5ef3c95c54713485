/*
 * Builds the meter rolls output voltage screen over a MeterRollOutputSetup. Each of the two groups
 * has a percent box, a volts box and UP/DOWN buttons that change only the setup, and
 * refresh_states formats the four boxes from minimum() and maximum(). ACCEPT and CANCEL only close
 * with a result; exit_rule turns that result into accept or cancel on the setup. paint_client
 * draws the group titles, frames and red notes that the controls sit inside.
 */
#include "setup/qt/meter_roll_output_dialog.h"

namespace halcyr::setup {

namespace {

// Two groups side by side, minimum on the left.
constexpr int kGroupLeft[2] = { 10, 265 };
constexpr int kGroupTop = 10;
constexpr QSize kGroup { 245, 196 };

// Offsets are taken from the group's corner. Example: group 1 at (140, 90) is (405, 100).
QRect in_group(int group, int x, int y, int width, int height) { return { kGroupLeft[group] + x, kGroupTop + y, width, height }; }

using D = MeterRollOutputDialog;

}

MeterRollOutputDialog::MeterRollOutputDialog(SetupContext services, QWidget* owner)
    : SetupDialog({ { QStringLiteral("METER_ROLLS_OUTPUT_DIALOG"), kDialogId, QStringLiteral("Meter Rolls Output Voltage Setup - 27"), kSize } },
          services, owner)
    , m_setup(services.link_state)
{
    constexpr int kFont = 16;
    // The boxes start at y 90 in the group, below the note painted from 34 to 60.
    add_box(kMinimumPercentId, in_group(0, 15, 90, 110, 34), 18);
    add_box(kMinimumVoltsId, in_group(0, 15, 140, 110, 34), 18);
    add_button(kMinimumUpId, QStringLiteral("UP"), in_group(0, 140, 90, 90, 34), [this] { m_setup.minimum_up(); }, kFont);
    add_button(kMinimumDownId, QStringLiteral("DOWN"), in_group(0, 140, 140, 90, 34), [this] { m_setup.minimum_down(); }, kFont);

    add_box(kMaximumPercentId, in_group(1, 15, 90, 110, 34), 18);
    add_box(kMaximumVoltsId, in_group(1, 15, 140, 110, 34), 18);
    add_button(kMaximumUpId, QStringLiteral("UP"), in_group(1, 140, 90, 90, 34), [this] { m_setup.maximum_up(); }, kFont);
    add_button(kMaximumDownId, QStringLiteral("DOWN"), in_group(1, 140, 140, 90, 34), [this] { m_setup.maximum_down(); }, kFont);

    add_button(kDefaultId, QStringLiteral("DEFAULT"), { 10, 222, 150, 48 }, [this] { m_setup.set_defaults(); }, kFont);
    // ACCEPT does not call the setup itself; the accept happens in exit_rule.
    add_button(kAcceptId, QStringLiteral("ACCEPT"), { 185, 222, 150, 48 }, [this] { done(Accepted); }, kFont);
    add_button(kCancelId, QStringLiteral("CANCEL"), { 360, 222, 150, 48 }, [this] { done(Rejected); }, kFont);
}

// This cancel runs on every destruction, including after exit_rule has already accepted or
// cancelled.
MeterRollOutputDialog::~MeterRollOutputDialog()
{
    // Destroyed with its owner while still open.
    m_setup.cancel();
}

void MeterRollOutputDialog::refresh_states(ControlStates& states)
{
    states.set_text(kMinimumPercentId, output_percent_text(m_setup.minimum()));
    states.set_text(kMinimumVoltsId, output_volts_text(m_setup.minimum()));
    states.set_text(kMaximumPercentId, output_percent_text(m_setup.maximum()));
    states.set_text(kMaximumVoltsId, output_volts_text(m_setup.maximum()));
}

void MeterRollOutputDialog::exit_rule(int result)
{
    // Any result other than Accepted cancels, including the Rejected from CANCEL.
    if (result == Accepted)
        m_setup.accept();
    else
        m_setup.cancel();
}

void MeterRollOutputDialog::paint_client(gfx::Canvas& canvas, QPainter&)
{
    const gfx::TextStyle title { { 16, 700 }, gfx::colors::black };
    const gfx::TextStyle note { { 14, 400 }, gfx::colors::red };
    const char* titles[2] = { "Minimum Speed", "Maximum Speed" };
    for (int g = 0; g < 2; ++g) {
        // r is the whole group. For group 0 it spans (10, 10) to (255, 206) as edges; the title
        // takes the top 20 pixels and the frame starts 22 pixels down.
        const QRect r = in_group(g, 0, 0, kGroup.width(), kGroup.height());
        canvas.draw_text({ r.left() + 4, r.top(), r.right() + 1, r.top() + 20 }, titles[g], title);
        canvas.draw_frame({ r.left(), r.top() + 22, r.right() + 1, r.bottom() + 1 }, 1, gfx::colors::line_grey);
        // The note sits inside the frame, above the boxes that start 90 pixels into the group.
        canvas.draw_text({ r.left() + 15, r.top() + 34, r.right() - 10, r.top() + 60 }, "Meter rolls need to be on!", note);
    }
}

}
