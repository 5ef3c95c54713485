#include "link/parameters.h"

#include "common/crc16.h"
#include "support/display_board.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace halcyr::link {
namespace {

using testing::Item;
using testing::request_items;
using Bytes = std::vector<std::uint8_t>;

Bytes with_crc(Bytes frame)
{
    std::uint16_t crc = crc16(frame);
    frame.push_back(crc_low(crc));
    frame.push_back(crc_high(crc));
    return frame;
}

class Assembly : public ::testing::Test {
protected:
    // Assembles into a buffer full of leftovers, as the link thread's is.
    Bytes assemble()
    {
        m_frame.fill(0xCC);
        m_last = assemble_request(params, live, m_frame);
        return Bytes(m_frame.begin(), m_frame.begin() + static_cast<std::ptrdiff_t>(m_last.length));
    }
    void request(std::uint16_t id, Bytes bytes) { ASSERT_TRUE(request_change(params, id, bytes)) << id; }
    void flag(std::size_t row) { params.pending[row] = 1; }
    void commit() { commit_sent_request(params, m_last); }

    ParameterState params;
    ImageBytes live = initial_live_copy();
    AssembledRequest m_last;

private:
    std::array<std::uint8_t, kRequestBufferSize> m_frame {};
};

TEST_F(Assembly, OneSetpointMakesANineByteFrame)
{
    request(69, { 0xB4, 0x00 }); // plenum 1 at 180 F
    EXPECT_EQ(assemble(), with_crc({ 0x09, 0x01, 0x00, 0x45, 0x02, 0xB4, 0x00 }));
    EXPECT_TRUE(m_last.usable());
}

TEST_F(Assembly, ThePanelClockGoesBeforeLaterRows)
{
    request(69, { 0xB4, 0x00 });
    request(53, { 5, 14, 7, 3, 24 }); // 14:05 on 7 March '24
    EXPECT_EQ(assemble(),
        with_crc({ 17, 0x02, 0x00, 0x35, 0x05, 5, 14, 7, 3, 24, 0x00, 0x45, 0x02, 0xB4, 0x00 }));
}

TEST_F(Assembly, NothingPendingIsNoFrame)
{
    assemble();
    EXPECT_FALSE(m_last.usable());
    EXPECT_EQ(m_last.item_count, 0u);
}

// Each kind of row: the id high byte above 255, and the rows that carry
// bytes of the live copy rather than the requested ones.
TEST_F(Assembly, ItemsCarryTheirIdCountAndValueSource)
{
    live[155] = 0x02;
    live[156] = 0x30;
    live[157] = 0x20;
    live[158] = 0x10;
    live[230] = 0x07;
    params.requested[161] = 0x99; // must not leak into the live-fed item of 161

    struct Case {
        std::size_t row;
        Bytes requested; // written with the flag; empty for live-fed rows
        Item expected;
    };
    const Case cases[] = {
        { row::fan_heater_index, { 0x01 }, { 3, { 0x01 } } },
        { find_parameter_row(269, 2), { 0x05, 0x00 }, { 0x010D, { 0x05, 0x00 } } },
        { find_parameter_row(293, 1), { 0x80 }, { 0x0125, { 0x80 } } },
        { row::dry_timer_reload, { 0x14, 0x00 }, { 9, { 0x14, 0x00 } } },
        { row::knob_block_knob, {}, { 159, { 0x02, 0x30, 0x20, 0x10 } } },
        { row::knob_speed_161, {}, { 161, { 0x07 } } },
        { row::knob_speeds_160, {}, { 160, { 0x30, 0x20, 0x10 } } },
        { row::knob_block_screen, { 0x01, 0x28, 0x1E, 0x14 }, { 159, { 0x01, 0x28, 0x1E, 0x14 } } },
    };
    for (const Case& c : cases) {
        ParameterState saved = params;
        ASSERT_TRUE(request_change(params, c.row, c.requested)) << c.row;
        std::vector<Item> items = request_items(assemble());
        ASSERT_EQ(items.size(), 1u) << "row " << c.row;
        EXPECT_EQ(items[0], c.expected) << "row " << c.row;
        params = saved;
    }
}

TEST_F(Assembly, ALaterRequestReplacesTheBytesOfAPendingOne)
{
    request(69, { 0xB4, 0x00 });
    request(69, { 0xBE, 0x00 });
    EXPECT_EQ(request_items(assemble()), (std::vector<Item> { { 69, { 0xBE, 0x00 } } }));
}

TEST_F(Assembly, RequestsWithTheWrongShapeAreRefused)
{
    struct Case {
        std::uint16_t id;
        Bytes bytes;
    };
    const Case cases[] = {
        { 69, { 0xB4 } },             // a two-byte parameter
        { 70, { 0xB4 } },             // no parameter starts there
        { 161, { 0x07 } },            // fed from the live copy only
        { 300, { 0x01 } },
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(request_change(params, c.id, c.bytes)) << c.id;
        EXPECT_EQ(params.requested, ImageBytes {}) << c.id;
    }
    EXPECT_FALSE(request_change(params, kParameterRowCount, Bytes {}));
    EXPECT_FALSE(request_change(params, row::knob_speed_161, Bytes { 0x07 }));
    for (std::uint8_t p : params.pending)
        EXPECT_EQ(p, 0);
}

TEST_F(Assembly, EverythingPendingFillsTheFrameUpToTheClockAndHoldsTheRestBack)
{
    for (std::size_t r = 0; r < kParameterRowCount; ++r)
        flag(r);
    Bytes frame = assemble();
    // Rows 1-20 make 92 bytes after the header; the clock is exempt from the
    // limit and ends the frame at running length 102.
    EXPECT_EQ(frame.size(), 104u);
    std::vector<Item> items = request_items(frame);
    ASSERT_EQ(items.size(), 21u);
    EXPECT_EQ(items.front().id, 3);
    EXPECT_EQ(items.back().id, 53);
    commit();
    for (std::size_t r = 0; r < kParameterRowCount; ++r)
        EXPECT_EQ(params.pending[r], r == row::panel_clock ? 0 : 1) << "row " << r;

}

// Only a row that starts below running length 100 is packed: the largest
// frame is an item of seven bytes started at 99.
TEST_F(Assembly, RowsStartingAt100OrLaterWaitForTheNextFrame)
{
    struct Case {
        const char* what;
        std::vector<std::size_t> rows; // 5-byte items of two-byte values and 4-byte items of one-byte values
        std::size_t length;            // of the frame
        std::uint16_t last_id;
    };
    std::vector<std::size_t> two_byte_rows; // 12 timer and delay rows, then plenum 6 .. plenum 1 setpoints
    for (std::size_t r = row::dry_timer_setpoint; r <= 17; ++r)
        two_byte_rows.push_back(r);
    for (std::size_t r = 21; r <= row::plenum_1_setpoint; ++r)
        two_byte_rows.push_back(r);
    auto rows_of = [&](std::size_t two_byte, std::vector<std::size_t> one_byte) {
        one_byte.insert(one_byte.end(), two_byte_rows.begin(), two_byte_rows.begin() + static_cast<std::ptrdiff_t>(two_byte));
        return one_byte;
    };
    const Case cases[] = {
        // 3 x 4 + 17 x 5 = 97 bytes of items: running length 99.
        { "started at 99", rows_of(17, { 0, 1, 2 }), kMaxRequestFrame, 159 },
        // 2 x 4 + 18 x 5 = 98 bytes of items: running length 100.
        { "would start at 100", rows_of(18, { 0, 1 }), 102, 69 },
    };
    for (const Case& c : cases) {
        params = ParameterState {};
        for (std::size_t r : c.rows)
            flag(r);
        flag(row::knob_block_knob); // 159, four bytes from the live copy
        flag(row::knob_speed_161);
        flag(row::user_settings);

        Bytes frame = assemble();
        EXPECT_EQ(frame.size(), c.length) << c.what;
        std::vector<Item> items = request_items(frame);
        ASSERT_FALSE(items.empty()) << c.what;
        EXPECT_EQ(items.back().id, c.last_id) << c.what;
        EXPECT_FALSE(m_last.packed[row::user_settings]) << c.what;

        commit();
        EXPECT_TRUE(params.pending[row::knob_speed_161]) << c.what;
        EXPECT_TRUE(params.pending[row::user_settings]) << c.what << ": a one-shot that did not fit waits too";
    }
}

// With every row pending, frames go out in the fixed table order, each
// under the size limit; rows that do not fit follow in later frames.
TEST_F(Assembly, PackingOrderIsTheTableOrder)
{
    const std::vector<std::pair<std::uint16_t, std::size_t>> order = {
        { 3, 1 }, { 4, 1 }, { 5, 1 }, { 6, 1 }, { 7, 1 }, { 8, 1 }, { 11, 2 }, { 9, 2 }, { 254, 2 }, { 252, 2 },
        { 16, 2 }, { 14, 2 }, { 21, 2 }, { 19, 2 }, { 26, 2 }, { 31, 2 }, { 41, 2 }, { 46, 2 }, { 49, 1 }, { 50, 1 },
        { 53, 5 }, { 59, 2 }, { 61, 2 }, { 63, 2 }, { 65, 2 }, { 67, 2 }, { 69, 2 }, { 95, 1 }, { 96, 1 }, { 97, 1 },
        { 98, 1 }, { 99, 1 }, { 100, 1 }, { 101, 1 }, { 102, 1 }, { 103, 1 }, { 104, 1 }, { 105, 1 }, { 106, 1 },
        { 149, 2 }, { 151, 2 }, { 153, 2 }, { 159, 1 }, { 156, 1 }, { 157, 1 }, { 158, 1 }, { 159, 4 }, { 161, 1 },
        { 163, 1 }, { 187, 1 }, { 160, 3 }, { 159, 4 }, { 199, 2 }, { 202, 1 }, { 203, 1 }, { 206, 2 }, { 208, 2 },
        { 216, 2 }, { 218, 2 }, { 221, 2 }, { 224, 1 }, { 226, 1 }, { 227, 1 }, { 228, 1 }, { 229, 1 }, { 232, 2 },
        { 234, 2 }, { 236, 1 }, { 237, 1 }, { 238, 1 }, { 241, 2 }, { 243, 2 }, { 257, 1 }, { 258, 2 }, { 260, 2 },
        { 266, 1 }, { 269, 2 }, { 274, 2 }, { 277, 2 }, { 289, 1 }, { 293, 1 },
    };
    ASSERT_EQ(order.size(), kParameterRowCount);

    for (std::size_t r = 0; r < kParameterRowCount; ++r)
        flag(r);
    std::vector<std::pair<std::uint16_t, std::size_t>> sent;
    for (int frames = 0; frames < 10; ++frames) {
        Bytes frame = assemble();
        if (!m_last.usable())
            break;
        EXPECT_LE(frame.size(), kMaxRequestFrame);
        std::vector<Item> items = request_items(frame);
        for (const Item& item : items)
            sent.emplace_back(item.id, item.value.size());
        // The board echoes everything it got: the first rows still pending end.
        std::size_t in_frame = items.size();
        for (std::size_t r = 0; r < kParameterRowCount && in_frame > 0; ++r)
            if (params.pending[r]) {
                params.pending[r] = 0;
                --in_frame;
            }
    }
    EXPECT_EQ(sent, order);
}

// A one-shot row ends only when the frame that carries it is really
// written; a frame that the reconnect hold-off replaces loses nothing.
// user_settings is no one-shot: its settings bits wait for the echo, only
// its save and restore command bits go out once.
TEST_F(Assembly, OneShotRowsEndWhenTheirFrameIsCommitted)
{
    request(53, { 5, 14, 7, 3, 24 });
    request(218, { 0x00, 0x20 });      // print the summary
    request(266, { 0x82 });            // SAVE SETTINGS, SI units
    request(69, { 0xB4, 0x00 });

    Bytes first = assemble();
    for (std::size_t r : { row::panel_clock, row::printer_commands, row::user_settings, row::plenum_1_setpoint })
        EXPECT_TRUE(m_last.packed[r]) << parameter_rows()[r].name;
    EXPECT_EQ(params.requested[266], 0x82);

    // Not written (the hold-off sent the idle frame): the same frame again.
    EXPECT_EQ(assemble(), first);

    commit();
    EXPECT_FALSE(params.pending[row::panel_clock]);
    EXPECT_FALSE(params.pending[row::printer_commands]);
    EXPECT_TRUE(params.pending[row::user_settings]) << "the SI bit waits for its echo";
    EXPECT_TRUE(params.pending[row::plenum_1_setpoint]);
    EXPECT_EQ(params.requested[266], 0x80) << "the save and restore command bits are cleared";
    EXPECT_EQ(params.requested[219], 0x20) << "only byte 266 loses command bits";

    // Until the echo, user_settings goes on without the save.
    EXPECT_EQ(request_items(assemble()), (std::vector<Item> { { 69, { 0xB4, 0x00 } }, { 266, { 0x80 } } }));
}

TEST(KnobStateRule, TheMeteringRollScreenStepsTheStateByte)
{
    struct Case {
        std::uint8_t scheme;
        bool unload_one_speed;
        std::uint8_t before, after;
    };
    const Case cases[] = {
        { 0x01, true, 0, 1 },
        { 0x01, true, 2, 1 },
        { 0x01, false, 0, 2 },
        { 0x01, false, 2, 0 },
        { 0x01, false, 1, 1 },
        { 0x41, false, 2, 2 },  // one speed in automatic mode: stays on 2
        { 0x41, false, 1, 2 },
        { 0x81, false, 2, 0 },  // bit 7 is not part of the test
        { 0x02, false, 0, 0 },  // other schemes leave the byte alone
        { 0x03, true, 2, 2 },
        { 0x21, false, 0, 0 },  // bits 0-5 are 0x21, not 1
    };
    for (const Case& c : cases) {
        ParameterState params;
        ImageBytes live {};
        live[offset::mc_scheme] = c.scheme;
        live[offset::switch_inputs] = c.unload_one_speed ? 0x02 : 0x00;
        params.requested[offset::meter_roll_knob] = c.before;
        apply_knob_state_rule(params, live);
        EXPECT_EQ(params.requested[offset::meter_roll_knob], c.after)
            << "scheme " << int(c.scheme) << " unload 1 speed " << c.unload_one_speed << " from " << int(c.before);
    }
}

}
}
