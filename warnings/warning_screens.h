#pragma once

#include "link/status_image.h"
#include "platform/canvas.h"

namespace halcyr::warnings {

// The bar of the link-lost screen sweeps its track back and forth, one step
// every 300 ms while the link is lost (the 100 ms timer steps it). It keeps
// its place across link losses: a new loss goes on where the last one
// stopped.
struct LinkLostBar {
    static constexpr int kLastPosition = 13;

    int position = 0; // 0..13
    bool moving_right = true;

    // At either end one step turns the bar round instead of moving it.
    void step();
    bool operator==(const LinkLostBar&) const = default;
};

// What the warning window shows while the Display I/O board does not
// answer: a headline and the bar on its track where it is now.
void draw_link_lost_screen(gfx::Canvas& canvas, const LinkLostBar& bar);

// What the warning window shows while the board reports a shutdown
// warning: the warning's text, a blinking headline (WARNING!, the cool-down
// time left or EMERGENCY COOLING) and what the operator is to do.
void draw_warning_screen(gfx::Canvas& canvas, const link::StatusImage& image, bool blink_on);

// The grain temperature of the sensor that grain_temp_select names, in
// whole degrees F; 0 for a selection the board does not define.
int selected_grain_temp(const link::StatusImage& image);

}
