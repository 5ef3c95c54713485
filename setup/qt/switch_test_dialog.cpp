/*
 * Lays out the Display I/O switch test as groups in three columns and two rows, with one indicator
 * box per switch, and on each refresh checks every box that the live status image marks. One
 * group_origin places both the boxes and the painted titles and frames, so they stay aligned.
 */
#include "setup/qt/switch_test_dialog.h"

#include "setup/diagnostics.h"

namespace halcyr::setup {

namespace {

// Three columns of two groups; each group is its title and a row per bit.
constexpr int kColumnWidth = 196;
constexpr int kGroupLeft = 8;
constexpr int kGroupTop[2] = { 6, 186 };
constexpr int kTitleHeight = 20;
constexpr int kRowHeight = 19;

// Group g goes to column g % 3 and row g / 3, so group 4 lands at (8 + 196, 186) = (204, 186).
// kGroupTop holds two rows, so g must stay below 6.
QPoint group_origin(std::size_t group)
{
    return { kGroupLeft + static_cast<int>(group % 3) * kColumnWidth, kGroupTop[group / 3] };
}

}

SwitchTestDialog::SwitchTestDialog(SetupContext services, QWidget* owner)
    : SetupDialog({ { QStringLiteral("SWITCH_TEST_DIALOG"), kDialogId, QStringLiteral("Display I/O Switch Test - 31"), kSize,
                        { .shift_right = 40 } },
                      link::View::SwitchTest },
          services, owner)
{
    const auto groups = switch_groups();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const QPoint origin = group_origin(g);
        for (std::size_t i = 0; i < groups[g].boxes.size(); ++i) {
            const StatusBox& b = groups[g].boxes[i];
            // Rows start below the 20-pixel title and are 19 pixels apart: box 2 of group 0 sits
            // at (14, 64) and is 180 wide. The label is built from its data and size, so it needs
            // no terminating null.
            add_indicator_box(b.control_id, QString::fromLatin1(b.label.data(), static_cast<qsizetype>(b.label.size())),
                { origin.x() + 6, origin.y() + kTitleHeight + static_cast<int>(i) * kRowHeight, kColumnWidth - 16, kRowHeight });
        }
    }
    add_button(switch_test_control::exit, QStringLiteral("EXIT"), { 235, 360, 130, 44 }, [this] { done(Accepted); }, 18);
}

void SwitchTestDialog::refresh_states(ControlStates& states)
{
    const link::StatusImage image = services().link_state.live_image();
    for (const SwitchGroup& group : switch_groups())
        for (const StatusBox& b : group.boxes)
            states.check(b.control_id, b.marked(image));
}

void SwitchTestDialog::paint_client(gfx::Canvas& canvas, QPainter&)
{
    const gfx::TextStyle title { { 14, 700 }, gfx::colors::black };
    const auto groups = switch_groups();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const QPoint o = group_origin(g);
        canvas.draw_text({ o.x(), o.y(), o.x() + kColumnWidth - 8, o.y() + kTitleHeight }, groups[g].title, title);
        // The frame always fits eight rows: for the top row it ends at 6 + 20 + 152 + 4 = 182,
        // just above the second row's 186.
        const int bottom = o.y() + kTitleHeight + 8 * kRowHeight + 4;
        canvas.draw_frame({ o.x() - 2, o.y() + kTitleHeight - 2, o.x() + kColumnWidth - 10, bottom }, 1, gfx::colors::line_grey);
    }
}

}
