/*
 * Checks the link-lost and warning screens by drawing them on a RecordingCanvas, which keeps every
 * draw call so that texts, lines and bitmaps can be compared by value and in order. Most cases
 * build a link::StatusImage with only a few bytes set and pass it, with a blink phase, straight to
 * draw_warning_screen or draw_link_lost_screen. The WarningView cases go through a LinkState and
 * PlainDisplayFlags instead, and paint into a fixed client rectangle.
 */
#include "platform/recording_canvas.h"
#include "warnings/warning_screens.h"
#include "warnings/warning_view.h"

#include "support/link_state_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <string>
#include <vector>

namespace halcyr::warnings {
namespace {

using gfx::RecordingCanvas;

// Bit masks within the dryer_flags byte: cool-down is bit 1 (value 2) and emergency cooling is bit
// 4 (value 16); a case may set both.
constexpr std::uint8_t kCoolDown = 1 << 1;
constexpr std::uint8_t kEmergencyCooling = 1 << 4;

// Sets only the warning node, the warning id and the dryer flags; every other byte stays as a
// default-constructed image holds it.
link::StatusImage image_with(std::uint8_t node, std::uint8_t id, std::uint8_t dryer_flags = 0)
{
    link::StatusImage image;
    image.bytes()[link::offset::warning_node_id] = node;
    image.bytes()[link::offset::warning_id] = id;
    image.bytes()[link::offset::dryer_flags] = dryer_flags;
    return image;
}

// Writes low byte first. With two's complement, -3 becomes 0xFD at `at` and 0xFF at `at + 1`,
// which selected_grain_temp must read back as -3.
void put_le16(link::StatusImage& image, std::size_t at, int value)
{
    image.bytes()[at] = static_cast<std::uint8_t>(value & 0xFF);
    image.bytes()[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// Texts come back in the order they were drawn, so tests that compare whole vectors also check the
// drawing order.
std::vector<std::string> texts_of(const RecordingCanvas& canvas)
{
    std::vector<std::string> out;
    for (const auto& t : canvas.texts())
        out.push_back(t.text);
    return out;
}

// ---- link-lost bar ----

TEST(LinkLostBar, SweepsRightThenLeftTurningOneStepAtEachEnd)
{
    LinkLostBar bar;
    std::vector<int> positions;
    // Thirty-two steps cover one full sweep each way plus four steps more. Each end shows up as
    // one repeated position (13, 13 and 0, 0), the step on which the bar turns instead of moving.
    for (int i = 0; i < 32; ++i) {
        bar.step();
        positions.push_back(bar.position);
    }
    const std::vector<int> expected {
        1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, // right
        13,                                         // turns
        12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,   // left
        0,                                          // turns
        1, 2, 3, 4,
    };
    EXPECT_EQ(positions, expected);
}

TEST(LinkLostScreen, DrawsTheTrackThenTheBarWhereItIs)
{
    // The bar is given directly here rather than stepped into place, so drawing alone decides
    // where it lands.
    LinkLostBar bar { 1, true };
    RecordingCanvas canvas;
    draw_link_lost_screen(canvas, bar);

    const auto lines = canvas.all<RecordingCanvas::Line>();
    // Only the first line (the track) and the last line (the bar) are checked; the two between
    // them are counted but not compared.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], (RecordingCanvas::Line { { 105, 70 }, { 255, 70 }, 10, { 0, 125, 0 } })) << "track";
    // The bar's left end is 105 + 10 × position, and the bar is 15 wide: position 1 gives 115 to
    // 130.
    EXPECT_EQ(lines[3], (RecordingCanvas::Line { { 115, 70 }, { 130, 70 }, 6, { 0, 0, 150 } })) << "bar at position 1, drawn last";
    const auto headline = canvas.find_text("Trying to Reconnect...");
    ASSERT_TRUE(headline);
    EXPECT_EQ(headline->rect, (gfx::Rect { 5, 5, 325, 50 }));
    EXPECT_EQ(headline->style.font, (gfx::Font { 24, 700 }));
}

TEST(LinkLostScreen, BarAtTheFarEndStaysOnTheTrack)
{
    LinkLostBar bar { 13, true };
    RecordingCanvas canvas;
    draw_link_lost_screen(canvas, bar);
    const auto lines = canvas.all<RecordingCanvas::Line>();
    // At position 13 the same formula gives 105 + 130 = 235 to 250, which stays inside the track's
    // right end at 255.
    EXPECT_EQ(lines.back().from, (gfx::Point { 235, 70 }));
    EXPECT_EQ(lines.back().to, (gfx::Point { 250, 70 }));
}

// ---- warning screen ----

struct HeadlineCase {
    const char* name;
    std::uint8_t dryer_flags;
    const char* text; // drawn while the blink phase is on
    gfx::Font font;
    gfx::Color color;
    gfx::Rect rect;
};

TEST(WarningScreen, HeadlineFollowsTheDryerStateAndBlinks)
{
    // When both flags are set, emergency cooling takes the headline over cool-down. Each headline
    // has its own font, colour and rectangle.
    static const HeadlineCase kCases[] = {
        { "shutdown", 0, "WARNING!", { 50, 900 }, { 255, 0, 0 }, { 25, 0, 405, 50 } },
        { "cool-down", kCoolDown, "COOL DOWN: 4:05", { 40, 900 }, { 0, 0, 255 }, { 25, 5, 405, 45 } },
        { "emergency cooling", kEmergencyCooling, "EMERGENCY COOLING", { 30, 900 }, { 0, 0, 255 }, { 25, 0, 405, 25 } },
        { "emergency cooling wins", kEmergencyCooling | kCoolDown, "EMERGENCY COOLING", { 30, 900 }, { 0, 0, 255 }, { 25, 0, 405, 25 } },
    };
    const std::vector<std::string> headlines { "WARNING!", "COOL DOWN: 4:05", "EMERGENCY COOLING" };
    for (const HeadlineCase& c : kCases) {
        SCOPED_TRACE(c.name);
        link::StatusImage image = image_with(14, 8, c.dryer_flags);
        // The two time bytes 4 and 5 appear as "4:05": the first as written, the second padded to
        // two digits.
        image.bytes()[link::offset::cool_down_time_left] = 4;
        image.bytes()[link::offset::cool_down_time_left + 1] = 5;

        RecordingCanvas on;
        draw_warning_screen(on, image, true);
        const auto drawn = on.find_text(c.text);
        ASSERT_TRUE(drawn);
        EXPECT_EQ(drawn->style.font, c.font);
        EXPECT_EQ(drawn->style.color, c.color);
        EXPECT_EQ(drawn->rect, c.rect);
        EXPECT_EQ(drawn->style.h_align, gfx::HAlign::Center);
        // Only one headline may be drawn, so each of the other two must be absent.
        for (const std::string& other : headlines) {
            if (other != c.text) {
                EXPECT_FALSE(on.has_text(other)) << other;
            }
        }

        // With the blink phase off no headline is drawn at all, while the warning text is still
        // drawn.
        RecordingCanvas off;
        draw_warning_screen(off, image, false);
        for (const std::string& h : headlines)
            EXPECT_FALSE(off.has_text(h)) << h << " while the blink phase is off";
        // Node 14 and id 8 show as "0E08": each byte is written as two hex digits.
        EXPECT_TRUE(off.has_text("0E08 - MAIN I/O - OUT OF GRAIN TIMER EXPIRED")) << "the warning text does not blink";
    }
}

TEST(WarningScreen, ShowsTheWarningTextBetweenTheRules)
{
    RecordingCanvas canvas;
    draw_warning_screen(canvas, image_with(14, 5), true);
    const auto text = canvas.find_text("0E05 - MAIN I/O - REAR DISCHARGE DOOR OPENED");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->rect, (gfx::Rect { 0, 65, 430, 80 }));
    EXPECT_EQ(text->style, (gfx::TextStyle { { 14, 300 }, gfx::colors::white, gfx::HAlign::Center }));
    const auto lines = canvas.all<RecordingCanvas::Line>();
    const std::vector<RecordingCanvas::Line> rules {
        { { 25, 50 }, { 405, 50 }, 2, { 255, 0, 0 } },
        { { 25, 100 }, { 405, 100 }, 2, { 255, 0, 0 } },
    };
    // The warning text sits between the two red rules at y 50 and y 100, and these two rules are
    // the only lines on this screen.
    EXPECT_EQ(lines, rules);

    // A pair the table has no text for still names itself.
    for (auto [node, id, shown] : { std::tuple(3, 20, "0314 - UNKNOWN WARNING"), std::tuple(0, 1, "0001 - UNKNOWN WARNING") }) {
        RecordingCanvas empty_slot;
        draw_warning_screen(empty_slot, image_with(node, id), true);
        const auto unknown = empty_slot.find_text(shown);
        ASSERT_TRUE(unknown) << shown;
        EXPECT_EQ(unknown->rect, (gfx::Rect { 0, 65, 430, 80 }));
    }
}

TEST(WarningScreen, CoolDownAsksForARestart)
{
    RecordingCanvas canvas;
    // The restart line is passed blink phase false, so the test shows that this line does not
    // blink.
    draw_warning_screen(canvas, image_with(14, 8, kCoolDown), false);
    const auto restart = canvas.find_text("PRESS START TO RESTART DRYER");
    ASSERT_TRUE(restart);
    EXPECT_EQ(restart->rect, (gfx::Rect { 25, 220, 405, 250 }));
    EXPECT_EQ(restart->style.color, (gfx::Color { 0, 0, 200 }));
}

TEST(WarningScreen, GrainOverheatDuringCoolDownKeepsItsOwnInstructionLine)
{
    // Both would write the same line; START means emergency cooling here.
    for (std::uint8_t flags : { kCoolDown, static_cast<std::uint8_t>(kCoolDown | kEmergencyCooling) }) {
        RecordingCanvas canvas;
        draw_warning_screen(canvas, image_with(4, 5, flags), true);
        EXPECT_FALSE(canvas.has_text("PRESS START TO RESTART DRYER")) << int(flags);
        // The rectangle is the one the restart line uses. Exactly one text lands on it in both
        // flag cases, so the overheat instruction takes that line in place of the restart prompt.
        int on_line = 0;
        for (const auto& t : canvas.texts())
            on_line += t.rect == gfx::Rect { 25, 220, 405, 250 };
        EXPECT_EQ(on_line, 1) << int(flags);
    }
}

// A burner's grain overheat (warning 5 of a fan/heater) offers emergency
// cooling; the same number from any other node is an ordinary warning.
TEST(WarningScreen, GrainOverheatOfAFanHeaterOffersEmergencyCooling)
{
    const std::vector<std::string> offer {
        "PRESS START FOR EMERGENCY COOLING",
        "WARNING: BEFORE ENTERING EMERGENCY COOLING INPSPECT",
        "DRYER FOR CAUSE OF TEMPERATURE HI LIMIT!",
    };

    RecordingCanvas fan_heater;
    draw_warning_screen(fan_heater, image_with(3, 5), true);
    // Order matters: warning text, then headline, then the stop instruction, then the three offer
    // lines.
    EXPECT_EQ(texts_of(fan_heater),
        (std::vector<std::string> { "0305 - BURNER #2 GRAIN OVERHEAT", "WARNING!", "PRESS STOP BUTTON TO CLEAR", offer[0], offer[1], offer[2] }));
    EXPECT_EQ(fan_heater.find_text(offer[0])->style.color, (gfx::Color { 0, 0, 200 }));
    EXPECT_EQ(fan_heater.find_text(offer[1])->style.color, (gfx::Color { 175, 0, 0 }));
    EXPECT_EQ(fan_heater.find_text(offer[2])->rect, (gfx::Rect { 25, 270, 405, 290 }));

    // These nodes report the same id 5, but their screens show only the warning text, the headline
    // and the stop instruction.
    for (std::uint8_t node : { 1, 8, 14 }) {
        RecordingCanvas other;
        draw_warning_screen(other, image_with(node, 5), true);
        const auto texts = texts_of(other);
        EXPECT_EQ(texts.size(), 3u) << "node " << int(node);
        EXPECT_TRUE(other.has_text("PRESS STOP BUTTON TO CLEAR"));
        for (const std::string& line : offer)
            EXPECT_FALSE(other.has_text(line)) << "node " << int(node);
    }
}

TEST(WarningScreen, EmergencyCoolingShowsTheGrainTemperatureInFahrenheitUnderSiUnits)
{
    link::StatusImage image = image_with(7, 5, kEmergencyCooling);
    // The units byte is set to SI units, yet the expected text is still in degrees F.
    image.bytes()[link::offset::user_settings] = 0x80; // SI units
    // Select 1 picks the second sensor, so 105 is expected, not 90 or 120.
    image.bytes()[link::offset::grain_temp_select] = 1;
    put_le16(image, link::offset::grain_temp_1, 90);
    put_le16(image, link::offset::grain_temp_2, 105);
    put_le16(image, link::offset::grain_temp_3, 120);

    RecordingCanvas canvas;
    draw_warning_screen(canvas, image, false);
    const auto temp = canvas.find_text("GRAIN TEMPERATURE: 105 \u00B0 F");
    ASSERT_TRUE(temp) << "shown with the blink phase off too";
    EXPECT_EQ(temp->rect, (gfx::Rect { 25, 28, 405, 50 }));
    EXPECT_EQ(temp->style.font, (gfx::Font { 20, 500 }));
    EXPECT_EQ(temp->style.color, (gfx::Color { 0, 0, 100 }));

    EXPECT_TRUE(canvas.has_text("WARNING: CONTINUE TO MONITOR DRYER"));
    EXPECT_TRUE(canvas.has_text("AND TEMPERATURES!"));
    EXPECT_FALSE(canvas.has_text("PRESS START FOR EMERGENCY COOLING"));
}

TEST(WarningScreen, GrainTemperatureComesFromTheSelectedSensor)
{
    link::StatusImage image;
    put_le16(image, link::offset::grain_temp_1, 91);
    put_le16(image, link::offset::grain_temp_2, 92);
    put_le16(image, link::offset::grain_temp_3, -3);
    // Selects 0 to 2 pick the three sensors in order. Any other value, 3 or 255, gives 0, and a
    // negative reading keeps its sign.
    const std::pair<std::uint8_t, int> kCases[] = { { 0, 91 }, { 1, 92 }, { 2, -3 }, { 3, 0 }, { 255, 0 } };
    for (auto [select, expected] : kCases) {
        image.bytes()[link::offset::grain_temp_select] = select;
        EXPECT_EQ(selected_grain_temp(image), expected) << "select " << int(select);
    }
}

// ---- the window's paint, without the window ----

class WarningViewTest : public ::testing::Test {
protected:
    // Every paint uses this client rectangle, and the first fill is compared against it.
    static constexpr gfx::Rect kClient { 0, 0, 426, 303 };

    void set_warning(std::uint8_t node, std::uint8_t id) { halcyr::testing::set_live_warning(link, node, id); }
    void lose_link() { halcyr::testing::lose_link(link); }

    link::LinkState link;
    PlainDisplayFlags flags;
    // The view is built on references to the link and flags fixtures, so changes made through the
    // helpers show up on its next paint.
    WarningView view { link, flags };
};

TEST_F(WarningViewTest, LinkLostShowsItsScreenOverAnyWarning)
{
    set_warning(14, 5);
    lose_link();
    RecordingCanvas canvas;
    view.paint(canvas, kClient);

    EXPECT_EQ(view.title(), " CONNECTION TO DRYER LOST!");
    ASSERT_FALSE(canvas.calls().empty());
    // Painting begins by filling the whole client area grey, even though a warning is also set.
    EXPECT_EQ(canvas.calls().front(), (RecordingCanvas::Call { RecordingCanvas::FillRect { kClient, { 100, 100, 100 } } }));
    EXPECT_TRUE(canvas.has_text("Trying to Reconnect..."));
    EXPECT_FALSE(canvas.has_text("0E05 - MAIN I/O - REAR DISCHARGE DOOR OPENED"));
    // Bitmap 259 at (30, 40) and bitmap 260 at (250, 20) are the only bitmaps, and the last call
    // is one of them, so they are drawn over the screen.
    const std::vector<RecordingCanvas::Bitmap> pictures { { 259, { 30, 40 } }, { 260, { 250, 20 } } };
    EXPECT_EQ(canvas.all<RecordingCanvas::Bitmap>(), pictures);
    EXPECT_TRUE(std::holds_alternative<RecordingCanvas::Bitmap>(canvas.calls().back())) << "pictures go over the screen";
}

TEST_F(WarningViewTest, WarningShowsItsPictureUnderTheScreen)
{
    // Node 14 with id 0 still counts as a warning and is named "0E00".
    set_warning(14, 0); // a node id alone is a warning too
    RecordingCanvas canvas;
    view.paint(canvas, kClient);

    EXPECT_EQ(view.title(), " WARNING - DRYER SHUTTING DOWN!");
    EXPECT_FALSE(link.reconnect_requested());
    ASSERT_GE(canvas.calls().size(), 2u);
    // Call 0 is the ground fill; the picture comes as call 1, before any screen text.
    EXPECT_EQ(canvas.calls()[1], (RecordingCanvas::Call { RecordingCanvas::Bitmap { 517, { 20, 1 } } }));
    EXPECT_TRUE(canvas.has_text("0E00 - BEGIN MAIN I/O WARNINGS"));
}

TEST_F(WarningViewTest, NothingButTheGroundWithoutWarningOrLinkLoss)
{
    RecordingCanvas canvas;
    view.paint(canvas, kClient);
    // With neither a warning nor a lost link, title() gives an empty value and the ground fill is
    // the only call.
    EXPECT_FALSE(view.title());
    EXPECT_EQ(canvas.calls().size(), 1u);
    EXPECT_FALSE(link.reconnect_requested());
}

// Drawing changes nothing: the same state drawn twice gives the same
// picture and leaves the bar, the link and the flags as they were.
TEST_F(WarningViewTest, DrawingTwiceLeavesTheStateAlone)
{
    // The bar is set to a position that neither drawing would start from; if paint stepped the
    // bar, this value would change.
    flags.bar = { 6, false };
    for (bool link_up : { false, true }) {
        SCOPED_TRACE(link_up ? "warning" : "link lost");
        set_warning(3, 5);
        if (link_up)
            link.refresh_watchdog();
        else
            lose_link();
        // The live image and the watchdog counter are taken before painting, so the test can show
        // that painting neither refreshes the link nor asks it to reconnect.
        const link::StatusImage before = link.live_image();
        const std::uint32_t watchdog = link.link_watchdog_counter();

        RecordingCanvas first;
        RecordingCanvas second;
        view.paint(first, kClient);
        view.paint(second, kClient);
        EXPECT_EQ(first.calls(), second.calls());
        EXPECT_EQ(flags.bar, (LinkLostBar { 6, false }));
        EXPECT_FALSE(link.reconnect_requested());
        EXPECT_EQ(link.link_watchdog_counter(), watchdog);
        EXPECT_EQ(link.live_image().bytes(), before.bytes());
    }
}

}
}
