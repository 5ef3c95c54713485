#pragma once

namespace halcyr::resources {

// Makes the artwork's SVG files readable under :/bitmaps/ (the
// bootloader's under :/bitmaps/bootloader/), for the tests that check them.
void init_svg_resources();

}
