/*
 * Tests LinkState, which holds the board's reported image, the requested image with a pending flag
 * per row, a link watchdog and one-shot flags between the decoder and the screens. The cases cover
 * the watchdog countdown, the one-second tick that queues the clock row, and flags that are handed
 * out once. They also check how editing operations choose between reported and requested bytes and
 * which rows they mark pending. The rest cover masked and single-bit requests, knob block rows
 * ending when the speed input changes, all-or-none multi-row requests, and what decode reports for
 * an image change. Tests set the images through helpers and reach SharedLinkData directly through
 * with_link_lock to set pending and decoder flags. Each case builds a fresh LinkState, so nothing
 * carries over between cases.
 */
#include "link/link_state.h"

#include "support/display_board.h"
#include "support/link_state_helpers.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace halcyr::link {
namespace {

using Bytes = std::vector<std::uint8_t>;

using halcyr::testing::requested_bytes;
using halcyr::testing::set_live_bytes;
using halcyr::testing::set_requested_bytes;

// The default watchdog starts at 10, and the link counts as up while the counter is above zero.
// Nine ticks leave 1, so the link is still up, and the tenth tick takes it down.
TEST(LinkWatchdog, CountsDownFromTenAndStopsAtZero)
{
    LinkState link;
    EXPECT_EQ(link.link_watchdog_counter(), 10u);
    EXPECT_TRUE(link.link_is_up()) << "up for the first ten seconds before any reply";

    for (int i = 0; i < 9; ++i)
        link.link_watchdog_tick();
    EXPECT_EQ(link.link_watchdog_counter(), 1u);
    EXPECT_TRUE(link.link_is_up());

    link.link_watchdog_tick();
    EXPECT_FALSE(link.link_is_up());
    // A tick at zero leaves the counter at 0 rather than wrapping the unsigned value.
    link.link_watchdog_tick();
    EXPECT_EQ(link.link_watchdog_counter(), 0u);

    link.refresh_watchdog();
    EXPECT_EQ(link.link_watchdog_counter(), 10u);
    EXPECT_TRUE(link.link_is_up());
}

// A watchdog built with length 3 refills to 3, not to the default 10.
TEST(LinkWatchdog, AShorterWatchdogRefillsToItsOwnLength)
{
    LinkState link(3);
    EXPECT_EQ(link.link_watchdog_counter(), 3u);
    for (int i = 0; i < 3; ++i)
        link.link_watchdog_tick();
    EXPECT_FALSE(link.link_is_up());
    link.refresh_watchdog();
    EXPECT_EQ(link.link_watchdog_counter(), 3u);

    // A length of 0 is raised to 1, so a fresh link is up for at least one tick.
    EXPECT_EQ(LinkState(0).link_watchdog_counter(), 1u) << "a watchdog of 0 would never let the link be up";
}

TEST(LinkOneSecondTick, SendsTheClockAndCountsTheWatchdogDown)
{
    // The seconds field of LocalTime is not among the five bytes sent.
    struct Case {
        platform::LocalTime now;
        std::vector<std::uint8_t> bytes; // minute, hour, day, month, year mod 100
    };
    // The cases cover an ordinary time, the last second of 2099 and the rollover to 2100, where
    // the year byte is 2100 mod 100 = 0.
    const Case cases[] = {
        { { 2024, 3, 7, 14, 5, 33 }, { 5, 14, 7, 3, 24 } },
        { { 2099, 12, 31, 23, 59, 59 }, { 59, 23, 31, 12, 99 } },
        { { 2100, 1, 1, 0, 0, 0 }, { 0, 0, 1, 1, 0 } },
    };
    for (const Case& c : cases) {
        LinkState link;
        link.one_second_tick(c.now);
        EXPECT_TRUE(link.pending(row::panel_clock));
        EXPECT_EQ(requested_bytes(link, offset::panel_clock, 5), c.bytes) << c.now.year;
        // One tick also counts the watchdog down from 10 to 9.
        EXPECT_EQ(link.link_watchdog_counter(), 9u);
    }
}

// Each take_ call returns its flag and clears it, so a second call returns false until the flag is
// set again.
TEST(LinkDeferredCommands, EachIsHandedOutOnce)
{
    LinkState link;
    halcyr::testing::with_link_lock(link, [](SharedLinkData& d) {
        d.decoder.open_metering_roll_screen = true;
        d.decoder.open_defaults_switch_prompt = true;
    });
    EXPECT_TRUE(link.take_open_metering_roll_screen());
    EXPECT_FALSE(link.take_open_metering_roll_screen());
    EXPECT_TRUE(link.take_open_defaults_switch_prompt());
    EXPECT_FALSE(link.take_open_defaults_switch_prompt());

    EXPECT_FALSE(link.reconnect_requested());
    link.request_reconnect();
    EXPECT_TRUE(link.take_reconnect_request());
    EXPECT_FALSE(link.take_reconnect_request());
}

// What a screen starts from and what it leaves behind, for a timer setpoint
// the board reports as 3:20.
TEST(LinkEditing, ScreensStartFromAndRequestThroughOneOperationEach)
{
    // row indexes the pending flags; at is the byte offset of the same row in both images.
    const std::size_t row = row::dry_timer_setpoint;
    const std::size_t at = offset::dry_timer_setpoint;
    struct Case {
        const char* what;
        bool pending_before;
        std::function<Bytes(LinkState&)> act; // what the operation returned, if anything
        Bytes returned;
        Bytes requested_after;
        bool pending_after;
    };
    // begin_edit fills at most out.size() bytes and returns how many it wrote; only those n bytes
    // are kept for comparison.
    auto edit = [&](LinkState& link) {
        std::array<std::uint8_t, 2> out {};
        std::size_t n = link.begin_edit(row, out);
        return Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
    };
    // In every case the board reports 3,20 and the requested image holds 9,9, so each result shows
    // which of the two an operation starts from. request_change_if_different writes the requested
    // bytes even when they equal the reported ones, but it sets pending only when they differ. Its
    // bool return becomes {0} or {1}.
    const Case cases[] = {
        { "an edit starts from the reported value", false, edit, { 3, 20 }, { 3, 20 }, false },
        { "an edit while a change is on its way starts from that change", true, edit, { 9, 9 }, { 9, 9 }, true },
        { "accepting the reported value sends nothing", false,
            [&](LinkState& link) { return Bytes { link.request_change_if_different(row, Bytes { 3, 20 }) }; }, { 0 }, { 3, 20 }, false },
        { "accepting a new value sends it", false,
            [&](LinkState& link) { return Bytes { link.request_change_if_different(row, Bytes { 4, 0 }) }; }, { 1 }, { 4, 0 }, true },
        { "leaving without accepting restores the request, not the flag", true,
            [&](LinkState& link) { link.reset_request_to_reported(row); return Bytes {}; }, {}, { 3, 20 }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinkState link;
        set_live_bytes(link, at, { 3, 20 });
        set_requested_bytes(link, at, { 9, 9 });
        if (c.pending_before)
            halcyr::testing::with_link_lock(link, [&](SharedLinkData& d) { d.params.pending[row] = 1; });
        EXPECT_EQ(c.act(link), c.returned);
        EXPECT_EQ(requested_bytes(link, at, 2), c.requested_after);
        EXPECT_EQ(link.pending(row), c.pending_after);
    }

    LinkState link;
    std::array<std::uint8_t, 4> out {};
    // A row that sends live bytes yields a count of 0 and writes nothing.
    EXPECT_EQ(link.begin_edit(row::knob_block_knob, out), 0u) << "a row that sends live bytes has nothing to edit";
    // One byte for the two-byte timer row is refused, and the function returns false.
    EXPECT_FALSE(link.request_change_if_different(row, Bytes { 1 })) << "wrong byte count";
}

// Requests made from the reported value in one hold of the lock.
TEST(LinkEditing, RequestsDerivedFromTheReportedValue)
{
    LinkState link;
    set_live_bytes(link, offset::cool_timer_setpoint, { 20, 30 });
    set_live_bytes(link, offset::user_settings, { 0x84 });
    set_requested_bytes(link, offset::user_settings, { 0x55 }); // a stale request is not the starting point

    // The two reported bytes at the setpoint offset become the requested bytes of the reload row,
    // and that row is marked pending.
    EXPECT_TRUE(link.request_reported_copy(row::cool_timer_reload, offset::cool_timer_setpoint));
    EXPECT_EQ(requested_bytes(link, offset::cool_timer, 2), (Bytes { 20, 30 }));
    EXPECT_TRUE(link.pending(row::cool_timer_reload));

    // Bit 1 set in reported 0x84 gives 0x86. Clearing bit 7 then starts again from reported 0x84,
    // not from the 0x86 request, so it gives 0x04.
    EXPECT_TRUE(link.request_reported_with_bit(row::user_settings, 1, true));
    EXPECT_EQ(requested_bytes(link, offset::user_settings, 1), Bytes { 0x86 });
    EXPECT_TRUE(link.request_reported_with_bit(row::user_settings, 7, false));
    EXPECT_EQ(requested_bytes(link, offset::user_settings, 1), Bytes { 0x04 });
    EXPECT_TRUE(link.pending(row::user_settings));

    // A save the board still reports is not sent again by a request built
    // from the reported byte, nor does ACCEPT of an unchanged byte send it.
    set_live_bytes(link, offset::user_settings, { 0x86 });
    // With 0x86 reported, setting bit 7 gives 0x84, not 0x86. Bit 1 of the reported byte is left
    // out of a request built from it.
    EXPECT_TRUE(link.request_reported_with_bit(row::user_settings, 7, true));
    EXPECT_EQ(requested_bytes(link, offset::user_settings, 1), Bytes { 0x84 });
    set_live_bytes(link, offset::user_settings, { 0x06 });
    // reset_request_to_reported also leaves out bit 1: reported 0x06 becomes a request of 0x04.
    link.reset_request_to_reported(row::user_settings);
    EXPECT_EQ(requested_bytes(link, offset::user_settings, 1), Bytes { 0x04 });
    halcyr::testing::with_link_lock(link, [](SharedLinkData& d) { d.params.pending[row::user_settings] = 0; });
    std::array<std::uint8_t, 1> loaded {};
    link.begin_edit(row::user_settings, loaded);
    EXPECT_EQ(loaded[0], 0x04);
    // Reported 0x06 without bit 1 equals the loaded 0x04, so accepting it changes nothing and
    // returns false.
    EXPECT_FALSE(link.request_change_if_different(row::user_settings, loaded));

    EXPECT_FALSE(link.request_reported_with_bit(row::dry_timer_setpoint, 0, true)) << "two-byte row";
    EXPECT_FALSE(link.request_reported_with_bit(row::user_settings, 8, true));
    // A two-byte copy starting at the last image byte would run past the end of the image, so it
    // is refused.
    EXPECT_FALSE(link.request_reported_copy(row::cool_timer_reload, kImageSize - 1));
}

// A screen that owns some bits of a byte changes only those: the bushel
// counter clear (bit 3 of counter_commands) on its way goes on, and a bit
// the board reports is kept.
TEST(LinkEditing, MaskedRequestsKeepTheBitsTheyDoNotOwn)
{
    // The tests expect (base & ~mask) | (value & mask), where base is the pending request if there
    // is one and the reported byte otherwise. For example, pending 0x08 with mask 0x03 and value 2
    // gives 0x08 | 0x02 = 0x0A. Pending 0x0A with value 0 gives 0x08.
    struct Case {
        const char* what;
        std::uint8_t reported;
        std::optional<std::uint8_t> pending_request;
        std::uint8_t test_output;
        std::uint8_t requested_after;
    };
    const Case cases[] = {
        { "from the reported byte", 0x00, std::nullopt, 1, 0x01 },
        { "a counter clear on its way goes on", 0x00, 0x08, 2, 0x0A },
        { "a pending test output is replaced", 0x00, 0x0A, 0, 0x08 },
        { "a reported bit outside the mask is kept", 0x80, std::nullopt, 2, 0x82 },
        { "the old test output is dropped", 0x03, std::nullopt, 0, 0x00 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinkState link;
        set_live_bytes(link, offset::counter_commands, { c.reported });
        if (c.pending_request) {
            // ASSERT is used because the masked request below must start from this pending byte.
            ASSERT_TRUE(link.request_change(row::counter_commands, Bytes { *c.pending_request }));
        }
        EXPECT_TRUE(link.request_masked(row::counter_commands, 0x03, c.test_output));
        EXPECT_EQ(requested_bytes(link, offset::counter_commands, 1), Bytes { c.requested_after });
        EXPECT_TRUE(link.pending(row::counter_commands));
    }
    LinkState link;
    // A masked request is refused for the two-byte timer row.
    EXPECT_FALSE(link.request_masked(row::dry_timer_setpoint, 0x03, 1)) << "two-byte row";
}

// Each knob block row is confirmed under one setting only: switching the
// setting ends both, or one of them would be sent for ever.
TEST(LinkEditing, SwitchingTheSpeedInputEndsTheKnobBlockRows)
{
    // Each pass first sets the opposite input and then marks three rows pending, so only the final
    // switch can clear them.
    for (bool touch : { false, true }) {
        SCOPED_TRACE(touch ? "to the touch screen" : "to the knob");
        LinkState link;
        link.set_speed_by_touch_screen(!touch);
        halcyr::testing::with_link_lock(link, [](SharedLinkData& d) {
            d.params.pending[row::knob_block_knob] = 1;
            d.params.pending[row::knob_block_screen] = 1;
            d.params.pending[row::knob_state] = 1;
        });
        link.set_speed_by_touch_screen(!touch);
        EXPECT_TRUE(link.pending(row::knob_block_knob)) << "setting it to what it is changes nothing";
        link.set_speed_by_touch_screen(touch);
        EXPECT_FALSE(link.pending(row::knob_block_knob));
        EXPECT_FALSE(link.pending(row::knob_block_screen));
        EXPECT_TRUE(link.pending(row::knob_state)) << "the metering roll screen ends its own row";
    }
}

// Several rows in one hold, all or none; and the value a screen shows.
TEST(LinkEditing, RowsRequestedTogetherAndWhatAScreenShows)
{
    LinkState link;
    set_live_bytes(link, offset::printer_bin_number, { 7, 2 });
    // Rows are found by image offset and byte count, as the later read of two bytes at offset 216
    // shows.
    const std::size_t bin = find_parameter_row(202, 1);
    const std::size_t grain = find_parameter_row(203, 1);
    const std::size_t options = find_parameter_row(216, 2);

    // Reading from a row that is not pending returns the reported byte.
    EXPECT_EQ(link.requested_or_reported(bin).value()[0], 7) << "nothing pending: the reported byte";
    EXPECT_FALSE(link.pending(bin)) << "reading changes nothing";

    // The options entry gives a count of 1 for a two-byte row. The whole batch is therefore
    // refused, and even the valid bin entry is not requested.
    const std::array<RowBytes, 2> bad { RowBytes { bin, { 8 }, 1 }, RowBytes { options, { 0, 0x40 }, 1 } };
    EXPECT_FALSE(link.request_changes(bad)) << "a wrong byte count";
    EXPECT_FALSE(link.pending(bin)) << "and nothing of it requested";

    const std::array<RowBytes, 3> print { RowBytes { bin, { 8 }, 1 }, RowBytes { grain, { 4 }, 1 }, RowBytes { options, { 0, 0x40 }, 2 } };
    ASSERT_TRUE(link.request_changes(print));
    for (std::size_t row : { bin, grain, options })
        EXPECT_TRUE(link.pending(row)) << row;
    EXPECT_EQ(requested_bytes(link, 216, 2), (Bytes { 0, 0x40 }));
    EXPECT_EQ(link.requested_or_reported(bin).value()[0], 8) << "pending: the request";
    // The count is the row's byte count, 2 for the options row.
    EXPECT_EQ(link.requested_or_reported(options).count, 2);
}

// What the user-interface thread tells the decoder takes effect at the next
// image, and what the decoder found is handed out once.
TEST(LinkDecoderFlags, TheScreensSayAndTheDecoderListens)
{
    using testing::Poke;
    // tell adjusts the link before any decode; seen checks either the DecodeResult or a flag taken
    // from the link afterwards.
    struct Case {
        const char* what;
        std::function<void(LinkState&)> tell;
        std::vector<Poke> image;
        std::function<bool(LinkState&, const DecodeResult&)> seen;
        bool expected;
    };
    const Case cases[] = {
        { "a mode change lays the home screen out again", [](LinkState&) { }, { { offset::drying_mode, { 1 } } },
            [](LinkState&, const DecodeResult& r) { return r.relayout; }, true },
        { "not while the setup menus are open", [](LinkState& l) { l.set_relayout_on_mode_change(false); },
            { { offset::drying_mode, { 1 } } }, [](LinkState&, const DecodeResult& r) { return r.relayout; }, false },
        { "the defaults switch opens its prompt", [](LinkState&) { }, { { offset::dryer_flags, { 0x20 } } },
            [](LinkState& l, const DecodeResult&) { return l.take_open_defaults_switch_prompt(); }, true },
        { "not once the operator left it with EXIT", [](LinkState& l) { l.dismiss_defaults_switch_prompt(); },
            { { offset::dryer_flags, { 0x20 } } },
            [](LinkState& l, const DecodeResult&) { return l.take_open_defaults_switch_prompt(); }, false },
        { "a knob push opens the metering roll screen", [](LinkState&) { }, { { offset::meter_roll_knob, { 0x80 } } },
            [](LinkState& l, const DecodeResult&) { return l.take_open_metering_roll_screen(); }, true },
        { "not while it is open", [](LinkState& l) { l.set_metering_roll_screen_open(true); },
            { { offset::meter_roll_knob, { 0x80 } } },
            [](LinkState& l, const DecodeResult&) { return l.take_open_metering_roll_screen(); }, false },
        { "nor with the speeds set on the touch screen", [](LinkState& l) { l.set_speed_by_touch_screen(true); },
            { { offset::meter_roll_knob, { 0x80 } } },
            [](LinkState& l, const DecodeResult&) { return l.take_open_metering_roll_screen(); }, false },
        { "a switch change is handed to the metering roll screen", [](LinkState&) { }, { { offset::switch_inputs, { 0x01 } } },
            [](LinkState& l, const DecodeResult&) { return l.take_switches_changed(); }, true },
        { "a time-only batch is read back", [](LinkState&) { },
            { { offset::drying_mode, { 1 } }, { offset::option_flags, { 0x10 } } },
            [](LinkState& l, const DecodeResult&) { return l.time_criterion_batch(); }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinkState link;
        c.tell(link);
        ImageBytes image = initial_live_copy();
        link.decode(image); // the board as it stands when the panel starts
        testing::poke(image, c.image);
        // The first decode has already taken in the starting image, so this decode reacts to the
        // poked bytes.
        DecodeResult result = link.decode(image);
        EXPECT_EQ(c.seen(link, result), c.expected);
    }

    // Here a single decode of the starting image with switch_inputs changed is enough to hand out
    // a switch change.
    LinkState link;
    ImageBytes image = initial_live_copy();
    image[offset::switch_inputs] = 0x01;
    link.decode(image);
    EXPECT_TRUE(link.take_switches_changed());
    EXPECT_FALSE(link.take_switches_changed()) << "handed out once";
    // A fresh link takes speeds from the knob until set_speed_by_touch_screen(true) is called.
    EXPECT_FALSE(link.speed_by_touch_screen());
    link.set_speed_by_touch_screen(true);
    EXPECT_TRUE(link.speed_by_touch_screen());
}

}
}
