// The setup screens against dryer-sim, through the automation socket as an
// operator would use them: open a selection window, open an editor, type,
// accept, and see the board take the value and the panel show its echo.

#include "panel_and_sim.h"
#include "support/frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace halcyr::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kDegree = "\u00B0";

class SetupEndToEnd : public PanelAndSim {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(start_frozen_sim());
        ASSERT_NO_FATAL_FAILURE(start_panel_and_wait());
    }

    bool shows(const std::string& window, const std::string& text)
    {
        return m_panel.texts(window).find("\"" + text + "\"") != std::string::npos;
    }

    // Whether a request frame carried this parameter item.
    bool board_received(std::uint16_t id, const std::vector<std::uint8_t>& value)
    {
        const std::vector<LoggedFrame> frames = m_sim.frames();
        return std::any_of(frames.begin(), frames.end(), [&](const LoggedFrame& f) { return carries_item(f, id, value); });
    }

    // TEMPS, once the plenum panel shows `reported`.
    void open_temps(const std::string& reported)
    {
        click(0x8802);
        ASSERT_TRUE(eventually([&] { return m_panel.window_visible("TEMP_SELECT_WINDOW"); }, 5s));
        ASSERT_TRUE(eventually([&] { return shows("PLENUM_SETPOINT_CHILD_WINDOW", reported); }, 5s))
            << m_panel.texts("PLENUM_SETPOINT_CHILD_WINDOW");
    }

    // Plenum 1, the keys, ACCEPT.
    void edit_plenum_1(const std::vector<int>& keys)
    {
        click(34853);
        ASSERT_TRUE(eventually([&] { return m_panel.window_visible("TEMPERATURE_EDITOR_DIALOG"); }, 5s));
        for (int key : keys)
            click(key);
        click(1013);
    }
    bool editor_closed()
    {
        return eventually([&] { return !m_panel.window_visible("TEMPERATURE_EDITOR_DIALOG"); }, 5s);
    }
};

TEST_F(SetupEndToEnd, PlenumSetpointTypedInFahrenheitReachesTheBoardAndComesBack)
{
    sim("set plenum_1_setpoint 180");
    open_temps(std::string(" 180 ") + kDegree + "F ");
    edit_plenum_1({ 1003, 1012, 1002 }); // 1 9 0
    ASSERT_TRUE(editor_closed());
    EXPECT_TRUE(eventually([&] { return board_received(69, { 190, 0 }); }, 5s));
    EXPECT_TRUE(eventually([&] { return shows("PLENUM_SETPOINT_CHILD_WINDOW", std::string(" 190 ") + kDegree + "F "); }, 5s))
        << m_panel.texts("PLENUM_SETPOINT_CHILD_WINDOW");

    // Exit brings the home screen back.
    click(34837);
    EXPECT_TRUE(eventually([&] { return !m_panel.window_visible("TEMP_SELECT_WINDOW"); }, 5s));
    for (const char* w : { "DRYER_PIC_WINDOW", "DRYER_RIGHT_STATUS_BAR_WINDOW", "BUTTON_BAR_WINDOW", "CUSTOM_VIEW_WINDOW" })
        EXPECT_TRUE(m_panel.window_visible(w)) << w;
}

TEST_F(SetupEndToEnd, PlenumSetpointTypedInCelsiusIsSentInFahrenheit)
{
    sim("set plenum_1_setpoint 180");
    sim("set user_settings 128");
    // 87 C is 188 F; the rise that makes 190 F show as 87 C again adds 2.
    open_temps(std::string("  82 ") + kDegree + "C ");
    edit_plenum_1({ 1010, 1005 }); // 8 7
    ASSERT_TRUE(editor_closed());
    EXPECT_TRUE(eventually([&] { return board_received(69, { 190, 0 }); }, 5s));
    EXPECT_TRUE(eventually([&] { return shows("PLENUM_SETPOINT_CHILD_WINDOW", std::string("  87 ") + kDegree + "C "); }, 5s))
        << m_panel.texts("PLENUM_SETPOINT_CHILD_WINDOW");
}

TEST_F(SetupEndToEnd, OutOfRangeTemperatureAsksOnceAndSendsNothing)
{
    sim("set plenum_1_setpoint 180");
    open_temps(std::string(" 180 ") + kDegree + "F ");
    edit_plenum_1({ 1007, 1009, 1003 }); // 2 5 1
    ASSERT_TRUE(eventually([&] { return m_panel.command("prompt") != "ok none"; }, 5s));
    EXPECT_NE(m_panel.command("prompt").find("The value entered is out of range."), std::string::npos);
    ASSERT_EQ(m_panel.command("answer ok").substr(0, 2), "ok");
    EXPECT_TRUE(editor_closed());
    EXPECT_EQ(m_panel.command("prompt"), "ok none");
    EXPECT_FALSE(board_received(69, { 251, 0 }));
}

TEST_F(SetupEndToEnd, TimerDefaultReachesTheBoard)
{
    sim("set load_startup_delay 300");
    click(0x8801);
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("TIMER_SELECT_WINDOW"); }, 5s));
    click(34832);
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("TIMER_EDITOR_DIALOG"); }, 5s));
    click(1066); // DEFAULT
    click(1090); // ACCEPT
    EXPECT_TRUE(eventually([&] { return board_received(31, { 2, 0 }); }, 5s));
    EXPECT_TRUE(eventually([&] { return shows("LOAD_DELAY_CHILD_WINDOW", "002 Minutes"); }, 5s)) << m_panel.texts("LOAD_DELAY_CHILD_WINDOW");
    click(34836);
    EXPECT_TRUE(eventually([&] { return !m_panel.window_visible("TIMER_SELECT_WINDOW"); }, 5s));
    EXPECT_TRUE(m_panel.window_visible("BUTTON_BAR_WINDOW"));
}

// How many request frames carried this parameter item.
std::size_t frames_with(const std::vector<LoggedFrame>& frames, std::uint16_t id, const std::vector<std::uint8_t>& value)
{
    return static_cast<std::size_t>(
        std::count_if(frames.begin(), frames.end(), [&](const LoggedFrame& f) { return carries_item(f, id, value); }));
}

TEST_F(SetupEndToEnd, SetupMenusSwitchUnitsAndExitHome)
{
    click(0x8803);
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("SETUP_SELECTION_WINDOW"); }, 5s));
    EXPECT_FALSE(m_panel.window_visible("BUTTON_BAR_WINDOW"));
    click(36977); // Extended Setup
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("EXTENDED_SETUP_SELECTION_WINDOW_NEW"); }, 5s));
    EXPECT_FALSE(m_panel.window_visible("SETUP_SELECTION_WINDOW"));

    click(36985); // Temp Scale
    ASSERT_TRUE(eventually([&] { return m_panel.command("prompt") != "ok none"; }, 5s));
    EXPECT_NE(m_panel.command("prompt").find("SWITCH TO SI UNITS OF MEASURE"), std::string::npos);
    ASSERT_EQ(m_panel.command("answer yes").substr(0, 2), "ok");
    EXPECT_TRUE(eventually([&] { return board_received(266, { 0x80 }); }, 5s));
    EXPECT_TRUE(eventually([&] { return m_sim.command("get user_settings") == "ok 128"; }, 5s)) << m_sim.command("get user_settings");

    click(36980); // Exit to the hardware setup menu
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("SETUP_SELECTION_WINDOW"); }, 5s));
    EXPECT_FALSE(m_panel.window_visible("EXTENDED_SETUP_SELECTION_WINDOW_NEW"));
    click(34879); // Exit to the home screen
    EXPECT_TRUE(eventually([&] { return !m_panel.window_visible("SETUP_SELECTION_WINDOW"); }, 5s));
    for (const char* w : { "DRYER_PIC_WINDOW", "DRYER_RIGHT_STATUS_BAR_WINDOW", "BUTTON_BAR_WINDOW" })
        EXPECT_TRUE(m_panel.window_visible(w)) << w;
}

TEST_F(SetupEndToEnd, SaveSettingsGoesOutInOneFrame)
{
    click(0x8803);
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("SETUP_SELECTION_WINDOW"); }, 5s));
    click(36977);
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("EXTENDED_SETUP_SELECTION_WINDOW_NEW"); }, 5s));
    click(36989); // USER SAVED DEFAULTS
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("USER_SETTINGS_DIALOG"); }, 5s));
    click(2); // SAVE SETTINGS
    EXPECT_TRUE(eventually([&] { return !m_panel.window_visible("USER_SETTINGS_DIALOG"); }, 5s));
    ASSERT_TRUE(eventually([&] { return board_received(266, { 0x02 }); }, 5s));
    ASSERT_TRUE(m_sim.wait_for_frames(4));
    EXPECT_EQ(frames_with(m_sim.frames(), 266, { 0x02 }), 1u);
}

TEST_F(SetupEndToEnd, HeldDryButtonAsksToReloadTheTimer)
{
    sim("set dry_timer_setpoint 25:30");
    sim("mode batch");
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("BATCH_DRYING_WINDOW"); }, 5s));
    ASSERT_TRUE(eventually([&] { return shows("BATCH_DRYING_WINDOW", "25 Min 30 Sec"); }, 5s)) << m_panel.texts("BATCH_DRYING_WINDOW");
    // A click opens the editor on the set time.
    click(36958);
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("TIMER_EDITOR_DIALOG"); }, 5s));
    click(1089); // CANCEL
    ASSERT_TRUE(eventually([&] { return !m_panel.window_visible("TIMER_EDITOR_DIALOG"); }, 5s));

    // A hold asks instead, and letting go after the question opens nothing.
    ASSERT_EQ(m_panel.command("press 36958").substr(0, 2), "ok");
    ASSERT_TRUE(eventually([&] { return m_panel.command("prompt") != "ok none"; }, 5s));
    EXPECT_NE(m_panel.command("prompt").find("Reload DRY TIMER with 25 minutes and 30 seconds?"), std::string::npos)
        << m_panel.command("prompt");
    ASSERT_EQ(m_panel.command("release 36958").substr(0, 2), "ok");
    ASSERT_EQ(m_panel.command("answer yes").substr(0, 2), "ok");
    EXPECT_TRUE(eventually([&] { return board_received(9, { 25, 30 }); }, 5s));
    EXPECT_FALSE(m_panel.window_visible("TIMER_EDITOR_DIALOG"));
}

// STAGED BATCH sends the mode and its scheme at once; once the setup menus
// are left the home screen shows the batch timers the board now runs.
TEST_F(SetupEndToEnd, StagedBatchTravelsAtOnceAndTheLayoutFollowsTheEcho)
{
    click(0x8803); // SETUP
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("SETUP_SELECTION_WINDOW"); }, 5s));
    click(34865); // Drying Mode
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("DRYING_MODE_SELECT_DIALOG"); }, 5s));
    click(1299); // STAGED BATCH
    EXPECT_TRUE(eventually([&] { return board_received(8, { 1 }) && board_received(187, { 6 }); }, 5s));
    EXPECT_TRUE(eventually([&] { return m_sim.command("get drying_mode") == "ok 1"; }, 5s));
    EXPECT_TRUE(m_panel.window_visible("DRYING_MODE_SELECT_DIALOG")) << "before ACCEPT";
    EXPECT_FALSE(m_panel.window_visible("BATCH_DRYING_WINDOW")) << "not while the setup menus are open";
    click(1008); // ACCEPT
    ASSERT_TRUE(eventually([&] { return !m_panel.window_visible("DRYING_MODE_SELECT_DIALOG"); }, 5s));
    click(34879); // Exit
    EXPECT_TRUE(eventually([&] { return m_panel.window_visible("BATCH_DRYING_WINDOW"); }, 5s));
    EXPECT_FALSE(m_panel.window_visible("AVERAGE_VALUES_WINDOW"));
}

// MISC with moisture 5 speed opens the moisture setpoint; the keypad's
// entry reaches the board in tenths and the screen shows the echo.
TEST_F(SetupEndToEnd, AMoistureSetpointTypedOnTheKeypadReachesTheBoardInTenths)
{
    sim("set mc_scheme 4");
    sim("set moisture_setpoint 155");
    // MISC decides by the scheme the panel has seen.
    ASSERT_TRUE(eventually([&] { return shows("DRYER_PIC_WINDOW", "5 SPEED"); }, 5s)) << m_panel.texts("DRYER_PIC_WINDOW");
    click(0x8805); // MISC
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("MOISTURE_SETPOINT_DIALOG"); }, 5s));
    EXPECT_EQ(m_panel.command("text 1146"), "ok \"15.5 %\"");
    click(1157); // MODIFY SETPOINT
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("MOISTURE_KEYPAD_DIALOG"); }, 5s));
    for (int key : { 1163, 1162, 1157 }) // 1 6 7
        click(key);
    click(1168); // ACCEPT
    ASSERT_TRUE(eventually([&] { return !m_panel.window_visible("MOISTURE_KEYPAD_DIALOG"); }, 5s));
    EXPECT_TRUE(eventually([&] { return board_received(199, { 0, 167 }); }, 5s));
    EXPECT_TRUE(eventually([&] { return m_sim.command("get moisture_setpoint") == "ok 167"; }, 5s));
    EXPECT_TRUE(eventually([&] { return m_panel.command("text 1146") == "ok \"16.7 %\""; }, 5s)) << m_panel.command("text 1146");
    click(1045); // EXIT
    EXPECT_TRUE(eventually([&] { return !m_panel.window_visible("MOISTURE_SETPOINT_DIALOG"); }, 5s));
}

// The bracketed setup's defaults go to the board on ACCEPT, and the 5 speed
// scheme chosen before it is the one it shows.
TEST_F(SetupEndToEnd, BracketDefaultsReachTheBoard)
{
    sim("set mc_scheme 1");
    click(0x8803);
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("SETUP_SELECTION_WINDOW"); }, 5s));
    click(34883); // M/C Setup
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("CONTINUOUS_FLOW_SETUP_DIALOG"); }, 5s));
    click(1309); // MOISTURE: moisture 5 speed
    EXPECT_TRUE(eventually([&] { return board_received(187, { 4 }); }, 5s));
    click(1317); // 5 SPEED SETUP
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("BRACKETED_SETUP_DIALOG"); }, 5s));
    click(1246); // SELECT DEFAULTS
    click(1245); // ACCEPT / EXIT
    EXPECT_TRUE(eventually([&] { return board_received(226, { 6 }) && board_received(227, { 3 }); }, 5s));
    EXPECT_TRUE(eventually([&] { return m_sim.command("get bracketed_speed_limits[0]") == "ok 6"; }, 5s));
    click(1008); // ACCEPT of the continuous flow setup
    EXPECT_TRUE(eventually([&] { return !m_panel.window_visible("CONTINUOUS_FLOW_SETUP_DIALOG"); }, 5s));
}

// How many of the panel's visible windows and dialogs are `object_name`.
std::size_t count_windows(PanelProcess& panel, const std::string& object_name)
{
    const std::vector<std::string> all = panel.windows();
    return static_cast<std::size_t>(
        std::count_if(all.begin(), all.end(), [&](const std::string& w) { return w.rfind(object_name + " ", 0) == 0; }));
}

// A push of the knob opens the metering roll screen; pushes while it is
// open add nothing, neither at once nor after it has closed.
// Screens that load what the board reports open only once the panel has it.
void wait_for_the_board(PanelProcess& panel)
{
    ASSERT_TRUE(eventually([&] { return panel.texts("CUSTOM_VIEW_WINDOW").find("PLENUM 1") != std::string::npos; }, 10s))
        << panel.texts("CUSTOM_VIEW_WINDOW");
}

TEST_F(SetupEndToEnd, AKnobPushOpensTheMeteringRollScreenOnce)
{
    sim("set mc_scheme 0x81"); // 2 speed, the knob adjusting high and low
    wait_for_the_board(m_panel); // a push before the first image is where the knob stands
    sim("knob-push");
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("METERING_ROLL_DIALOG"); }, 5s));
    EXPECT_TRUE(eventually([&] { return shows("METERING_ROLL_DIALOG", "HIGH SP"); }, 5s)) << m_panel.texts("METERING_ROLL_DIALOG");
    sim("knob-push");
    sim("knob-push");
    ASSERT_TRUE(m_sim.wait_for_frames(4));
    EXPECT_EQ(count_windows(m_panel, "METERING_ROLL_DIALOG"), 1u);

    // The knob turns the high speed; the screen follows, ACCEPT makes it the setpoint.
    sim("set meter_roll_knob[0] 2");
    sim("knob right 5");
    EXPECT_TRUE(eventually([&] { return shows("METERING_ROLL_DIALOG", "850"); }, 5s)) << m_panel.texts("METERING_ROLL_DIALOG");
    click(1043); // ACCEPT / EXIT
    EXPECT_TRUE(eventually([&] { return !m_panel.window_visible("METERING_ROLL_DIALOG"); }, 5s));
    EXPECT_TRUE(eventually([&] { return m_sim.command("get meter_roll_high_speed") == "ok 85"; }, 5s))
        << m_sim.command("get meter_roll_high_speed");
    ASSERT_TRUE(m_sim.wait_for_frames(4));
    EXPECT_EQ(count_windows(m_panel, "METERING_ROLL_DIALOG"), 0u) << "no push was kept for later";

    // Closed, the next push opens it again.
    sim("knob-push");
    EXPECT_TRUE(eventually([&] { return m_panel.window_visible("METERING_ROLL_DIALOG"); }, 5s));
    click(1044); // CANCEL / EXIT
    EXPECT_TRUE(eventually([&] { return !m_panel.window_visible("METERING_ROLL_DIALOG"); }, 5s));
}

// The speeds set on the touch screen, 15 % tracking switched off in the
// metering roll screen: the block of speeds that goes with it stops going
// out once the board has taken it, with no screen open.
TEST_F(SetupEndToEnd, TrackingSwitchedOffOnTheTouchScreenEndsItsBlockOnTheEcho)
{
    sim("set mc_scheme 0x22"); // 3 speed, 15 % tracking
    wait_for_the_board(m_panel);
    click(0x8803); // SETUP
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("SETUP_SELECTION_WINDOW"); }, 5s));
    click(36977); // Extended Setup
    click(36978); // System Diagnostics
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("DIAGNOSTICS_DIALOG"); }, 5s)) << m_panel.command("windows");
    click(1046); // Set MR Speed Via Screen
    ASSERT_TRUE(prompt_shows("touch screen"));
    answer("yes");
    click(1043); // Exit
    click(36980); // Extended menu Exit
    click(34879); // Exit to the home screen
    ASSERT_TRUE(eventually([&] { return !m_panel.window_visible("SETUP_SELECTION_WINDOW"); }, 5s));

    click(0x8805); // MISC: asks whether to set the metering speed
    ASSERT_TRUE(prompt_shows("metering rolls speed"));
    answer("yes");
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("METERING_ROLL_DIALOG"); }, 5s));
    click(1049); // 15% HI/LOW TRACKING: off at once
    EXPECT_TRUE(eventually([&] { return m_sim.command("get mc_scheme") == "ok 2"; }, 5s)) << m_sim.command("get mc_scheme");
    click(1044); // CANCEL / EXIT
    ASSERT_TRUE(eventually([&] { return !m_panel.window_visible("METERING_ROLL_DIALOG"); }, 5s));

    auto block_frames_since = [&](double since) {
        std::size_t n = 0;
        for (const LoggedFrame& f : m_sim.frames())
            if (f.time >= since && f.bytes.size() > 5) {
                for (const Item& i : request_items(f.bytes))
                    if (i.id == 159 && i.value.size() == 4)
                        ++n;
            }
        return n;
    };
    ASSERT_TRUE(eventually([&] { return block_frames_since(0) > 0; }, 5s)) << "the block went out";
    std::this_thread::sleep_for(2s); // the board has long echoed it
    const double later = m_sim.frames().back().time;
    std::this_thread::sleep_for(3s); // about eight more frames
    EXPECT_EQ(block_frames_since(later), 0u);
}

TEST_F(SetupEndToEnd, AnUnloadRateSetInUnloadParametersReachesTheBoard)
{
    sim("set max_unload_rate 80");
    wait_for_the_board(m_panel);
    click(0x8803);
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("SETUP_SELECTION_WINDOW"); }, 5s));
    click(36974); // Unload Parameters
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("UNLOAD_PARAMETERS_DIALOG"); }, 5s));
    EXPECT_TRUE(eventually([&] { return m_panel.command("text 1146") == "ok \"2250\""; }, 5s)) << m_panel.command("text 1146");
    for (int i = 0; i < 5; ++i)
        click(1300); // INCREASE of the maximum
    EXPECT_EQ(m_panel.command("text 1147"), "ok \"85\"");
    EXPECT_EQ(m_panel.command("text 1146"), "ok \"2391\"");
    click(1008); // ACCEPT
    EXPECT_TRUE(eventually([&] { return !m_panel.window_visible("UNLOAD_PARAMETERS_DIALOG"); }, 5s));
    EXPECT_TRUE(eventually([&] { return board_received(206, { 0, 85 }); }, 5s));
    EXPECT_TRUE(eventually([&] { return m_sim.command("get max_unload_rate") == "ok 85"; }, 5s)) << m_sim.command("get max_unload_rate");
}

// The knob's push toggle stands either way when the panel starts: a panel
// that starts with it set opens no screen, and the first push after opens it.
class StartUpEndToEnd : public PanelAndSim { };

TEST_F(StartUpEndToEnd, TheKnobToggleStandingAtStartOpensNoScreen)
{
    ASSERT_NO_FATAL_FAILURE(start_frozen_sim());
    sim("set mc_scheme 0x81");
    sim("knob-push"); // the toggle is now set
    ASSERT_EQ(m_sim.image()[159] & 0x80, 0x80);
    ASSERT_NO_FATAL_FAILURE(start_panel_and_wait());
    wait_for_the_board(m_panel);
    std::this_thread::sleep_for(1s); // several more images
    EXPECT_FALSE(m_panel.window_visible("METERING_ROLL_DIALOG"));

    sim("knob-push");
    EXPECT_TRUE(eventually([&] { return m_panel.window_visible("METERING_ROLL_DIALOG"); }, 5s));
    click(1044); // CANCEL / EXIT
}

// The defaults switch raises its reminder once, whatever else byte 188
// does meanwhile; after EXIT the switch brings it back no more.
TEST_F(SetupEndToEnd, TheDefaultsSwitchReminderComesOnceAndGoesForTheRun)
{
    sim("defaults on");
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("DEFAULTS_SWITCH_DIALOG"); }, 5s));
    sim("start"); // dryer_flags changes again with the switch still on
    ASSERT_TRUE(m_sim.wait_for_frames(4));
    EXPECT_EQ(count_windows(m_panel, "DEFAULTS_SWITCH_DIALOG"), 1u);
    click(1101); // EXIT
    EXPECT_TRUE(eventually([&] { return !m_panel.window_visible("DEFAULTS_SWITCH_DIALOG"); }, 5s));
    sim("defaults off");
    sim("defaults on");
    ASSERT_TRUE(m_sim.wait_for_frames(4));
    EXPECT_FALSE(m_panel.window_visible("DEFAULTS_SWITCH_DIALOG"));
}

// Dryer Model shows with the DIP switch's AUX position; the fuel chosen
// there reaches the board on ACCEPT.
TEST_F(SetupEndToEnd, TheHardwareSetupSendsWhatChanged)
{
    sim("set switch_inputs[4] 4");
    wait_for_the_board(m_panel);
    click(0x8803);
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("SETUP_SELECTION_WINDOW"); }, 5s));
    click(36977); // Extended Setup
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("EXTENDED_SETUP_SELECTION_WINDOW_NEW"); }, 5s));
    click(36982); // Dryer Model
    ASSERT_TRUE(eventually([&] { return m_panel.window_visible("HARDWARE_SETUP_DIALOG"); }, 5s));
    click(1011); // Fuel SELECT: LP to Natural Gas
    click(1013); // ACCEPT/EXIT
    EXPECT_TRUE(eventually([&] { return !m_panel.window_visible("HARDWARE_SETUP_DIALOG"); }, 5s));
    EXPECT_TRUE(eventually([&] { return m_sim.command("get fuel_type") == "ok 1"; }, 5s)) << m_sim.command("get fuel_type");
    EXPECT_FALSE(board_received(3, { 1 })) << "the fan/heaters were not touched";
}

}
}
