/*
 * Tests the command layer of the simulator. parse_command turns a line into a ParsedCommand that
 * holds either a command (its kind, a target offset and a value) or an error message. split_words
 * cuts a line into words at blanks, tabs and carriage returns. Simulator::execute runs a line
 * against the simulator's image at a given time and returns one reply line that starts with "ok"
 * or "error ", or no reply for blank and comment lines. The CommandTest fixture keeps one
 * Simulator, so set, get, dump, hold, knob and config commands can be chained and their effect
 * read from the image.
 */
#include "sim/commands.h"

#include "sim/simulator.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace halcyr::sim {
namespace {

// Each case gives the image offset the field resolves to and the value after parsing. Timers
// accept M:SS or plain seconds: 2:05 is 2 * 60 + 5 = 125. The largest timer value, 255:59, is
// 15359.
TEST(ParseCommand, SetNamesAPlaceAndAValueInTheFieldsEncoding)
{
    struct Case {
        const char* line;
        std::size_t at;
        std::int64_t value;
    };
    const Case cases[] = {
        { "set plenum_1_temperature 300", 81, 300 },
        { "set plenum_6_temperature -40", 71, -40 },  // signed
        { "set burner_output[1] 6", 130, 6 },         // fan/heater 1 is stored last
        { "set burner_output[6] 6", 125, 6 },
        { "set switch_inputs[4] 0x10", 183, 0x10 },   // forward arrays count from 0
        { "set dry_timer 2:05", 9, 125 },             // M:SS
        { "set dry_timer 125", 9, 125 },              // or seconds
        { "set dry_timer 255:59", 9, 255 * 60 + 59 }, // the largest
        { "set discharge_moisture 155", 189, 155 },   // tenths as they are
        { "set total_bushels 4294967295", 164, 4294967295LL },
        { "set 53 255", 53, 255 },                    // a plain byte
        { "  set   dryer_flags\t64  ", 188, 64 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ParsedCommand p = parse_command(c.line);
        // When parsing fails, the error is printed so the failing case explains itself.
        ASSERT_TRUE(p.command) << p.error;
        EXPECT_EQ(p.command->kind, CommandKind::Set);
        EXPECT_EQ(p.command->target.at, c.at);
        EXPECT_EQ(p.command->value, c.value);
    }
}

// Every case must be refused, with no command, and its error must contain the given fragment. The
// checks are by substring, so longer messages still pass.
TEST(ParseCommand, BadCommandsSayWhatIsWrong)
{
    struct Case {
        const char* line;
        const char* error; // a part of the message
    };
    const Case cases[] = {
        { "set foo 1", "unknown field \"foo\"" },
        { "get foo", "unknown field \"foo\"" },
        { "set plenum_1_temperature 40000", "out of range for plenum_1_temperature (-32768..32767)" },
        { "set meter_roll_high_speed -1", "out of range" },
        { "set 81 256", "out of range for 81 (0..255)" },
        { "set 300 1", "offset \"300\" is not 0..299" },
        { "set burner_output 1", "use burner_output[1]..burner_output[6]" },
        { "set burner_output[0] 1", "no entry 0" },
        { "set switch_inputs[5] 1", "no entry 5" },
        { "set plenum_1_temperature[1] 1", "is not an array" },
        { "set dry_timer 1:60", "bad minutes:seconds" },
        { "set dry_timer 256:00", "out of range for dry_timer (0:00..255:59)" },
        { "set dry_timer 307445734561825861:00", "out of range for dry_timer" }, // minutes x 60 would wrap to 44
        { "set dry_timer 99999999999999999999:00", "bad minutes:seconds" },
        { "set plenum_1_temperature 1:00", "takes no minutes:seconds" },
        { "set plenum_1_temperature 12abc", "bad value \"12abc\"" },
        { "set plenum_1_temperature", "usage: set FIELD VALUE" },
        { "warning 14", "usage: warning NODE ID" },
        { "warning 14 256", "0..255" },
        { "start now", "start takes no arguments" },
        { "mode sideways", "usage: mode continuous|batch" },
        { "config fans 5", "1, 2, 3, 4 or 6" },
        { "config kv maybe", "on or off" },
        { "link-down -1", "usage: link-down SECONDS" },
        { "corrupt", "usage: corrupt N" },
        { "speed 2000", "0..1000" },
        { "frobnicate", "unknown command \"frobnicate\"" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ParsedCommand p = parse_command(c.line);
        EXPECT_FALSE(p.command);
        EXPECT_NE(p.error.find(c.error), std::string::npos) << p.error;
    }
}

// Command lines come from a terminal, a socket or a scenario file, and the
// node commands are read with the same words as the others.
TEST(CommandWords, BlanksTabsAndCarriageReturnsSeparateWords)
{
    struct Case {
        const char* line;
        std::vector<std::string_view> words;
    };
    const Case cases[] = {
        { "set dryer_flags 64", { "set", "dryer_flags", "64" } },
        { "  node\tfail  erase 3\r", { "node", "fail", "erase", "3" } },
        { "node\rfail", { "node", "fail" } },
        { " \t\r ", {} },
    };
    // Every case compares the split words with the expected list. A line of blanks only gives no
    // words.
    for (const Case& c : cases)
        EXPECT_EQ(split_words(c.line), c.words) << c.line;

    // The logger discards output. A trailing \r still gives an "ok" reply; only its first two
    // characters are checked, because the reply may carry more after "ok".
    Simulator sim { [](const std::string&) { } };
    EXPECT_EQ(sim.execute("node fail erase 3\r", Millis { 0 }).value_or("(no reply)").substr(0, 2), "ok");
}

class CommandTest : public ::testing::Test {
protected:
    // A missing reply becomes "(no reply)", so comparisons fail readably instead of reading an
    // empty optional.
    std::string run(const std::string& line) { return m_sim.execute(line, m_now).value_or("(no reply)"); }

    Simulator m_sim { [](const std::string&) { } };
    // The time passed to execute stays at 0; only advance moves the model.
    Millis m_now { 0 };
};

// Valid and invalid commands alike must give exactly one line, with no newline in it.
TEST_F(CommandTest, EveryCommandGetsOneReplyLine)
{
    for (const char* line : { "set plenum_1_temperature 300", "get plenum_1_temperature", "set nope 1", "dump", "stats", "frames",
             "clock", "help", "start", "stop", "knob left", "config fans 3", "bogus" }) {
        SCOPED_TRACE(line);
        std::string reply = run(line);
        EXPECT_TRUE(reply.starts_with("ok") || reply.starts_with("error ")) << reply;
        EXPECT_EQ(reply.find('\n'), std::string::npos);
    }
    // An empty line and a comment line get no reply at all, not even "ok".
    EXPECT_FALSE(m_sim.execute("", m_now));
    EXPECT_FALSE(m_sim.execute("   # a comment", m_now));
}

// plenum_1_temperature is stored low byte first: 300 = 0x012C gives 0x2C at 81 and 0x01 at 82.
// incoming_moisture is stored high byte first: 155 = 0x009B gives 0x00 at 191 and 0x9B at 192.
TEST_F(CommandTest, SetWritesTheImageAndGetReadsItBack)
{
    EXPECT_EQ(run("set plenum_1_temperature 300"), "ok");
    EXPECT_EQ(m_sim.image()[81], 0x2C);
    EXPECT_EQ(m_sim.image()[82], 0x01);
    EXPECT_EQ(run("get plenum_1_temperature"), "ok 300");

    EXPECT_EQ(run("set incoming_moisture 155"), "ok"); // high byte first
    EXPECT_EQ(m_sim.image()[191], 0x00);
    EXPECT_EQ(m_sim.image()[192], 0x9B);

    // cool_down_timer keeps minutes and seconds in two bytes (4 and 5), while get reports seconds:
    // 4 * 60 + 5 = 245.
    EXPECT_EQ(run("set cool_down_timer 4:05"), "ok");
    EXPECT_EQ(run("get cool_down_timer"), "ok 245");
    EXPECT_EQ(m_sim.image()[269], 4);
    EXPECT_EQ(m_sim.image()[270], 5);

    EXPECT_EQ(run("set plenum_2_temperature -1"), "ok");
    EXPECT_EQ(run("get plenum_2_temperature"), "ok -1");
    // plenum_2_temperature sits at 79, since plenum 1 is at 81 and plenum 6 at 71. A raw get of 79
    // reads 255, because -1 is stored as 0xFFFF.
    EXPECT_EQ(run("get 79"), "ok 255");

    EXPECT_EQ(run("set plenum_2_temperature 99999"), "error value 99999 out of range for plenum_2_temperature (-32768..32767)");
    EXPECT_EQ(run("get plenum_2_temperature"), "ok -1") << "a refused value changes nothing";
}

// The reply is "ok" followed by all 300 bytes, from offset 0 to 299, as two-digit uppercase hex.
// Setting 0 to 171 and 299 to 10 puts AB first and 0A last.
TEST_F(CommandTest, DumpIsTheWholeImageInHex)
{
    run("set 0 171");
    run("set 299 10");
    std::string reply = run("dump");
    EXPECT_TRUE(std::regex_match(reply, std::regex("ok( [0-9A-F]{2}){300}"))) << reply;
    EXPECT_TRUE(reply.starts_with("ok AB "));
    EXPECT_TRUE(reply.ends_with(" 0A"));
}

// advance takes absolute times in 100 ms steps. While the field is held, the model cannot move it
// from 261. After release it can, and releasing a field that is not held is an error.
TEST_F(CommandTest, HoldKeepsAFieldAgainstTheModel)
{
    run("speed 10");
    run("start");
    run("hold plenum_1_temperature 261");
    for (int t = 100; t <= 5000; t += 100)
        m_sim.advance(Millis { t });
    EXPECT_EQ(run("get plenum_1_temperature"), "ok 261");
    EXPECT_EQ(run("release plenum_1_temperature"), "ok");
    EXPECT_EQ(run("release plenum_1_temperature"), "error plenum_1_temperature is not held");
    for (int t = 5100; t <= 8000; t += 100)
        m_sim.advance(Millis { t });
    EXPECT_NE(run("get plenum_1_temperature"), "ok 261");
}

// With meter_roll_knob[0] at 0, the knob works byte 162: right 3 takes it from 20 to 23, and left
// 50 stops at 0. Each turn also closes a contact in switch input byte 183.
TEST_F(CommandTest, KnobCommandsWorkTheKnobBytes)
{
    run("set meter_roll_knob[0] 0"); // adjusting the low speed
    run("set meter_roll_knob[3] 20");
    EXPECT_EQ(run("knob right 3"), "ok 23");
    EXPECT_EQ(m_sim.image()[162], 23);
    EXPECT_EQ(run("knob left 50"), "ok 0") << "speeds stop at 0";
    EXPECT_TRUE(m_sim.image()[183] & 0x20) << "MR LEFT closes";

    // knob-push toggles bit 7 of byte 159 and closes bit 4 of byte 183. After 600 ms the contacts
    // in bits 4 to 6 (0x70) read open again.
    EXPECT_EQ(run("knob-push"), "ok");
    EXPECT_EQ(m_sim.image()[159] & 0x80, 0x80);
    EXPECT_TRUE(m_sim.image()[183] & 0x10) << "MR PUSH BUTON closes";
    m_sim.advance(Millis { 600 });
    EXPECT_FALSE(m_sim.image()[183] & 0x70) << "and the contacts open again";
    run("knob-push");
    EXPECT_EQ(m_sim.image()[159] & 0x80, 0);
}

// Config commands write indexes, not counts. For example, "fans 6" is stored as 4, matching the
// allowed list 1, 2, 3, 4 or 6.
TEST_F(CommandTest, ConfigCommandsSetTheConfigurationBytes)
{
    struct Case {
        const char* line;
        const char* field;
        std::int64_t value;
    };
    const Case cases[] = {
        { "config fans 6", "fan_heater_index", 4 },
        { "config modules 3", "module_index", 2 },
        { "config length 34", "dryer_length_index", 11 },
        { "config fuel diesel", "fuel_type", 3 },
        { "config load center", "load_system", 1 },
        { "config kv on", "dryer_type_switch", 0x20 },
        { "config kv off", "dryer_type_switch", 0x80 },
        { "config dual-plenum on", "option_flags", 0x02 },
        { "mode batch", "drying_mode", 1 },
        { "defaults on", "dryer_flags", 0x20 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run(c.line), "ok");
        EXPECT_EQ(run(std::string("get ") + c.field), "ok " + std::to_string(c.value));
    }
    run("set mc_scheme 0x83");
    run("config scheme 5");
    // 0x83 becomes 0x85, which is 133: the 0x80 bit set before survives the scheme change.
    EXPECT_EQ(run("get mc_scheme"), "ok 133") << "the scheme bits only";
}

}
}
