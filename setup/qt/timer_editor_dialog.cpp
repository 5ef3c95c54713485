/*
 * Builds and paints the minutes:seconds editor. The two keypads, one per field, and the shared
 * editor commands all act on m_context, and ACCEPT passes m_context with m_edit to
 * accept_timer_edit. The paint shows the current value and the default, maximum and minimum read
 * from the context.
 */
#include "setup/qt/timer_editor_dialog.h"

#include "platform/qt/asking.h"

#include <cstdio>

namespace halcyr::setup {

namespace {

constexpr int kKeyTop = 130;
constexpr QSize kKey { 56, 46 };

// Formats two ints into a pattern that has two integer conversions, and output past 47 characters
// is cut off. For example, " %03d : %02d " with 5 and 7 gives " 005 : 07 ".
std::string min_sec_line(const char* pattern, int minutes, int seconds)
{
    char text[48];
    std::snprintf(text, sizeof text, pattern, minutes, seconds);
    return text;
}

}

TimerEditorDialog::TimerEditorDialog(SetupContext services, std::size_t target_row, const TimerLimits& limits, QWidget* owner)
    : NumberEditorDialog({ { QStringLiteral("TIMER_EDITOR_DIALOG"), kDialogId, QStringLiteral("MODIFYING TIMER SETPOINT - 21"), kSize,
                             kSetupDialogPlacement } },
          services, owner)
    , m_edit(services.link_state, { target_row })
    , m_context(open_timer_edit(m_edit, target_row, limits))
{
    create_controls();
}

void TimerEditorDialog::create_keypad(TimerField field, int left, const int (&digit_ids)[10], int delete_id)
{
    const KeypadGrid grid { { left, kKeyTop }, kKey };
    // The captured field sends the minutes keypad's digits and DELETE to minutes, and the seconds
    // keypad's to seconds.
    add_digit_keys(grid, digit_ids, 0, [this, field](int digit) { timer_digit(m_context, field, digit); });
    add_button(delete_id, QStringLiteral("DELETE"), grid.place(3, 1, 2), [this, field] { timer_delete(m_context, field); }, 18);
}

void TimerEditorDialog::create_controls()
{
    // The keypads start at x 12 and x 412, matching the MINUTES and SECONDS captions painted from
    // 12 to 188 and from 412 to 588.
    create_keypad(TimerField::Minutes, 12, kMinutesDigitIds, kMinutesDeleteId);
    create_keypad(TimerField::Seconds, 412, kSecondsDigitIds, kSecondsDeleteId);
    add_editor_commands(215, 170,
        { kDefaultId, kAcceptId, kCancelId, [this] { timer_default(m_context); }, [this] { return accept_timer_edit(m_context, m_edit); } });
}

void TimerEditorDialog::paint_client(gfx::Canvas& canvas, QPainter&)
{
    const TimerEditContext& c = m_context;
    paint_editor_value(canvas, kValueBox, min_sec_line(" %03d : %02d ", c.minutes, c.seconds));

    const gfx::TextStyle limit { { 15, 400 }, gfx::colors::black };
    canvas.draw_text({ 431, 50, 600, 65 }, min_sec_line("  Default = %02d : %02d  ", c.default_minutes, c.default_seconds), limit);
    canvas.draw_text({ 420, 65, 600, 80 }, min_sec_line("  Maximum = %02d : %02d  ", c.max_minutes, c.max_seconds), limit);
    canvas.draw_text({ 423, 80, 600, 95 }, min_sec_line("  Minimum = %02d : %02d  ", c.min_minutes, c.min_seconds), limit);

    const gfx::TextStyle label { { 16, 700 }, gfx::colors::black, gfx::HAlign::Center };
    canvas.draw_text({ 12, 110, 188, 128 }, "MINUTES", label);
    canvas.draw_text({ 412, 110, 588, 128 }, "SECONDS", label);
}

std::optional<int> run_timer_editor(SetupContext services, std::size_t target_row, const TimerLimits& limits, QWidget* owner)
{
    return ui::exec_owned(new TimerEditorDialog(services, target_row, limits, owner));
}

}
