#pragma once

#include "link/status_image.h"
#include "platform/canvas.h"
#include "platform/recording_canvas.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The system status picture: the left third of the home screen, a drawing
// of the dryer composed from bitmaps in which the fans turn, the burners
// show their state, grain flows in and out and the metering rolls turn,
// with the key values beside and below it. Coordinates are client pixels
// of the 240 x 420 window.
namespace halcyr::status {

// Which drawing the dryer's configuration calls for.
enum class PictureVariant : std::uint8_t { SingleModule, TwoModules, ThreeModules, KvSeries };

// The module count wins over the dryer-type switch; a portable dryer with
// the KV SERIES contact made is drawn as a single module.
PictureVariant picture_variant(const link::StatusImage& image);

// A fan/heater sprite's state.
enum class FanHeaterState : std::uint8_t {
    Idle,
    FanRunning,
    LowFire,  // heat on
    HighFire, // heat on in high fire
};

FanHeaterState fan_heater_state(const link::StatusImage& image, int fan_heater);

// The three sprite sizes of the fan/heaters.
enum class FanHeaterSprite : std::uint8_t { Large, Small, ThreeModule };

// The bitmap of a fan/heater sprite in a state at frame 0..2.
int fan_heater_bitmap(FanHeaterSprite sprite, FanHeaterState state, int frame);

// The animation state, one set for the whole program. Frames are 0..2.
struct PictureAnimation {
    std::array<std::uint8_t, link::kMaxFanHeaters> fan_frame {}; // index k - 1 for fan/heater k
    std::uint8_t fill_frame = 0;
    std::uint8_t discharge_frame = 0;
    std::uint8_t discharge_slow_frame = 0;
    std::uint8_t meter_roll_frame_left = 0;
    std::uint8_t meter_roll_frame_right = 0;
    // Ticks seen, and ticks seen while unloading: the rolls move on every
    // third tick, the slow discharge on every fifth unloading tick.
    std::uint32_t ticks = 0;
    std::uint32_t unloading_ticks = 0;

    std::uint8_t fan_frame_of(int fan_heater) const;

    // One tick of the 100 ms timer.
    void step(const link::StatusImage& image);
};

// Everything the picture is drawn from: the status image, the animation's
// frames (not its tick counts) and the units. Two equal keys draw the same
// picture, so a window may leave a repaint out when the key stays.
struct SystemPictureKey {
    link::ImageBytes image {};
    std::array<std::uint8_t, link::kMaxFanHeaters + 5> frames {};
    bool metric_units = false;
    bool operator==(const SystemPictureKey&) const = default;
};

// What the large value block at the bottom shows.
enum class LargeValue : std::uint8_t { Temperature, Moisture };
LargeValue large_value(const link::StatusImage& image, PictureVariant variant);

// One line of the status list.
struct StatusLine {
    std::string text;
    gfx::Color color;
};

// The lines of the status list that depend on the moisture control: the
// mode name, the control state (red when manual) and the speed step.
std::string mode_name(const link::StatusImage& image);
StatusLine control_state(const link::StatusImage& image);
std::string speed_step(const link::StatusImage& image);

inline constexpr std::string_view kBatchUnloadWarningText =
    "BATCH OPERATION REQUIRES THE UNLOAD TO BE IN AUTO! UNLOAD WILL NOT STOP IN MANUAL!";
inline constexpr std::string_view kBatchUnloadWarningCaption = "CONTINUE?";

struct SystemPictureInputs {
    bool metric_units = false;
};

// The size the coordinates are given in; the client area inside the
// window's edge is 236 x 416 and clips the rest.
inline constexpr gfx::Rect kSystemPictureArea { 0, 0, 240, 420 };

// The picture's state across ticks: the animation frames and the latch of
// the batch unload warning. Painting reads it; the 100 ms timer changes it.
class SystemPicture {
public:
    // One tick of the 100 ms timer; the window is repainted afterwards.
    void step(const link::StatusImage& image) { m_animation.step(image); }

    // The single-module picture warns once per batch run with the unload in
    // manual: true the first time the image shows one, then not again
    // until the unload is back in auto or the run ends.
    bool take_batch_unload_warning(const link::StatusImage& image);

    void paint(gfx::Canvas& canvas, const link::StatusImage& image, const SystemPictureInputs& inputs) const;

    const PictureAnimation& animation() const { return m_animation; }
    PictureAnimation& animation() { return m_animation; }
    bool batch_unload_warning_shown() const { return m_batch_unload_warning_shown; }

private:
    PictureAnimation m_animation;
    bool m_batch_unload_warning_shown = false;
    // The texts, drawn again from their last calls while the image stays.
    mutable gfx::KeptDrawing m_texts;
};

SystemPictureKey system_picture_key(const link::StatusImage& image, const PictureAnimation& animation, const SystemPictureInputs& inputs);

// Draws the picture from an animation state: for benchmarks and contact
// sheets.
void paint_system_picture(gfx::Canvas& canvas, const link::StatusImage& image, const PictureAnimation& animation,
    const SystemPictureInputs& inputs);

}
