/*
 * Paints the system picture, a drawing of the dryer with readings beside it. picture_variant picks
 * one of four drawings from the status image: single module, two modules, three modules or KV
 * series. PictureAnimation::step advances frame counters once per call from the image's output
 * bits, and the drawings read those frames. The texts read only the image and the units, so
 * SystemPicture::paint hands them to a KeptDrawing keyed on the image bytes plus one units byte;
 * paint_system_picture draws them every time. Rule functions such as large_value, mode_name,
 * control_state and speed_step decide the words and values the texts show.
 */
#include "status/system_picture.h"

#include "status/format.h"

#include <algorithm>
#include <cstdio>
#include <span>

namespace halcyr::status {

namespace {

namespace colors = gfx::colors;
namespace off = link::offset;
using gfx::HAlign;
using gfx::Point;
using gfx::Rect;
using gfx::TextStyle;
using gfx::VAlign;

// Pen colour for the thin bracket and leader lines beside the texts.
constexpr gfx::Color kPenGrey { 175, 175, 175 };

// The right edge of what the window shows of the picture: its client area
// inside the edge.
constexpr int kVisibleRight = 236;
// "AUTO CENTER" needs about 71 % of its width in the status list.
constexpr int kListNarrowest = 65;
// The staged-batch average labels in dark blue, their values in bright green.
constexpr gfx::Color kBatchLabelBlue { 0, 0, 150 };
constexpr gfx::Color kBatchValueGreen { 0, 250, 0 };

// Status image bits read here.
constexpr int kPortBit = 7;      // dryer_type_switch
constexpr int kKvSeriesBit = 5;  // dryer_type_switch
constexpr int kCompBit = 2;      // dryer_type_switch: "RICE" instead of the grain temperature
constexpr int kFlameBit = 0;     // burner_output
constexpr int kHighFireBit = 2;  // burner_output
constexpr int kFanRunningBit = 0; // plenum_sensor_flags
constexpr int kHeatOnBit = 1;    // plenum_sensor_flags
constexpr int kMeterSensorDisabledBit = 5; // metering_options
constexpr int kRollsTurningBit = 3;        // output_flags
constexpr int kRollsDirectionBit = 2;      // output_flags
constexpr int kUnloadingBit = 6;           // run_flags
constexpr int kNotFillingBit = 7;          // run_flags
constexpr int kUnloadingBBit = 0;          // unload_flags_b
constexpr int kCornerIndicatorBit = 7;     // dryer_flags
// Batch criteria bits of option_flags, read by control_state, large_value and
// discharge_moisture_listed.
constexpr std::uint8_t kBatchTime = 0x10, kBatchTemperature = 0x20, kBatchMoisture = 0x40; // option_flags
// Bits of the raw mc_scheme byte: automatic control, and one-speed (on/off) operation.
constexpr std::uint8_t kSchemeAutomatic = 0x80, kSchemeOneSpeed = 0x40; // mc_scheme
constexpr std::uint8_t kAutoCentering = 0x80; // mc_options

// The unload switch in manual (first switch byte) and the board's
// three-position switch at MANUAL (fifth switch byte).
bool unload_in_manual(const link::StatusImage& image) { return image.switch_input(0, 1); }
// The fifth switch byte is index 4; its bit 1 is the MANUAL position.
bool manual_switch(const link::StatusImage& image) { return image.switch_input(4, 1); }

bool metering_sensor_disabled(const link::StatusImage& image)
{
    return image.bit(off::metering_options, kMeterSensorDisabledBit);
}

// Moisture control schemes 1 (temperature two-speed) and 5 (temperature
// five-speed) run on a grain temperature; the picture shows it.
bool temperature_scheme(const link::StatusImage& image)
{
    // Only schemes 1 and 5 count; every other scheme number runs on moisture.
    const int scheme = image.mc_scheme_number();
    return scheme == 1 || scheme == 5;
}

// The pattern must take exactly one int; the 48-byte buffer truncates anything longer.
std::string printf_text(const char* pattern, int a)
{
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, pattern, a);
    return buffer;
}

// Frames cycle 0, 1, 2. Adding 2 mod 3 steps back without going negative: 0 becomes 2, 2 becomes
// 1.
int next_frame(int frame) { return (frame + 1) % 3; }
int previous_frame(int frame) { return (frame + 2) % 3; }

TextStyle style(int height, int weight, gfx::Color color, HAlign h = HAlign::Left)
{
    // Text is top-aligned in its rectangle, unlike the chart's centred cells.
    return { { height, weight }, color, h, VAlign::Top, false };
}

void pen_line(gfx::Canvas& canvas, Point from, Point to) { canvas.draw_line(from, to, 1, kPenGrey); }

// The drawings and icons.
constexpr int kSingleModuleFrame = 367;
constexpr int kTwoModuleFrame = 324;
constexpr int kThreeModuleFrame = 323;
constexpr int kKvSeriesFrame = 406;
constexpr int kCornerIndicator = 462;
constexpr int kKvWallLevelBelow = 428, kKvWallLevelAt = 429;
constexpr int kKvRoofLevelBelow = 433, kKvRoofLevelAt = 434;
constexpr int kAutomaticOneFan = 485, kManualOneFan = 487;
constexpr int kManualSeveralFans = 489, kAutomaticSeveralFans = 490;

// Frame ids of the three-frame sprites that are not consecutive ids.
constexpr std::array<int, 3> kSingleFlow { 310, 311, 316 };
constexpr std::array<int, 3> kTwoModuleFlow { 360, 361, 362 };
constexpr std::array<int, 3> kThreeModuleFlow { 354, 355, 356 };
constexpr std::array<int, 3> kSingleRoll { 317, 318, 319 };
constexpr std::array<int, 3> kTwoModuleRoll { 363, 364, 365 };
constexpr std::array<int, 3> kThreeModuleRoll { 357, 358, 359 };
constexpr int kKvFan = 418, kKvFlame = 408, kKvInlet = 422, kKvDischarge = 430, kKvSlowDischarge = 425;

// The modulo keeps any frame counter inside the three-entry table.
int frame_of(const std::array<int, 3>& ids, int frame) { return ids[static_cast<std::size_t>(frame % 3)]; }

void draw_fan_heater(gfx::Canvas& canvas, const link::StatusImage& image, const PictureAnimation& animation,
    FanHeaterSprite sprite, int fan_heater, Point at)
{
    // The bitmap comes from the sprite size, this fan/heater's state and its own animation frame,
    // so each one turns independently.
    canvas.draw_bitmap(fan_heater_bitmap(sprite, fan_heater_state(image, fan_heater), animation.fan_frame_of(fan_heater)), at);
}

// Manual/automatic icon: one fan or several, the switch at MANUAL or not.
int manual_auto_icon(const link::StatusImage& image, bool several_fans)
{
    // The several-fans icons are used wherever more than one fan/heater is drawn.
    if (several_fans)
        return manual_switch(image) ? kManualSeveralFans : kAutomaticSeveralFans;
    return manual_switch(image) ? kManualOneFan : kAutomaticOneFan;
}

// The rows of fan/heaters as the top of each sprite, fan/heater 1 first.
using FanRows = std::span<const int>;

// Two modules, small sprites at x 48. Six fan/heaters have no place of
// their own in this drawing; they are drawn as four.
FanRows two_module_rows(int count)
{
    // Each table lists the top y of each sprite, fan/heater 1 first, so the first fan/heater is
    // drawn lowest.
    static constexpr int one[] { 310 };
    static constexpr int two[] { 277, 92 };
    static constexpr int three[] { 310, 245, 92 };
    static constexpr int four[] { 310, 245, 125, 60 };
    // Any count outside 1..3, including 0, 5 and 6, draws four rows, which means fan/heaters 1 to
    // 4.
    switch (count) {
    case 1: return one;
    case 2: return two;
    case 3: return three;
    default: return four;
    }
}

// Three modules, three-module sprites at x 46.
FanRows three_module_rows(int count)
{
    static constexpr int one[] { 343 };
    static constexpr int two[] { 343, 295 };
    static constexpr int three[] { 319, 191, 63 };
    static constexpr int four[] { 343, 295, 191, 63 };
    static constexpr int six[] { 343, 295, 215, 167, 87, 39 };
    // Here counts of 0, 5 and above fall to the six-row table.
    switch (count) {
    case 1: return one;
    case 2: return two;
    case 3: return three;
    case 4: return four;
    default: return six;
    }
}

// --- Drawings ---

void draw_single_module(gfx::Canvas& canvas, const link::StatusImage& image, const PictureAnimation& a)
{
    canvas.draw_bitmap(kSingleModuleFrame, { 0, 25 });
    // The index picks the drawing: 0 draws one fan/heater, 1 draws two and 2 draws three. The icon
    // moves right once there is more than one.
    const std::uint8_t index = image.fan_heater_index();
    if (index == 0)
        canvas.draw_bitmap(manual_auto_icon(image, false), { 75, 100 });
    else
        canvas.draw_bitmap(manual_auto_icon(image, true), { 185, 100 });
    switch (index) {
    case 0:
        draw_fan_heater(canvas, image, a, FanHeaterSprite::Large, 1, { 48, 145 });
        break;
    case 1:
        draw_fan_heater(canvas, image, a, FanHeaterSprite::Large, 2, { 48, 100 });
        draw_fan_heater(canvas, image, a, FanHeaterSprite::Large, 1, { 48, 190 });
        break;
    case 2:
        draw_fan_heater(canvas, image, a, FanHeaterSprite::Small, 3, { 63, 95 });
        draw_fan_heater(canvas, image, a, FanHeaterSprite::Small, 2, { 63, 155 });
        draw_fan_heater(canvas, image, a, FanHeaterSprite::Small, 1, { 63, 215 });
        break;
    default:
        break; // a single module holds at most three fan/heaters
    }
    // Fill and discharge use the same three sprites, each with its own frame counter.
    canvas.draw_bitmap(frame_of(kSingleFlow, a.fill_frame), { 75, 35 });
    canvas.draw_bitmap(frame_of(kSingleFlow, a.discharge_frame), { 75, 292 });
    canvas.draw_bitmap(frame_of(kSingleRoll, a.meter_roll_frame_left), { 55, 282 });
    canvas.draw_bitmap(frame_of(kSingleRoll, a.meter_roll_frame_right), { 107, 282 });
    // The corner indicator is drawn last, over the top-left of the frame.
    if (image.bit(off::dryer_flags, kCornerIndicatorBit))
        canvas.draw_bitmap(kCornerIndicator, { 0, 0 });
}

// The two- and three-module drawings differ only in where things go.
struct ModuleLayout {
    int frame_bitmap;
    Point frame_at;
    FanHeaterSprite sprite;
    int sprite_left;
    // Returns the row positions for a fan/heater count; the table it returns may be shorter than
    // the count.
    FanRows (*rows)(int count);
    int icon_left_count; // with this many fan/heaters the icon goes left
    Point icon_left;
    Point icon_right;
    // Both references bind to namespace-scope constexpr arrays, so they stay valid for the
    // program's life.
    const std::array<int, 3>& flow;
    Point fill_at;
    Point discharge_at;
    const std::array<int, 3>& roll;
    Point roll_left_at;
    Point roll_right_at;
};

// Two modules: the icon goes left with exactly three fan/heaters and right otherwise.
constexpr ModuleLayout kTwoModules { kTwoModuleFrame, { 15, 0 }, FanHeaterSprite::Small, 48, two_module_rows, 3, { 60, 65 }, { 175, 65 },
    kTwoModuleFlow, { 63, 12 }, { 67, 380 }, kTwoModuleRoll, { 49, 368 }, { 91, 368 } };
// Three modules: the icon goes left with exactly four fan/heaters.
constexpr ModuleLayout kThreeModules { kThreeModuleFrame, { 25, 0 }, FanHeaterSprite::ThreeModule, 46, three_module_rows, 4, { 52, 165 },
    { 152, 165 }, kThreeModuleFlow, { 60, 5 }, { 62, 395 }, kThreeModuleRoll, { 52, 388 }, { 77, 388 } };

void draw_modules(gfx::Canvas& canvas, const link::StatusImage& image, const PictureAnimation& a, const ModuleLayout& m)
{
    canvas.draw_bitmap(m.frame_bitmap, m.frame_at);
    const int count = image.fan_heater_count();
    const FanRows rows = m.rows(count);
    // The loop follows the row table rather than the count, so a two-module dryer reporting six
    // draws fan/heaters 1 to 4.
    for (std::size_t i = 0; i < rows.size(); ++i)
        draw_fan_heater(canvas, image, a, m.sprite, static_cast<int>(i + 1), { m.sprite_left, rows[i] });
    canvas.draw_bitmap(manual_auto_icon(image, true), count == m.icon_left_count ? m.icon_left : m.icon_right);
    canvas.draw_bitmap(frame_of(m.flow, a.fill_frame), m.fill_at);
    canvas.draw_bitmap(frame_of(m.flow, a.discharge_frame), m.discharge_at);
    canvas.draw_bitmap(frame_of(m.roll, a.meter_roll_frame_left), m.roll_left_at);
    canvas.draw_bitmap(frame_of(m.roll, a.meter_roll_frame_right), m.roll_right_at);
}

void draw_kv_series(gfx::Canvas& canvas, const link::StatusImage& image, const PictureAnimation& a)
{
    canvas.draw_bitmap(kKvSeriesFrame, { 0, 0 });
    // The KV series draws one fan and one flame, both using fan/heater 1's frame so they turn
    // together.
    const int frame = a.fan_frame_of(1);
    canvas.draw_bitmap(kKvFan + frame, { 51, 232 });
    // The flame is drawn only while unit 1's heat-on sensor bit is set; the fan is always drawn.
    if (image.bit(link::per_unit_offset(off::plenum_sensor_flags, 1), kHeatOnBit))
        canvas.draw_bitmap(kKvFlame + frame, { 52, 175 });
    // KV sprites take consecutive ids, so base plus frame picks the bitmap directly.
    canvas.draw_bitmap(kKvInlet + a.fill_frame % 3, { 43, 10 });
    canvas.draw_bitmap(kKvDischarge + a.discharge_frame % 3, { 66, 326 });
    // The slow discharge sprite uses its own counter, which step advances only on every fifth
    // unloading tick.
    canvas.draw_bitmap(kKvSlowDischarge + a.discharge_slow_frame % 3, { 55, 308 });
    // Two level sensors each pick a grain-at-level or below-level bitmap.
    canvas.draw_bitmap(image.bit(off::picture_flags_a, 3) ? kKvWallLevelAt : kKvWallLevelBelow, { 118, 80 });
    canvas.draw_bitmap(image.bit(off::picture_flags_b, 2) ? kKvRoofLevelAt : kKvRoofLevelBelow, { 93, 53 });
}

// --- Texts ---

// The lines of the status list that read the metering-roll sensor.
std::string roll_speed_line(const link::StatusImage& image)
{
    // In a staged batch this line shows the batch count instead of a speed.
    if (image.staged_batch())
        return printf_text("BAT %d", image.batch_count());
    if (metering_sensor_disabled(image))
        return "DISABLED";
    // The KV flag is passed on so the formatter can treat that series' roll speed its own way.
    return format_meter_roll_speed(static_cast<std::uint16_t>(image.meter_roll_speed()), image.kv_series());
}

std::string grain_flow_line(const link::StatusImage& image, bool metric)
{
    if (metering_sensor_disabled(image))
        return "DISABLED";
    return format_grain_flow(static_cast<std::uint16_t>(image.bushels_per_hour()), metric);
}

std::string total_grain_line(const link::StatusImage& image, bool metric)
{
    if (metering_sensor_disabled(image))
        return "DISABLED";
    return format_total_grain(image.total_bushels_raw(), metric);
}

std::string discharge_temp_line(const link::StatusImage& image, bool metric)
{
    // The discharge temperature is a big-endian value passed to the tenths formatter.
    return format_temperature_tenths(image.be16(off::discharge_grain_temp), TempStyle::Plain, metric);
}

std::string sampler_line(const link::StatusImage& image)
{
    // Cleaning takes precedence when both bits are set.
    if (image.bit(off::sampler_state, 0))
        return "CLEANING";
    if (image.bit(off::sampler_state, 1))
        return "SAMPLING";
    return "STOPPED";
}

bool sampler_fitted(const link::StatusImage& image) { return image.bit(off::sampler_options, 7); }

bool discharge_moisture_listed(const link::StatusImage& image)
{
    // The outgoing moisture gets a list line under a temperature scheme, or when batch time is a
    // criterion.
    return temperature_scheme(image) || (image.u8(off::option_flags) & kBatchTime);
}

// The single-module and KV series texts share one layout.
void texts_single_or_kv(gfx::Canvas& canvas, const link::StatusImage& image, bool metric, bool kv)
{
    // Leader lines from the drawing to the incoming-moisture and grain-temperature readings.
    pen_line(canvas, { 135, 48 }, { 190, 48 });
    pen_line(canvas, { 175, 208 }, { 190, 208 });

    // The batch averages appear in the top left only during a staged batch.
    if (image.staged_batch()) {
        const TextStyle label = style(12, 500, kBatchLabelBlue);
        const TextStyle value = style(18, 500, kBatchValueGreen);
        canvas.draw_text({ 1, 30, 80, 50 }, "Ave In:", label);
        canvas.draw_text({ 1, 55, 80, 75 }, "Ave Out:", label);
        canvas.draw_text({ 1, 40, 80, 70 }, format_moisture(static_cast<std::uint32_t>(image.batch_avg_incoming_moisture())), value);
        canvas.draw_text({ 1, 65, 80, 95 }, format_moisture(static_cast<std::uint32_t>(image.batch_avg_discharge_moisture())), value);
    }

    canvas.draw_text({ 192, 40, 250, 60 }, format_moisture(static_cast<std::uint32_t>(image.incoming_moisture())),
        style(16, 500, colors::dark_green));
    // The KV series never shows RICE, whatever its type switch says.
    const bool rice = !kv && image.dryer_type_switch(kCompBit);
    canvas.draw_text({ 195, 200, 250, 220 }, rice ? "RICE" : format_temperature(image.grain_temp(1), TempStyle::Compact, metric),
        style(16, 500, colors::yellow));

    // The bracket gathers the metering lines of the status list.
    const bool long_bracket = temperature_scheme(image);
    // Under a temperature scheme the bracket runs 10 px further and gets a tick at 355, for the
    // extra line there.
    pen_line(canvas, { 170, 285 }, { 170, long_bracket ? 355 : 345 });
    // One tick per list line at x 178; the line at 305 gets a longer tick from x 157 instead.
    for (int y : { 285, 295, 315, 325, 335, 345 })
        pen_line(canvas, { 170, y }, { 178, y });
    pen_line(canvas, { 157, 305 }, { 178, 305 });
    if (long_bracket)
        pen_line(canvas, { 170, 355 }, { 178, 355 });

    // The list runs up to the window's edge, so its lines are fitted to the
    // part that shows and may narrow further than other texts do.
    auto line = [&](int top, std::string_view text, gfx::Color color) {
        TextStyle narrowed = style(12, 500, color);
        // Allowing these lines to narrow further lets a text such as AUTO CENTER fit the few
        // pixels left before the window edge.
        narrowed.narrowest_percent = kListNarrowest;
        canvas.draw_text({ 180, top, kVisibleRight, top + 20 }, text, narrowed);
    };
    // The KV series lists no mode name; its list starts with the control state.
    if (!kv)
        line(280, mode_name(image), colors::green);
    const StatusLine state = control_state(image);
    line(290, state.text, state.color);
    line(300, speed_step(image), colors::red);
    line(310, roll_speed_line(image), colors::white);
    // The KV series reports its grain in bushels whatever the units.
    const bool grain_metric = metric && !kv;
    // Only the grain lines use the narrowed units flag; the discharge temperature below still
    // follows the operator's choice.
    line(320, grain_flow_line(image, grain_metric), colors::white);
    line(330, total_grain_line(image, grain_metric), colors::white);
    line(340, discharge_temp_line(image, metric), colors::yellow);
    if (discharge_moisture_listed(image))
        line(350, format_moisture(static_cast<std::uint32_t>(image.discharge_moisture())), colors::green);
    if (sampler_fitted(image))
        line(360, sampler_line(image), colors::blue);

    // The KV series uses a smaller number in a slightly lower box; the unit text keeps one size
    // for both.
    const Rect number = kv ? Rect { 0, 355, 120, 420 } : Rect { 0, 335, 140, 415 };
    const Rect unit = kv ? Rect { 125, 365, 215, 405 } : Rect { 140, 345, 230, 385 };
    const TextStyle number_style = kv ? style(60, 800, colors::green, HAlign::Right) : style(75, 900, colors::green, HAlign::Right);
    const TextStyle unit_style = style(30, 900, colors::green);
    const TextStyle setpoint_style = style(16, 500, colors::olive);
    const PictureVariant variant = kv ? PictureVariant::KvSeries : PictureVariant::SingleModule;
    // large_value decides whether the big figure is the grain temperature or the outgoing
    // moisture, and which setpoint goes with it.
    if (large_value(image, variant) == LargeValue::Temperature) {
        const bool dual = image.dual_plenum();
        // With dual plenums the bottom line is labelled as the lower setpoint; in a staged batch
        // it takes the low setpoint's value. The high setpoint is drawn above it at y 380.
        const int setpoint = image.staged_batch() && dual ? image.grain_temp_low_setpoint() : image.grain_temp_setpoint();
        canvas.draw_text({ 160, 395, 250, 415 },
            format_temperature(setpoint, dual ? TempStyle::LowerSetpoint : TempStyle::SetpointCompact, metric), setpoint_style);
        if (dual)
            canvas.draw_text({ 160, 380, 250, 400 },
                format_temperature(image.grain_temp_high_setpoint(), TempStyle::UpperSetpoint, metric), setpoint_style);
        // The number is drawn alone, right-aligned, with the unit in its own box beside it.
        canvas.draw_text(number, format_temperature(image.grain_temp(1), TempStyle::NumberOnly, metric), number_style);
        canvas.draw_text(unit, temperature_unit(metric), unit_style);
    } else {
        canvas.draw_text({ 165, 395, 250, 415 },
            format_moisture(static_cast<std::uint32_t>(image.moisture_setpoint()), MoistureStyle::SetpointCompact), setpoint_style);
        // Tenths formatting gives the large moisture figure one decimal place.
        canvas.draw_text(number, format_tenths(static_cast<std::uint32_t>(image.discharge_moisture())), number_style);
        canvas.draw_text(unit, "%", unit_style);
    }
}

// The setpoint line of the two- and three-module pictures: the grain
// temperature setpoint in the temperature display, else the moisture one.
std::string module_setpoint_line(const link::StatusImage& image, PictureVariant variant, bool metric)
{
    // Uses the same rule as the large figure, so the setpoint matches the value it controls.
    if (large_value(image, variant) == LargeValue::Temperature)
        return format_temperature(image.grain_temp_setpoint(), TempStyle::Setpoint, metric);
    return format_moisture(static_cast<std::uint32_t>(image.moisture_setpoint()), MoistureStyle::Setpoint);
}

void texts_two_modules(gfx::Canvas& canvas, const link::StatusImage& image, bool metric)
{
    const TextStyle top_style = style(16, 500, colors::dark_green);
    canvas.draw_text({ 155, 12, 255, 32 }, format_moisture(static_cast<std::uint32_t>(image.incoming_moisture())), top_style);
    // The two-module picture shows selected_grain_temp rather than sensor 1's reading.
    canvas.draw_text({ 155, 136, 255, 156 }, format_temperature(image.selected_grain_temp(), TempStyle::Compact, metric), top_style);
    // The setpoint stands under the grain temperature it belongs with, or
    // for moisture control alone on the right, clear of the status list.
    canvas.draw_text({ 155, 160, 255, 180 }, module_setpoint_line(image, PictureVariant::TwoModules, metric),
        style(16, 500, colors::olive));

    auto line = [&](int top, std::string_view text, gfx::Color color) {
        // List lines run 12 px apart from y 272, in a fixed 100 px column.
        canvas.draw_text({ 155, top, 255, top + 20 }, text, style(12, 500, color));
    };
    line(272, mode_name(image), colors::green);
    const StatusLine state = control_state(image);
    line(284, state.text, state.color);
    line(296, speed_step(image), colors::red);
    line(308, roll_speed_line(image), colors::white);
    line(320, grain_flow_line(image, metric), colors::white);
    line(332, total_grain_line(image, metric), colors::white);
    line(344, discharge_temp_line(image, metric), colors::yellow);
    // The discharge moisture and sampler lines are optional, and the sampler line keeps its place
    // at 366 either way.
    if (discharge_moisture_listed(image))
        line(356, format_moisture(static_cast<std::uint32_t>(image.discharge_moisture())), colors::green);
    if (sampler_fitted(image))
        line(366, sampler_line(image), colors::blue);

    // Outgoing moisture in large type at the bottom, whether or not it is also listed above.
    canvas.draw_text({ 155, 376, 255, 406 }, format_moisture(static_cast<std::uint32_t>(image.discharge_moisture())),
        style(30, 700, colors::green));
}

void texts_three_modules(gfx::Canvas& canvas, const link::StatusImage& image, bool metric)
{
    const TextStyle top_style = style(16, 500, colors::dark_green);
    // The three-module texts sit 13 px further left and use taller boxes than the two-module ones.
    canvas.draw_text({ 142, 0, 242, 40 }, format_moisture(static_cast<std::uint32_t>(image.incoming_moisture())), top_style);
    canvas.draw_text({ 142, 200, 242, 240 }, format_temperature(image.selected_grain_temp(), TempStyle::Compact, metric), top_style);

    auto line = [&](int top, std::string_view text, gfx::Color color) {
        // List lines here are 15 px apart.
        canvas.draw_text({ 145, top, 245, top + 20 }, text, style(12, 500, color));
    };
    line(260, mode_name(image), colors::green);
    const StatusLine state = control_state(image);
    line(275, state.text, state.color);
    line(290, speed_step(image), colors::red);
    // Grain flow comes before roll speed in this layout, the reverse of the other drawings.
    line(305, grain_flow_line(image, metric), colors::white);
    line(320, roll_speed_line(image), colors::white);
    line(335, total_grain_line(image, metric), colors::white);
    line(350, discharge_temp_line(image, metric), colors::yellow);

    // Below the list: the setpoint, then the outgoing moisture in large.
    const TextStyle setpoint_style = style(14, 500, colors::olive);
    if (large_value(image, PictureVariant::ThreeModules) == LargeValue::Temperature) {
        // Drying modes 0 and 1 show one setpoint and mode 3 shows upper and lower; any other mode
        // shows no setpoint line.
        const std::uint8_t mode = image.drying_mode();
        if (mode == 0 || mode == 1) {
            line(368, "SP: " + format_temperature(image.grain_temp_setpoint(), TempStyle::Compact, metric), colors::olive);
        } else if (mode == 3) {
            // The pair uses a smaller 14 px style so both lines fit above the large moisture
            // figure.
            canvas.draw_text({ 145, 365, 245, 380 },
                "U-SP: " + format_temperature(image.grain_temp_high_setpoint(), TempStyle::Compact, metric), setpoint_style);
            canvas.draw_text({ 145, 379, 245, 394 },
                "L-SP: " + format_temperature(image.grain_temp_low_setpoint(), TempStyle::Compact, metric), setpoint_style);
        }
    } else {
        line(368, format_moisture(static_cast<std::uint32_t>(image.moisture_setpoint()), MoistureStyle::Setpoint), colors::olive);
    }
    canvas.draw_text({ 145, 386, 245, 416 }, format_moisture(static_cast<std::uint32_t>(image.discharge_moisture())),
        style(30, 700, colors::green));
}

}

// --- Rules ---

PictureVariant picture_variant(const link::StatusImage& image)
{
    // A module index of 1 or 2 chooses the multi-module drawings before the type switch is looked
    // at.
    switch (image.u8(off::module_index)) {
    case 1: return PictureVariant::TwoModules;
    case 2: return PictureVariant::ThreeModules;
    default: break;
    }
    // KV series only when the port bit is clear and the KV bit is set; everything else falls to
    // the single module.
    if (!image.dryer_type_switch(kPortBit) && image.dryer_type_switch(kKvSeriesBit))
        return PictureVariant::KvSeries;
    return PictureVariant::SingleModule;
}

FanHeaterState fan_heater_state(const link::StatusImage& image, int fan_heater)
{
    const std::uint8_t output = image.burner_output(fan_heater);
    const std::uint8_t sensor = image.plenum_sensor_flags(fan_heater);
    // Heat on outranks fan running; the burner output's high-fire bit then picks high or low fire.
    if (sensor & (1 << kHeatOnBit))
        return output & (1 << kHighFireBit) ? FanHeaterState::HighFire : FanHeaterState::LowFire;
    if (sensor & (1 << kFanRunningBit))
        return FanHeaterState::FanRunning;
    return FanHeaterState::Idle;
}

int fan_heater_bitmap(FanHeaterSprite sprite, FanHeaterState state, int frame)
{
    // First frame of each state, in the order of FanHeaterState.
    static constexpr std::array<int, 4> kLarge { 292, 295, 304, 301 };
    static constexpr std::array<int, 4> kSmall { 341, 344, 350, 347 };
    static constexpr std::array<int, 4> kThreeModule { 325, 328, 331, 334 };
    // Any sprite other than Large or Small uses the three-module table.
    const std::array<int, 4>& first = sprite == FanHeaterSprite::Large ? kLarge
        : sprite == FanHeaterSprite::Small                             ? kSmall
                                                                       : kThreeModule;
    // Each state's three frames are consecutive ids, so a frame counter of 4 adds 1 to the state's
    // first id.
    return first[static_cast<std::size_t>(state)] + frame % 3;
}

std::uint8_t PictureAnimation::fan_frame_of(int fan_heater) const
{
    // Out-of-range fan/heater numbers get frame 0 instead of reading outside the array.
    if (fan_heater < 1 || fan_heater > link::kMaxFanHeaters)
        return 0;
    return fan_frame[static_cast<std::size_t>(fan_heater - 1)];
}

void PictureAnimation::step(const link::StatusImage& image)
{
    for (int k = 1; k <= link::kMaxFanHeaters; ++k)
        if (image.burner_output(k) & (1 << kFlameBit)) {
            auto& frame = fan_frame[static_cast<std::size_t>(k - 1)];
            frame = static_cast<std::uint8_t>(next_frame(frame));
        }

    // Grain falls into the hopper: the inlet runs through its frames backwards.
    if (!image.bit(off::run_flags, kNotFillingBit))
        fill_frame = static_cast<std::uint8_t>(previous_frame(fill_frame));

    // Either unloading bit animates the discharge.
    if (image.bit(off::unload_flags_b, kUnloadingBBit) || image.bit(off::run_flags, kUnloadingBit)) {
        discharge_frame = static_cast<std::uint8_t>(next_frame(discharge_frame));
        // unloading_ticks counts only unloading calls, so the slow sprite moves on the 5th, 10th
        // and later of them.
        if (++unloading_ticks % 5 == 0)
            discharge_slow_frame = static_cast<std::uint8_t>(next_frame(discharge_slow_frame));
    }

    // The two rolls turn against each other; the direction bit says which way.
    if (++ticks % 3 == 0 && image.bit(off::output_flags, kRollsTurningBit)) {
        // ticks is incremented on every call before the bit is tested, so the rolls can move only
        // on every third call. The direction bit decides which roll steps forward and which steps
        // back.
        if (image.bit(off::output_flags, kRollsDirectionBit)) {
            meter_roll_frame_left = static_cast<std::uint8_t>(next_frame(meter_roll_frame_left));
            meter_roll_frame_right = static_cast<std::uint8_t>(previous_frame(meter_roll_frame_right));
        } else {
            meter_roll_frame_right = static_cast<std::uint8_t>(next_frame(meter_roll_frame_right));
            meter_roll_frame_left = static_cast<std::uint8_t>(previous_frame(meter_roll_frame_left));
        }
    }
}

LargeValue large_value(const link::StatusImage& image, PictureVariant variant)
{
    // The KV series needs the low six bits to equal 1 or 5. Other drawings also accept low three
    // bits of 5: for 0x0D the low six bits are 13 and the low three are 5, so it is temperature
    // except on a KV series.
    const std::uint8_t scheme = image.u8(off::mc_scheme);
    if (variant == PictureVariant::KvSeries) {
        const int low_bits = scheme & 0x3F;
        return low_bits == 1 || low_bits == 5 ? LargeValue::Temperature : LargeValue::Moisture;
    }
    if ((scheme & 0x3F) == 1 || (scheme & 0x07) == 5)
        return LargeValue::Temperature;
    // A staged batch run on time or temperature also shows the temperature.
    if (image.staged_batch() && (image.u8(off::option_flags) & (kBatchTime | kBatchTemperature)))
        return LargeValue::Temperature;
    return LargeValue::Moisture;
}

std::string mode_name(const link::StatusImage& image)
{
    // Drying mode 0 goes on to name the moisture scheme; 1 is batch, and any other mode gives
    // TYPE:NONE.
    switch (image.drying_mode()) {
    case 0: break;
    case 1: return "BATCH";
    default: return "TYPE:NONE";
    }
    switch (image.mc_scheme_number()) {
    case 1: return "TEMP";
    case 2: return "3 SPEED";
    case 3: return "VARIABLE";
    case 4: return "5 SPEED";
    case 5: return "TEMP-5SP";
    default: return "MC: NONE";
    }
}

StatusLine control_state(const link::StatusImage& image)
{
    // The lambda settles the word first; the colour is chosen from it afterwards.
    auto text = [&]() -> std::string {
        const std::uint8_t scheme = image.u8(off::mc_scheme);
        const bool automatic = scheme & kSchemeAutomatic;
        const int number = image.mc_scheme_number();
        const std::uint8_t mc_type = image.u8(off::mc_type);
        // In a staged batch the batch criteria name the state. Time and temperature together give
        // TIME:TEMP, and moisture is named only when neither is set.
        if (image.staged_batch()) {
            const std::uint8_t criteria = image.u8(off::option_flags);
            if ((criteria & kBatchTemperature) && (criteria & kBatchTime))
                return "TIME:TEMP";
            if (criteria & kBatchTemperature)
                return "TEMP";
            if (criteria & kBatchTime)
                return "TIME";
            if (criteria & kBatchMoisture)
                return "MOIST";
            return "NONE";
        }
        switch (number) {
        case 1:
            if (!automatic)
                return "MANUAL";
            // Automatic scheme 1 is ON/OFF when the one-speed bit is set, else AUTO 2SP.
            return scheme & kSchemeOneSpeed ? "ON/OFF" : "AUTO 2SP";
        case 4:
        case 5:
            if (!automatic)
                return "MANUAL";
            // AUTO CENTER only for scheme 4 with auto-centering set; scheme 5 shows plain AUTO.
            return number == 4 && (image.u8(off::mc_options) & kAutoCentering) ? "AUTO CENTER" : "AUTO";
        case 2:
            // Scheme 2 reads automatic from the mc_type byte alone: types 5, 6 and 7.
            return mc_type == 5 || mc_type == 6 || mc_type == 7 ? "AUTO" : "MANUAL";
        default:
            // Any other scheme with bit 0 of the drying mode set follows the unload switch;
            // otherwise mc_type 3 means AUTO.
            if (image.drying_mode() & 0x01)
                return unload_in_manual(image) ? "MANUAL" : "AUTO";
            return mc_type == 3 ? "AUTO" : "MANUAL";
        }
    }();
    // Only MANUAL is red; every other word, NONE included, is green.
    const gfx::Color color = text == "MANUAL" ? colors::red : colors::green;
    return { std::move(text), color };
}

std::string speed_step(const link::StatusImage& image)
{
    const std::uint8_t scheme = image.u8(off::mc_scheme);
    const int value = image.u8(off::mc_speed_value);
    switch (image.mc_scheme_number()) {
    // In scheme 2 the mc_type byte picks HI, LO or MED.
    case 2:
        switch (image.u8(off::mc_type)) {
        case 5: return printf_text("HI %d", value);
        case 6: return printf_text("LO %d", value);
        default: return printf_text("MED %d", value);
        }
    case 4:
    case 5:
        // A manual scheme 4 or 5 always shows MED.
        if (!(scheme & kSchemeAutomatic))
            return printf_text("MED %d", value);
        // The low three bits of the speed step give five steps. Steps 4, 3, 1 and 0 are named; 2,
        // and anything from 5 to 7, show MED.
        switch (image.u8(off::mc_speed_step) & 0x07) {
        case 4: return printf_text("HI %d", value);
        case 3: return printf_text("M-HI %d", value);
        case 1: return printf_text("M-LO %d", value);
        case 0: return printf_text("LO %d", value);
        default: return printf_text("MED %d", value);
        }
    default:
        switch (image.u8(off::meter_roll_speed_select)) {
        case 2: return printf_text("HI %d", value);
        // Select 0 reads OFF on a one-speed scheme, with no number, and LOW otherwise.
        case 0: return scheme & kSchemeOneSpeed ? "OFF" : printf_text("LOW %d", value);
        default: {
            char buffer[48];
            // The MED line adds the tenths byte after a point: a value of 7 with tenths 5 reads
            // "MED 7.5".
            std::snprintf(buffer, sizeof buffer, "MED %d.%d", value, image.u8(off::mc_speed_tenths));
            return buffer;
        }
        }
    }
}

// --- Paint ---

SystemPictureKey system_picture_key(const link::StatusImage& image, const PictureAnimation& a, const SystemPictureInputs& inputs)
{
    // The key gathers everything a paint reads: the image bytes, every animation frame and the
    // units.
    SystemPictureKey key;
    key.image = image.bytes();
    std::copy(a.fan_frame.begin(), a.fan_frame.end(), key.frames.begin());
    const std::size_t n = a.fan_frame.size();
    // The five shared counters follow the per-fan frames, in a fixed order.
    key.frames[n] = a.fill_frame;
    key.frames[n + 1] = a.discharge_frame;
    key.frames[n + 2] = a.discharge_slow_frame;
    key.frames[n + 3] = a.meter_roll_frame_left;
    key.frames[n + 4] = a.meter_roll_frame_right;
    key.metric_units = inputs.metric_units;
    return key;
}

namespace {

// The picture; its texts from `kept_texts` while the image and the units
// stay, as they are drawn from nothing else.
void paint_picture(gfx::Canvas& canvas, const link::StatusImage& image, const PictureAnimation& animation,
    const SystemPictureInputs& inputs, gfx::KeptDrawing* kept_texts)
{
    canvas.fill_rect(kSystemPictureArea, colors::black);
    const bool metric = inputs.metric_units;
    const PictureVariant variant = picture_variant(image);
    switch (variant) {
    case PictureVariant::SingleModule: draw_single_module(canvas, image, animation); break;
    case PictureVariant::TwoModules: draw_modules(canvas, image, animation, kTwoModules); break;
    case PictureVariant::ThreeModules: draw_modules(canvas, image, animation, kThreeModules); break;
    case PictureVariant::KvSeries: draw_kv_series(canvas, image, animation); break;
    }
    auto texts = [&](gfx::Canvas& c) {
        switch (variant) {
        case PictureVariant::SingleModule: texts_single_or_kv(c, image, metric, false); break;
        case PictureVariant::TwoModules: texts_two_modules(c, image, metric); break;
        case PictureVariant::ThreeModules: texts_three_modules(c, image, metric); break;
        case PictureVariant::KvSeries: texts_single_or_kv(c, image, metric, true); break;
        }
    };
    if (!kept_texts) {
        texts(canvas);
        return;
    }
    // One byte longer than the image; the last byte records the units, so switching units redraws
    // the texts.
    std::array<std::uint8_t, link::kImageSize + 1> drawn_from {};
    std::copy(image.bytes().begin(), image.bytes().end(), drawn_from.begin());
    drawn_from.back() = metric;
    kept_texts->draw(canvas, drawn_from, texts);
}

}

void paint_system_picture(gfx::Canvas& canvas, const link::StatusImage& image, const PictureAnimation& animation,
    const SystemPictureInputs& inputs)
{
    // Without a kept drawing the texts are drawn afresh on every call.
    paint_picture(canvas, image, animation, inputs, nullptr);
}

bool SystemPicture::take_batch_unload_warning(const link::StatusImage& image)
{
    // The warning applies only to the single-module picture; other variants leave the flag as it
    // is.
    if (picture_variant(image) != PictureVariant::SingleModule)
        return false;
    // Leaving the condition clears the flag, so the warning can fire again the next time it
    // arises.
    if (!unload_in_manual(image) || !image.staged_batch()) {
        m_batch_unload_warning_shown = false;
        return false;
    }
    if (m_batch_unload_warning_shown)
        return false;
    // Returns true once per entry into manual unload during a staged batch.
    m_batch_unload_warning_shown = true;
    return true;
}

void SystemPicture::paint(gfx::Canvas& canvas, const link::StatusImage& image, const SystemPictureInputs& inputs) const
{
    // Passes the kept texts, so while the image and units stay the same only the drawing is
    // redone.
    paint_picture(canvas, image, m_animation, inputs, &m_texts);
}

}
