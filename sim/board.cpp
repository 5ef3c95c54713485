/*
 * Plays the board's side of each poll on a status image it shares with its owner. apply() takes
 * each parameter item in turn and rejects an item that touches any byte no parameter owns. It
 * copies the rest in, then compares the image with a copy from before the write to carry out
 * commands, keep limits and log changes. reply() returns the image with its CRC, and reply_sent()
 * clears a print request once it has been shown. A settings snapshot, held in memory and
 * optionally in a text state file, backs the save and restore bits.
 */
#include "sim/board.h"

#include "common/crc16.h"
#include "link/parameters.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace halcyr::sim {

namespace off = link::offset;

namespace {

// The clock's length comes from its row in the parameter table, so the clock checks below follow
// that table.
constexpr std::size_t kClockSize = link::kParameterRows[link::row::panel_clock].count;

constexpr std::uint8_t kPrintSummary = 0x20;    // byte 219
constexpr std::uint8_t kPrinterDisabled = 0x40; // byte 217
constexpr std::uint8_t kLoggerOn = 0x01;        // byte 289
constexpr std::uint8_t kMeteringSensorOff = 0x20; // byte 49
// Replies that still show a print request before the board clears it.
constexpr int kPrintReplies = 1;
constexpr std::uint8_t kRestoreSettings = 0x01; // byte 266
constexpr std::uint8_t kSaveSettings = 0x02;    // byte 266
constexpr std::uint8_t kKnobPushToggle = 0x80;  // byte 159
constexpr std::uint8_t kKnobBoardBits = 0xC0;   // byte 159: only the board changes these

// Must be the state file's first line; load_state_file rejects any file whose first line differs.
constexpr const char* kStateFileHeader = "dryer-sim saved settings 1";

// The metering roll drive's output limits, in 255ths of full output; the
// board keeps each within its range.
constexpr std::size_t kOutputMax = off::meter_roll_voltage_limits;
constexpr std::size_t kOutputMin = off::meter_roll_voltage_limits + 1;
// The lowest maximum and highest minimum apply_output_limits lets stand: a maximum of 150 is
// raised to 165, a minimum of 80 lowered to 64.
constexpr std::uint8_t kOutputMaxLowest = 165;
constexpr std::uint8_t kOutputMinHighest = 64;
constexpr std::uint8_t kTestOutputMask = 0x03; // byte 238: 1 drive the maximum, 2 the minimum

// Air switch testing: bit 2 of a burner mode asks to disable it; bit 5 of
// fan/heater 1's flags (byte 118) says it is disabled; bit 3 of plenum 1's
// burner sequence (byte 148) says the airflow test time has run out, after
// which a disable is refused until the power is cycled.
constexpr int kAirSwitchRequestBit = 2;
constexpr std::size_t kAirSwitchInEffect = link::per_unit_offset(off::fan_heater_flags, 1);
constexpr int kAirSwitchInEffectBit = 5;
constexpr std::size_t kAirflowFlags = link::per_unit_offset(off::burner_sequence, 1);
constexpr int kAirflowTimeOutBit = 3;

std::string percent_text(std::uint8_t raw)
{
    char text[16];
    std::snprintf(text, sizeof text, "%.1f %%", raw * 100.0 / 255.0);
    return text;
}

// True when at lies within the item's bytes; id is widened to size_t before count is added. An
// item at 236 of 2 bytes covers 236 and 237.
bool covers(const ParameterItem& item, std::size_t at) { return at >= item.id && at < std::size_t { item.id } + item.count; }

}

// Printed from the last element back, year first, with the century fixed at 20: {7, 14, 3, 5, 24}
// prints "2024-05-03 14:07".
std::string format_panel_clock(const PanelClock& c)
{
    char text[40];
    std::snprintf(text, sizeof text, "20%02u-%02u-%02u %02u:%02u", unsigned { c[4] }, unsigned { c[3] }, unsigned { c[2] }, unsigned { c[1] }, unsigned { c[0] });
    return text;
}

Board::Board(link::ImageBytes& image, Log log)
    : m_image(image)
    , m_log(std::move(log))
{
}

bool Board::is_parameter_byte(std::size_t at)
{
    // The clock bytes count as parameters even without a writable field behind them.
    if (at >= off::panel_clock && at < off::panel_clock + kClockSize)
        return true;
    const link::Field* f = link::field_at(at);
    return f && f->writable;
}

bool Board::is_saved_byte(std::size_t at)
{
    const link::Field* f = link::field_at(at);
    if (!f || !f->writable)
        return false;
    // Matched on the field's own offset, so every byte of these fields is left out, not just the
    // first.
    switch (f->offset) {
    case off::dry_timer:
    case off::cool_timer:
    case off::unload_timer:
    case off::lo_heat_dry_timer:
    case off::meter_roll_knob:
    case off::printer_commands:
    case off::counter_commands:
        return false;
    default:
        return true;
    }
}

void Board::apply(std::span<const ParameterItem> items)
{
    for (const ParameterItem& item : items)
        apply_item(item);
}

void Board::apply_item(const ParameterItem& item)
{
    // The whole item is checked before anything is written, so an item with one bad byte leaves
    // the image unchanged.
    for (std::size_t i = 0; i < item.count; ++i) {
        if (!is_parameter_byte(item.id + i)) {
            m_log("ignored item for parameter " + std::to_string(item.id) + " (" + std::to_string(item.count)
                + " bytes): byte " + std::to_string(item.id + i) + " is no parameter");
            return;
        }
    }

    // The knob byte and the whole image are kept from before the write; the steps below compare
    // against them to tell what this item changed.
    std::uint8_t knob_before = m_image[off::meter_roll_knob];
    const link::ImageBytes before = m_image;
    std::copy_n(item.bytes.begin(), item.count, m_image.begin() + item.id);

    // Only an item that starts at the clock and carries all its bytes updates the kept clock; a
    // partial clock write reaches the image only.
    if (item.id == off::panel_clock && item.count == kClockSize) {
        PanelClock c;
        std::copy_n(item.bytes.begin(), kClockSize, c.begin());
        m_clock = c;
    }

    if (covers(item, off::meter_roll_knob)) {
        // The push toggle changes only when the knob is pushed; the panel
        // echoes the selector but must not move it.
        std::uint8_t& knob = m_image[off::meter_roll_knob];
        // Bits 6 and 7 of what was sent are dropped and bit 7 from before is put back: before 0x80
        // and sent 0x45 give 0x85.
        knob = static_cast<std::uint8_t>((knob & ~kKnobBoardBits) | (knob_before & kKnobPushToggle));
    }

    // Any item covering this byte with bit 5 set restarts the count, including one that merely
    // repeats the request.
    if (covers(item, off::printer_commands + 1) && (m_image[off::printer_commands + 1] & kPrintSummary)) {
        // The bit stays set while the board prints and clears in a later
        // reply, as the panel sees it on the real board.
        m_log("printing moisture control summary");
        m_print_replies_left = kPrintReplies;
    }

    // Both reports run before the steps below, so settings that a restore later in this item
    // brings back are not among what they log.
    report_printer_and_logger(before);
    report_setup(before);

    // The 5 speed schemes run on their 5 speed setpoint: a new normal speed
    // from the metering roll screen is that setpoint.
    const int scheme = m_image[off::mc_scheme] & 0x07;
    if (covers(item, off::meter_roll_med_speed) && (scheme == 4 || scheme == 5))
        m_image[off::speed_offset] = m_image[off::meter_roll_med_speed];

    if (covers(item, off::counter_commands) && (m_image[off::counter_commands] & 0x08)) {
        // The byte is echoed as sent; the counter stays at 0 for as long as
        // bit 3 is set (the model holds it there).
        for (std::size_t i = 0; i < 4; ++i)
            m_image[off::total_bushels + i] = 0;
    }

    // Limits are kept whichever of the two bytes the item touched, and each byte is logged only if
    // it ends up different from before.
    if (covers(item, kOutputMax) || covers(item, kOutputMin))
        apply_output_limits(before);
    // Reported only when bits 0-1 differ from before; resending the same test, or changing only
    // bit 3, logs nothing.
    if (covers(item, off::counter_commands) && ((before[off::counter_commands] ^ m_image[off::counter_commands]) & kTestOutputMask))
        report_test_output();
    // One covered burner mode is enough: the check reads every installed fan/heater's mode, so it
    // runs once per item.
    for (int n = 1; n <= link::kMaxFanHeaters; ++n)
        if (covers(item, link::per_unit_offset(off::burner_mode, n))) {
            apply_air_switch_testing();
            break;
        }

    if (covers(item, off::user_settings)) {
        std::uint8_t& settings = m_image[off::user_settings];
        // Both command bits are cleared before either runs, so neither the snapshot nor the reply
        // keeps them. With both set, the save runs first and the restore then puts back the
        // settings just saved.
        std::uint8_t commands = settings & (kRestoreSettings | kSaveSettings);
        settings &= static_cast<std::uint8_t>(~(kRestoreSettings | kSaveSettings));
        if (commands & kSaveSettings)
            save_settings();
        if (commands & kRestoreSettings)
            restore_settings();
    }
}

// A value outside its range is clamped and logged. Each byte that ends up different from before is
// logged once more with its percentage: a max of 150 logs the clamp to 165 and then 165 at 64.7 %,
// if it was not 165 before.
void Board::apply_output_limits(const link::ImageBytes& before)
{
    std::uint8_t& max = m_image[kOutputMax];
    std::uint8_t& min = m_image[kOutputMin];
    if (max < kOutputMaxLowest) {
        m_log("metering roll output at maximum speed " + std::to_string(max) + " is below " + std::to_string(kOutputMaxLowest)
            + ": kept at " + std::to_string(kOutputMaxLowest));
        max = kOutputMaxLowest;
    }
    if (min > kOutputMinHighest) {
        m_log("metering roll output at minimum speed " + std::to_string(min) + " is above " + std::to_string(kOutputMinHighest)
            + ": kept at " + std::to_string(kOutputMinHighest));
        min = kOutputMinHighest;
    }
    if (max != before[kOutputMax])
        m_log("metering roll output at maximum speed " + std::to_string(max) + " (" + percent_text(max) + ")");
    if (min != before[kOutputMin])
        m_log("metering roll output at minimum speed " + std::to_string(min) + " (" + percent_text(min) + ")");
}

void Board::report_test_output()
{
    // Reads the two bits as the item left them; 3 names no output and is only logged.
    switch (m_image[off::counter_commands] & kTestOutputMask) {
    case 1:
        m_log("metering roll output test: driving the maximum, " + percent_text(m_image[kOutputMax]));
        break;
    case 2:
        m_log("metering roll output test: driving the minimum, " + percent_text(m_image[kOutputMin]));
        break;
    case 0:
        m_log("metering roll output test ended");
        break;
    default:
        m_log("metering roll output test: unknown output 3 ignored");
        break;
    }
}

void Board::apply_air_switch_testing()
{
    const link::StatusImage image(m_image);
    bool disable = false;
    for (int n = 1; n <= image.fan_heater_count(); ++n)
        disable = disable || ((image.burner_mode(n) >> kAirSwitchRequestBit) & 1);
    const bool in_effect = image.bit(kAirSwitchInEffect, kAirSwitchInEffectBit);
    const auto effect_mask = static_cast<std::uint8_t>(1u << kAirSwitchInEffectBit);
    // Nothing is done or logged when bit 5 of byte 118 already matches the request.
    if (disable == in_effect)
        return;
    // Enabling is never refused; only a disable checks the airflow timeout bit. A refused disable
    // leaves bit 5 clear, so the next burner mode item asks again.
    if (!disable) {
        m_image[kAirSwitchInEffect] &= static_cast<std::uint8_t>(~effect_mask);
        m_log("air switch testing enabled");
    } else if (image.bit(kAirflowFlags, kAirflowTimeOutBit)) {
        m_log("air switch testing disable refused: the airflow test time has run out; cycle the power");
    } else {
        m_image[kAirSwitchInEffect] |= effect_mask;
        m_log("air switch testing disabled");
    }
}

// One line for each printer, data logger or metering roll sensor setting
// the panel changed, so a run shows what the screens sent.
void Board::report_printer_and_logger(const link::ImageBytes& before)
{
    auto changed = [&](std::size_t at, std::uint8_t mask) { return ((before[at] ^ m_image[at]) & mask) != 0; };
    if (changed(off::metering_options, kMeteringSensorOff))
        m_log(m_image[off::metering_options] & kMeteringSensorOff ? "metering roll sensor failure shutdown off"
                                                                  : "metering roll sensor failure shutdown on");
    if (changed(off::data_logger_flags, kLoggerOn))
        m_log(m_image[off::data_logger_flags] & kLoggerOn ? "data logger on" : "data logger off");
    if (changed(off::printer_options + 1, kPrinterDisabled))
        m_log(m_image[off::printer_options + 1] & kPrinterDisabled ? "printer disabled" : "printer enabled");
    if (changed(off::printer_grain_type, 0xFF)) {
        static constexpr const char* kGrains[] = { "corn", "wheat", "soybeans", "rice" };
        const std::uint8_t grain = m_image[off::printer_grain_type];
        // Grain types 1 to 4 are logged by name, any other value as its number.
        m_log(std::string("printer grain type ") + (grain >= 1 && grain <= 4 ? kGrains[grain - 1] : std::to_string(grain).c_str()));
    }
    if (changed(off::printer_bin_number, 0xFF))
        m_log("printer bin number " + std::to_string(m_image[off::printer_bin_number]));
}

// One line for each hardware, burner, unload and metering setting the panel
// changed: "fuel_type 1", "burner_mode[2] 3", "max_unload_rate 85".
void Board::report_setup(const link::ImageBytes& before)
{
    static constexpr std::string_view kLogged[] = {
        "fan_heater_index", "module_index", "fuel_type", "load_system", "dryer_length_index", "burner_differential", "burner_mode",
        "meter_roll_high_speed", "meter_roll_med_speed", "meter_roll_low_speed", "bushel_multiplier", "max_unload_rate",
        "min_unload_rate", "sampler_options",
    };
    for (std::string_view name : kLogged) {
        const link::Field* f = link::find_field(name);
        if (!f)
            continue;
        const bool per_unit = f->order == link::ArrayOrder::PerFanHeater;
        // Per fan/heater fields are compared at entries 1 to kMaxFanHeaters, any other field only
        // at entry 0. An entry without an offset is skipped, and each entry is compared over all
        // f->size bytes.
        for (int i = per_unit ? 1 : 0; i <= (per_unit ? link::kMaxFanHeaters : 0); ++i) {
            const std::optional<std::size_t> at = link::entry_offset(*f, i);
            if (!at || std::equal(before.begin() + *at, before.begin() + *at + f->size, m_image.begin() + *at))
                continue;
            m_log(std::string(name) + (per_unit ? "[" + std::to_string(i) + "]" : "") + " " + std::to_string(link::read_entry(m_image, *f, *at)));
        }
    }
}

void Board::reply_sent()
{
    // Counts down only while a print is pending: the reply after the request still shows bit 5,
    // and this call then clears it for the next reply.
    if (m_print_replies_left > 0 && --m_print_replies_left == 0)
        m_image[off::printer_commands + 1] &= static_cast<std::uint8_t>(~kPrintSummary);
}

ReplyBytes Board::reply() const
{
    ReplyBytes r {};
    std::copy(m_image.begin(), m_image.end(), r.begin());
    append_crc16(r, link::kImageSize);
    return r;
}

link::ImageBytes Board::snapshot() const
{
    // Bytes that are not saved stay 0 here; restore copies saved bytes only, so those zeros never
    // reach the image.
    link::ImageBytes snapshot {};
    for (std::size_t at = 0; at < link::kImageSize; ++at)
        if (is_saved_byte(at))
            snapshot[at] = m_image[at];
    // The command bits are masked out so a restore cannot carry a save or restore command back
    // into the image.
    snapshot[off::user_settings] &= static_cast<std::uint8_t>(~(kRestoreSettings | kSaveSettings));
    return snapshot;
}

void Board::keep_factory_settings()
{
    if (!m_saved)
        m_saved = snapshot();
}

void Board::save_settings()
{
    link::ImageBytes snapshot = this->snapshot();
    // The memory copy is kept even if the file write then fails, so a restore in this run still
    // works.
    m_saved = snapshot;
    std::string error;
    if (!m_state_file.empty() && !write_state_file(snapshot, &error)) {
        m_log("settings saved in memory only: " + error);
        return;
    }
    m_log(m_state_file.empty() ? "settings saved" : "settings saved to " + m_state_file);
}

void Board::restore_settings()
{
    if (!m_saved) {
        m_log("restore settings: nothing has been saved");
        return;
    }
    // Only saved bytes are written back; all other bytes keep their present values.
    for (std::size_t at = 0; at < link::kImageSize; ++at)
        if (is_saved_byte(at))
            m_image[at] = (*m_saved)[at];
    m_log("settings restored");
}

bool Board::write_state_file(const link::ImageBytes& snapshot, std::string* error) const
{
    // Written beside the target and renamed over it, so a crash leaves
    // either the old file or the new one.
    std::string temp = m_state_file + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        if (!out) {
            *error = "cannot write " + temp + ": " + std::strerror(errno);
            return false;
        }
        out << kStateFileHeader << '\n';
        // One "OFFSET VALUE" line per saved byte, both decimal, after the header; load_state_file
        // reads exactly this form back.
        for (std::size_t at = 0; at < link::kImageSize; ++at)
            if (is_saved_byte(at))
                out << at << ' ' << unsigned { snapshot[at] } << '\n';
        out.flush();
        if (!out) {
            *error = "cannot write " + temp;
            return false;
        }
    }
    if (std::rename(temp.c_str(), m_state_file.c_str()) != 0) {
        *error = "cannot rename " + temp + ": " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

bool Board::load_state_file(std::string* error)
{
    std::error_code ec;
    // A missing file, or one whose existence cannot be checked, counts as nothing saved and leaves
    // m_saved as it was.
    if (!std::filesystem::exists(m_state_file, ec))
        return true; // nothing saved yet
    std::ifstream in(m_state_file);
    if (!in) {
        *error = "cannot read " + m_state_file;
        return false;
    }
    link::ImageBytes snapshot {};
    std::string line;
    int number = 0;
    bool header_seen = false;
    // Lines go into a separate snapshot, and m_saved is replaced only after the whole file has
    // passed, so a bad line leaves it untouched. Saved bytes the file does not list load as 0.
    while (std::getline(in, line)) {
        ++number;
        auto where = [&] { return m_state_file + " line " + std::to_string(number) + ": "; };
        if (!header_seen) {
            if (line != kStateFileHeader) {
                *error = where() + "not a dryer-sim settings file";
                return false;
            }
            header_seen = true;
            continue;
        }
        if (line.empty())
            continue;
        std::istringstream fields(line);
        long at = -1;
        long value = -1;
        std::string rest;
        // A line passes only with exactly two integers and no further word, an offset inside the
        // image that is a saved byte, and a value of 0..255.
        if (!(fields >> at >> value) || (fields >> rest) || at < 0 || at >= static_cast<long>(link::kImageSize)
            || !is_saved_byte(static_cast<std::size_t>(at)) || value < 0 || value > 255) {
            *error = where() + "expected OFFSET VALUE of a saved setting, got \"" + line + "\"";
            return false;
        }
        snapshot[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(value);
    }
    // A file with no lines fails; a header alone loads a snapshot of zeros.
    if (!header_seen) {
        *error = m_state_file + ": empty file";
        return false;
    }
    m_saved = snapshot;
    return true;
}

}
