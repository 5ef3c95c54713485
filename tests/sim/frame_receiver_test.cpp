/*
 * Tests FrameReceiver, which cuts a timed byte stream into Frame and Malformed events. The fixture
 * passes each feed and expire call a millisecond time and one shared event vector, then filters
 * that vector by variant alternative. The tests cover frames split across reads, several frames in
 * one read, resynchronising after garbage, every rejection reason, the quiet-gap deadline that
 * ends a partial frame, and hex_bytes formatting.
 */
#include "sim/frame_receiver.h"

#include "support/frames.h"
#include "link/parameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halcyr::sim {
namespace {

using halcyr::testing::concat;
using halcyr::testing::request_frame;
using halcyr::testing::with_crc;
using Bytes = std::vector<std::uint8_t>;

const Bytes kIdle(link::kIdleFrame.begin(), link::kIdleFrame.end());
const Bytes kReconnect(link::kReconnectFrame.begin(), link::kReconnectFrame.end());

class FrameReceiverTest : public ::testing::Test {
protected:
    // Both helpers append to m_events, so events pile up across calls until a test clears the
    // vector. Indexes from frames() and malformed() therefore count from the last clear.
    void feed(const Bytes& bytes, int at_ms) { m_rx.feed(bytes, Millis { at_ms }, m_events); }
    void expire(int at_ms) { m_rx.expire(Millis { at_ms }, m_events); }

    // Rescans every stored event on each call and copies out the Frame alternatives, keeping their
    // arrival order.
    std::vector<Frame> frames() const
    {
        std::vector<Frame> out;
        for (const auto& e : m_events)
            if (auto* f = std::get_if<Frame>(&e))
                out.push_back(*f);
        return out;
    }
    std::vector<Malformed> malformed() const
    {
        std::vector<Malformed> out;
        for (const auto& e : m_events)
            if (auto* m = std::get_if<Malformed>(&e))
                out.push_back(*m);
        return out;
    }

    FrameReceiver m_rx;
    std::vector<FrameEvent> m_events;
};

// Request bytes arrive 10 ms apart. The idle frame's two pieces are 40 ms apart, below the 50 to
// 60 ms deadline that AQuietGapEndsAnIncompleteFrame checks, so each frame stays whole.
TEST_F(FrameReceiverTest, FrameArrivingInPiecesIsOneFrame)
{
    Bytes request = request_frame({ { 69, { 0xB4, 0x00 } }, { 269, { 2, 0 } } });
    // Pieces close together (below the gap) make one frame, however cut.
    for (std::size_t i = 0; i < request.size(); ++i)
        feed({ request[i] }, static_cast<int>(i) * 10);
    feed(Bytes(kIdle.begin(), kIdle.begin() + 3), 500);
    feed(Bytes(kIdle.begin() + 3, kIdle.end()), 540);

    ASSERT_EQ(frames().size(), 2u);
    EXPECT_TRUE(malformed().empty());
    EXPECT_EQ(frames()[0].kind, FrameKind::Request);
    EXPECT_EQ(frames()[0].bytes, request);
    EXPECT_EQ(frames()[1].kind, FrameKind::Idle);
    // With both frames complete, nothing is left pending, so no expiry deadline is set.
    EXPECT_EQ(m_rx.buffered(), 0u);
    EXPECT_FALSE(m_rx.deadline());
}

TEST_F(FrameReceiverTest, RequestItemsAreDecoded)
{
    // The panel's example: plenum 1 setpoint 180 F, and a parameter above 255.
    feed(request_frame({ { 69, { 0xB4, 0x00 } }, { 269, { 2, 30 } } }), 0);

    auto got = frames();
    ASSERT_EQ(got.size(), 1u);
    const auto& items = got[0].items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].id, 69);
    // value() yields a range, so it is copied into Bytes for comparison.
    EXPECT_EQ(Bytes(items[0].value().begin(), items[0].value().end()), (Bytes { 0xB4, 0x00 }));
    EXPECT_EQ(items[1].id, 269);
    EXPECT_EQ(Bytes(items[1].value().begin(), items[1].value().end()), (Bytes { 2, 30 }));
    // Each item takes five bytes here: two id bytes, one value-count byte and two value bytes.
    EXPECT_EQ(got[0].bytes[0], 14) << "2 + 5 + 5 + 2";
}

TEST_F(FrameReceiverTest, SeveralFramesInOneRead)
{
    Bytes clock = request_frame({ { 53, { 7, 14, 3, 5, 24 } } });
    feed(concat({ kIdle, kReconnect, clock, kIdle }), 0);

    auto got = frames();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].kind, FrameKind::Idle);
    EXPECT_EQ(got[1].kind, FrameKind::Reconnect);
    // The receiver must recognise the reconnect frame by something other than byte 0. If it
    // trusted that length, it would wait for two more bytes and take the start of the clock
    // request into the reconnect frame.
    EXPECT_EQ(got[1].bytes, kReconnect); // four bytes although byte 0 says 6
    EXPECT_EQ(got[2].kind, FrameKind::Request);
    EXPECT_EQ(got[3].kind, FrameKind::Idle);
    EXPECT_TRUE(malformed().empty());
}

TEST_F(FrameReceiverTest, GarbageBeforeAGoodFrameCostsOnlyTheGarbage)
{
    // In each case the idle frame that follows must still be found. A false start, such as the
    // 19-byte one, must therefore give up only its own leading bytes and rescan from the next
    // byte.
    const Bytes garbage_cases[] = {
        { 0xFF },             // no valid length
        { 0x13, 0x00 },       // looks like the start of a 19-byte frame
        { 0x07, 0x01, 0x02 }, // looks like a 7-byte frame, fails its CRC
        { 0x06, 0x00, 0x00 }, // a reconnect frame gone wrong
    };
    int t = 0;
    for (const Bytes& garbage : garbage_cases) {
        SCOPED_TRACE(::testing::PrintToString(garbage));
        m_events.clear();
        feed(concat({ garbage, kIdle }), t);
        // Moving time on by 1000 ms keeps each case clear of the previous case's gap deadline.
        t += 1000;
        ASSERT_EQ(frames().size(), 1u);
        EXPECT_EQ(frames()[0].kind, FrameKind::Idle);
        ASSERT_EQ(malformed().size(), 1u);
        EXPECT_EQ(malformed()[0].bytes, garbage);
        // Variant index 1 is the Malformed alternative, so the first event must be the garbage
        // report.
        EXPECT_EQ(m_events.front().index(), 1u) << "the garbage is reported before the frame";
    }
}

TEST_F(FrameReceiverTest, BadFramesAreReportedWholeAndNeverAccepted)
{
    Bytes bad_crc = request_frame({ { 69, { 0xB4, 0x00 } } });
    // Flipping the low bit of the final CRC byte leaves the length and items valid, so only the
    // checksum fails.
    bad_crc.back() ^= 0x01;
    struct Case {
        const char* what;
        Bytes bytes;
        const char* reason;
    };
    const Case cases[] = {
        { "bad CRC", bad_crc, "bad CRC" },
        { "length below 7", { 0x05, 0x00, 0x00, 0x00, 0x00 }, "bad length 5" },
        { "length above 108", Bytes(120, 0x6D), "bad length 109" },
        { "value count 0", with_crc({ 0x08, 0x01, 0x00, 0x45, 0x00, 0x00 }), "bad item layout" },
        { "value count 6", with_crc({ 0x0D, 0x01, 0x00, 0x45, 0x06, 1, 2, 3, 4, 5, 6 }), "bad item layout" },
        { "item past the image", with_crc({ 0x09, 0x01, 0x01, 0x2B, 0x02, 1, 2 }), "bad item layout" },
        { "item count too high", with_crc({ 0x09, 0x02, 0x00, 0x45, 0x02, 1, 2 }), "bad item layout" },
        { "bytes left after the items", with_crc({ 0x0A, 0x01, 0x00, 0x45, 0x02, 1, 2, 0 }), "bad item layout" },
        { "no items but not the idle padding", with_crc({ 0x07, 0x00, 0x00, 0x01, 0x00 }), "bad item layout" },
    };
    int t = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_events.clear();
        feed(c.bytes, t);
        // Expiring after a quiet line flushes whatever the receiver still holds, for example a
        // length it was waiting to fill. The bad bytes must then appear as one report with
        // buffered() back at 0.
        expire(t + 200); // the line goes quiet
        EXPECT_TRUE(frames().empty());
        ASSERT_EQ(malformed().size(), 1u);
        EXPECT_EQ(malformed()[0].bytes, c.bytes);
        EXPECT_EQ(malformed()[0].reason, c.reason);
        EXPECT_EQ(m_rx.buffered(), 0u);

        feed(kIdle, t + 400); // and the next good frame is taken again
        EXPECT_EQ(frames().size(), 1u);
        t += 1000;
    }
}

// After four bytes at 0 ms, the deadline falls between 50 and 60 ms, so expire(40) reports
// nothing.
TEST_F(FrameReceiverTest, AQuietGapEndsAnIncompleteFrame)
{
    feed(Bytes(kIdle.begin(), kIdle.begin() + 4), 0);
    ASSERT_TRUE(m_rx.deadline());
    EXPECT_GT(m_rx.deadline()->count(), 50);
    EXPECT_LE(m_rx.deadline()->count(), 60);

    expire(40); // not yet
    EXPECT_TRUE(m_events.empty());

    // The rest arrives too late to belong to it; it is a frame of its own
    // only if it is one, which it is not.
    feed(Bytes(kIdle.begin() + 4, kIdle.end()), 100);
    // The first four bytes become an "incomplete frame" report once the gap has passed. The three
    // late bytes fail as a second Malformed rather than joining them, which gives two reports in
    // all.
    expire(300);
    EXPECT_TRUE(frames().empty());
    ASSERT_EQ(malformed().size(), 2u);
    EXPECT_EQ(malformed()[0].reason, "incomplete frame");
    EXPECT_EQ(malformed()[0].bytes, Bytes(kIdle.begin(), kIdle.begin() + 4));
}

TEST(HexBytes, UpperCaseBlankSeparated)
{
    // Two uppercase hex digits per byte, separated by single blanks. An empty input gives an empty
    // string.
    EXPECT_EQ(hex_bytes(Bytes { 0x07, 0x00, 0x91, 0xC0 }), "07 00 91 C0");
    EXPECT_EQ(hex_bytes(Bytes {}), "");
}

}
}
