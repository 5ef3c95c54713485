#pragma once

#include "link/link_state.h"
#include "setup/setup_edit.h"

#include <cstdint>
#include <string>

// Meter rolls output voltage setup (dialog 252), opened from the system
// diagnostics: the metering roll drive's
// output at maximum and at minimum speed, trimmed while the rolls run. Each
// step sends the new value and tells the dryer to drive the rolls at it
// (the test output of counter_commands); every way out ends the test.
namespace halcyr::setup {

struct OutputRange {
    int lowest;
    int highest;
    int fallback; // DEFAULT
};
// In 255ths of the drive's full output.
inline constexpr OutputRange kMaximumOutput { 165, 255, 190 };
inline constexpr OutputRange kMinimumOutput { 0, 64, 32 };

// Bits 0-1 of counter_commands; the other bits are not this screen's.
enum class TestOutput : std::uint8_t { None = 0, Maximum = 1, Minimum = 2 };
inline constexpr std::uint8_t kTestOutputMask = 0x03;

// A raw output as the boxes show it: "74.51 %" and "~7.5 V" for 190.
std::string output_percent_text(int raw);
std::string output_volts_text(int raw);

class MeterRollOutputSetup {
public:
    // Loads both limits by the load rule and pulls each into its range, so
    // that a reported 0 maximum steps from 165, not to 1.
    explicit MeterRollOutputSetup(link::LinkState& link);

    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }

    // One step within the range (none at its end); the value is sent and
    // the rolls are driven at it either way, so the operator sees the output.
    void minimum_up() { step_minimum(+1); }
    void minimum_down() { step_minimum(-1); }
    void maximum_up() { step_maximum(+1); }
    void maximum_down() { step_maximum(-1); }
    // Both limits to their defaults, sent; the test output is left alone.
    void set_defaults();

    // ACCEPT: the values sent stay; the test ends.
    void accept() { finish(false); }
    // CANCEL: limits the operator changed go back to what the board had
    // when the screen opened; the test ends.
    void cancel() { finish(true); }
    // Escape, the close box, the owner going away: as CANCEL. Only the
    // first way out counts.
    bool finished() const { return m_finished; }

private:
    void step_minimum(int by);
    void step_maximum(int by);
    void send(std::size_t row, int value);
    void drive(TestOutput output);
    void finish(bool restore);

    SetupEdit m_edit;
    std::uint8_t m_opening_maximum = 0; // the bytes as loaded, before the range
    std::uint8_t m_opening_minimum = 0;
    int m_maximum = 0;
    int m_minimum = 0;
    bool m_maximum_changed = false;
    bool m_minimum_changed = false;
    bool m_finished = false;
};

}
