/*
 * Edits the four calibration offsets, which are kept as signed big-endian 16-bit rows in a
 * SetupEdit copy. The buttons step them by kStepper between -100 and +100 tenths, and refresh
 * shows them as decimal text. The constructor first pulls any out-of-range reported value to the
 * limit, so step and refresh only see values inside the range. paint_readings draws the wet and
 * dry sensors' live moisture and temperature straight from the status image, apart from the edit.
 * accept commits the same four rows.
 */
#include "setup/moisture_calibration.h"

#include "setup/digit_entry.h"

#include <cstdio>
#include <string>

namespace halcyr::setup {

MoistureCalibration::MoistureCalibration(link::LinkState& link)
    : m_edit(link, { kOffsets[0].row, kOffsets[1].row, kOffsets[2].row, kOffsets[3].row })
{
    // A reported offset beyond the limits is shown, and stepped, from the limit.
    for (const Offset& o : kOffsets) {
        // The row is read as two bytes. Casting through int16_t turns 0xFFFB into -5 instead of
        // 65531, so negative offsets survive.
        const int loaded = static_cast<std::int16_t>(m_edit.be16(o.row));
        // The limited value is written back, so a reported 150 is held, shown and stepped as 100.
        m_edit.set_be16(o.row, static_cast<std::uint16_t>(kStepper.pull_into_range(loaded)));
    }
}

// at() throws std::out_of_range for an index of four or more instead of reading past the table.
int MoistureCalibration::offset(std::size_t index) const { return static_cast<std::int16_t>(m_edit.be16(kOffsets.at(index).row)); }

bool MoistureCalibration::step(int button_id)
{
    // Each entry owns one up id and one down id, and the first match wins. An id that matches none
    // leaves all rows untouched and returns false.
    for (std::size_t i = 0; i < kOffsets.size(); ++i) {
        const Offset& o = kOffsets[i];
        if (button_id != o.up_id && button_id != o.down_id)
            continue;
        const int value = button_id == o.up_id ? kStepper.up(offset(i)) : kStepper.down(offset(i));
        // A negative result is stored as its two's-complement pattern, which the int16_t cast in
        // offset() reads back.
        m_edit.set_be16(o.row, static_cast<std::uint16_t>(value));
        return true;
    }
    return false;
}

void MoistureCalibration::refresh(ControlStates& states)
{
    for (std::size_t i = 0; i < kOffsets.size(); ++i) {
        char text[16];
        // Offsets are tenths, so -5 prints as "-0.5" and 100 prints as "10.0".
        std::snprintf(text, sizeof text, "%3.1f", offset(i) / 10.0);
        states.set_text(kOffsets[i].box, text);
    }
}

void MoistureCalibration::paint_readings(gfx::Canvas& canvas, const link::StatusImage& image)
{
    constexpr gfx::Color kReading { 0, 0, 100 };
    const gfx::TextStyle heading { { 16, 700 }, gfx::colors::black, gfx::HAlign::Left, gfx::VAlign::Center };
    const gfx::TextStyle reading { { 16, 400 }, kReading, gfx::HAlign::Left, gfx::VAlign::Center };
    auto moisture = [](int tenths) {
        std::string number = tenths_text(tenths);
        // Two places before the point, as "%2d" would give.
        const std::size_t point = number.find('.');
        // find gives npos when there is no point, and npos is not below 2, so nothing is padded
        // then. "5.3" has its point at 1 and gets one leading space.
        if (point < 2)
            number.insert(0, 2 - point, ' ');
        return "MOISTURE:    " + number + " %";
    };
    auto temperature = [](int tenths) { return "TEMPERATURE: " + tenths_text(tenths) + " F"; };
    struct Sensor {
        const char* name;
        int top;
        int moisture;
        int temperature;
    };
    const Sensor sensors[] = {
        { "WET SENSOR", 0, image.incoming_moisture(), image.incoming_grain_temp() },
        { "DRY SENSOR", 130, image.discharge_moisture(), image.discharge_grain_temp() },
    };
    for (const Sensor& s : sensors) {
        // Each sensor block is 75 pixels tall, with three 25-pixel lines for name, moisture and
        // temperature. The dry block starts at 130.
        canvas.fill_rect({ 0, s.top, 240, s.top + 75 }, gfx::colors::light_grey);
        canvas.draw_text({ 5, s.top, 240, s.top + 25 }, s.name, heading);
        canvas.draw_text({ 5, s.top + 25, 240, s.top + 50 }, moisture(s.moisture), reading);
        canvas.draw_text({ 5, s.top + 50, 240, s.top + 75 }, temperature(s.temperature), reading);
    }
}

void MoistureCalibration::accept()
{
    // These are the same four rows the constructor loaded, so only they are committed.
    m_edit.accept({ kOffsets[0].row, kOffsets[1].row, kOffsets[2].row, kOffsets[3].row });
}

Question MoistureCalibration::help()
{
    return help_question("To properly calibrate either moisture\nsensor, take several samples of the grain over a\nperiod of time, average these values and calibrate\n"
                         "the sensors accordingly.  For example, if the dryer\nexiting moisture is reported to be 15.5%% on the\n"
                         "dryer screen, and the averaged samples gave a\nvalue of 15.0%%, the calibration screen would\n"
                         "be used to enter -0.5%% into the dry moisture\ncalibration offset.  All other calibrations are\n"
                         "made similarly, including the temperatures.\n",
        "Moisture Sensor Calibration");
}

}
