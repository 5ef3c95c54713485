#include "setup/meter_roll_output.h"

#include "support/link_state_helpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace halcyr::setup {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace off = link::offset;
constexpr std::size_t kMax = off::meter_roll_voltage_limits;
constexpr std::size_t kMin = off::meter_roll_voltage_limits + 1;
constexpr std::size_t kCommands = off::counter_commands;

// A fresh link whose board reports the limits `max`, `min`.
class MeterRollOutput : public ::testing::Test {
protected:
    void SetUp() override { report(190, 32); }
    void report(std::uint8_t max, std::uint8_t min) { set_live(kMax, { max, min }); }
    void set_live(std::size_t at, const Bytes& bytes) { halcyr::testing::set_live_bytes(*m_link, at, bytes); }
    Bytes requested(std::size_t at, std::size_t count) { return halcyr::testing::requested_bytes(*m_link, at, count); }
    std::uint8_t requested_byte(std::size_t at) { return requested(at, 1)[0]; }
    void fresh_link() { m_link = std::make_unique<link::LinkState>(); }

    std::unique_ptr<link::LinkState> m_link = std::make_unique<link::LinkState>();
};

TEST(MeterRollOutputText, PercentAndVolts)
{
    EXPECT_EQ(output_percent_text(190), "74.51 %");
    EXPECT_EQ(output_volts_text(190), "~7.5 V");
    EXPECT_EQ(output_percent_text(255), "100.00 %");
    EXPECT_EQ(output_volts_text(255), "~10.0 V");
    EXPECT_EQ(output_percent_text(0), "0.00 %");
    EXPECT_EQ(output_volts_text(32), "~1.3 V");
}

// Each step sends its limit and drives the rolls at it; the ends hold.
TEST_F(MeterRollOutput, StepsSendTheLimitAndDriveTheRollsAtIt)
{
    struct Case {
        const char* what;
        Bytes reported; // max, min
        std::function<void(MeterRollOutputSetup&)> press;
        std::size_t row;
        std::uint8_t sent;
        std::uint8_t test_output;
    };
    using S = MeterRollOutputSetup;
    const Case cases[] = {
        { "minimum UP", { 190, 32 }, &S::minimum_up, link::row::meter_roll_voltage_min, 33, 2 },
        { "minimum DOWN", { 190, 32 }, &S::minimum_down, link::row::meter_roll_voltage_min, 31, 2 },
        { "minimum UP at 64 stays", { 190, 64 }, &S::minimum_up, link::row::meter_roll_voltage_min, 64, 2 },
        { "minimum DOWN at 0 stays", { 190, 0 }, &S::minimum_down, link::row::meter_roll_voltage_min, 0, 2 },
        { "maximum UP", { 190, 32 }, &S::maximum_up, link::row::meter_roll_voltage_max, 191, 1 },
        { "maximum DOWN at 165 stays", { 165, 32 }, &S::maximum_down, link::row::meter_roll_voltage_max, 165, 1 },
        { "maximum UP at 255 stays", { 255, 32 }, &S::maximum_up, link::row::meter_roll_voltage_max, 255, 1 },
        // Reported limits outside their ranges start from the nearest end.
        { "a reported maximum of 0 steps up from 165", { 0, 32 }, &S::maximum_up, link::row::meter_roll_voltage_max, 166, 1 },
        { "a reported minimum of 200 steps down from 64", { 190, 200 }, &S::minimum_down, link::row::meter_roll_voltage_min, 63, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_link();
        report(c.reported[0], c.reported[1]);
        MeterRollOutputSetup setup(*m_link);
        c.press(setup);
        EXPECT_EQ(requested_byte(link::kParameterRows[c.row].id), c.sent);
        EXPECT_TRUE(m_link->pending(c.row));
        EXPECT_EQ(requested_byte(kCommands), c.test_output);
        EXPECT_TRUE(m_link->pending(link::row::counter_commands));
    }
}

// counter_commands also carries the bushel counter clear (bit 3): the test
// output changes bits 0-1 only, on the way in and on the way out.
TEST_F(MeterRollOutput, TheTestOutputLeavesTheCounterClearAlone)
{
    ASSERT_TRUE(m_link->request_change(link::row::counter_commands, Bytes { 0x08 }));
    MeterRollOutputSetup setup(*m_link);
    setup.maximum_up();
    EXPECT_EQ(requested_byte(kCommands), 0x09);
    setup.minimum_up();
    EXPECT_EQ(requested_byte(kCommands), 0x0A);
    setup.accept();
    EXPECT_EQ(requested_byte(kCommands), 0x08);
}

TEST_F(MeterRollOutput, DefaultsAreSentWithoutATestOutput)
{
    report(200, 10);
    MeterRollOutputSetup setup(*m_link);
    setup.set_defaults();
    EXPECT_EQ(setup.maximum(), 190);
    EXPECT_EQ(setup.minimum(), 32);
    EXPECT_EQ(requested(kMax, 2), (Bytes { 190, 32 }));
    EXPECT_TRUE(m_link->pending(link::row::meter_roll_voltage_max));
    EXPECT_TRUE(m_link->pending(link::row::meter_roll_voltage_min));
    EXPECT_FALSE(m_link->pending(link::row::counter_commands));
}

// ACCEPT keeps what was sent; CANCEL sends back what the board had for the
// limits the operator changed, and nothing for those left alone. Both end
// the test output, once.
TEST_F(MeterRollOutput, WaysOut)
{
    struct Case {
        const char* what;
        bool cancel;
        Bytes requested_after; // max, min
        bool max_pending;
        bool min_pending;
    };
    const Case cases[] = {
        { "ACCEPT keeps the new maximum", false, { 192, 32 }, true, false },
        { "CANCEL restores the maximum", true, { 190, 32 }, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_link();
        report(190, 32);
        MeterRollOutputSetup setup(*m_link);
        setup.maximum_up();
        setup.maximum_up();
        // The board has taken the first step and drives the rolls.
        report(191, 32);
        set_live(kCommands, { 1 });
        c.cancel ? setup.cancel() : setup.accept();
        EXPECT_TRUE(setup.finished());
        EXPECT_EQ(requested(kMax, 2), c.requested_after);
        EXPECT_EQ(m_link->pending(link::row::meter_roll_voltage_max), c.max_pending);
        EXPECT_EQ(m_link->pending(link::row::meter_roll_voltage_min), c.min_pending);
        EXPECT_EQ(requested_byte(kCommands), 0);
        EXPECT_TRUE(m_link->pending(link::row::counter_commands));

        // Later ways out (the dialog's close after ACCEPT) change nothing.
        ASSERT_TRUE(m_link->request_change(link::row::counter_commands, Bytes { 0x08 }));
        setup.cancel();
        EXPECT_EQ(requested_byte(kCommands), 0x08);
        setup.maximum_up();
        EXPECT_EQ(requested(kMax, 1), Bytes { c.requested_after[0] }) << "a closed screen sends nothing";
    }
}

TEST_F(MeterRollOutput, CancelWithoutChangesSendsNoLimit)
{
    report(0, 99); // outside the ranges: loaded as 165 and 64, never sent as such
    MeterRollOutputSetup setup(*m_link);
    setup.cancel();
    EXPECT_FALSE(m_link->pending(link::row::meter_roll_voltage_max));
    EXPECT_FALSE(m_link->pending(link::row::meter_roll_voltage_min));
    EXPECT_EQ(requested_byte(kCommands), 0);
}

}
}
