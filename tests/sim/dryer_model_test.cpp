/*
 * Tests DryerModel, which runs a simulated dryer by reading and writing a shared byte image. The
 * fixture loads defaults into m_image. Tests then drive the model with start, stop, unload_start,
 * unload_stop, raise_warning and the sampler fault, and step it with advance. Fields are read and
 * written by name through resolve_target, read_target and write_target. The model carries on from
 * whatever the image holds, so tests write setpoints, options and readings straight into it
 * between steps. Then they check flags, timers, warnings and the run and batch stages.
 */
#include "sim/dryer_model.h"

#include "sim/fields.h"

#include <gtest/gtest.h>

#include <string>

namespace halcyr::sim {
namespace {

namespace off = link::offset;

class DryerModelTest : public ::testing::Test {
protected:
    // The image starts all zero, and load_defaults fills it before any test reads or starts the
    // model.
    DryerModelTest() { m_model.load_defaults(); }

    // An unknown field fails the test but returns 0, so the test keeps running.
    std::int64_t get(const std::string& field)
    {
        std::string error;
        auto target = resolve_target(field, &error);
        EXPECT_TRUE(target) << error;
        return target ? read_target(m_image, *target) : 0;
    }
    // ASSERT_TRUE returns only from set, so the calling test carries on after a failed lookup.
    void set(const std::string& field, std::int64_t value)
    {
        std::string error;
        auto target = resolve_target(field, &error);
        ASSERT_TRUE(target) << error;
        write_target(m_image, *target, value);
    }
    // Bit b of the byte at offset at, as a bool.
    bool bit(std::size_t at, int b) const { return (m_image[at] >> b) & 1; }
    // Runs the model the way the simulator does: a tenth of a second at a time.
    void run_for(double seconds)
    {
        // The 0.1 steps are summed in a double. Ten of them give 0.9999999999999999, so run_for(1)
        // takes 11 steps; timer checks allow for this with tolerances.
        for (double t = 0; t < seconds; t += 0.1)
            m_model.advance(0.1);
    }

    link::ImageBytes m_image {};
    // Declared after m_image, so the model gets an image that already exists.
    DryerModel m_model { m_image };
};

// Defaults give two fan/heaters, continuous flow, a plenum setpoint of 200 against a reading of
// 60, and a stopped dryer (dryer_flags bit 6 clear).
TEST_F(DryerModelTest, FreshDryerIsStoppedAndCold)
{
    link::StatusImage view(m_image);
    EXPECT_EQ(view.fan_heater_count(), 2);
    EXPECT_TRUE(view.continuous_flow());
    EXPECT_EQ(view.plenum_setpoint(1), 200);
    EXPECT_EQ(view.plenum_temperature(1), 60);
    EXPECT_FALSE(bit(off::dryer_flags, 6));
    EXPECT_EQ(m_image[off::run_flags] & 0xA0, 0xA0) << "not filling";
    EXPECT_EQ(view.incoming_moisture(), 200);
    EXPECT_EQ(view.moisture_setpoint(), 155);
}

// Purge (bit 0) and ignition (bit 1) may each show only briefly, so every step is checked and any
// sighting counts.
TEST_F(DryerModelTest, StartedPlenumsPurgeIgniteAndHoldTheirSetpoint)
{
    m_model.start();
    EXPECT_TRUE(bit(off::dryer_flags, 6));
    const std::size_t plenum_1 = 5; // entry of plenum 1 in the per-plenum arrays (6 first)

    bool purged = false, ignited = false;
    for (int i = 0; i < 200; ++i) { // 20 s
        run_for(0.1);
        purged |= bit(off::burner_sequence + plenum_1, 0);
        ignited |= bit(off::burner_sequence + plenum_1, 1);
    }
    EXPECT_TRUE(purged);
    EXPECT_TRUE(ignited);
    EXPECT_TRUE(bit(off::plenum_sensor_flags + plenum_1, 0)) << "fan running";
    EXPECT_TRUE(bit(off::plenum_sensor_flags + plenum_1, 1)) << "heat on";
    EXPECT_TRUE(bit(off::burner_output + plenum_1, 1)) << "burner on";

    // After a three-minute warm-up, plenum 1 must stay within 6 of its setpoint for a minute, and
    // the burner must be seen both in and out of high fire (bit 2).
    run_for(180);
    int setpoint = link::StatusImage(m_image).plenum_setpoint(1);
    bool high = false, low = false;
    for (int i = 0; i < 600; ++i) { // a minute around the setpoint
        run_for(0.1);
        int t = static_cast<int>(get("plenum_1_temperature"));
        EXPECT_NEAR(t, setpoint, 6) << "within the differential, give or take";
        (bit(off::burner_output + plenum_1, 2) ? high : low) = true;
    }
    EXPECT_TRUE(high && low) << "the burner cycles between high and low fire";
    EXPECT_NEAR(static_cast<int>(get("plenum_2_temperature")), 190, 6);
    EXPECT_EQ(get("plenum_3_temperature"), 60) << "a dryer with two fan/heaters has no plenum 3";
    EXPECT_GT(get("grain_temp_1"), 90);
}

// STOP starts a cool-down timed by cool_down_timer. The fans run on with the burners off until
// cool_down_time_left reaches 0, then the model is Stopped and stop_state's low two bits return to
// 0.
TEST_F(DryerModelTest, StopCoolsDownForTheCoolDownTimer)
{
    m_model.start();
    run_for(60);
    set("cool_down_timer", 90);
    m_model.stop();

    EXPECT_FALSE(bit(off::dryer_flags, 6));
    EXPECT_TRUE(bit(off::dryer_flags, 1));
    EXPECT_EQ(m_image[off::stop_state] & 0x03, 1);
    EXPECT_EQ(get("cool_down_time_left"), 90);
    run_for(30);
    EXPECT_NEAR(static_cast<double>(get("cool_down_time_left")), 60, 1);
    EXPECT_TRUE(bit(off::plenum_sensor_flags + 5, 0)) << "fans run on";
    EXPECT_FALSE(bit(off::burner_output + 5, 1)) << "burners are off";

    run_for(61);
    EXPECT_EQ(m_model.run_state(), RunState::Stopped);
    EXPECT_FALSE(bit(off::dryer_flags, 1));
    EXPECT_EQ(m_image[off::stop_state] & 0x03, 0);
    EXPECT_FALSE(bit(off::plenum_sensor_flags + 5, 0));
}

// A warning moves a running dryer to CoolingDown. START then sets emergency cooling (dryer_flags
// bit 4) and keeps the warning, and STOP clears both.
TEST_F(DryerModelTest, AWarningShutsARunningDryerDown)
{
    m_model.start();
    run_for(5);
    m_model.raise_warning(3, 5); // burner 2 grain overheat
    EXPECT_EQ(m_model.run_state(), RunState::CoolingDown);
    m_model.start(); // START offers emergency cooling for a grain overheat
    EXPECT_TRUE(bit(off::dryer_flags, 4));
    EXPECT_EQ(m_image[off::warning_node_id], 3);
    m_model.stop(); // STOP clears the warning and the emergency cooling
    EXPECT_FALSE(bit(off::dryer_flags, 4));
    EXPECT_EQ(m_image[off::warning_node_id], 0);
    EXPECT_EQ(m_model.run_state(), RunState::CoolingDown) << "the cool-down carries on";
}

// total_bushels counts bushels times 3600, so one minute at bph bushels per hour should add about
// bph / 60 * 3600. For example, 600 bph gives 36000.
TEST_F(DryerModelTest, UnloadingMovesGrainAndCountsBushels)
{
    m_model.start();
    m_model.unload_start(2);
    run_for(1);
    auto start_total = get("total_bushels");
    int bph = static_cast<int>(get("bushels_per_hour"));
    EXPECT_GT(bph, 500);
    EXPECT_TRUE(bit(off::run_flags, 6));
    EXPECT_TRUE(bit(off::unload_flags_b, 0));
    EXPECT_TRUE(bit(off::output_flags, 3)) << "rolls turning";
    EXPECT_GT(get("meter_roll_speed"), 0);

    run_for(60);
    double grown = static_cast<double>(get("total_bushels") - start_total); // bushels x 3600
    EXPECT_NEAR(grown / 3600, bph / 60.0, bph / 60.0 * 0.2) << "a minute's worth at the reported rate";

    set("counter_commands", 0x08); // the panel clears the counter
    run_for(5);
    EXPECT_EQ(get("total_bushels"), 0) << "held at zero while the clear command stands";
    set("counter_commands", 0);
    run_for(5);
    EXPECT_GT(get("total_bushels"), 0);

    // Stopping the unload starts a clean-out, which is down to about 29 s after one second. Its
    // flags clear once it has run out.
    m_model.unload_stop();
    run_for(1);
    EXPECT_TRUE(bit(off::unload_flags, 0)) << "clean-out running";
    EXPECT_NEAR(static_cast<double>(get("unload_cleanout_time")), 29, 1);
    EXPECT_EQ(get("bushels_per_hour"), 0);
    run_for(30);
    EXPECT_FALSE(bit(off::run_flags, 6));
    EXPECT_FALSE(bit(off::unload_flags, 0));
}

// The meter rolls screen's output test drives the running rolls at the
// limit being set: 255 is full speed, 17.5 RPM, reported in tenths.
TEST_F(DryerModelTest, TheOutputTestDrivesTheRollsAtTheLimitBeingSet)
{
    m_model.start();
    m_model.unload_start(2);
    set("meter_roll_voltage_limits[0]", 255);
    set("meter_roll_voltage_limits[1]", 51);
    const struct {
        std::int64_t test_output;
        std::int64_t tenths_rpm;
    } cases[] = { { 1, 175 }, { 2, 35 } };
    for (const auto& c : cases) {
        set("counter_commands", c.test_output);
        run_for(0.5);
        EXPECT_EQ(get("meter_roll_speed"), c.tenths_rpm) << c.test_output;
    }
    set("counter_commands", 0);
    run_for(0.5);
    EXPECT_NE(get("meter_roll_speed"), 35) << "back to the selected speed";
}

// Continuous flow starts half full and fills at once (run_flags bit 7 clear). The out-of-grain
// time counts down from 8 * 60 s. The load motor (output_flags bit 7) waits for
// load_startup_delay.
TEST_F(DryerModelTest, ContinuousFlowFillsWhenItCallsForGrain)
{
    set("load_startup_delay", 10);
    m_model.start(); // the column starts half full
    run_for(1);
    EXPECT_FALSE(bit(off::run_flags, 7)) << "filling";
    EXPECT_TRUE(bit(off::load_flags, 0)) << "the fill is timed";
    EXPECT_FALSE(bit(off::output_flags, 7)) << "the load motor waits for its delay";
    EXPECT_NEAR(static_cast<double>(get("out_of_grain_time_left")), 8 * 60 - 1, 1);
    run_for(10);
    EXPECT_TRUE(bit(off::output_flags, 7)) << "load running";
    run_for(60);
    EXPECT_EQ(m_image[off::run_flags] & 0xA0, 0xA0) << "full again";
    EXPECT_FALSE(bit(off::output_flags, 7));
}

// The load motor waits 10 s, but the fill time is set to 5, so the fill cannot finish. After 6 s
// the model raises warning 8 from node 14 and cools down.
TEST_F(DryerModelTest, AFillThatTakesTooLongStopsTheDryer)
{
    set("out_of_grain_timer", 5);
    set("load_startup_delay", 10);
    m_model.start();
    run_for(6);
    EXPECT_EQ(m_image[off::warning_node_id], 14);
    EXPECT_EQ(m_image[off::warning_id], 8);
    EXPECT_EQ(m_model.run_state(), RunState::CoolingDown);
}

// In batch mode (drying_mode 1) the stages run Fill, Dry, Cool, Unload and back to Fill. Each
// timer counts only in its own stage and is reloaded for the next batch. ASSERT_EQ stops the test
// if a stage is missed, since the later checks depend on it.
TEST_F(DryerModelTest, StagedBatchRunsItsTimersThroughTheStages)
{
    set("drying_mode", 1);
    set("dry_timer_setpoint", 20);
    set("cool_timer_setpoint", 10);
    set("unload_timer_setpoint", 10);
    set("load_startup_delay", 0);
    m_model.start();
    EXPECT_EQ(m_model.batch_stage(), BatchStage::Fill);
    run_for(25); // fill from half full
    ASSERT_EQ(m_model.batch_stage(), BatchStage::Dry);
    EXPECT_LT(get("dry_timer"), 20);
    EXPECT_EQ(get("cool_timer"), 10) << "waits at its setpoint";
    run_for(20);
    ASSERT_EQ(m_model.batch_stage(), BatchStage::Cool);
    EXPECT_EQ(get("dry_timer"), 0);
    run_for(10);
    ASSERT_EQ(m_model.batch_stage(), BatchStage::Unload);
    EXPECT_TRUE(bit(off::run_flags, 6));
    run_for(10);
    EXPECT_EQ(m_model.batch_stage(), BatchStage::Fill);
    EXPECT_EQ(get("batch_count"), 1);
    EXPECT_EQ(get("dry_timer"), 20) << "reloaded for the next batch";
    EXPECT_GT(get("batch_avg_incoming_moisture"), 150);
}

// The model reads its state from the image at each step. A temperature written while stopped cools
// from 300, and a running dry_timer set to 42 counts on from 42 to about 40 after 2 s.
TEST_F(DryerModelTest, ValuesWrittenFromOutsideAreWhereTheModelCarriesOn)
{
    set("plenum_1_temperature", 300);
    set("cool_down_timer", 100);
    run_for(1);
    auto t = get("plenum_1_temperature");
    EXPECT_LE(t, 300);
    EXPECT_GE(t, 295) << "cools from 300, does not jump back to ambient";

    set("drying_mode", 1);
    set("load_startup_delay", 0);
    set("dry_timer_setpoint", 300);
    m_model.start();
    run_for(25);
    ASSERT_EQ(m_model.batch_stage(), BatchStage::Dry);
    set("dry_timer", 42); // the panel reloads the running timer
    run_for(2);
    EXPECT_NEAR(static_cast<double>(get("dry_timer")), 40, 1);
}

// Staged batch criteria decide when the dry stage ends.
TEST_F(DryerModelTest, BatchCriteriaEndTheDryStage)
{
    struct Case {
        const char* what;
        std::uint8_t options;
        std::int64_t grain_setpoint;
        double seconds;
        bool ended;
    };
    // The option bits choose the criteria: 0x10 is time, 0x20 is temperature and 0x40 is moisture.
    // With 0x30, both time and temperature must be met.
    const Case cases[] = {
        { "TIME: the timer, whatever the grain", 0x10, 200, 25, true },
        { "TEMPERATURE: not before the grain is warm", 0x20, 200, 25, false },
        { "TEMPERATURE: once it is", 0x20, 70, 200, true },
        { "TIME and TEMPERATURE: the timer alone is not enough", 0x30, 200, 25, false },
        { "MOISTURE: not while the grain is wet", 0x40, 200, 10, false },
        { "MOISTURE: once it is dry", 0x40, 200, 300, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own image and model, so no stage or timer carries over between cases.
        link::ImageBytes image {};
        DryerModel model(image);
        model.load_defaults();
        // ASSERT_TRUE here returns only from the lambda.
        auto put = [&](const char* field, std::int64_t value) {
            std::string error;
            auto target = resolve_target(field, &error);
            ASSERT_TRUE(target) << error;
            write_target(image, *target, value);
        };
        auto run = [&](double seconds) {
            for (double t = 0; t < seconds; t += 0.1)
                model.advance(0.1);
        };
        put("drying_mode", 1);
        put("option_flags", c.options);
        put("grain_temp_setpoint", c.grain_setpoint);
        put("dry_timer_setpoint", 20);
        put("load_startup_delay", 0);
        model.start();
        run(25); // filled
        ASSERT_EQ(model.batch_stage(), BatchStage::Dry);
        run(c.seconds);
        // ended means the model has left Dry by the end of the run.
        EXPECT_EQ(model.batch_stage() != BatchStage::Dry, c.ended);
    }
}

// The 5 speed schemes: the speed setpoint plus the bracketed offset of the
// deviation, as the panel's bracketed setup shows it.
TEST_F(DryerModelTest, FiveSpeedSchemesRunOnTheBrackets)
{
    struct Case {
        const char* what;
        std::uint8_t scheme;
        std::int64_t discharge_moisture, grain_temp;
        int step;
        double percent;
    };
    // With speed_offset 50, steps 0 to 4 expect 44, 47, 50, 53 and 56 %. meter_roll_speed is in
    // tenths of RPM, so 50 % of 17.5 RPM reads 87.5, allowing 0.6.
    const Case cases[] = {
        { "moisture at the setpoint", 4, 155, 60, 2, 50 },
        { "wet beyond the inner limit", 4, 165, 60, 1, 47 },
        { "wet beyond the outer limit", 4, 175, 60, 0, 44 },
        { "dry beyond the outer limit", 4, 135, 60, 4, 56 },
        { "temperature hot beyond the inner limit", 5, 155, 117, 3, 53 },
        { "temperature cold beyond the outer limit", 5, 155, 100, 0, 44 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set("mc_scheme", c.scheme);
        set("bracketed_speed_limits[0]", 15); // 1.5 %; 8 degrees below
        set("bracketed_speed_limits[1]", 5);
        set("bracketed_speed_limits[2]", 6);
        set("bracketed_speed_limits[3]", 3);
        set("speed_offset", 50);
        set("grain_temp_setpoint", 110);
        if (c.scheme == 5)
            set("bracketed_speed_limits[0]", 8);
        m_model.start();
        m_model.unload_start(2);
        set("discharge_moisture", c.discharge_moisture);
        set("grain_temp_1", c.grain_temp);
        // One step is enough for the model to choose the speed step from the readings just
        // written.
        run_for(0.1);
        EXPECT_EQ(m_image[off::mc_speed_step] & 0x07, c.step);
        EXPECT_NEAR(static_cast<double>(get("meter_roll_speed")), c.percent / 100 * 17.5 * 10, 0.6);
    }
}

// Calibration offsets are added to the readings at the next steps: -5 on discharge_moisture and
// +12 on incoming_grain_temp. Two minutes later the temperature is near 612, with the offset still
// in it.
TEST_F(DryerModelTest, CalibrationOffsetsShowInTheReadingsAtOnce)
{
    run_for(1);
    const auto moisture = get("discharge_moisture");
    const auto temperature = get("incoming_grain_temp");
    set("dry_moisture_offset", -5);
    set("wet_temp_offset", 12);
    run_for(0.2);
    EXPECT_NEAR(static_cast<double>(get("discharge_moisture")), static_cast<double>(moisture - 5), 1);
    EXPECT_NEAR(static_cast<double>(get("incoming_grain_temp")), static_cast<double>(temperature + 12), 1);
    run_for(120);
    EXPECT_NEAR(static_cast<double>(get("incoming_grain_temp")), 600 + 12, 25) << "the offset stays on the reading";

    set("mc_options", 0x01); // upper moisture sensor disabled
    run_for(0.2);
    EXPECT_EQ(get("incoming_moisture"), 0);
    set("mc_options", 0x00);
    run_for(0.2);
    EXPECT_GT(get("incoming_moisture"), 150);
}

// max_grain_temp acts only once the safety switch bit is added to user_settings (0x10 becomes
// 0x30); then warning 3 from node 15 stops the run. The batch part expects warning 2 when the
// temperature criterion is not met within max_drying_time.
TEST_F(DryerModelTest, SafetyLimitsShutTheDryerDown)
{
    set("max_grain_temp", 80);
    set("user_settings", 0x10); // the limit without the safety switch does nothing
    m_model.start();
    run_for(300);
    EXPECT_EQ(m_model.run_state(), RunState::Running);
    set("user_settings", 0x30);
    run_for(300);
    EXPECT_EQ(m_image[off::warning_node_id], 15);
    EXPECT_EQ(m_image[off::warning_id], 3);
    EXPECT_NE(m_model.run_state(), RunState::Running);

    m_model.stop();
    m_model.stop();
    set("drying_mode", 1);
    set("option_flags", 0x20);
    set("grain_temp_setpoint", 200);
    set("max_drying_time", 30);
    set("user_settings", 0x28);
    set("load_startup_delay", 0);
    m_model.start();
    run_for(25);
    ASSERT_EQ(m_model.batch_stage(), BatchStage::Dry);
    run_for(40);
    EXPECT_EQ(m_image[off::warning_id], 2) << "the grain never reached its setpoint in time";
}

// At maximum unload rate, each 15-minute interval lowers every plenum setpoint by 5: 200 to 195 to
// 190, and plenum 2 from 190 to 185. Off the maximum, the setpoints step back up, and turning the
// manager off restores them at once. The extra second carries each run past the interval boundary.
TEST_F(DryerModelTest, PlenumTempManagerStepsTheSetpoints)
{
    set("max_unload_rate", 50);
    set("mc_scheme", 0x04);
    set("speed_offset", 60);
    set("plenum_temp_manager", 0x80 | (0 << 3) | 3); // 15 minutes, 5 degrees
    m_model.start();
    m_model.unload_start(2);
    set("discharge_moisture", 155);
    run_for(15 * 60 + 1);
    EXPECT_EQ(get("plenum_1_setpoint"), 195);
    EXPECT_EQ(get("plenum_2_setpoint"), 185);
    run_for(15 * 60);
    EXPECT_EQ(get("plenum_1_setpoint"), 190);
    set("speed_offset", 30); // off the maximum: back up a step at a time
    run_for(15 * 60 + 1);
    EXPECT_EQ(get("plenum_1_setpoint"), 195);
    set("plenum_temp_manager", 0x00); // off: the rest at once
    run_for(0.2);
    EXPECT_EQ(get("plenum_1_setpoint"), 200);
}

// With the shutdown option, a lasting sampler fault leaves the dryer running through cleaning and
// then raises warning 0x19 after half an hour. With fallback, mc_scheme switches to 0x85 while the
// fault lasts and returns to 0x83 when it clears. A fault lasting past the hour still raises 0x19.
TEST_F(DryerModelTest, ASamplerFaultShutsDownOrFallsBack)
{
    set("sampler_options", 0x80 | (1 << 3)); // enabled, half an hour, shut down
    m_model.start();
    run_for(1);
    EXPECT_TRUE(bit(off::sampler_state, 1)) << "sampling";
    m_model.set_sampler_fault(true);
    run_for(29 * 60);
    EXPECT_TRUE(bit(off::sampler_state, 0)) << "cleaning";
    EXPECT_EQ(m_model.run_state(), RunState::Running);
    run_for(61);
    EXPECT_EQ(m_image[off::warning_id], 0x19);

    m_model.stop();
    m_model.stop();
    m_model.set_sampler_fault(false);
    set("sampler_options", 0x80 | 0x20); // at once, grain temperature control for 1 hour
    set("mc_scheme", 0x83);
    m_model.start();
    m_model.set_sampler_fault(true);
    run_for(1);
    EXPECT_TRUE(m_model.sampler_fallback());
    EXPECT_EQ(m_image[off::mc_scheme], 0x85);
    m_model.set_sampler_fault(false);
    run_for(0.2);
    EXPECT_EQ(m_image[off::mc_scheme], 0x83) << "cleared in time: back to the scheme before";
    m_model.set_sampler_fault(true);
    run_for(3601);
    EXPECT_EQ(m_image[off::warning_id], 0x19);
}

// burner_mode 1 lets the burner go out (bit 1 clear) to hold temperature, while mode 0 only drops
// to low fire (bit 1 set, bit 2 clear). In both modes the fan runs on.
TEST_F(DryerModelTest, OnOffBurnersGoOutWhereHiLoOnesDropToLowFire)
{
    const std::size_t plenum_1 = 5;
    for (std::int64_t mode : { 0, 1 }) {
        SCOPED_TRACE(mode);
        set("burner_mode[1]", mode);
        m_model.start();
        run_for(200);
        bool out = false;
        bool low_fire = false;
        for (int i = 0; i < 600; ++i) {
            run_for(0.1);
            out |= !bit(off::burner_output + plenum_1, 1);
            low_fire |= bit(off::burner_output + plenum_1, 1) && !bit(off::burner_output + plenum_1, 2);
        }
        EXPECT_EQ(out, mode == 1);
        EXPECT_EQ(low_fire, mode == 0);
        EXPECT_TRUE(bit(off::plenum_sensor_flags + plenum_1, 0)) << "the fan runs on";
        m_model.stop();
        m_model.stop();
    }
}

// meter_roll_speed_select 0, 1 and 2 choose the low, medium and high speeds. A two-speed scheme
// chooses by grain temperature against 110, and a three-speed scheme by discharge moisture. With
// 0xC1, low means off, so the speed reads 0. Unload position 1 keeps the normal speed.
TEST_F(DryerModelTest, TwoAndThreeSpeedSchemesChooseTheRunningSpeed)
{
    struct Case {
        const char* what;
        std::uint8_t scheme;
        int unload_position;
        std::int64_t grain_temp;
        std::uint8_t mc_type;
        std::uint8_t select;
        double percent; // of the speeds high 80, med 50, low 20
    };
    const Case cases[] = {
        { "2 speed, grain hot: high", 0x81, 2, 120, 0, 2, 80 },
        { "2 speed, grain cold: low", 0x81, 2, 90, 0, 0, 20 },
        { "ON / OFF, grain cold: off", 0xC1, 2, 90, 0, 0, 0 },
        { "UNLOAD 1 SPEED: normal", 0x81, 1, 120, 0, 1, 50 },
        { "3 speed, wet: low", 0x82, 2, 110, 6, 0, 20 },
        { "3 speed, dry: high", 0x82, 2, 110, 5, 2, 80 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set("mc_scheme", c.scheme);
        set("grain_temp_setpoint", 110);
        set("meter_roll_speed_select", 1);
        m_model.start();
        m_model.unload_start(c.unload_position);
        set("grain_temp_1", c.grain_temp);
        set("discharge_moisture", c.mc_type == 6 ? 175 : c.mc_type == 5 ? 135 : 155);
        run_for(0.3);
        EXPECT_EQ(m_image[off::meter_roll_speed_select], c.select);
        EXPECT_NEAR(static_cast<double>(link::StatusImage(m_image).meter_roll_speed()), c.percent / 100 * 17.5 * 10, 0.6);
        // The unload is stopped so that the next case starts a fresh one.
        m_model.unload_stop();
    }
}

}
}
