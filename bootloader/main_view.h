#pragma once

#include "platform/canvas.h"

#include <optional>
#include <string>

namespace halcyr::boot {

// The bootloader's main window behind its four buttons: a coloured band
// for each with what it does, and the program chosen for upload (or that
// one must be chosen first).
void draw_main_window(gfx::Canvas& canvas, const std::optional<std::string>& selected_program);

}
