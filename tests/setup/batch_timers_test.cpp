// The batch timers view's logic: buttons by drying mode, what each edits,
// the painting in both layouts, and the reload of a running timer.

#include "link_fixture.h"

#include "platform/recording_canvas.h"
#include "setup/batch_timers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace halcyr::setup {
namespace {

namespace off = link::offset;

// In these cases dual plenum is option_flags 0x02. The HI HEAT / LO HEAT pair replaces DRY in
// modes 1 and 2 only with dual plenum, and in mode 3 always.
TEST(BatchButtons, HeatPairAgainstDryByModeAndDualPlenum)
{
    struct Case {
        std::uint8_t mode;
        bool dual;
        bool heat_pair;
    };
    const Case cases[] = {
        { 0, false, false }, { 0, true, false }, // continuous flow never shows the pair
        { 1, false, false }, { 1, true, true },
        { 2, false, false }, { 2, true, true },
        { 3, false, true }, { 3, true, true }, // mode 3 always does
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << int(c.mode) << " dual " << c.dual);
        link::StatusImage image;
        image.bytes()[off::drying_mode] = c.mode;
        image.bytes()[off::option_flags] = c.dual ? 0x02 : 0x00;
        // Visibility comes as id/shown pairs. A map lets at() fail the test when a button is
        // missing from the list.
        std::map<int, bool> s;
        for (const ButtonShown& b : batch_button_visibility(image))
            s[b.id] = b.shown;
        EXPECT_EQ(s.at(batch_button::hi_heat), c.heat_pair);
        EXPECT_EQ(s.at(batch_button::lo_heat), c.heat_pair);
        // In every case DRY is shown exactly when the heat pair is not.
        EXPECT_EQ(s.at(batch_button::dry), !c.heat_pair);
    }
}

TEST(BatchButtons, EachEditsItsSetTimeWithItsLimits)
{
    struct Case {
        int button;
        std::size_t row;
        int max_minutes, preset_minutes;
    };
    // DRY and HI HEAT edit the same dry timer set point row, while LO HEAT has its own row. Limits
    // are minutes and seconds, all with a minimum of 0:00.
    const Case cases[] = {
        { batch_button::dry, link::row::dry_timer_setpoint, 200, 60 },
        { batch_button::hi_heat, link::row::dry_timer_setpoint, 200, 60 },
        { batch_button::lo_heat, link::row::lo_heat_dry_timer_setpoint, 200, 60 },
        { batch_button::cool, link::row::cool_timer_setpoint, 60, 20 },
        { batch_button::unload, link::row::unload_timer_setpoint, 60, 10 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        auto edit = batch_timer_edit(c.button);
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit->row, c.row);
        EXPECT_EQ(edit->limits.minimum, (link::MinSec { 0, 0 }));
        EXPECT_EQ(edit->limits.maximum, (link::MinSec { c.max_minutes, 0 }));
        EXPECT_EQ(edit->limits.preset, (link::MinSec { c.preset_minutes, 0 }));
    }
    // An id that is no batch button gives no edit.
    EXPECT_FALSE(batch_timer_edit(36963));
}

// Every text drawn, by its rectangle's top-left corner.
std::map<std::pair<int, int>, std::string> texts(const link::StatusImage& image)
{
    // The recording canvas keeps each drawn text with its rectangle and style, so positions can be
    // checked.
    gfx::RecordingCanvas canvas;
    paint_batch_timers(canvas, image);
    std::map<std::pair<int, int>, std::string> out;
    for (const auto& t : canvas.texts())
        out[{ t.rect.left, t.rect.top }] = t.text;
    return out;
}

// A mode-1 image in which every timer has distinct minutes and seconds, so each painted figure
// traces back to its bytes. Each timer is two bytes, minutes then seconds: the dry timer is 5:07
// with set point 60:00, low heat 12:30 of 45:05, cool 19:59 of 20:00, and unload 0:00 of 10:30.
link::StatusImage staged(bool dual)
{
    link::StatusImage image;
    auto& b = image.bytes();
    b[off::drying_mode] = 1;
    b[off::option_flags] = dual ? 0x02 : 0x00;
    // The comma operator keeps each minutes/seconds pair on one line.
    b[off::dry_timer] = 5, b[off::dry_timer + 1] = 7;
    b[off::dry_timer_setpoint] = 60, b[off::dry_timer_setpoint + 1] = 0;
    b[off::lo_heat_dry_timer] = 12, b[off::lo_heat_dry_timer + 1] = 30;
    b[off::lo_heat_dry_timer_setpoint] = 45, b[off::lo_heat_dry_timer_setpoint + 1] = 5;
    b[off::cool_timer] = 19, b[off::cool_timer + 1] = 59;
    b[off::cool_timer_setpoint] = 20, b[off::cool_timer_setpoint + 1] = 0;
    b[off::unload_timer] = 0, b[off::unload_timer + 1] = 0;
    b[off::unload_timer_setpoint] = 10, b[off::unload_timer_setpoint + 1] = 30;
    return image;
}

TEST(BatchPaint, SinglePlenumShowsRunningAndSetTimes)
{
    // Running minutes print unpadded and seconds padded ("5", "07"), so unload 0:00 shows "0" and
    // "00". Set times read "MM Min SS Sec".
    auto t = texts(staged(false));
    EXPECT_EQ((t[{ 0, 15 }]), "5");
    EXPECT_EQ((t[{ 90, 55 }]), "07");
    EXPECT_EQ((t[{ 120, 15 }]), "19");
    EXPECT_EQ((t[{ 220, 55 }]), "59");
    EXPECT_EQ((t[{ 220, 15 }]), "0");
    EXPECT_EQ((t[{ 350, 55 }]), "00");
    EXPECT_EQ((t[{ 0, 0 }]), "60 Min 00 Sec");
    EXPECT_EQ((t[{ 126, 0 }]), "20 Min 00 Sec");
    EXPECT_EQ((t[{ 259, 0 }]), "10 Min 30 Sec");
    // In mode 1 without dual plenum, no low heat set time is drawn at (0, 87).
    EXPECT_FALSE(t.contains({ 0, 87 })) << "no low heat row";
}

TEST(BatchPaint, DualPlenumSplitsTheFirstColumn)
{
    // With dual plenum the dry figures move to y 20 and 30, and the low heat timer appears below
    // at y 107 and 117, with its set time at (0, 87).
    auto t = texts(staged(true));
    EXPECT_EQ((t[{ 0, 20 }]), "5");
    EXPECT_EQ((t[{ 75, 30 }]), "07");
    EXPECT_EQ((t[{ 0, 107 }]), "12");
    EXPECT_EQ((t[{ 75, 117 }]), "30");
    EXPECT_EQ((t[{ 0, 0 }]), "60 Min 00 Sec");
    EXPECT_EQ((t[{ 0, 87 }]), "45 Min 05 Sec");
    EXPECT_FALSE(t.contains({ 0, 15 })) << "no large dry figures";
}

TEST(BatchPaint, AveragingNoticeReplacesTheDryRunningTime)
{
    link::StatusImage image = staged(false);
    // option_flags holds only 0x40 here, so the single-plenum layout stays while the notice's
    // option condition is met.
    image.bytes()[off::option_flags] = 0x40;
    image.bytes()[off::mc_scheme] = 0x0E; // scheme 6 in bits 0-2
    ASSERT_TRUE(batch_averaging_notice(image));
    auto t = texts(image);
    EXPECT_EQ((t[{ 0, 25 }]), "AVERAGING");
    EXPECT_EQ((t[{ 0, 40 }]), "INCOMING");
    EXPECT_EQ((t[{ 0, 55 }]), "MOISTURE");
    EXPECT_FALSE(t.contains({ 0, 15 }));
    EXPECT_EQ((t[{ 0, 0 }]), "60 Min 00 Sec") << "the header still shows the set time";

    // Any one condition missing brings the running time back.
    const std::pair<std::size_t, std::uint8_t> breaks[] = {
        { off::option_flags, 0x00 }, { off::mc_scheme, 0x05 }, { off::run_flags, 0x80 }, { off::dry_timer_flags, 0x01 } };
    for (auto [at, value] : breaks) {
        SCOPED_TRACE(at);
        // Each break starts from a fresh copy, so only one condition fails at a time.
        link::StatusImage broken = image;
        broken.bytes()[at] = value;
        EXPECT_FALSE(batch_averaging_notice(broken));
        EXPECT_EQ((texts(broken)[{ 0, 15 }]), "5");
    }
}

TEST(BatchPaint, ModeThreeWithoutDualPlenumShowsBothHeatRowsAroundTheirButtons)
{
    // Mode 3 without dual plenum uses the split first column, with both heat timers, just as dual
    // plenum does.
    link::StatusImage image = staged(false);
    image.bytes()[off::drying_mode] = 3;
    auto t = texts(image);
    EXPECT_EQ((t[{ 0, 20 }]), "5");
    EXPECT_EQ((t[{ 0, 107 }]), "12");
    EXPECT_EQ((t[{ 0, 87 }]), "45 Min 05 Sec");
    EXPECT_FALSE(t.contains({ 0, 15 })) << "no large dry figures under HI HEAT";
}

// Where a text's ink can be: every text here is on one line, top-aligned,
// from its aligned side at most 0.6 of the font height per character wide
// (the face's figures are about 0.48), inside its rectangle.
gfx::Rect ink(const gfx::RecordingCanvas::Text& t)
{
    // Estimated ink width is the character count × font height × 0.6, capped at the rectangle's
    // width; for example, two characters at height 20 give 24 pixels. Multiplying before dividing
    // by 10 keeps integer precision.
    const int width = std::min(t.rect.width(), static_cast<int>(t.text.size()) * t.style.font.height * 6 / 10);
    int left = t.rect.left;
    // Right-aligned ink ends at the rectangle's right edge. Centred ink gets equal margins, with
    // the odd pixel going to the right.
    if (t.style.h_align == gfx::HAlign::Right)
        left = t.rect.right - width;
    else if (t.style.h_align == gfx::HAlign::Center)
        left = t.rect.left + (t.rect.width() - width) / 2;
    return { left, t.rect.top, left + width, t.rect.top + t.style.font.height };
}

// Rectangles are half-open, so edges that only touch (a.right == b.left) don't overlap.
bool overlap(gfx::Rect a, gfx::Rect b) { return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom; }

TEST(BatchPaint, NoFigureLiesUnderAVisibleButtonInAnyMode)
{
    // Every mode is tried with no options, with dual plenum, and with the averaging option bit.
    for (std::uint8_t mode : { 0, 1, 2, 3 })
        for (std::uint8_t options : { 0x00, 0x02, 0x40 }) {
            SCOPED_TRACE(::testing::Message() << "mode " << int(mode) << " option_flags " << int(options));
            link::StatusImage image = staged(false);
            image.bytes()[off::drying_mode] = mode;
            image.bytes()[off::option_flags] = options;
            image.bytes()[off::mc_scheme] = 0x0E; // with bit 6 of the options: the averaging notice
            std::map<int, bool> shown;
            for (const ButtonShown& b : batch_button_visibility(image))
                shown[b.id] = b.shown;
            gfx::RecordingCanvas canvas;
            paint_batch_timers(canvas, image);
            for (const BatchButton& button : batch_buttons()) {
                // A button absent from the visibility list counts by its initially_shown default,
                // and a listed one by its shown flag; hidden buttons are skipped.
                if (!shown.contains(button.id) ? !button.initially_shown : !shown[button.id])
                    continue;
                // Each text's estimated ink, not its whole rectangle, must stay clear of every
                // visible button.
                for (const auto& text : canvas.texts())
                    EXPECT_FALSE(overlap(ink(text), button.place)) << '"' << text.text << "\" under " << button.text;
            }
        }
}

class BatchReload : public testing::LinkFixture {};

TEST_F(BatchReload, QuestionsAndReloadTakeTheReportedSetTime)
{
    // The set times written here are what the questions quote and what reload copies into the
    // running timers.
    set_live(off::dry_timer_setpoint, { 75, 5 });
    set_live(off::lo_heat_dry_timer_setpoint, { 30, 0 });
    set_live(off::cool_timer_setpoint, { 20, 9 });
    set_live(off::unload_timer_setpoint, { 8, 45 });
    link::StatusImage image = m_link.live_image();
    // Four groups: the dry timer (shared by DRY and HI HEAT), low heat, cool and unload.
    auto groups = reload_groups();
    ASSERT_EQ(groups.size(), 4u);
    struct Case {
        std::size_t group;
        bool dry_held;
        const char* question;
        std::size_t row;
        std::vector<std::uint8_t> bytes;
        std::size_t offset;
    };
    // Group 0 says DRY TIMER when dry_held is true and HI-HEAT DRY TIMER otherwise. Seconds are
    // padded to two digits but minutes are not, as in "8 minutes and 45 seconds".
    const Case cases[] = {
        { 0, true, "Reload DRY TIMER with 75 minutes and 05 seconds?", link::row::dry_timer_reload, { 75, 5 }, off::dry_timer },
        { 0, false, "Reload HI-HEAT DRY TIMER with 75 minutes and 05 seconds?", link::row::dry_timer_reload, { 75, 5 }, off::dry_timer },
        { 1, false, "Reload LO-HEAT DRY TIMER with 30 minutes and 00 seconds?", link::row::lo_heat_dry_timer_reload, { 30, 0 },
            off::lo_heat_dry_timer },
        { 2, false, "Reload COOL TIMER with 20 minutes and 09 seconds?", link::row::cool_timer_reload, { 20, 9 }, off::cool_timer },
        { 3, false, "Reload UNLOAD TIMER with 8 minutes and 45 seconds?", link::row::unload_timer_reload, { 8, 45 },
            off::unload_timer },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        EXPECT_EQ(reload_question(groups[c.group], c.dry_held, image), c.question);
        // Reloading queues the timer's reload row and requests the reported set time's two bytes
        // at the running timer's offset; for example, 75 and 5 at dry_timer.
        reload_timer(m_link, groups[c.group]);
        EXPECT_TRUE(m_link.pending(c.row));
        EXPECT_EQ(requested(c.offset, 2), c.bytes);
    }
}

}
}
