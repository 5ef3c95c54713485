/*
 * Checks the scenario parser on inline text and on the shipped demo file. parse_scenario returns a
 * ScenarioResult that holds either a scenario or an error naming the line, and load_scenario reads
 * a file into the same kind of result.
 */
#include "sim/scenario.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace halcyr::sim {
namespace {

TEST(Scenario, StepsComeInTimeOrderWithTheirLines)
{
    ScenarioResult r = parse_scenario("# demo\n"
                                      "\n"
                                      "at 5s start\n"
                                      "  at 1.5s warning 14 8   # out of grain\n"
                                      "at 250ms set plenum_1_temperature 300\n"
                                      "at 5s stop\r\n");
    ASSERT_TRUE(r.scenario) << r.error;
    const auto& steps = r.scenario->steps;
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].at, Millis { 250 });
    EXPECT_EQ(steps[0].line, 5);
    EXPECT_EQ(steps[0].command.kind, CommandKind::Set);
    EXPECT_EQ(steps[1].at, Millis { 1500 });
    EXPECT_EQ(steps[1].text, "warning 14 8");
    EXPECT_EQ(steps[2].command.kind, CommandKind::Start) << "same time: file order";
    EXPECT_EQ(steps[3].command.kind, CommandKind::Stop);
}

TEST(Scenario, ABadLineIsRefusedWithItsNumber)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        { "start\n", "line 1: expected \"at TIME COMMAND\"" },
        { "at 1s start\nat 5 start\n", "line 2: bad time \"5\"" },
        { "at -1s start\n", "line 1: bad time" },
        { "at 1.2.3s start\n", "line 1: bad time" },
        { "\n\nat 2s\n", "line 3: no command" },
        { "at 2s frobnicate\n", "line 1: unknown command \"frobnicate\"" },
        { "# ok\nat 1s set foo 1\n", "line 2: unknown field \"foo\"" },
        { "at 1s set dry_timer 99999\n", "line 1: value 99999 out of range" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScenarioResult r = parse_scenario(c.text);
        EXPECT_FALSE(r.scenario);
        // Only the prefix is compared, so an error message may carry more detail after it.
        EXPECT_TRUE(r.error.starts_with(c.error)) << r.error;
    }
}

TEST(Scenario, TheDemoFileIsValid)
{
    // HALCYR_SOURCE_DIR comes from the build, so this test reads the demo file from the source
    // tree.
    ScenarioResult r = load_scenario(std::string(HALCYR_SOURCE_DIR) + "/sim/scenarios/demo.txt");
    ASSERT_TRUE(r.scenario) << r.error;
    EXPECT_FALSE(r.scenario->steps.empty());
}

}
}
