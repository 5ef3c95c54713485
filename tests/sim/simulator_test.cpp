/*
 * Drives Simulator as the serial line sees it. Frames go in through receive with a time in
 * milliseconds, replies come out of take_output, and text commands run through execute, the same
 * commands that scenario steps use. The fixture passes two callbacks that collect the event log
 * and the frame log into vectors, so tests can read exactly what was written to each.
 */
#include "sim/simulator.h"

#include "common/crc16.h"
#include "support/frames.h"
#include "link/parameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halcyr::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;
const Bytes kIdle(link::kIdleFrame.begin(), link::kIdleFrame.end());

// The simulator as the line sees it: frames in, replies out.
class SimulatorLineTest : public ::testing::Test {
protected:
    SimulatorLineTest()
        : m_sim([this](const std::string& l) { m_log.push_back(l); }, [this](const std::string& l) { m_frames.push_back(l); })
    {
    }

    Bytes exchange(const Bytes& frame, int at_ms)
    {
        m_sim.receive(frame, Millis { at_ms });
        return m_sim.take_output();
    }
    std::string run(const std::string& line, int at_ms = 0) { return m_sim.execute(line, Millis { at_ms }).value_or(""); }

    std::vector<std::string> m_log;
    std::vector<std::string> m_frames;
    Simulator m_sim;
};

TEST_F(SimulatorLineTest, EveryGoodFrameIsAnsweredWithTheImage)
{
    Bytes request = halcyr::testing::request_frame({ { 69, { 0xB4, 0x00 } } });
    for (const Bytes& frame : { kIdle, Bytes(link::kReconnectFrame.begin(), link::kReconnectFrame.end()), request }) {
        Bytes reply = exchange(frame, 0);
        // A reply is 302 bytes: the image followed by a two-byte CRC, whose low byte sits at
        // offset 300, as the fault test checks.
        ASSERT_EQ(reply.size(), 302u);
        EXPECT_TRUE(crc16_matches(reply));
    }
    Bytes reply = exchange(kIdle, 350);
    // In the fixture builder's layout, offset 69 is plenum 1's setpoint low byte (71 - 2 × 1), and
    // the request wrote 0xB4 there.
    EXPECT_EQ(reply[69], 0xB4) << "the request was applied before the reply";
    // The three frames in the loop plus the idle frame at 350 make four: two idle, one reconnect
    // and one request.
    EXPECT_EQ(run("stats"), "ok received 4 requests 1 idle 2 reconnect 1 malformed 0 replies 4 suppressed 0 corrupted 0 short 0 node-commands 0");
}

TEST_F(SimulatorLineTest, MalformedFramesAreCountedLoggedAndNeverAnswered)
{
    Bytes bad = kIdle;
    // Flipping the last byte turns the CRC byte C0 into 3F, which is the value the log shows.
    bad[6] ^= 0xFF;
    EXPECT_TRUE(exchange(bad, 0).empty());
    // The log line is stamped 0.200, the time of this advance, not the receive time of 0.
    m_sim.advance(Millis { 200 });
    EXPECT_TRUE(m_sim.take_output().empty());
    EXPECT_EQ(m_sim.stats().malformed, 1u);
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0], "0.200 malformed frame (bad CRC): 07 00 00 00 00 91 3F");
    EXPECT_TRUE(m_frames.empty()) << "only good frames go to the frame log";
}

TEST_F(SimulatorLineTest, FrameLogLineIsTimeThenHex)
{
    exchange(kIdle, 12345);
    ASSERT_EQ(m_frames.size(), 1u);
    EXPECT_EQ(m_frames[0], "12.345 07 00 00 00 00 91 C0");
    EXPECT_EQ(run("frames 5", 12400), "ok 12.345 07 00 00 00 00 91 C0");
    exchange(kIdle, 12700);
    EXPECT_EQ(run("frames 1", 12800), "ok 12.700 07 00 00 00 00 91 C0");
    // With a count the newest frames are listed, and without one all of them are, joined by " | ".
    EXPECT_EQ(run("frames", 12800), "ok 12.345 07 00 00 00 00 91 C0 | 12.700 07 00 00 00 00 91 C0");
}

TEST_F(SimulatorLineTest, FaultsAffectOnlyTheRepliesAskedFor)
{
    // The corrupt 1 and short 2 counts apply to replies from now on. The first reply is both
    // corrupted and one byte short, the second is only short, and the third is whole.
    run("corrupt 1");
    run("short 2");
    Bytes first = exchange(kIdle, 0);
    EXPECT_EQ(first.size(), 301u);
    EXPECT_NE(first[300], crc_low(crc16(std::span(first.data(), 300)))) << "and its CRC is wrong too";
    Bytes second = exchange(kIdle, 350);
    EXPECT_EQ(second.size(), 301u);
    Bytes third = exchange(kIdle, 700);
    ASSERT_EQ(third.size(), 302u);
    EXPECT_TRUE(crc16_matches(third));

    run("corrupt 1", 700);
    Bytes corrupt = exchange(kIdle, 1050);
    ASSERT_EQ(corrupt.size(), 302u);
    EXPECT_FALSE(crc16_matches(corrupt));
    EXPECT_EQ(m_sim.stats().corrupted, 2u);
    EXPECT_EQ(m_sim.stats().shortened, 2u);
}

TEST_F(SimulatorLineTest, LinkDownSilencesRepliesButNotTheFrames)
{
    // A link-down of 1.5 seconds at 1000 silences replies until 2500. The frames at 1100 and 2400
    // get no reply, and the one at 2500 does.
    run("link-down 1.5", 1000);
    Bytes request = halcyr::testing::request_frame({ { 69, { 0xAA, 0x00 } } });
    EXPECT_TRUE(exchange(request, 1100).empty());
    EXPECT_TRUE(exchange(kIdle, 2400).empty());
    EXPECT_EQ(m_sim.image()[69], 0xAA) << "frames are still taken in";
    EXPECT_EQ(m_frames.size(), 2u);
    EXPECT_EQ(exchange(kIdle, 2500).size(), 302u);
    EXPECT_EQ(m_sim.stats().suppressed, 2u);
}

TEST_F(SimulatorLineTest, ScenarioStepsRunWhenDue)
{
    ScenarioResult s = parse_scenario("at 1s start\nat 1500ms warning 3 5\n");
    ASSERT_TRUE(s.scenario) << s.error;
    m_sim.set_scenario(*s.scenario);
    m_sim.advance(Millis { 999 });
    EXPECT_EQ(run("get dryer_flags"), "ok 0");
    // After the advance to 999 ms, the next due step is the one at 1 s.
    EXPECT_EQ(m_sim.next_deadline(), Millis { 1000 });
    m_sim.advance(Millis { 1000 });
    EXPECT_EQ(m_sim.model().run_state(), RunState::Running);
    m_sim.advance(Millis { 1600 });
    EXPECT_EQ(run("get warning_node_id"), "ok 3");
    // The log stamps the step with the advance time of 1.600, not its scheduled 1.5 s, and names
    // its scenario line.
    EXPECT_EQ(m_log.back(), "1.600 scenario line 2: warning 3 5: ok");
}

TEST_F(SimulatorLineTest, RestoreBeforeAnySaveKeepsTheStartConfiguration)
{
    // After config fans 3, the fan-heater index reads back as 2, which is the value RESTORE must
    // bring back.
    run("config fans 3"); // as --fans 3 does
    m_sim.keep_start_settings();
    // Offset 3 is the fan-heater index and offset 69 is plenum 1's setpoint low byte; writing 150
    // there replaces the starting 200.
    exchange(halcyr::testing::request_frame({ { 3, { 0 } }, { 69, { 150, 0 } } }), 0); // the panel changes both
    exchange(halcyr::testing::request_frame({ { 266, { 0x01 } } }), 350);            // RESTORE
    EXPECT_EQ(run("get fan_heater_index"), "ok 2");
    EXPECT_EQ(run("get plenum_1_setpoint"), "ok 200");
}

TEST_F(SimulatorLineTest, SpeedZeroFreezesTheModel)
{
    run("speed 0");
    run("start");
    run("set plenum_1_temperature 300");
    for (int t = 100; t <= 3000; t += 100)
        m_sim.advance(Millis { t });
    EXPECT_EQ(run("get plenum_1_temperature"), "ok 300");
    // Byte 81 is the low byte of plenum 1's temperature (83 - 2 × 1). Since 300 is 0x012C, the
    // value 0x2C shows that the reply carries the frozen value.
    EXPECT_EQ(exchange(kIdle, 3100)[81], 0x2C);
}

}
}
