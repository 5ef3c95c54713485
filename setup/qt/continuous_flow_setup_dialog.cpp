/*
 * Builds the continuous flow setup screen on a SetupDialog bound to
 * link::View::ContinuousFlowSetup. Leaving::ByItsButtons means it is left only through its own
 * buttons. Scheme buttons pass numbers to choose_scheme, and other buttons toggle model settings.
 * The 5 SPEED SETUP button opens the bracketed setup as an owned child, and MAX GRAIN TEMP runs
 * the temperature editor on max_grain_temp. ACCEPT commits through the model and then closes.
 */
#include "setup/qt/continuous_flow_setup_dialog.h"

#include "setup/qt/bracketed_setup_dialog.h"
#include "setup/qt/temperature_editor_dialog.h"

namespace halcyr::setup {

namespace {
using C = ContinuousFlowSetup;
}

ContinuousFlowSetupDialog::ContinuousFlowSetupDialog(SetupContext services, QWidget* owner)
    : SetupDialog({ { QStringLiteral("CONTINUOUS_FLOW_SETUP_DIALOG"), C::kDialogId, QStringLiteral("CONTINUOUS FLOW SETUP - 08"),
                        kSize, kSetupDialogPlacement },
                      link::View::ContinuousFlowSetup, std::nullopt, Leaving::ByItsButtons },
          services, owner)
    , m_model(services.link_state)
{
    // TEMPERATURE passes the same scheme number as 2 SPEED (1), and MOISTURE passes the same as
    // the moisture 5 SPEED (4).
    add_button(C::kTemperatureId, QStringLiteral("TEMPERATURE"), { 10, 8, 150, 36 }, [this] { m_model.choose_scheme(1); });
    add_indicator(C::kTemperatureIndicator, QStringLiteral("TEMPERATURE"), { 170, 16, 130, 20 });
    add_button(C::kMoistureId, QStringLiteral("MOISTURE"), { 310, 8, 150, 36 }, [this] { m_model.choose_scheme(4); });
    add_indicator(C::kMoistureIndicator, QStringLiteral("MOISTURE"), { 470, 16, 120, 20 });

    add_group(C::kTemperatureGroup, QStringLiteral("Temperature Options"), { 10, 52, 285, 108 });
    add_button(C::kTwoSpeedId, QStringLiteral("2 SPEED"), { 20, 74, 110, 34 }, [this] { m_model.choose_scheme(1); });
    add_indicator(C::kTwoSpeedIndicator, QStringLiteral("2 SPEED"), { 145, 81, 140, 20 });
    // The two 5 SPEED buttons differ: the temperature one passes 5, the moisture one 4.
    add_button(C::kTempFiveSpeedId, QStringLiteral("5 SPEED"), { 20, 116, 110, 34 }, [this] { m_model.choose_scheme(5); });
    add_indicator(C::kTempFiveSpeedIndicator, QStringLiteral("5 SPEED"), { 145, 123, 140, 20 });

    add_group(C::kMoistureGroup, QStringLiteral("Moisture Options"), { 305, 52, 285, 108 });
    add_button(C::kVariableId, QStringLiteral("VARIABLE"), { 315, 74, 110, 34 }, [this] { m_model.choose_scheme(3); });
    add_indicator(C::kVariableIndicator, QStringLiteral("VARIABLE"), { 440, 81, 140, 20 });
    add_button(C::kMoistureFiveSpeedId, QStringLiteral("5 SPEED"), { 315, 116, 110, 34 }, [this] { m_model.choose_scheme(4); });
    add_indicator(C::kMoistureFiveSpeedIndicator, QStringLiteral("5 SPEED"), { 440, 123, 140, 20 });

    add_group(C::kFiveSpeedGroup, QStringLiteral("5 Speed Setup"), { 10, 166, 285, 108 });
    add_button(C::kAutoCenteringId, QStringLiteral("AUTO CENTERING"), { 20, 188, 150, 34 }, [this] { m_model.toggle_auto_centering(); });
    add_indicator_box(C::kAutoCenteringBox, QStringLiteral("ENABLED"), { 185, 195, 105, 20 });
    add_button(C::kFiveSpeedSetupId, QStringLiteral("5 SPEED SETUP"), { 20, 230, 150, 34 },
        [this] { run_owned(new BracketedSetupDialog(this->services(), this)); });

    add_group(0, QStringLiteral("Upper Moisture Sensor"), { 305, 166, 285, 108 });
    add_button(C::kUpperSensorId, QStringLiteral("SELECT"), { 315, 205, 100, 34 }, [this] { m_model.toggle_upper_sensor(); });
    add_indicator(C::kSensorEnabledIndicator, QStringLiteral("ENABLED"), { 430, 193, 150, 20 });
    add_indicator(C::kSensorDisabledIndicator, QStringLiteral("DISABLED"), { 430, 227, 150, 20 });

    add_group(0, QStringLiteral("Safety Parameters"), { 10, 280, 580, 64 });
    // The button labelled DISABLE calls toggle_safety.
    add_button(C::kSafetyId, QStringLiteral("DISABLE"), { 20, 300, 120, 34 }, [this] { m_model.toggle_safety(); });
    add_button(C::kMaxGrainTempId, QStringLiteral("MAX GRAIN TEMP"), { 160, 300, 170, 34 }, [this] {
        // The model reloads the maximum only when the editor returns true. Otherwise it keeps the
        // value it already had.
        if (run_temperature_editor(this->services(), link::row::max_grain_temp, C::kMaxGrainTempLimits, this))
            m_model.reload_max_grain_temp();
    });
    add_box(C::kMaxGrainTempBox, { 345, 302, 110, 30 });

    // The model commits before done(Accepted) closes the dialog.
    add_button(C::kAcceptId, QStringLiteral("ACCEPT"), { 150, 352, 140, 40 }, [this] {
        m_model.accept();
        done(Accepted);
    });
    // HELP shows the model's static question through ask.
    add_button(C::kHelpId, QStringLiteral("HELP"), { 310, 352, 140, 40 }, [this] { ask(ContinuousFlowSetup::help()); });
}

}
