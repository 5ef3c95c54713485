#include "link/poll_cycle.h"

#include "support/display_board.h"
#include "support/link_state_access.h"
#include "support/scripted_serial_port.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halcyr::link {
namespace {

using testing::DisplayBoard;
using testing::FrameKind;
using testing::Item;
using testing::ScriptedSerialPort;
using Bytes = std::vector<std::uint8_t>;

char letter(const Bytes& frame)
{
    switch (testing::frame_kind(frame)) {
    case FrameKind::Request:
        return 'Q';
    case FrameKind::Idle:
        return 'I';
    case FrameKind::Reconnect:
        return 'R';
    case FrameKind::Malformed:
        break;
    }
    return '?';
}

// The link thread's side of the wire: a poll cycle over a scripted port
// with a fake Display I/O board behind it.
class PollCycleTest : public ::testing::Test {
protected:
    PollCycleTest() { board.attach(port); }

    // Runs one cycle and says which frame went out: Q request, I idle, R reconnect.
    char run()
    {
        cycle.run_once();
        return letter(port.written().back());
    }
    std::string run(int cycles, bool renew_reconnect = false)
    {
        std::string frames;
        for (int i = 0; i < cycles; ++i) {
            if (renew_reconnect)
                link.request_reconnect();
            frames += run();
        }
        return frames;
    }
    void lose_link()
    {
        for (int i = 0; i < 10; ++i)
            link.link_watchdog_tick();
        ASSERT_FALSE(link.link_is_up());
    }
    void request(std::uint16_t id, Bytes bytes) { ASSERT_TRUE(link.request_change(id, bytes)); }
    ImageBytes live() const { return link.live_image().bytes(); }

    LinkState link;
    ScriptedSerialPort port;
    DisplayBoard board;
    PollCycle cycle { link, port };
};

TEST_F(PollCycleTest, TheReplyToAFrameIsReadInTheNextCycle)
{
    request(69, { 0xB4, 0x00 });

    EXPECT_EQ(run(), 'Q');
    EXPECT_EQ(testing::request_items(port.written().back()), (std::vector<Item> { { 69, { 0xB4, 0x00 } } }));
    EXPECT_TRUE(link.pending(row::plenum_1_setpoint)) << "the echo has not been read yet";
    EXPECT_EQ(live()[69], 0x00);

    EXPECT_EQ(run(), 'I');
    EXPECT_FALSE(link.pending(row::plenum_1_setpoint));
    EXPECT_EQ(live()[69], 0xB4);
    EXPECT_EQ(cycle.good_replies(), 1u);

    // Each cycle reads first, then empties both buffers, then writes.
    using Op = ScriptedSerialPort::Op;
    EXPECT_EQ(port.ops(), (std::vector<Op> { Op::Read, Op::Purge, Op::Write, Op::Read, Op::Purge, Op::Write }));
}

TEST_F(PollCycleTest, ShortOrDamagedRepliesAreDroppedAndDoNotFeedTheWatchdog)
{
    struct Case {
        const char* what;
        std::size_t length;      // bytes delivered from the reply frame
        int flip_byte = -1;      // a bit flipped in this byte
        bool good = false;
    };
    const Case cases[] = {
        { "301 bytes", 301 },
        { "nothing", 0 },
        { "a bit flipped in the image", 302, 100 },
        { "a bit flipped in the first byte", 302, 0 },
        { "a bit flipped in the CRC low byte", 302, 300 },
        { "a bit flipped in the CRC high byte", 302, 301 },
        { "a good reply", 302, -1, true },
    };
    board.powered = false;
    ImageBytes image = initial_live_copy();
    image[69] = 0xB4;
    auto reply = testing::reply_frame(image);

    for (const Case& c : cases) {
        LinkState fresh;
        ScriptedSerialPort wire;
        PollCycle poll(fresh, wire);
        for (int i = 0; i < 3; ++i)
            fresh.link_watchdog_tick();

        auto bytes = reply;
        if (c.flip_byte >= 0)
            bytes[static_cast<std::size_t>(c.flip_byte)] ^= 0x08;
        wire.arrive(std::span<const std::uint8_t>(bytes.data(), c.length));
        poll.run_once();

        EXPECT_EQ(fresh.link_watchdog_counter(), c.good ? 10u : 7u) << c.what;
        EXPECT_EQ(fresh.live_image().bytes()[69], c.good ? 0xB4 : 0x00) << c.what;
    }
}

TEST_F(PollCycleTest, BytesBeyondOneReplyAreDiscarded)
{
    board.powered = false;
    ImageBytes first = initial_live_copy();
    first[69] = 0xB4;
    ImageBytes second = first;
    second[69] = 0xBE;
    port.arrive(testing::reply_frame(first));
    port.arrive(testing::reply_frame(second));

    run();
    EXPECT_EQ(live()[69], 0xB4);
    EXPECT_EQ(port.waiting(), 0u);
    run();
    EXPECT_EQ(live()[69], 0xB4) << "the second reply was stale and purged";
    EXPECT_EQ(cycle.good_replies(), 1u);
}

TEST_F(PollCycleTest, AGoodReplyBringsALostLinkBack)
{
    board.powered = false;
    lose_link();
    run(3);
    EXPECT_FALSE(link.link_is_up());

    board.powered = true;
    run(); // the board answers this frame
    EXPECT_FALSE(link.link_is_up());
    run();
    EXPECT_TRUE(link.link_is_up());
    EXPECT_EQ(link.link_watchdog_counter(), 10u);
}

TEST_F(PollCycleTest, ReconnectFramesAreFollowedByTheHoldOff)
{
    struct Case {
        const char* what;
        bool change_pending;
        bool renew_reconnect; // the warning window renews the request while the link is lost
        std::string frames;
    };
    const Case cases[] = {
        { "a change pending", true, true, "RIIIIIIIIQRIIIIIIIIQR" },
        { "nothing pending", false, true, "RIIIIIIIIIRIIIIIIIIIR" },
        { "one reconnect request", true, false, "RIIIIIIIIQQQ" },
    };
    for (const Case& c : cases) {
        LinkState fresh;
        ScriptedSerialPort wire;
        PollCycle poll(fresh, wire);
        for (int i = 0; i < 10; ++i)
            fresh.link_watchdog_tick();
        if (c.change_pending)
            fresh.request_change(std::uint16_t { 69 }, Bytes { 0xB4, 0x00 });
        if (!c.renew_reconnect)
            fresh.request_reconnect();

        std::string frames;
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            if (c.renew_reconnect)
                fresh.request_reconnect();
            poll.run_once();
            frames += letter(wire.written().back());
        }
        EXPECT_EQ(frames, c.frames) << c.what;
        EXPECT_EQ(wire.written().front(), (Bytes { 0x06, 0x00, 0x02, 0x10 })) << "four bytes although byte 0 says 6";
    }
}

// A SAVE SETTINGS pressed during the hold-off goes out at hold-off 1, in
// exactly one frame; until the board echoes the byte it goes on without
// the save bit.
TEST_F(PollCycleTest, SaveSettingsDuringTheHoldOffReachesTheWireOnce)
{
    board.powered = false;
    lose_link();
    link.request_reconnect();
    EXPECT_EQ(run(4), "RIII");
    request(266, { 0x02 }); // hold-off is 7
    EXPECT_EQ(run(6), "IIIIIQ");
    EXPECT_EQ(testing::request_items(port.written().back()), (std::vector<Item> { { 266, { 0x02 } } }));
    EXPECT_EQ(run(3), "QQQ");
    EXPECT_EQ(testing::request_items(port.written().back()), (std::vector<Item> { { 266, { 0x00 } } }));

    int saves = 0;
    for (const Bytes& frame : port.written())
        for (const Item& item : testing::request_items(frame))
            if (item.id == 266 && (item.value[0] & 0x02))
                ++saves;
    EXPECT_EQ(saves, 1);
}

// With no board and nothing changed, the panel's timers alone decide what
// goes out: the clock after each 1 s tick, idle frames in between, and once
// the link is lost a reconnect frame every ten cycles.
TEST_F(PollCycleTest, WithNoBoardTheTimersShapeTheTraffic)
{
    board.powered = false;
    const platform::LocalTime now { 2024, 3, 7, 14, 5, 0 };
    const Item clock_item { 53, { 5, 14, 7, 3, 24 } };

    // Polls at 175 ms + n x 350 ms, so no poll shares a millisecond with
    // the 1 s tick or with the warning window's 300 ms repaint.
    std::string frames;
    bool up_before_ten_seconds = false;
    for (int ms = 1; frames.size() < 50; ++ms) {
        if (ms % 1000 == 0)
            link.one_second_tick(now);
        if (ms == 9999)
            up_before_ten_seconds = link.link_is_up();
        if (ms % 300 == 0 && !link.link_is_up())
            link.request_reconnect();
        if ((ms + 175) % 350 == 0) {
            char f = run();
            frames += f;
            if (f == 'Q') {
                EXPECT_EQ(testing::request_items(port.written().back()), std::vector<Item> { clock_item }) << "cycle " << frames.size();
            }
        }
    }
    EXPECT_TRUE(up_before_ten_seconds);
    EXPECT_FALSE(link.link_is_up());
    EXPECT_EQ(frames, "IIIQIIQIIQIQIIQIIQIIQIIQIIQII"
                      "RIIIIIIIIQ"
                      "RIIIIIIIIQ"
                      "R");
}

}
}
