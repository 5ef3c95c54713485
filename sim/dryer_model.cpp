/*
 * Simulates a grain dryer by reading and writing named fields and bits of a shared status byte
 * image. The constructor resolves every field it uses into a Slot once; advance splits elapsed
 * time into steps of at most 0.25 s, and each step runs filling, unloading, the plenum temperature
 * manager, burners, grain temperatures and moisture, moisture control, metering speed, the
 * sampler, the safety limits and the status flags in a fixed order. Tracked values keep a double
 * beside the integer last written, so fractional progress survives rounding, while a value changed
 * in the image from outside is picked up instead. Operator actions change the run state between
 * steps and rewrite the flags at once.
 */
#include "sim/dryer_model.h"

#include "sim/fields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>

namespace halcyr::sim {

namespace off = link::offset;

namespace {

// Longest model step; faster model speeds take more steps per tick.
constexpr double kMaxStep = 0.25;

// Burner sequence.
constexpr double kPurgeSeconds = 8;
// A burner passes through purge (8 s) and ignition (3 s), so it lights about 11 s after its fan
// and the heat demand come on.
constexpr double kIgniteSeconds = 3;
// The burner drives its plenum toward setpoint + kHighFireRise on high fire
// and setpoint - kLowFireDrop on low fire, so with the differential as
// hysteresis the fire cycles every ten seconds or so.
constexpr double kHighFireRise = 60;
// Example: setpoint 200 and differential 6 give a half band of 3; high fire drives toward 260
// until the plenum reaches 203, then low fire drives toward 160 until it falls to 197.
constexpr double kLowFireDrop = 40;
// Time constant for approach() while the burner is lit.
constexpr double kBurnerTau = 40;
// The low two bits of burner_mode equal to this mean ON / OFF operation; any other value runs as
// HI / LO.
constexpr std::int64_t kBurnerOnOff = 1; // burner_mode bits 0-1
constexpr double kFanOnlyTau = 20;
// Plenums cool toward ambient with a 20 s time constant while their fan runs and 300 s without.
constexpr double kStillAirTau = 300;

// Grain sensors sit at different heights of the column and see a share of
// the plenum's heat.
constexpr std::array<double, 3> kGrainHeatShare { 0.35, 0.32, 0.29 };
// Grain sensor i settles at ambient + kGrainHeatShare[i] × (mean plenum − ambient); with the
// plenums 100 degrees above ambient, sensor 1 settles 35 degrees above. Time constant 90 s with
// fans, 900 s without.
constexpr double kGrainTau = 90;
constexpr double kGrainStillTau = 900;

// Grain flow.
constexpr double kFillRate = 1.0 / 45;     // of the column per second with the load motor on
// In continuous flow a fill starts when the level drops below 0.85 and runs until the column is
// full.
constexpr double kCallForGrainLevel = 0.85; // continuous flow calls for grain below this
// Example: unloading at 50 % empties a full column in 1200 s; only continuous flow lowers the
// level this way.
constexpr double kUnloadEmptySeconds = 600; // at 100 % the column empties in this time
// Roll speed is percent / 100 × 17.5 rpm, written in hundredths on the KV series and tenths
// otherwise: at 50 %, 8.75 rpm shows as 875 or 88.
constexpr double kRollRpmAtFull = 17.5;

// 200 tenths is 20.0 % moisture.
constexpr double kIncomingMoisture = 200; // tenths of a percent
constexpr double kMoistureTau = 120;

// mc_auto_countdown shows this delay in whole minutes, rounded up.
constexpr double kAutoModeDelay = 10 * 60; // seconds until automatic moisture control
constexpr double kCenterAdjustCycle = 3600;

// Bits of the image the model drives.
constexpr int kDryerCoolDown = 1;
constexpr int kDryerEmergency = 4;
constexpr int kDryerStarted = 6;
// run_flags bit numbers; kRunFullA is always set and kRunFullB is set while no fill runs.
constexpr int kRunMcCountdown = 3;
constexpr int kRunFullA = 5;
constexpr int kRunUnloading = 6;
constexpr int kRunFullB = 7;
constexpr int kOutputRolls = 3;
constexpr int kOutputLoad = 7;

// mc_options
constexpr int kUpperSensorDisabled = 0;
constexpr int kTwoThirdsHeat = 5;
constexpr int kHalfHeat = 6;
// option_flags: the staged batch criteria
constexpr int kTimeCriterion = 4;
constexpr int kTemperatureCriterion = 5;
constexpr int kMoistureCriterion = 6;
// user_settings: the safety limits
constexpr int kMaxTimeLimit = 3;
constexpr int kGrainTempLimit = 4;
constexpr int kSafetyLimits = 5;
// Moisture control warnings, node 15.
constexpr std::uint8_t kMcNode = 15;
constexpr std::uint8_t kMaxDryingTimeExceeded = 2;
constexpr std::uint8_t kMaxGrainTempExceeded = 3;
// The cycled sampler's failure shuts the dryer down with the sampler's warning.
constexpr std::uint8_t kMainIoNode = 14;
constexpr std::uint8_t kSamplerFailure = 0x19;
constexpr double kSamplerCycle = 30; // seconds sampling, then as long idle
// Indexed by bits 3-4 of sampler_options: how long a sampler fault lasts before it takes effect.
constexpr double kSamplerDelays[] = { 0, 30 * 60, 60 * 60, 2 * 60 * 60 };
// Indexed by bits 1-2 of sampler_options: how long the grain temperature fallback may run before
// the shutdown warning.
constexpr double kSamplerFallbackTimes[] = { 60 * 60, 2 * 60 * 60, 4 * 60 * 60, -1 }; // -1: indefinite
// The plenum temperature manager's steps.
constexpr double kManagerMinutes[] = { 15, 30, 45, 60, 90, 120, 180, 240 };
// plenum_temp_manager: bit 7 enables it, bits 3-5 pick the interval and bits 0-2 the step.
// Example: 0x9C gives 10 degrees every 60 minutes; a step of 0 leaves it off.
constexpr int kManagerDegrees[] = { 0, 2, 3, 5, 10, 15, 20, 25 };

// Two consecutive lamp bytes of light_active_flags.
constexpr std::size_t kLampsA = off::light_active_flags;     // J1 pins
constexpr std::size_t kLampsB = off::light_active_flags + 1; // J2 pins

double approach(double value, double target, double tau, double dt)
{
    // A non-positive time constant jumps straight to the target instead of dividing by zero.
    if (tau <= 0)
        return target;
    // Exact exponential decay, so results hardly depend on step size. Example: value 100, target
    // 200, tau 40, dt 0.25 gives 200 − 100 × e^−0.00625 ≈ 100.62.
    return target + (value - target) * std::exp(-dt / tau);
}

// Warning id 5 from nodes 2 to 7 counts as grain overheat, which makes start() turn on emergency
// cooling instead of running.
bool is_grain_overheat(std::uint8_t node, std::uint8_t id) { return id == 5 && node >= 2 && node <= 7; }

}

DryerModel::Slot DryerModel::slot(std::string_view name, int index)
{
    const link::Field* f = link::find_field(name);
    std::optional<std::size_t> at = f ? link::entry_offset(*f, index) : std::nullopt;
    // A name unknown to find_field, or an index entry_offset rejects, ends up here.
    if (!at) {
        // The field table is fixed at compile time; only a rename there gets here.
        std::fprintf(stderr, "dryer model: no status field %.*s[%d]\n", static_cast<int>(name.size()), name.data(), index);
        std::abort();
    }
    return { f, *at };
}

// Every slot is resolved once here, so the stepping code works with fixed offsets and never looks
// names up.
DryerModel::DryerModel(link::ImageBytes& image)
    : m_image(image)
{
    m_s.dry_timer = slot("dry_timer");
    m_s.dry_timer_setpoint = slot("dry_timer_setpoint");
    m_s.cool_timer = slot("cool_timer");
    m_s.cool_timer_setpoint = slot("cool_timer_setpoint");
    m_s.unload_timer = slot("unload_timer");
    m_s.unload_timer_setpoint = slot("unload_timer_setpoint");
    m_s.lo_heat_dry_timer = slot("lo_heat_dry_timer");
    m_s.lo_heat_dry_timer_setpoint = slot("lo_heat_dry_timer_setpoint");
    m_s.out_of_grain_time_left = slot("out_of_grain_time_left");
    m_s.out_of_grain_timer = slot("out_of_grain_timer");
    m_s.load_startup_delay = slot("load_startup_delay");
    m_s.unload_cleanout_time = slot("unload_cleanout_time");
    m_s.unload_cleanout_delay = slot("unload_cleanout_delay");
    m_s.fan_start_delay = slot("fan_start_delay");
    m_s.cool_down_time_left = slot("cool_down_time_left");
    m_s.cool_down_timer = slot("cool_down_timer");
    m_s.grain_temp = { slot("grain_temp_1"), slot("grain_temp_2"), slot("grain_temp_3") };
    m_s.grain_temp_setpoint = slot("grain_temp_setpoint");
    m_s.plenum_1_low_setpoint = slot("plenum_1_low_setpoint");
    m_s.plenum_2_low_setpoint = slot("plenum_2_low_setpoint");
    m_s.discharge_moisture = slot("discharge_moisture");
    m_s.incoming_moisture = slot("incoming_moisture");
    m_s.discharge_grain_temp = slot("discharge_grain_temp");
    m_s.incoming_grain_temp = slot("incoming_grain_temp");
    m_s.moisture_setpoint = slot("moisture_setpoint");
    m_s.meter_roll_speed = slot("meter_roll_speed");
    m_s.bushels_per_hour = slot("bushels_per_hour");
    m_s.total_bushels = slot("total_bushels");
    m_s.batch_count = slot("batch_count");
    m_s.batch_avg_incoming_moisture = slot("batch_avg_incoming_moisture");
    m_s.batch_avg_discharge_moisture = slot("batch_avg_discharge_moisture");
    m_s.min_unload_rate = slot("min_unload_rate");
    m_s.max_unload_rate = slot("max_unload_rate");
    m_s.center_adjust_time = slot("center_adjust_time");
    m_s.dry_moisture_offset = slot("dry_moisture_offset");
    m_s.wet_moisture_offset = slot("wet_moisture_offset");
    m_s.dry_temp_offset = slot("dry_temp_offset");
    m_s.wet_temp_offset = slot("wet_temp_offset");
    m_s.max_drying_time = slot("max_drying_time");
    m_s.max_grain_temp = slot("max_grain_temp");

    // Plenum n uses fields named plenum_<n>_… and entry n of the burner and sensor arrays; index n
    // is passed to entry_offset as it stands.
    for (int n = 1; n <= link::kMaxFanHeaters; ++n) {
        Plenum& p = m_plenums[static_cast<std::size_t>(n - 1)];
        std::string prefix = "plenum_" + std::to_string(n);
        p.temperature = slot(prefix + "_temperature");
        p.setpoint = slot(prefix + "_setpoint");
        p.differential = slot("burner_differential", n);
        p.mode = slot("burner_mode", n);
        p.output = slot("burner_output", n);
        p.sensor_flags = slot("plenum_sensor_flags", n);
        p.sequence = slot("burner_sequence", n);
    }
}

// Writes a complete starting image through put, so every value is clamped to its field. Tracked
// copies are not reset; the next sync sees each value that differs from what was last written and
// restarts from it.
void DryerModel::load_defaults()
{
    auto set = [&](std::string_view name, std::int64_t value, int index = 0) { put(slot(name, index), value); };

    set("fan_heater_index", 1); // two fan/heaters
    set("module_index", 0);
    set("fuel_type", 0);
    set("load_system", 0);
    set("dryer_length_index", 6); // 20 feet
    set("drying_mode", 0);
    set("dry_timer_setpoint", 5 * 60);
    set("dry_timer", 5 * 60);
    set("lo_heat_dry_timer_setpoint", 3 * 60);
    set("lo_heat_dry_timer", 3 * 60);
    set("cool_timer_setpoint", 3 * 60);
    set("cool_timer", 3 * 60);
    set("unload_timer_setpoint", 2 * 60);
    set("unload_timer", 2 * 60);
    set("out_of_grain_timer", 8 * 60);
    set("out_of_grain_time_left", 8 * 60);
    set("load_startup_delay", 10);
    set("unload_cleanout_delay", 30);
    set("fan_start_delay", 3);
    // Indexed by n − 1 below, so it needs an entry for each of kMaxFanHeaters plenums.
    const int setpoints[] = { 200, 190, 185, 180, 180, 180 };
    for (int n = 1; n <= link::kMaxFanHeaters; ++n) {
        set("plenum_" + std::to_string(n) + "_setpoint", setpoints[n - 1]);
        set("plenum_" + std::to_string(n) + "_temperature", static_cast<std::int64_t>(kAmbient));
        set("burner_differential", 6, n);
    }
    // Three grain temperature sensors, matching the three entries of m_s.grain_temp.
    for (int s = 1; s <= 3; ++s)
        set("grain_temp_" + std::to_string(s), static_cast<std::int64_t>(kAmbient));
    set("grain_temp_setpoint", 110);
    set("grain_temp_high_setpoint", 120);
    set("grain_temp_low_setpoint", 100);
    set("meter_roll_speed_select", 1);
    set("meter_roll_high_speed", 80);
    set("meter_roll_med_speed", 50);
    set("meter_roll_low_speed", 20);
    set("meter_roll_knob", 1, 0); // adjusting the medium speed
    set("meter_roll_knob", 80, 1);
    set("meter_roll_knob", 50, 2);
    set("meter_roll_knob", 20, 3);
    set("bushel_multiplier", 100);
    set("total_bushels", 1250LL * 3600);
    set("run_flags", 0xA0); // not filling
    // LOAD AUTO, and the FAN and BURNER switches of all six fan/heaters in AUTO.
    set("switch_inputs", 0x30, 0);
    set("switch_inputs", 0x55, 1);
    set("switch_inputs", 0xAA, 2);
    set("switch_inputs", 0xA8, 3);
    set("switch_inputs", 0x00, 4);
    set("grain_temp_select", 0);
    set("mc_scheme", 0x83); // advanced moisture control, automatic
    set("discharge_moisture", static_cast<std::int64_t>(kIncomingMoisture));
    set("incoming_moisture", static_cast<std::int64_t>(kIncomingMoisture));
    set("discharge_grain_temp", static_cast<std::int64_t>(kAmbient * 10));
    set("incoming_grain_temp", static_cast<std::int64_t>(kAmbient * 10));
    set("moisture_setpoint", 155);
    set("printer_bin_number", 1);
    set("printer_grain_type", 1);
    set("max_unload_rate", 80);
    set("min_unload_rate", 10);
    set("mc_speed_step", 2);
    set("mc_speed_value", 50);
    set("dryer_type_switch", 0x80); // PORT
    set("bracketed_speed_limits", 20, 0);
    set("bracketed_speed_limits", 10, 1);
    set("bracketed_speed_limits", 10, 2);
    set("bracketed_speed_limits", 5, 3);
    set("speed_offset", 50);
    set("meter_roll_voltage_limits", 190, 0);
    set("meter_roll_voltage_limits", 32, 1);
    set("plenum_2_low_setpoint", 150);
    set("plenum_1_low_setpoint", 160);
    set("cool_down_timer", 2 * 60);
    set("max_drying_time", 60 * 60);
    set("max_grain_temp", 150);
    set("data_logger_flags", 0x01);
}

// ---------------------------------------------------------------------------
// Image access

std::int64_t DryerModel::get(const Slot& s) const { return link::read_entry(m_image, *s.field, s.at); }

void DryerModel::put(const Slot& s, std::int64_t value)
{
    // Results beyond what the field holds stay at its limit.
    ValueRange range = value_range(*s.field);
    // Example: a sum past the field's maximum is written as the maximum, never wrapped.
    link::write_entry(m_image, *s.field, s.at, std::clamp(value, range.min, range.max));
}

// Returns the tracked double while the image still holds the integer last written, keeping
// fractions such as 150.4 behind a shown 150; if something else wrote the slot, for example a set
// command writing 170, the model restarts from 170.0.
double DryerModel::sync(Tracked& t, const Slot& s)
{
    std::int64_t now = get(s);
    if (!t.valid || now != t.written) {
        t.value = static_cast<double>(now);
        t.written = now;
        t.valid = true;
    }
    return t.value;
}

void DryerModel::commit(Tracked& t, const Slot& s, double value)
{
    t.value = value;
    put(s, std::llround(value));
    // Reading the clamped value back means a clamped write does not look like an outside change at
    // the next sync.
    t.written = get(s);
    t.valid = true;
}

// The image holds the reading with its calibration offset added; the tracked value is the raw
// model value without it.
double DryerModel::sync_reading(Tracked& t, const Slot& s, double offset)
{
    std::int64_t now = get(s);
    if (!t.valid || now != t.written) {
        t.value = static_cast<double>(now) - offset;
        t.written = now;
        t.valid = true;
    }
    return t.value;
}

void DryerModel::commit_reading(Tracked& t, const Slot& s, double value, double offset, std::optional<double> shown)
{
    t.value = value;
    // shown replaces what the image displays (a disabled sensor writes 0) while the model keeps
    // its own value; the read-back keeps the next sync_reading from treating that 0 as an outside
    // change.
    put(s, std::llround(shown.value_or(value + offset)));
    t.written = get(s);
    t.valid = true;
}

// Timers show whole seconds rounded up, so a timer shows its full time when
// it starts and 0:00 only once it has run out.
void DryerModel::commit_countdown(Tracked& t, const Slot& s, double seconds)
{
    t.value = std::max(0.0, seconds);
    // The 1e-9 keeps float error from adding a second: 179.2 s shows 180, exactly 2 s shows 2, and
    // 0 shows 0.
    put(s, static_cast<std::int64_t>(std::ceil(t.value - 1e-9)));
    t.written = get(s);
    t.valid = true;
}

// Returns true once the time has run out, and on every later call, since the timer stays at 0 and
// 0 − dt is never positive.
bool DryerModel::count_down(Tracked& timer, const Slot& s, double dt)
{
    double left = sync(timer, s) - dt;
    commit_countdown(timer, s, left);
    return left <= 0;
}

void DryerModel::reload(Tracked& timer, const Slot& timer_slot, const Slot& setpoint_slot)
{
    // Restarts a timer from its setpoint, showing the full time.
    commit_countdown(timer, timer_slot, static_cast<double>(get(setpoint_slot)));
}

void DryerModel::set_bit(std::size_t at, int bit, bool on)
{
    auto mask = static_cast<std::uint8_t>(1u << bit);
    if (on)
        m_image[at] |= mask;
    else
        m_image[at] &= static_cast<std::uint8_t>(~mask);
}

// Any non-zero drying_mode means batch operation.
bool DryerModel::batch_mode() const { return m_image[off::drying_mode] != 0; }

bool DryerModel::moisture_criterion() const
{
    // The moisture criterion counts only when chosen alone; with the time or temperature criterion
    // set it is ignored.
    return m_batch && bit(off::option_flags, kMoistureCriterion) && !bit(off::option_flags, kTimeCriterion)
        && !bit(off::option_flags, kTemperatureCriterion);
}

bool DryerModel::dry_stage_done(bool timer_done) const
{
    const bool time = bit(off::option_flags, kTimeCriterion);
    const bool temperature = bit(off::option_flags, kTemperatureCriterion);
    const bool grain_hot = get(m_s.grain_temp[0]) >= get(m_s.grain_temp_setpoint);
    // Example: time and temperature both chosen need the timer done and grain sensor 1 at its
    // setpoint; temperature alone ignores the timer.
    if (time || temperature)
        return (!time || timer_done) && (!temperature || grain_hot);
    if (moisture_criterion())
        return get(m_s.discharge_moisture) <= get(m_s.moisture_setpoint);
    return timer_done; // no criterion chosen: the dry timer
}

// Maps the deviation onto five steps, 0 (LO) to 4 (HI), with the first two bracketed_speed_limits
// as outer and inner bounds. Defaults 20 and 10: deviation 15 gives 3, 5 gives 2, −25 gives 0.
// Scheme 4 uses moisture in tenths, others grain temperature.
int DryerModel::five_speed_step() const
{
    const int outer = m_image[off::bracketed_speed_limits];
    const int inner = m_image[off::bracketed_speed_limits + 1];
    const bool moisture = (m_image[off::mc_scheme] & 0x07) == 4;
    // Wet grain slows the rolls; hot grain speeds them up.
    const std::int64_t deviation = moisture ? get(m_s.moisture_setpoint) - get(m_s.discharge_moisture)
                                            : get(m_s.grain_temp[0]) - get(m_s.grain_temp_setpoint);
    if (deviation > outer)
        return 4;
    if (deviation > inner)
        return 3;
    if (deviation < -outer)
        return 0;
    if (deviation < -inner)
        return 1;
    return 2;
}

double DryerModel::heat_fraction() const
{
    // Reduced heat applies only to a batch dried on the moisture criterion; half heat wins over
    // two-thirds when both bits are set.
    if (!moisture_criterion())
        return 1.0;
    if (bit(off::mc_options, kHalfHeat))
        return 0.5;
    if (bit(off::mc_options, kTwoThirdsHeat))
        return 2.0 / 3.0;
    return 1.0;
}

// Either byte non-zero counts as a warning.
bool DryerModel::warning_present() const { return m_image[off::warning_id] != 0 || m_image[off::warning_node_id] != 0; }

// Bit 1 is the UNLOAD 1 SPEED position and bit 2 the automatic one, as unload_start sets them.
bool DryerModel::unload_switch_on() const { return bit(off::switch_inputs, 1) || bit(off::switch_inputs, 2); }

int DryerModel::fan_heater_count() const { return link::StatusImage(m_image).fan_heater_count(); }

double DryerModel::capacity_bph() const
{
    // What the panel's unload figures are based on, so the two agree.
    return static_cast<double>(link::StatusImage(m_image).full_unload_bushels_per_hour());
}

// The 2 and 3 speed schemes choose the running speed themselves while they
// run the rolls with the unload switch in its automatic position: the 2
// speed scheme high while the grain is at its setpoint, else low (off in
// ON / OFF operation); the 3 speed scheme by its state. UNLOAD 1 SPEED runs
// the normal speed.
void DryerModel::select_metering_speed()
{
    // Scheme numbers 1 and 2 are the 2 and 3 speed schemes; all other numbers leave the selection
    // alone.
    const std::uint8_t scheme = m_image[off::mc_scheme];
    const int number = scheme & 0x07;
    if (number != 1 && number != 2)
        return;
    std::uint8_t& select = m_image[off::meter_roll_speed_select];
    if (bit(off::switch_inputs, 1)) {
        select = 1;
        return;
    }
    // Bit 7 of mc_scheme is automatic operation; without it, or away from the automatic switch
    // position, the operator's selection stands.
    if (!(scheme & 0x80) || !bit(off::switch_inputs, 2))
        return;
    if (number == 1) {
        select = get(m_s.grain_temp[0]) >= get(m_s.grain_temp_setpoint) ? 2 : 0;
        return;
    }
    // mc_type is set by step_moisture_control earlier in the same step: 5 selects high, 6 low, 7
    // medium; other values keep the current selection.
    switch (m_image[off::mc_type]) {
    case 5: select = 2; break;
    case 6: select = 0; break;
    case 7: select = 1; break;
    default: break;
    }
}

double DryerModel::unload_percent() const
{
    // The metering roll output test drives the rolls at the limit being set.
    switch (m_image[off::counter_commands] & 0x03) {
    case 1:
        return m_image[off::meter_roll_voltage_limits] * 100.0 / 255.0;
    case 2:
        return m_image[off::meter_roll_voltage_limits + 1] * 100.0 / 255.0;
    default:
        break;
    }
    double percent = 0;
    // meter_roll_speed_select 0 is low, 2 high, any other value medium. It is written by
    // select_metering_speed later in step(), so unloading uses the previous step's choice.
    switch (m_image[off::meter_roll_speed_select]) {
    case 0:
        // ON / OFF operation of the 2 speed scheme: low is off.
        percent = (m_image[off::mc_scheme] & 0x7F) == 0x41 ? 0 : m_image[off::meter_roll_low_speed];
        break;
    case 2:
        percent = m_image[off::meter_roll_high_speed];
        break;
    default:
        percent = m_image[off::meter_roll_med_speed];
        break;
    }
    // The 5 speed schemes run on the 5 speed setpoint plus the bracketed
    // offset of the deviation, with the unload switch in its automatic
    // position.
    std::uint8_t scheme = m_image[off::mc_scheme];
    const int number = scheme & 0x07;
    // Example with the defaults, speed_offset 50 and offsets {−10, −5, 0, 5, 10}: step 4 runs 60
    // %, step 1 runs 45 %. This ignores the selected speed and the unload rate limits.
    if ((number == 4 || number == 5) && bit(off::switch_inputs, 2)) {
        const int bracket_step = five_speed_step();
        const int outer = m_image[off::bracketed_speed_limits + 2];
        const int inner = m_image[off::bracketed_speed_limits + 3];
        const int offsets[] = { -outer, -inner, 0, inner, outer }; // LO .. HI
        return std::clamp(static_cast<double>(m_image[off::speed_offset] + offsets[bracket_step]), 0.0, 100.0);
    }
    // In automatic mode the moisture control slows the rolls for wet grain
    // and speeds them up for dry grain, within the unload rate limits.
    // (The 2 and 3 speed schemes choose among their speeds instead.)
    bool automatic = (scheme & 0x80) && number != 0 && number != 1 && number != 2 && bit(off::switch_inputs, 2);
    if (automatic) {
        double deviation = static_cast<double>(get(m_s.discharge_moisture) - get(m_s.moisture_setpoint)); // tenths
        percent -= deviation / 5;
        double low = static_cast<double>(get(m_s.min_unload_rate));
        double high = static_cast<double>(get(m_s.max_unload_rate));
        if (low < high)
            percent = std::clamp(percent, low, high);
    }
    return std::clamp(percent, 0.0, 100.0);
}

double DryerModel::mean_plenum_temperature() const
{
    // Averages only the fan/heaters the dryer has.
    int count = fan_heater_count();
    double sum = 0;
    for (int n = 1; n <= count; ++n)
        sum += static_cast<double>(get(m_plenums[static_cast<std::size_t>(n - 1)].temperature));
    return sum / count;
}

// ---------------------------------------------------------------------------
// Operator actions

void DryerModel::start()
{
    // A start with a grain overheat warning standing turns on emergency cooling instead; a second
    // start, with emergency cooling already on, clears the warning and runs.
    if (warning_present() && is_grain_overheat(m_image[off::warning_node_id], m_image[off::warning_id]) && !m_emergency) {
        set_emergency_cooling(true);
        return;
    }
    clear_warning();
    m_emergency = false;
    if (m_state == RunState::CoolingDown)
        commit_countdown(m_cool_down_left, m_s.cool_down_time_left, 0); // cut short
    m_state = RunState::Running;
    // Resetting the fan time makes the fans start one after the other again.
    m_fans_on_time = 0;
    // Batch mode is latched here; step() compares it with the image each step and reacts to a
    // change.
    m_batch = batch_mode();
    if (m_batch)
        begin_batch();
    write_status_flags();
}

void DryerModel::stop()
{
    // The first stop only clears a warning or emergency cooling and leaves the run state; a
    // running dryer cools down; a stop during cool-down ends it at once.
    if (warning_present() || m_emergency) {
        clear_warning();
        m_emergency = false;
    } else if (m_state == RunState::Running) {
        cool_down();
        return;
    } else if (m_state == RunState::CoolingDown) {
        m_state = RunState::Stopped;
        commit_countdown(m_cool_down_left, m_s.cool_down_time_left, 0);
    }
    write_status_flags();
}

void DryerModel::cool_down()
{
    stop_filling();
    m_state = RunState::CoolingDown;
    // A cool_down_timer of zero stops the dryer immediately.
    commit_countdown(m_cool_down_left, m_s.cool_down_time_left, static_cast<double>(get(m_s.cool_down_timer)));
    if (m_cool_down_left.value <= 0)
        m_state = RunState::Stopped;
    write_status_flags();
}

void DryerModel::set_emergency_cooling(bool on)
{
    m_emergency = on;
    write_status_flags();
}

void DryerModel::raise_warning(std::uint8_t node, std::uint8_t id)
{
    m_image[off::warning_node_id] = node;
    m_image[off::warning_id] = id;
    // Any non-zero node/id pair while running starts a cool-down; writing 0, 0 only clears.
    if ((node != 0 || id != 0) && m_state == RunState::Running)
        cool_down(); // a warning is a shutdown
}

void DryerModel::clear_warning()
{
    m_image[off::warning_node_id] = 0;
    m_image[off::warning_id] = 0;
}

void DryerModel::unload_start(int position)
{
    // Exactly one of the two switch bits ends up set: bit 1 for position 1, bit 2 for any other
    // position.
    set_bit(off::switch_inputs, 1, position == 1);
    set_bit(off::switch_inputs, 2, position != 1);
}

void DryerModel::unload_stop()
{
    set_bit(off::switch_inputs, 1, false);
    set_bit(off::switch_inputs, 2, false);
}

// ---------------------------------------------------------------------------
// Stepping

void DryerModel::advance(double seconds)
{
    // Example: 1 s runs four 0.25 s steps, 0.6 s runs 0.25, 0.25 and 0.1. The 1e-9 margin keeps
    // float leftovers from adding a tiny extra step.
    while (seconds > 1e-9) {
        double dt = std::min(seconds, kMaxStep);
        step(dt);
        seconds -= dt;
    }
}

void DryerModel::step(double dt)
{
    m_time += dt;

    bool batch = batch_mode();
    // A change into batch while running starts a new batch; any other change, including leaving
    // batch, resets the stage to Fill.
    if (batch != m_batch) {
        m_batch = batch;
        if (m_state == RunState::Running && batch)
            begin_batch();
        else
            enter_stage(BatchStage::Fill);
    }
    // Counted down first, so a cool-down that ends here turns the fans off in this same step.
    if (m_state == RunState::CoolingDown)
        step_cool_down(dt);

    bool running = m_state == RunState::Running;
    // Continuous flow heats all the time; a batch heats only in its two drying stages and runs
    // fans also while cooling.
    bool heating_stage = !batch || m_stage == BatchStage::Dry || m_stage == BatchStage::LoHeatDry;
    bool fan_stage = heating_stage || m_stage == BatchStage::Cool;
    bool heat = running && !m_emergency && heating_stage;
    bool fans = m_emergency || m_state == RunState::CoolingDown || (running && fan_stage);

    // A batch fills in its own Fill stage. Otherwise step_fill asks for grain only when running in
    // continuous flow below 0.85, and a call with false while stopped ends an active fill.
    if (running && batch)
        step_batch(dt);
    else
        step_fill(dt, running && !batch && m_level < kCallForGrainLevel);
    // The order matters: the plenum manager and moisture control read this step's unload state,
    // the grain follows the plenums just computed, and the flags are written last from everything
    // before.
    step_unload(dt);
    step_plenum_temp_manager(dt);
    step_plenums(dt, fans, heat);
    step_grain(dt, fans);
    step_moisture_control(dt);
    select_metering_speed();
    step_sampler(dt);
    step_safety_limits();
    write_status_flags();
}

void DryerModel::step_cool_down(double dt)
{
    if (count_down(m_cool_down_left, m_s.cool_down_time_left, dt))
        m_state = RunState::Stopped;
}

void DryerModel::begin_batch()
{
    // Each batch starts with all four timers reloaded from their setpoints, the moisture averages
    // and drying progress cleared, and the Fill stage.
    reload(m_dry_timer, m_s.dry_timer, m_s.dry_timer_setpoint);
    reload(m_lo_heat_timer, m_s.lo_heat_dry_timer, m_s.lo_heat_dry_timer_setpoint);
    reload(m_cool_timer, m_s.cool_timer, m_s.cool_timer_setpoint);
    reload(m_unload_timer, m_s.unload_timer, m_s.unload_timer_setpoint);
    m_batch_moisture_sum_in = m_batch_moisture_sum_out = m_batch_moisture_time = 0;
    m_batch_drying = 0;
    enter_stage(BatchStage::Fill);
}

void DryerModel::enter_stage(BatchStage stage)
{
    m_stage = stage;
    m_stage_time = 0;
    // The plenum 1 byte says when the second (lo-heat) stage runs.
    set_bit(m_plenums[0].sequence.at, 4, stage == BatchStage::LoHeatDry);
    if (stage != BatchStage::Fill)
        stop_filling();
}

void DryerModel::step_batch(double dt)
{
    m_stage_time += dt;
    switch (m_stage) {
    case BatchStage::Fill:
        step_fill(dt, true);
        // A full column moves the batch from Fill to Dry.
        if (m_level >= 1.0)
            enter_stage(BatchStage::Dry);
        break;
    case BatchStage::Dry:
        // count_down runs every step, so the dry timer display keeps counting even when the stage
        // ends on temperature or moisture.
        if (dry_stage_done(count_down(m_dry_timer, m_s.dry_timer, dt))) {
            bool dual_plenum = bit(off::option_flags, 1);
            // Bit 1 of option_flags (dual plenum) adds the lo-heat stage between Dry and Cool.
            enter_stage(dual_plenum ? BatchStage::LoHeatDry : BatchStage::Cool);
        }
        break;
    case BatchStage::LoHeatDry:
        if (count_down(m_lo_heat_timer, m_s.lo_heat_dry_timer, dt))
            enter_stage(BatchStage::Cool);
        break;
    case BatchStage::Cool:
        if (count_down(m_cool_timer, m_s.cool_timer, dt))
            enter_stage(BatchStage::Unload);
        break;
    case BatchStage::Unload: {
        double total = static_cast<double>(get(m_s.unload_timer_setpoint));
        bool done = count_down(m_unload_timer, m_s.unload_timer, dt);
        // The level follows the time left: 120 s setpoint with 30 s left gives 0.25. A zero
        // setpoint gives level 0 and finishes at once.
        m_level = total > 0 ? std::clamp(m_unload_timer.value / total, 0.0, 1.0) : 0.0;
        // A finished unload counts one batch and starts the next one at Fill while the dryer keeps
        // running.
        if (done) {
            m_level = 0;
            put(m_s.batch_count, get(m_s.batch_count) + 1);
            begin_batch();
        }
        break;
    }
    }
    // Time-weighted averages over the drying stages, written every step: 60 s at 200 then 60 s at
    // 180 average 190. The time sum grows before each division.
    if (m_stage == BatchStage::Dry || m_stage == BatchStage::LoHeatDry) {
        m_batch_moisture_sum_in += dt * static_cast<double>(get(m_s.incoming_moisture));
        m_batch_moisture_sum_out += dt * static_cast<double>(get(m_s.discharge_moisture));
        m_batch_moisture_time += dt;
        put(m_s.batch_avg_incoming_moisture, std::llround(m_batch_moisture_sum_in / m_batch_moisture_time));
        put(m_s.batch_avg_discharge_moisture, std::llround(m_batch_moisture_sum_out / m_batch_moisture_time));
    }
}

void DryerModel::stop_filling()
{
    m_filling = false;
    m_fill_time = 0;
}

void DryerModel::step_fill(double dt, bool wanted)
{
    // A new call for grain starts timing the fill and reloads the out-of-grain countdown from its
    // setpoint.
    if (!m_filling) {
        if (!wanted || m_level >= 1.0)
            return;
        // The dryer calls for grain: the fill is timed from here, and the
        // load motor follows after the start-up delay.
        m_filling = true;
        m_fill_time = 0;
        commit_countdown(m_oog_left, m_s.out_of_grain_time_left, static_cast<double>(get(m_s.out_of_grain_timer)));
    }
    if (m_state != RunState::Running) {
        stop_filling();
        return;
    }
    m_fill_time += dt;
    double delay = static_cast<double>(get(m_s.load_startup_delay));
    // Only the part of the step past the start-up delay fills: with a 10 s delay and fill time
    // going from 9.9 to 10.15 s, 0.15 s counts, adding 0.15 / 45 ≈ 0.0033.
    if (m_fill_time > delay)
        m_level = std::min(1.0, m_level + kFillRate * std::min(dt, m_fill_time - delay));
    if (m_level >= 1.0) {
        stop_filling();
        return;
    }
    // An out_of_grain_timer of zero turns the check off. Running out raises the warning, which
    // starts a cool-down while running.
    if (get(m_s.out_of_grain_timer) > 0 && count_down(m_oog_left, m_s.out_of_grain_time_left, dt)) {
        stop_filling();
        raise_warning(14, 8); // the out-of-grain timer ran out
    }
}

void DryerModel::step_unload(double dt)
{
    bool running = m_state == RunState::Running;
    // In a batch the rolls run only in the Unload stage; in continuous flow whenever either unload
    // switch position is on.
    bool active = running && (m_batch ? m_stage == BatchStage::Unload : unload_switch_on());

    // The clean-out starts only when a continuous flow unload stops while the dryer keeps running.
    if (m_unloading && !active && !m_batch && running) {
        // The augers run on for the clean-out delay after the unload stops.
        m_cleaning_out = true;
        commit_countdown(m_cleanout_left, m_s.unload_cleanout_time, static_cast<double>(get(m_s.unload_cleanout_delay)));
    }
    // Unloading again or stopping cancels a clean-out.
    if (active || !running)
        m_cleaning_out = false;
    if (m_cleaning_out && count_down(m_cleanout_left, m_s.unload_cleanout_time, dt))
        m_cleaning_out = false;
    m_unloading = active;

    m_percent = active ? unload_percent() : 0.0;
    double bph = m_percent / 100 * capacity_bph();
    bool sensor_disabled = bit(off::metering_options, 5);
    bool kv = link::StatusImage(m_image).kv_series();
    double rpm = m_percent / 100 * kRollRpmAtFull;
    // With bit 5 of metering_options set both readings show 0, while the unload and bushel count
    // go on.
    put(m_s.meter_roll_speed, sensor_disabled ? 0 : std::llround(rpm * (kv ? 100 : 10)));
    put(m_s.bushels_per_hour, sensor_disabled ? 0 : std::llround(bph));

    double total = sync(m_total_bushels, m_s.total_bushels);
    if (bit(off::counter_commands, 3)) {
        total = 0; // held at zero while the clear command stands
    } else if (active) {
        // A multiplier of 100 counts 1:1; 0 is treated as 1.0.
        double calibration = m_image[off::bushel_multiplier] ? m_image[off::bushel_multiplier] / 100.0 : 1.0;
        // Example: 1000 bushels per hour for 1 s adds 1000, which is 1000 / 3600 bushel.
        total += bph * dt * calibration; // bushels x 3600 per second = bushels per hour
    }
    // Capped at 4294967295, the largest 32-bit unsigned value, before put clamps it to the field.
    commit(m_total_bushels, m_s.total_bushels, std::min(total, 4294967295.0));

    // Only continuous flow drains the level here; a batch sets its level from the unload timer.
    if (active && !m_batch)
        m_level = std::max(0.0, m_level - m_percent / 100 * dt / kUnloadEmptySeconds);
}

void DryerModel::step_plenums(double dt, bool fans, bool heat)
{
    int count = fan_heater_count();
    // Turning the fans off resets this time, so the next start staggers them again.
    m_fans_on_time = fans ? m_fans_on_time + dt : 0;
    double fan_delay = static_cast<double>(get(m_s.fan_start_delay));
    bool lo_heat = m_batch && m_stage == BatchStage::LoHeatDry;

    for (int n = 1; n <= link::kMaxFanHeaters; ++n) {
        Plenum& p = m_plenums[static_cast<std::size_t>(n - 1)];
        bool exists = n <= count;
        // Fans start one after the other, fan_start_delay apart.
        p.fan = exists && fans && m_fans_on_time >= fan_delay * (n - 1);

        BurnerPhase before = p.phase;
        // At most one phase change per step, and phase_time restarts from 0 on each change; losing
        // fan or heat drops straight to Off.
        if (!(p.fan && heat)) {
            p.phase = BurnerPhase::Off;
        } else if (p.phase == BurnerPhase::Off) {
            p.phase = BurnerPhase::Purge;
        } else if (p.phase == BurnerPhase::Purge && p.phase_time >= kPurgeSeconds) {
            p.phase = BurnerPhase::Ignite;
        } else if (p.phase == BurnerPhase::Ignite && p.phase_time >= kIgniteSeconds) {
            p.phase = BurnerPhase::Lit;
            // A burner always lights on high fire.
            p.high_fire = true;
        }
        p.phase_time = p.phase == before ? p.phase_time + dt : 0;

        double setpoint = static_cast<double>(get(p.setpoint));
        // The lo-heat stage swaps in the low setpoints for plenums 1 and 2 only.
        if (lo_heat && n == 1)
            setpoint = static_cast<double>(get(m_s.plenum_1_low_setpoint));
        if (lo_heat && n == 2)
            setpoint = static_cast<double>(get(m_s.plenum_2_low_setpoint));
        // A moisture batch dries on a share of the heat.
        setpoint = kAmbient + heat_fraction() * (setpoint - kAmbient);
        // A differential below 1 is treated as 1, so the band never vanishes.
        double half_band = std::max<double>(1, static_cast<double>(get(p.differential))) / 2;

        // ON / OFF burners go out where HI / LO ones drop to low fire
        // (AUTO runs as HI / LO here).
        const bool on_off = (get(p.mode) & 0x03) == kBurnerOnOff;
        double t = sync(p.temp, p.temperature);
        if (p.phase == BurnerPhase::Lit) {
            // Hysteresis: high fire switches off at setpoint + half band and back on at setpoint −
            // half band.
            if (p.high_fire && t >= setpoint + half_band)
                p.high_fire = false;
            else if (!p.high_fire && t <= setpoint - half_band)
                p.high_fire = true;
            // An ON / OFF burner that drops out of high fire coasts toward ambient like a fan-only
            // plenum.
            if (p.high_fire || !on_off)
                t = approach(t, p.high_fire ? setpoint + kHighFireRise : setpoint - kLowFireDrop, kBurnerTau, dt);
            else
                t = approach(t, kAmbient, kFanOnlyTau, dt);
        } else {
            t = approach(t, kAmbient, p.fan ? kFanOnlyTau : kStillAirTau, dt);
        }
        commit(p.temp, p.temperature, t);

        // An ON / OFF burner shows as lit only on high fire.
        bool lit = p.phase == BurnerPhase::Lit && (p.high_fire || !on_off);
        set_bit(p.output.at, 0, p.fan);
        set_bit(p.output.at, 1, lit);
        set_bit(p.output.at, 2, lit && p.high_fire);
        set_bit(p.sensor_flags.at, 0, p.fan);
        set_bit(p.sensor_flags.at, 1, lit);
        set_bit(p.sequence.at, 0, p.phase == BurnerPhase::Purge);
        set_bit(p.sequence.at, 1, p.phase == BurnerPhase::Ignite);
    }
}

void DryerModel::step_grain(double dt, bool fans)
{
    double plenum_heat = mean_plenum_temperature() - kAmbient;
    double tau = fans ? kGrainTau : kGrainStillTau;
    for (std::size_t i = 0; i < m_grain.size(); ++i) {
        // Without fans the grain drifts back toward ambient at the slow still-air rate.
        double target = fans ? kAmbient + kGrainHeatShare[i] * plenum_heat : kAmbient;
        commit(m_grain[i], m_s.grain_temp[i], approach(sync(m_grain[i], m_s.grain_temp[i]), target, tau, dt));
    }
    double grain_1 = m_grain[0].value;

    // Sensor temperatures in tenths: the discharge sees most of the column's
    // heat, the incoming grain drifts around the ambient temperature. The
    // sensors report with their calibration offsets added.
    const double dry_temp_offset = static_cast<double>(get(m_s.dry_temp_offset));
    const double wet_temp_offset = static_cast<double>(get(m_s.wet_temp_offset));
    const double dry_moisture_offset = static_cast<double>(get(m_s.dry_moisture_offset));
    const double wet_moisture_offset = static_cast<double>(get(m_s.wet_moisture_offset));
    // Tenths of a degree, 90 % of sensor 1's rise: with sensor 1 40 degrees above ambient the
    // target is 10 × (ambient + 36).
    double discharge_target = 10 * (kAmbient + 0.9 * (grain_1 - kAmbient));
    commit_reading(m_discharge_grain, m_s.discharge_grain_temp,
        approach(sync_reading(m_discharge_grain, m_s.discharge_grain_temp, dry_temp_offset), discharge_target, 60, dt), dry_temp_offset);
    // Incoming grain wanders 2 degrees either side of ambient over 500 s.
    double incoming_target = 10 * (kAmbient + 2 * std::sin(m_time * 2 * std::numbers::pi / 500));
    commit_reading(m_incoming_grain, m_s.incoming_grain_temp,
        approach(sync_reading(m_incoming_grain, m_s.incoming_grain_temp, wet_temp_offset), incoming_target, 60, dt), wet_temp_offset);

    // Moisture in tenths of a percent. The incoming grain wanders around
    // 20 %; the discharge dries toward the setpoint as the grain heats up,
    // and in a batch as the stage goes on. A disabled upper (incoming)
    // sensor reads 0.
    double incoming = approach(sync_reading(m_incoming_moisture, m_s.incoming_moisture, wet_moisture_offset),
        kIncomingMoisture + 15 * std::sin(m_time * 2 * std::numbers::pi / 900), 60, dt);
    const bool upper_disabled = bit(off::mc_options, kUpperSensorDisabled);
    // A disabled upper sensor shows 0 while the model keeps its incoming moisture value.
    commit_reading(m_incoming_moisture, m_s.incoming_moisture, incoming, wet_moisture_offset,
        upper_disabled ? std::optional<double>(0.0) : std::nullopt);
    if (fans) {
        // Offsets are removed so the raw model value is compared with a raw setpoint.
        double setpoint = static_cast<double>(get(m_s.moisture_setpoint)) - dry_moisture_offset;
        // Grain 45 degrees above ambient dries fully to the setpoint: at 22.5 degrees above, the
        // target lies halfway between incoming and setpoint.
        double dryness = std::clamp((grain_1 - kAmbient) / 45, 0.0, 1.0);
        bool batch_drying = m_batch && (m_stage == BatchStage::Dry || m_stage == BatchStage::LoHeatDry);
        if (batch_drying) {
            // Batch progress grows by heat fraction per stage second, with the stage at least 60
            // s: a 300 s dry setpoint reaches 1.0 after 300 s at full heat, 600 s at half. The 1.2
            // cap lets the grain overshoot below the setpoint.
            double stage = std::max(60.0, static_cast<double>(get(m_s.dry_timer_setpoint)));
            m_batch_drying = std::min(1.2, m_batch_drying + dt * heat_fraction() / stage);
            dryness = m_batch_drying;
        }
        // A 3 tenths wobble over 120 s keeps the discharge reading moving.
        double target = incoming - dryness * (incoming - setpoint) + 3 * std::sin(m_time * 2 * std::numbers::pi / 120);
        commit_reading(m_discharge_moisture, m_s.discharge_moisture,
            approach(sync_reading(m_discharge_moisture, m_s.discharge_moisture, dry_moisture_offset), target, kMoistureTau, dt),
            dry_moisture_offset);
    } else {
        // The reading follows a changed offset at once.
        commit_reading(m_discharge_moisture, m_s.discharge_moisture,
            sync_reading(m_discharge_moisture, m_s.discharge_moisture, dry_moisture_offset), dry_moisture_offset);
    }
}

void DryerModel::step_moisture_control(double dt)
{
    std::uint8_t scheme_byte = m_image[off::mc_scheme];
    int scheme = scheme_byte & 0x07;
    bool automatic = scheme_byte & 0x80;
    double deviation = static_cast<double>(get(m_s.discharge_moisture) - get(m_s.moisture_setpoint)); // tenths, wet > 0

    // Advanced moisture control counts down to automatic mode once the dryer
    // unloads with the unload switch in its automatic position.
    bool counting = scheme == 3 && automatic && m_unloading && !m_batch && bit(off::switch_inputs, 2);
    // The count starts afresh, at 600 s with mc_type 0, each time these conditions become true.
    if (counting && !m_mc_counting) {
        m_mc_countdown = kAutoModeDelay;
        m_image[off::mc_type] = 0;
    }
    m_mc_counting = counting;
    if (counting) {
        m_mc_countdown = std::max(0.0, m_mc_countdown - dt);
        if (m_mc_countdown <= 0)
            m_image[off::mc_type] = 3; // automatic mode
    } else if (scheme == 3) {
        m_mc_countdown = 0;
        m_image[off::mc_type] = 0;
    }
    // Whole minutes rounded up: 599 s shows 10, 540 s shows 9, 0 shows 0.
    m_image[off::mc_auto_countdown] = static_cast<std::uint8_t>(std::ceil(m_mc_countdown / 60 - 1e-9));
    set_bit(off::run_flags, kRunMcCountdown, counting && m_mc_countdown > 0);

    // deviation here is discharge minus setpoint: more than 1 % dry gives 5, more than 1 % wet
    // gives 6, else 7.
    if (scheme == 2 && automatic && m_unloading)
        m_image[off::mc_type] = deviation < -10 ? 5 : deviation > 10 ? 6 : 7; // HI, LO, MED

    if (scheme == 4 || scheme == 5) {
        const auto step = static_cast<std::uint8_t>(five_speed_step());
        // Replaces bits 0-2 with the step and keeps the higher bits.
        m_image[off::mc_speed_step] = static_cast<std::uint8_t>((m_image[off::mc_speed_step] & ~0x07) | step);
    }
    if (m_unloading) {
        // Example: 46.5 % writes 46 and 5.
        m_image[off::mc_speed_value] = static_cast<std::uint8_t>(std::floor(m_percent));
        m_image[off::mc_speed_tenths] = static_cast<std::uint8_t>(static_cast<int>(m_percent * 10) % 10);
    }

    // With bit 7 of mc_options set while running, center_adjust_time counts seconds and wraps
    // every hour; otherwise it is held at 0.
    bool centering = m_state == RunState::Running && bit(off::mc_options, 7);
    double elapsed = centering ? std::fmod(sync(m_center_adjust, m_s.center_adjust_time) + dt, kCenterAdjustCycle) : 0.0;
    commit(m_center_adjust, m_s.center_adjust_time, elapsed);
}

void DryerModel::step_safety_limits()
{
    if (m_state != RunState::Running || !bit(off::user_settings, kSafetyLimits))
        return;
    // Any of the three sensors above max_grain_temp raises the warning; returning keeps it to one
    // warning per step.
    if (bit(off::user_settings, kGrainTempLimit)) {
        const std::int64_t limit = get(m_s.max_grain_temp);
        for (const Slot& s : m_s.grain_temp)
            if (get(s) > limit) {
                raise_warning(kMcNode, kMaxGrainTempExceeded);
                return;
            }
    }
    // The grain must reach its temperature within the maximum drying time.
    if (bit(off::user_settings, kMaxTimeLimit) && m_batch && m_stage == BatchStage::Dry
        && m_stage_time > static_cast<double>(get(m_s.max_drying_time)) && get(m_s.grain_temp[0]) < get(m_s.grain_temp_setpoint))
        raise_warning(kMcNode, kMaxDryingTimeExceeded);
}

void DryerModel::step_plenum_temp_manager(double dt)
{
    const std::uint8_t manager = m_image[off::plenum_temp_manager];
    const int degrees = kManagerDegrees[manager & 0x07];
    auto shift_setpoints = [&](int by) {
        // Shifts only the existing fan/heaters and keeps m_manager_reduction as the total lowered,
        // so it can be given back.
        for (int n = 1; n <= fan_heater_count(); ++n) {
            const Slot& sp = m_plenums[static_cast<std::size_t>(n - 1)].setpoint;
            put(sp, get(sp) + by);
        }
        m_manager_reduction -= by;
    };
    // Turned off, given no step, stopped or in a batch, the manager gives back everything it
    // lowered at once.
    if (!(manager & 0x80) || degrees == 0 || m_state != RunState::Running || m_batch) {
        // Off: the setpoints it lowered come back.
        if (m_manager_reduction > 0)
            shift_setpoints(m_manager_reduction);
        m_manager_time = 0;
        return;
    }
    const bool at_max = m_unloading && m_percent >= static_cast<double>(get(m_s.max_unload_rate));
    // Each change between at and below the maximum rate restarts the interval.
    if (at_max != m_manager_at_max) {
        m_manager_at_max = at_max;
        m_manager_time = 0;
    }
    m_manager_time += dt;
    if (m_manager_time < kManagerMinutes[(manager >> 3) & 0x07] * 60)
        return;
    m_manager_time = 0;
    // Down a step while the unload rate stays at its maximum; back up
    // toward the operator's setpoints while it does not.
    if (at_max)
        shift_setpoints(-degrees);
    else if (m_manager_reduction > 0)
        shift_setpoints(std::min(degrees, m_manager_reduction));
}

void DryerModel::set_sampler_fault(bool on)
{
    m_sampler_fault = on;
    if (!on)
        m_sampler_fault_time = 0;
}

void DryerModel::step_sampler(double dt)
{
    const std::uint8_t options = m_image[off::sampler_options];
    const bool enabled = options & 0x80;
    const bool running = m_state == RunState::Running;
    // Only an active fallback restores the scheme saved when it began.
    auto end_fallback = [&] {
        if (m_sampler_fallback)
            m_image[off::mc_scheme] = m_scheme_before_fallback;
        m_sampler_fallback = false;
        m_sampler_fallback_time = 0;
    };
    if (!enabled || !running) {
        m_image[off::sampler_state] = 0;
        m_sampler_fault_time = 0;
        end_fallback();
        return;
    }
    // Sampling for 30 s then idle for 30 s, timed from the model clock.
    const bool sampling = std::fmod(m_time, 2 * kSamplerCycle) < kSamplerCycle;
    // sampler_state bit 0 is the fault and bit 1 is sampling, which a fault suppresses.
    m_image[off::sampler_state] = static_cast<std::uint8_t>((m_sampler_fault ? 0x01 : 0) | (sampling && !m_sampler_fault ? 0x02 : 0));
    if (!m_sampler_fault) {
        end_fallback();
        return;
    }
    m_sampler_fault_time += dt;
    // Example: bits 3-4 equal to 2 wait 3600 s of fault before acting.
    if (m_sampler_fault_time < kSamplerDelays[(options >> 3) & 0x03])
        return;
    // With bit 5 clear the fault shuts the dryer down; the warning starts a cool-down, and the
    // next step finds the dryer not running.
    if (!(options & 0x20)) {
        raise_warning(kMainIoNode, kSamplerFailure);
        return;
    }
    // Grain temperature 5 speed control on the grain temperature of now,
    // for as long as the options allow.
    if (!m_sampler_fallback) {
        m_sampler_fallback = true;
        m_scheme_before_fallback = m_image[off::mc_scheme];
        // 0x85 is scheme 5 with the automatic bit; the grain setpoint is taken from sensor 1 now,
        // so the control holds the grain where it is.
        m_image[off::mc_scheme] = 0x85;
        put(m_s.grain_temp_setpoint, get(m_s.grain_temp[0]));
    }
    m_sampler_fallback_time += dt;
    const double allowed = kSamplerFallbackTimes[(options >> 1) & 0x03];
    // The -1 entry never runs out.
    if (allowed >= 0 && m_sampler_fallback_time >= allowed) {
        end_fallback();
        raise_warning(kMainIoNode, kSamplerFailure);
    }
}

void DryerModel::write_status_flags()
{
    bool running = m_state == RunState::Running;
    bool cooling = m_state == RunState::CoolingDown;
    set_bit(off::dryer_flags, kDryerStarted, running);
    set_bit(off::dryer_flags, kDryerCoolDown, cooling);
    set_bit(off::dryer_flags, kDryerEmergency, m_emergency);
    // stop_state bits 0-1 read 1 during cool-down and 0 otherwise; the other bits are kept.
    m_image[off::stop_state] = static_cast<std::uint8_t>((m_image[off::stop_state] & ~0x03) | (cooling ? 1 : 0));

    // The load motor output follows the fill only after the start-up delay.
    bool load_motor = m_filling && m_fill_time > static_cast<double>(get(m_s.load_startup_delay));
    set_bit(off::run_flags, kRunFullA, true);
    set_bit(off::run_flags, kRunFullB, !m_filling);
    set_bit(off::load_flags, 0, m_filling && get(m_s.out_of_grain_timer) > 0);
    set_bit(off::output_flags, kOutputLoad, load_motor);

    // The clean-out counts as unloading for the run flag and lamp.
    bool unloading = m_unloading || m_cleaning_out;
    set_bit(off::run_flags, kRunUnloading, unloading);
    set_bit(off::unload_flags_b, 0, unloading);
    set_bit(off::unload_flags, 0, m_cleaning_out);
    set_bit(off::output_flags, kOutputRolls, m_unloading && m_percent > 0);

    // Level indicators of the KV series picture: the upper one sees a full
    // column, the lower one any grain above it.
    set_bit(off::picture_flags_a, 3, m_level >= 0.95);
    set_bit(off::picture_flags_b, 2, m_level >= 0.5);

    // Lamp outputs: J2 carries START, UNLOAD, LOAD and fan/heaters 1 to 3,
    // J1 the rest.
    auto fan = [&](int n) { return m_plenums[static_cast<std::size_t>(n - 1)].fan; };
    auto burner = [&](int n) { return m_plenums[static_cast<std::size_t>(n - 1)].phase == BurnerPhase::Lit; };
    // J2: bit 0 START, 1 UNLOAD, 2 LOAD, then fan and burner of fan/heaters 1 and 2 and fan 3; J1
    // bits 1-7 run from burner 6 down to burner 3. A burner lamp shows a lit phase, even on low
    // fire.
    set_bit(kLampsB, 0, running);
    set_bit(kLampsB, 1, unloading);
    set_bit(kLampsB, 2, load_motor);
    set_bit(kLampsB, 3, fan(1));
    set_bit(kLampsB, 4, burner(1));
    set_bit(kLampsB, 5, fan(2));
    set_bit(kLampsB, 6, burner(2));
    set_bit(kLampsB, 7, fan(3));
    set_bit(kLampsA, 1, burner(6));
    set_bit(kLampsA, 2, fan(6));
    set_bit(kLampsA, 3, burner(5));
    set_bit(kLampsA, 4, fan(5));
    set_bit(kLampsA, 5, burner(4));
    set_bit(kLampsA, 6, fan(4));
    set_bit(kLampsA, 7, burner(3));
}

}
