/*
 * Builds the moisture sampler setup screen: three groups, each with a SELECT button and a column
 * of indicators, one per option of the model's option group, then ACCEPT / OK and HELP. A SELECT
 * only calls into the model, and the refresh run after it sets which indicators are marked. ACCEPT
 * / OK only closes the dialog; it has no commit step of its own.
 */
#include "setup/qt/sampler_setup_dialog.h"

namespace halcyr::setup {

namespace {

using S = SamplerSetup;

}

SamplerSetupDialog::SamplerSetupDialog(SetupContext services, QWidget* owner)
    : SetupDialog({ { QStringLiteral("SAMPLER_SETUP_DIALOG"), S::kDialogId, QStringLiteral("Moisture Sampler Setup"), kSize } }, services, owner)
    , m_model(services.link_state)
{
    // Stacks one indicator per option, `step` pixels apart from `top`; the action group's
    // indicators sit at 26, 54, 82 and so on. Each label is read with its explicit size, so it
    // need not end in a null.
    auto indicators = [this](const OptionGroup& group, int left, int top, int step, int width) {
        for (const Option& o : group.options()) {
            add_indicator(o.indicator, QString::fromUtf8(o.label.data(), static_cast<int>(o.label.size())), { left, top, width, 20 });
            top += step;
        }
    };
    add_group(0, QStringLiteral("Sampler Cleaning Action"), { 10, 4, 540, 82 });
    add_button(S::kActionSelectId, QStringLiteral("SELECT"), { 20, 30, 90, 36 }, [this] { m_model.select_action(); });
    indicators(SamplerSetup::action(), 125, 26, 28, 415);

    add_group(0, QStringLiteral("Action Delay"), { 10, 92, 265, 150 });
    add_button(S::kDelaySelectId, QStringLiteral("SELECT"), { 20, 116, 90, 36 }, [this] { m_model.select_delay(); });
    indicators(SamplerSetup::action_delay(), 125, 112, 30, 145);

    add_group(0, QStringLiteral("Max Grain Temp MC Time"), { 285, 92, 265, 150 });
    add_button(S::kMaxTimeSelectId, QStringLiteral("SELECT"), { 295, 116, 90, 36 }, [this] { m_model.select_max_time(); });
    indicators(SamplerSetup::max_grain_temp_time(), 400, 112, 30, 145);

    add_button(S::kOkId, QStringLiteral("ACCEPT / OK"), { 110, 258, 150, 46 }, [this] { done(Accepted); });
    add_button(S::kHelpId, QStringLiteral("HELP"), { 300, 258, 150, 46 }, [this] { ask(SamplerSetup::help()); });
}

}
