/*
 * Builds the dryer hardware setup screen over a HardwareSetup model, in one of two layouts. The
 * dialog size follows kv_series() in the live status image, while the layout follows the model's
 * layout(). Each option group is a frame, a SELECT button that calls the model and the option
 * indicators that add_option_group places. The KV layout leaves out the modules, load system and
 * roll size groups and fills the length group with the KV model list. ACCEPT/EXIT accepts the
 * model, calls the session's hardware_changed hook if one is set, and closes.
 */
#include "setup/qt/hardware_setup_dialog.h"

namespace halcyr::setup {

namespace {

using H = HardwareSetup;

constexpr int kSelectWidth = 80;
constexpr int kSelectHeight = 36;
constexpr int kRowHeight = 25;

// Copies by length, so the view does not need to end in a null character.
QString text_of(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// Where each group goes in each layout.
struct Places {
    QRect fans, modules, load, fuel, length, rolls, sampler, accept;
};
// The rectangles are listed in field order: fans, modules, load, fuel, length, rolls, sampler,
// accept.
constexpr Places kTemplatePlaces {
    { 10, 4, 200, 170 }, { 220, 4, 190, 108 }, { 420, 4, 195, 108 }, { 220, 116, 395, 92 }, { 220, 212, 395, 160 },
    { 10, 178, 200, 62 }, { 10, 244, 200, 110 }, { 10, 362, 200, 44 },
};
// The modules, load and rolls places are left empty; the KV branch never adds those groups.
constexpr Places kKvPlaces {
    { 10, 4, 200, 90 }, {}, {}, { 220, 4, 395, 92 }, { 220, 100, 395, 160 }, {}, { 10, 98, 200, 110 }, { 10, 216, 200, 44 },
};
constexpr QSize kKvSize { 620, 266 };

// The compact layout is also a smaller dialog.
QSize size_for(const link::LinkState& link)
{
    return link.live_image().kv_series() ? kKvSize : HardwareSetupDialog::kSize;
}

}

HardwareSetupDialog::HardwareSetupDialog(SetupContext services, QWidget* owner)
    : SetupDialog({ { QStringLiteral("HARDWARE_SETUP_DIALOG"), H::kDialogId, QStringLiteral("DRYER HARDWARE SETUP - 05 "), size_for(services.link_state) } },
          services,
          owner)
    , m_model(services.link_state)
{
    // From here on the layout follows the model's view of the dryer, while the dialog size above
    // follows the status image.
    const bool kv = m_model.layout() == HardwareLayout::KvModel;
    const Places& p = kv ? kKvPlaces : kTemplatePlaces;

    // On a KV series dryer only One and Three fans are left: two rows.
    add_option_group(H::kFanHeaterGroup, text_of(H::kFanHeaterCaption), p.fans, H::kFanHeaterSelectId, [this] { m_model.select_fan_heaters(); },
        HardwareSetup::fan_heaters(), kv ? 2 : 5, 95);
    // Three is placed at column 0, row 1: x = frame left + 100 and y = frame top + 22 + 25. With
    // the KV frame at (10, 4) that is (110, 51).
    if (kv) {
        // Three moves up beside One; Two, Four and Six stay hidden.
        ui::find_control(client(), H::kThreeFanHeaters)->move(p.fans.left() + 100, p.fans.top() + 22 + kRowHeight);
    } else {
        add_option_group(H::kModulesGroup, QStringLiteral("Number Modules"), p.modules, H::kModulesSelectId, [this] { m_model.select_modules(); },
            HardwareSetup::modules(), 3, 90);
        add_option_group(H::kLoadGroup, QStringLiteral("Load System"), p.load, H::kLoadSelectId, [this] { m_model.select_load_system(); },
            HardwareSetup::load_system(), 3, 93);
        add_group(H::kRollSizeGroup, QStringLiteral("Meter Roll Size"), p.rolls);
        add_indicator(H::kFourInchRolls, QStringLiteral("4 inch"), { p.rolls.left() + 15, p.rolls.top() + 26, 85, 22 });
        add_indicator(H::kSevenInchRolls, QStringLiteral("7 inch"), { p.rolls.left() + 105, p.rolls.top() + 26, 85, 22 });
    }
    // Fuel uses 2 rows in 140-pixel columns, so each pair of options fills one column.
    add_option_group(H::kFuelGroup, QStringLiteral("Fuel"), p.fuel, H::kFuelSelectId, [this] { m_model.select_fuel(); }, HardwareSetup::fuel(), 2,
        140);
    // Both the caption and the option list change with the layout, but the ids and the select call
    // stay the same.
    add_option_group(H::kLengthGroup, text_of(kv ? H::kKvModelCaption : H::kLengthCaption), p.length, H::kLengthSelectId,
        [this] { m_model.select_length(); }, kv ? HardwareSetup::kv_models() : HardwareSetup::lengths(), 5, 95);

    add_group(H::kSamplerGroup, QStringLiteral("Moisture Sampler"), p.sampler);
    add_button(H::kSamplerSelectId, QStringLiteral("SELECT"), { p.sampler.left() + 10, p.sampler.top() + 24, kSelectWidth, kSelectHeight }, [this] {
        // The model returns a question only when the choice needs confirming. The answer then goes
        // to enable_cycled_sampler; with no question, nothing more happens here.
        if (std::optional<Question> question = m_model.select_cycled_sampler())
            ask(*question, [this](platform::PromptAnswer answer) { m_model.enable_cycled_sampler(answer); });
    });
    add_indicator_box(H::kCycledSamplerBox, QStringLiteral("Enable Cycled Mode"), { p.sampler.left() + 10, p.sampler.top() + 70, 185, 24 });

    add_button(H::kAcceptId, QStringLiteral("ACCEPT/EXIT"), p.accept, [this] {
        m_model.accept();
        // The hook may be unset, so it is checked first. It runs after accept, so a listener sees
        // the stored hardware.
        if (session().hardware_changed)
            session().hardware_changed();
        done(Accepted);
    }, 18);
}

void HardwareSetupDialog::add_option_group(int group_id, const QString& caption, const QRect& frame, int select_id, std::function<void()> select,
    const OptionGroup& options, int rows, int column_width)
{
    add_group(group_id, caption, frame);
    add_button(select_id, QStringLiteral("SELECT"), { frame.left() + 10, frame.top() + 24, kSelectWidth, kSelectHeight }, std::move(select));
    // Options fill each column from top to bottom. Example with rows 3 and width 90: i = 4 is
    // column 1, row 1, at x = left + 190, y = top + 47, 86 pixels wide.
    int i = 0;
    for (const Option& o : options.options()) {
        const int column = i / rows;
        const int row = i % rows;
        add_indicator(o.indicator, text_of(o.label),
            { frame.left() + 100 + column * column_width, frame.top() + 22 + row * kRowHeight, column_width - 4, 22 });
        ++i;
    }
}

}
