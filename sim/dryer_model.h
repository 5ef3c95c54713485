#pragma once

#include "link/status_image.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace halcyr::sim {

enum class RunState : std::uint8_t {
    Stopped,
    Running,
    CoolingDown, // after a stop or a shutdown: fans on, burners off
};

// Stages of a staged batch, in the order they follow each other.
enum class BatchStage : std::uint8_t {
    Fill,
    Dry,       // the hi-heat stage with dual plenum
    LoHeatDry, // dual plenum only
    Cool,
    Unload,
};

// A small dryer behind the status image: enough behaviour that every view of
// the panel has something moving, none of it physics.
//
// The model keeps no copy of what it shows. Every step it reads its inputs
// (configuration, setpoints, timers) from the image and writes its outputs
// back, so a value written by the panel or by a `set` command is where the
// model carries on from: a plenum set to 300 while the dryer is stopped cools
// back toward the ambient temperature from 300.
class DryerModel {
public:
    static constexpr double kAmbient = 60.0; // degrees F

    explicit DryerModel(link::ImageBytes& image);

    // A two fan/heater continuous-flow dryer, stopped, with plausible
    // setpoints and timers of a few minutes.
    void load_defaults();

    // Advances model time by `seconds`, in steps short enough that nothing
    // jumps.
    void advance(double seconds);

    // What the operator does at the dryer.
    void start(); // also: emergency cooling when a grain overheat warning is up
    void stop();  // clears a warning first; else a running dryer cools down, a cooling one stops
    void cool_down();
    void set_emergency_cooling(bool on);
    void raise_warning(std::uint8_t node, std::uint8_t id); // a running dryer shuts down
    void clear_warning();
    void unload_start(int position); // 1 or 2: the UNLOAD 1 SPEED or 2 SPEED switch
    void unload_stop();
    // The cycled moisture sampler is blocked or needs cleaning (or no more).
    void set_sampler_fault(bool on);

    RunState run_state() const { return m_state; }
    BatchStage batch_stage() const { return m_stage; }
    bool emergency_cooling() const { return m_emergency; }
    double grain_level() const { return m_level; }
    bool filling() const { return m_filling; }
    bool unloading() const { return m_unloading; }
    double model_time() const { return m_time; }
    // The sampler's fault made the dryer fall back to grain temperature control.
    bool sampler_fallback() const { return m_sampler_fallback; }

private:
    struct Slot {
        const link::Field* field = nullptr;
        std::size_t at = 0;
    };
    // A value the model integrates. When the image no longer holds what the
    // model last wrote, someone else wrote it and the model takes it over.
    struct Tracked {
        double value = 0;
        std::int64_t written = 0;
        bool valid = false;
    };
    enum class BurnerPhase : std::uint8_t { Off, Purge, Ignite, Lit };
    struct Plenum {
        Slot temperature, setpoint, differential, mode, output, sensor_flags, sequence;
        Tracked temp;
        bool fan = false;
        BurnerPhase phase = BurnerPhase::Off;
        double phase_time = 0;
        bool high_fire = true;
    };
    struct Slots {
        Slot dry_timer, dry_timer_setpoint, cool_timer, cool_timer_setpoint, unload_timer, unload_timer_setpoint;
        Slot lo_heat_dry_timer, lo_heat_dry_timer_setpoint, out_of_grain_time_left, out_of_grain_timer;
        Slot load_startup_delay, unload_cleanout_time, unload_cleanout_delay, fan_start_delay;
        Slot cool_down_time_left, cool_down_timer;
        std::array<Slot, 3> grain_temp; // sensors 1..3
        Slot grain_temp_setpoint, plenum_1_low_setpoint, plenum_2_low_setpoint;
        Slot discharge_moisture, incoming_moisture, discharge_grain_temp, incoming_grain_temp, moisture_setpoint;
        Slot meter_roll_speed, bushels_per_hour, total_bushels, batch_count;
        Slot batch_avg_incoming_moisture, batch_avg_discharge_moisture;
        Slot min_unload_rate, max_unload_rate, center_adjust_time;
        Slot dry_moisture_offset, wet_moisture_offset, dry_temp_offset, wet_temp_offset;
        Slot max_drying_time, max_grain_temp;
    };

    static Slot slot(std::string_view name, int index = 0);

    void step(double dt);
    void step_cool_down(double dt);
    void step_batch(double dt);
    void step_fill(double dt, bool wanted);
    void step_unload(double dt);
    void step_plenums(double dt, bool fans, bool heat);
    void step_grain(double dt, bool fans);
    void step_moisture_control(double dt);
    void select_metering_speed();
    void step_safety_limits();
    void step_plenum_temp_manager(double dt);
    void step_sampler(double dt);
    void write_status_flags();

    void begin_batch();
    void enter_stage(BatchStage stage);
    void stop_filling();
    bool count_down(Tracked& timer, const Slot& s, double dt); // true when it reached 0
    void reload(Tracked& timer, const Slot& timer_slot, const Slot& setpoint_slot);

    std::int64_t get(const Slot& s) const;
    void put(const Slot& s, std::int64_t value);
    double sync(Tracked& t, const Slot& s);
    void commit(Tracked& t, const Slot& s, double value);
    // A sensor: the image shows the model's value plus the calibration
    // offset, or `shown` instead where given.
    double sync_reading(Tracked& t, const Slot& s, double offset);
    void commit_reading(Tracked& t, const Slot& s, double value, double offset, std::optional<double> shown = std::nullopt);
    void commit_countdown(Tracked& t, const Slot& s, double seconds);
    void set_bit(std::size_t at, int bit, bool on);
    bool bit(std::size_t at, int bit) const { return (m_image[at] >> bit) & 1; }

    bool batch_mode() const;
    // The staged batch criteria (option_flags bits 4-6) that end the dry stage.
    bool dry_stage_done(bool timer_done) const;
    bool moisture_criterion() const;
    double heat_fraction() const;
    // The 5 speed schemes' step, 0 (LO, slowest) to 4 (HI): the deviation
    // from the setpoint against the bracket limits.
    int five_speed_step() const;
    bool warning_present() const;
    bool unload_switch_on() const;
    double unload_percent() const;
    double capacity_bph() const;
    double mean_plenum_temperature() const;
    int fan_heater_count() const;

    link::ImageBytes& m_image;
    Slots m_s;
    std::array<Plenum, link::kMaxFanHeaters> m_plenums; // index n - 1

    RunState m_state = RunState::Stopped;
    BatchStage m_stage = BatchStage::Fill;
    bool m_batch = false;
    bool m_emergency = false;
    double m_time = 0;
    double m_fans_on_time = 0; // since the fans were called for: staggers their starts

    double m_level = 0.5; // grain in the column, 0 empty .. 1 full
    bool m_filling = false;
    double m_fill_time = 0;
    bool m_unloading = false;
    bool m_cleaning_out = false;
    double m_percent = 0; // metering roll output while unloading

    double m_mc_countdown = 0; // seconds until automatic moisture control
    bool m_mc_counting = false;
    double m_batch_moisture_sum_in = 0;
    double m_batch_moisture_sum_out = 0;
    double m_batch_moisture_time = 0;
    double m_stage_time = 0;      // seconds in the current batch stage
    double m_batch_drying = 0;    // 0..1.2: how far the batch's grain has dried
    double m_manager_time = 0;    // seconds at (or off) the maximum unload rate
    bool m_manager_at_max = false;
    int m_manager_reduction = 0;  // degrees the manager has taken off the plenum setpoints
    bool m_sampler_fault = false;
    double m_sampler_fault_time = 0;
    bool m_sampler_fallback = false;
    double m_sampler_fallback_time = 0;
    std::uint8_t m_scheme_before_fallback = 0;

    Tracked m_dry_timer, m_cool_timer, m_unload_timer, m_lo_heat_timer;
    Tracked m_oog_left, m_cleanout_left, m_cool_down_left;
    std::array<Tracked, 3> m_grain;
    Tracked m_discharge_moisture, m_incoming_moisture, m_discharge_grain, m_incoming_grain;
    Tracked m_total_bushels, m_center_adjust;
};

}
