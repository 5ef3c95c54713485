/*
 * Backs two screens over the six fan/heaters, each with a SetupEdit over six per-heater rows found
 * by name at compile time. index clamps every heater or plenum number outside 1..6 to the nearest
 * end. BurnerModeSetup reads bits 0-1 of each mode byte through an OptionGroup to step, set all
 * and mark indicators. BurnerDifferentialSetup holds a selected plenum, writes its differential
 * within 1..5 degrees and paints one line per plenum. Edits stay in the SetupEdit until accept
 * hands it all six rows.
 */
#include "setup/burner_setup.h"

#include <algorithm>
#include <cstdio>

namespace halcyr::setup {

namespace {

using B = BurnerModeSetup;

constexpr std::array<std::size_t, kFanHeaters> kModeRows {
    link::row_of("burner_mode_1"), link::row_of("burner_mode_2"), link::row_of("burner_mode_3"),
    link::row_of("burner_mode_4"), link::row_of("burner_mode_5"), link::row_of("burner_mode_6"),
};
constexpr std::array<std::size_t, kFanHeaters> kDifferentialRows {
    link::row_of("burner_differential_1"), link::row_of("burner_differential_2"), link::row_of("burner_differential_3"),
    link::row_of("burner_differential_4"), link::row_of("burner_differential_5"), link::row_of("burner_differential_6"),
};

// Each entry holds the heater's select button id, then its HI / LO, ON / OFF and AUTO indicator
// ids in that order, which mode_options relies on.
constexpr std::array<B::Group, kFanHeaters> kGroups { {
    { 1090, { 1045, 1046, 1047 } },
    { 1091, { 1048, 1049, 1050 } },
    { 1092, { 1051, 1052, 1053 } },
    { 1093, { 1054, 1055, 1056 } },
    { 1094, { 1057, 1058, 1059 } },
    { 1095, { 1060, 1061, 1062 } },
} };

constexpr std::array<Option, 3> mode_options(const B::Group& g)
{
    return { { { B::HiLo, g.indicators[0], "HI / LO" }, { B::OnOff, g.indicators[1], "ON / OFF" }, { B::Auto, g.indicators[2], "AUTO" } } };
}
constexpr std::array<std::array<Option, 3>, kFanHeaters> kModeOptions {
    mode_options(kGroups[0]), mode_options(kGroups[1]), mode_options(kGroups[2]),
    mode_options(kGroups[3]), mode_options(kGroups[4]), mode_options(kGroups[5]),
};
constexpr std::uint8_t kModeBits = 0x03;
const std::array<OptionGroup, kFanHeaters> kModeGroups {
    OptionGroup { kModeBits, kModeOptions[0] }, OptionGroup { kModeBits, kModeOptions[1] }, OptionGroup { kModeBits, kModeOptions[2] },
    OptionGroup { kModeBits, kModeOptions[3] }, OptionGroup { kModeBits, kModeOptions[4] }, OptionGroup { kModeBits, kModeOptions[5] },
};

// Clamps first, then makes the number zero-based: 0 gives index 0 and 9 gives index 5.
std::size_t index(int n) { return static_cast<std::size_t>(std::clamp(n, 1, kFanHeaters) - 1); }

constexpr int kMinDegrees = 1;
constexpr int kMaxDegrees = 5;

// Where each plenum's line is drawn: plenums 3, 2, 1 down the left, 6, 5, 4 down the right.
constexpr gfx::Point kLinePlaces[kFanHeaters] = { { 15, 205 }, { 15, 112 }, { 15, 20 }, { 197, 205 }, { 197, 112 }, { 197, 20 } };
constexpr int kLineWidth = 175;
constexpr gfx::Font kLineFont { 15, 700 };

}

const B::Group& BurnerModeSetup::group(int n) { return kGroups[index(n)]; }
const OptionGroup& BurnerModeSetup::modes(int n) { return kModeGroups[index(n)]; }
std::size_t BurnerModeSetup::row(int n) { return kModeRows[index(n)]; }

BurnerModeSetup::BurnerModeSetup(link::LinkState& link)
    : m_edit(link, { kModeRows[0], kModeRows[1], kModeRows[2], kModeRows[3], kModeRows[4], kModeRows[5] })
{
}

void BurnerModeSetup::select(int n)
{
    const OptionGroup& g = modes(n);
    const std::uint8_t byte = request(n);
    // If the current field is no listed mode, such as 2, find fails and the byte stays as it is.
    if (!g.find(g.field(byte)))
        return;
    m_edit.set_u8(row(n), g.with(byte, g.next(g.field(byte))));
}

void BurnerModeSetup::select_all(Mode mode)
{
    // Unlike select, this writes the mode even into a group whose field names no mode.
    for (int n = 1; n <= kFanHeaters; ++n)
        m_edit.set_u8(row(n), modes(n).with(request(n), mode));
}

void BurnerModeSetup::refresh(ControlStates& states) const
{
    // The marks come from the edited requests, so changes not yet accepted show.
    for (int n = 1; n <= kFanHeaters; ++n)
        modes(n).mark(states, request(n));
}

void BurnerModeSetup::accept()
{
    m_edit.accept({ kModeRows[0], kModeRows[1], kModeRows[2], kModeRows[3], kModeRows[4], kModeRows[5] });
}

std::size_t BurnerDifferentialSetup::row(int n) { return kDifferentialRows[index(n)]; }

BurnerDifferentialSetup::BurnerDifferentialSetup(link::LinkState& link)
    : m_edit(link,
          { kDifferentialRows[0], kDifferentialRows[1], kDifferentialRows[2], kDifferentialRows[3], kDifferentialRows[4],
              kDifferentialRows[5] })
{
}

// 0 selects plenum 1 and 8 selects plenum 6.
void BurnerDifferentialSetup::select_plenum(int n) { m_selected = std::clamp(n, 1, kFanHeaters); }

void BurnerDifferentialSetup::set_degrees(int degrees)
{
    // 7 is stored as 5 and 0 as 1; only the selected plenum's row changes.
    m_edit.set_u8(row(m_selected), static_cast<std::uint8_t>(std::clamp(degrees, kMinDegrees, kMaxDegrees)));
}

std::string BurnerDifferentialSetup::line(int n, int degrees)
{
    char text[40];
    // %3d right-aligns the value in three columns: line(2, 3) gives "PLENUM 2:   3 ", then the
    // degree sign and "F ".
    std::snprintf(text, sizeof text, "PLENUM %d: %3d %sF ", n, degrees, std::string(gfx::kDegree).c_str());
    return text;
}

void BurnerDifferentialSetup::paint(gfx::Canvas& canvas) const
{
    for (int n = 1; n <= kFanHeaters; ++n) {
        const gfx::Point at = kLinePlaces[index(n)];
        const gfx::Color color = n == m_selected ? gfx::colors::red : gfx::colors::blue;
        // Each line is one font height tall and shows the edited request rather than the reported
        // value.
        canvas.draw_text({ at.x, at.y, at.x + kLineWidth, at.y + kLineFont.height }, line(n, request(n)), { kLineFont, color });
    }
}

void BurnerDifferentialSetup::accept()
{
    m_edit.accept({ kDifferentialRows[0], kDifferentialRows[1], kDifferentialRows[2], kDifferentialRows[3], kDifferentialRows[4],
        kDifferentialRows[5] });
}

Question BurnerDifferentialSetup::help()
{
    return help_question("Each plenum differential (See \nOperator's Manual) can be set by first \npressing the button corresponding to the\n"
                         "plenum you wish to modify.  Then press the \nbutton that is the gives the burner\ndifferential you wish to have for that\n"
                         "particular burner.\n",
        "EXIT - Exits this screen");
}

}
