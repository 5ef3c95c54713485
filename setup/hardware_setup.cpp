/*
 * Runs the hardware setup screen over one SetupEdit of six rows: fan/heater index, module index,
 * fuel, load system, dryer length and sampler options. Each SELECT cycles its row, and the
 * fan/heater index is kept within what the module count allows. refresh marks the groups, enables
 * the allowed fan/heater choices and uses either the ordinary layout or the KV model layout,
 * chosen once at construction from the reported KV flag. accept requests what changed, first
 * asking for option_flags with the dual plenum bit cleared unless one fan/heater is chosen.
 */
#include "setup/hardware_setup.h"

#include <algorithm>

namespace halcyr::setup {

namespace {

using H = HardwareSetup;

constexpr std::size_t kFanHeaterRow = link::row::fan_heater_index;
constexpr std::size_t kModulesRow = link::row_of("module_index");
constexpr std::size_t kFuelRow = link::row_of("fuel_type");
constexpr std::size_t kLoadRow = link::row_of("load_system");
constexpr std::size_t kLengthRow = link::row_of("dryer_length_index");
constexpr std::size_t kSamplerRow = link::row::sampler_options;
constexpr int kCycledSamplerBit = 7;
constexpr int kDualPlenumBit = 1;

// Fan/heater indexes.
constexpr int kOne = 0;
constexpr int kTwo = 1;
constexpr int kThree = 2;
constexpr int kFour = 3;
// The stored value is an index, not a count: there is no five, so six is index 4.
constexpr int kSix = 4;

// Option values are the indexes above, not counts.
constexpr Option kFanHeaters[] = {
    { kOne, H::kOneFanHeater, "One" },
    { kTwo, H::kTwoFanHeaters, "Two" },
    { kThree, H::kThreeFanHeaters, "Three" },
    { kFour, H::kFourFanHeaters, "Four" },
    { kSix, H::kSixFanHeaters, "Six" },
};
constexpr Option kModules[] = {
    { 0, H::kOneModule, "One" },
    { 1, H::kTwoModules, "Two" },
    { 2, H::kThreeModules, "Three" },
};
constexpr Option kLoadSystems[] = {
    { 0, 1057, "End Fill" },
    { 1, 1058, "Center Fill" },
    { 2, 1059, "Dual Fill" },
};
constexpr Option kFuels[] = {
    { 0, 1060, "LP" },
    { 1, 1061, "Natural Gas" },
    { 2, 1062, "Vapor" },
    { 3, 1063, "Diesel" },
};
// Lengths and KV models share indexes and indicator ids. Which table refresh uses decides the
// labels shown on the same boxes.
constexpr Option kLengths[] = {
    { 0, H::kLengthIndicators[0], "8 ft" },
    { 1, H::kLengthIndicators[1], "10 ft" },
    { 2, H::kLengthIndicators[2], "12 ft" },
    { 3, H::kLengthIndicators[3], "14 ft" },
    { 4, H::kLengthIndicators[4], "16 ft" },
    { 5, H::kLengthIndicators[5], "18 ft" },
    { 6, H::kLengthIndicators[6], "20 ft" },
    { 7, H::kLengthIndicators[7], "22 ft" },
    { 8, H::kLengthIndicators[8], "24 ft" },
    { 9, H::kLengthIndicators[9], "26 ft" },
    { 10, H::kLengthIndicators[10], "28 ft" },
    { 11, H::kLengthIndicators[11], "34 ft" },
    { 12, H::kLengthIndicators[12], "36 ft" },
    { 13, H::kLengthIndicators[13], "38 ft" },
    { 14, H::kLengthIndicators[14], "40 ft" },
};
// The eleven KV series models, named by their nominal capacity in hundreds
// of bushels per hour, then the indexes no model uses.
constexpr Option kKvModels[] = {
    { 0, H::kLengthIndicators[0], "KV-30 A" },
    { 1, H::kLengthIndicators[1], "KV-30 B" },
    { 2, H::kLengthIndicators[2], "KV-30 C" },
    { 3, H::kLengthIndicators[3], "KV-30 D" },
    { 4, H::kLengthIndicators[4], "KV-40 A" },
    { 5, H::kLengthIndicators[5], "KV-40 B" },
    { 6, H::kLengthIndicators[6], "KV-64" },
    { 7, H::kLengthIndicators[7], "KV-70 A" },
    { 8, H::kLengthIndicators[8], "KV-70 B" },
    { 9, H::kLengthIndicators[9], "KV-80 A" },
    { 10, H::kLengthIndicators[10], "KV-80 B" },
    { 11, H::kLengthIndicators[11], "NOT USED" },
    { 12, H::kLengthIndicators[12], "NOT USED" },
    { 13, H::kLengthIndicators[13], "NOT USED" },
    { 14, H::kLengthIndicators[14], "NOT USED" },
};

constexpr OptionGroup kFanHeaterOptions { 0xFF, kFanHeaters };
constexpr OptionGroup kModuleOptions { 0xFF, kModules };
constexpr OptionGroup kLoadOptions { 0xFF, kLoadSystems };
constexpr OptionGroup kFuelOptions { 0xFF, kFuels };
constexpr OptionGroup kLengthOptions { 0xFF, kLengths };
constexpr OptionGroup kKvModelOptions { 0xFF, kKvModels };

// Controls hidden in the KV layout: the module and load groups, the two, four and six fan/heater
// choices, and the roll size group. refresh shows them in the ordinary layout.
constexpr int kKvHidden[] = {
    H::kModulesGroup, H::kOneModule, H::kTwoModules, H::kThreeModules, H::kModulesSelectId,
    H::kLoadGroup, 1057, 1058, 1059, H::kLoadSelectId,
    H::kSixFanHeaters, H::kFourFanHeaters, H::kTwoFanHeaters,
    H::kRollSizeGroup, H::kFourInchRolls, H::kSevenInchRolls,
};

// The fan/heater indexes a module count allows, in the order SELECT visits
// them. An unknown module index counts as one module, as the board's own
// count does.
std::span<const int> allowed_fan_heaters(std::uint8_t module_index)
{
    static constexpr int kOneModuleChoices[] = { kOne, kTwo, kThree };
    static constexpr int kTwoModuleChoices[] = { kThree, kFour };
    static constexpr int kThreeModuleChoices[] = { kFour, kSix };
    // Module index 1 (two modules) allows indexes 2 and 3, that is three or four fan/heaters.
    // Index 2 allows four or six. Index 0 and any other value allow one to three.
    switch (module_index) {
    case 1: return kTwoModuleChoices;
    case 2: return kThreeModuleChoices;
    default: return kOneModuleChoices;
    }
}

}

const OptionGroup& HardwareSetup::fan_heaters() { return kFanHeaterOptions; }
const OptionGroup& HardwareSetup::modules() { return kModuleOptions; }
const OptionGroup& HardwareSetup::load_system() { return kLoadOptions; }
const OptionGroup& HardwareSetup::fuel() { return kFuelOptions; }
const OptionGroup& HardwareSetup::lengths() { return kLengthOptions; }
const OptionGroup& HardwareSetup::kv_models() { return kKvModelOptions; }
std::span<const int> HardwareSetup::kv_hidden() { return kKvHidden; }

// The layout is fixed here from the reported image. A KV flag that changes while the screen is
// open does not switch it.
HardwareSetup::HardwareSetup(link::LinkState& link)
    : m_edit(link, { kFanHeaterRow, kModulesRow, kFuelRow, kLoadRow, kLengthRow, kSamplerRow })
    , m_layout(m_edit.reported().kv_series() ? HardwareLayout::KvModel : HardwareLayout::Template)
{
}

void HardwareSetup::select_fan_heaters()
{
    const int index = m_edit.u8(kFanHeaterRow);
    int next;
    if (m_layout == HardwareLayout::KvModel) {
        // The KV layout toggles between one and three fan/heaters. From any other index, for
        // example 4, it goes to one.
        next = index == kOne ? kThree : kOne;
    } else {
        // The next allowed count after this one; from a count the modules
        // do not allow, the first allowed one.
        const std::span<const int> allowed = allowed_fan_heaters(m_edit.u8(kModulesRow));
        const auto it = std::find(allowed.begin(), allowed.end(), index);
        // Example: with module index 1 the allowed indexes are {2, 3}. From 3, the last one, it
        // wraps to 2. From 0, which is not allowed, it also goes to 2.
        next = (it == allowed.end() || it + 1 == allowed.end()) ? allowed.front() : *(it + 1);
    }
    m_edit.set_u8(kFanHeaterRow, static_cast<std::uint8_t>(next));
}

void HardwareSetup::select_modules()
{
    const std::uint8_t modules = static_cast<std::uint8_t>(kModuleOptions.next(m_edit.u8(kModulesRow)));
    m_edit.set_u8(kModulesRow, modules);
    // The fan/heater count follows into what the new module count allows.
    const int index = m_edit.u8(kFanHeaterRow);
    int pulled = index;
    // Pulls the index into the new module count's allowed set. Two modules raise indexes 0 to 2 to
    // four. Three modules raise any index but three or four to three. One module or an unknown
    // value drops four or six to three. Example: six (index 4) with modules now 0 becomes three
    // (index 2).
    switch (modules) {
    case 2:
        if (index <= kThree)
            pulled = kFour;
        break;
    case 1:
        if (index != kThree && index != kFour)
            pulled = kThree;
        break;
    default:
        if (index >= kFour)
            pulled = kThree;
        break;
    }
    // Written even when unchanged.
    m_edit.set_u8(kFanHeaterRow, static_cast<std::uint8_t>(pulled));
}

void HardwareSetup::select_load_system() { m_edit.set_u8(kLoadRow, static_cast<std::uint8_t>(kLoadOptions.next(m_edit.u8(kLoadRow)))); }

void HardwareSetup::select_fuel() { m_edit.set_u8(kFuelRow, static_cast<std::uint8_t>(kFuelOptions.next(m_edit.u8(kFuelRow)))); }

void HardwareSetup::select_length()
{
    m_edit.set_u8(kLengthRow, static_cast<std::uint8_t>(kLengthOptions.next(m_edit.u8(kLengthRow))));
}

std::optional<Question> HardwareSetup::select_cycled_sampler()
{
    // A set bit is cleared at once with no question. A clear bit is left alone and the
    // confirmation is returned, and the caller must pass its answer to enable_cycled_sampler.
    if (m_edit.bit(kSamplerRow, kCycledSamplerBit)) {
        m_edit.set_bit(kSamplerRow, kCycledSamplerBit, false);
        return std::nullopt;
    }
    return Question { "Selecting YES requires cycled sampler to be installed!!!", " ENABLE CYCLED MOISTURE SAMPLER?",
        platform::PromptButtons::YesNoCancel, platform::PromptIcon::Question };
}

void HardwareSetup::enable_cycled_sampler(platform::PromptAnswer answer)
{
    // Only a confirmed answer sets bit 7. Any other answer leaves it clear.
    if (confirmed(answer))
        m_edit.set_bit(kSamplerRow, kCycledSamplerBit, true);
}

void HardwareSetup::refresh(ControlStates& states) const
{
    const bool kv = m_layout == HardwareLayout::KvModel;
    const std::uint8_t modules = m_edit.u8(kModulesRow);

    kFanHeaterOptions.mark(states, m_edit.u8(kFanHeaterRow));
    kModuleOptions.mark(states, modules);
    kLoadOptions.mark(states, m_edit.u8(kLoadRow));
    kFuelOptions.mark(states, m_edit.u8(kFuelRow));
    // The KV layout reads the same length row through the model table.
    const OptionGroup& lengths = kv ? kKvModelOptions : kLengthOptions;
    lengths.mark(states, m_edit.u8(kLengthRow));
    // Labels are rewritten on every refresh, so the same boxes show either lengths or model names.
    for (const Option& o : lengths.options())
        states.set_text(o.indicator, o.label);

    // Only the counts the modules allow can be chosen.
    const std::span<const int> allowed = kv ? std::span<const int>() : allowed_fan_heaters(modules);
    for (const Option& o : kFanHeaterOptions.options()) {
        // In the KV layout only one and three are enabled, matching the toggle in
        // select_fan_heaters. Example: with module index 2, only four and six are enabled.
        const bool on = kv ? (o.value == kOne || o.value == kThree) : std::find(allowed.begin(), allowed.end(), o.value) != allowed.end();
        states.enable(o.indicator, on);
    }

    states.check(kCycledSamplerBox, m_edit.bit(kSamplerRow, kCycledSamplerBit));
    // Roll size comes from the reported image, not from an edit row, so this screen only shows it.
    const bool four_inch = m_edit.reported().four_inch_rolls();
    states.check(kFourInchRolls, four_inch);
    states.check(kSevenInchRolls, !four_inch);

    states.set_text(kFanHeaterGroup, kv ? kKvFanCaption : kFanHeaterCaption);
    states.set_text(kLengthGroup, kv ? kKvModelCaption : kLengthCaption);
    // Each KV-hidden id is shown or hidden on every refresh.
    for (int id : kKvHidden)
        states.show(id, !kv);
}

void HardwareSetup::accept()
{
    // Any index other than one (index 0) asks for option_flags with bit 1 cleared. This happens
    // before the six rows are accepted.
    if (m_edit.u8(kFanHeaterRow) != kOne)
        m_edit.link().request_reported_with_bit(link::row::option_flags, kDualPlenumBit, false);
    m_edit.accept({ kFanHeaterRow, kModulesRow, kFuelRow, kLoadRow, kLengthRow, kSamplerRow });
}

}
