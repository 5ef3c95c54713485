#include "resources/bitmap_table.h"

namespace halcyr::resources {

namespace {

constexpr BitmapInfo s_bitmaps[] = {
    { 101, 32, 32, "program icon" },
    { 104, 105, 40, "MISC button, pressed" },
    { 105, 105, 40, "MISC button" },
    { 106, 105, 40, "SETUP button, pressed" },
    { 107, 105, 40, "SETUP button" },
    { 108, 105, 40, "TEMPS button, pressed" },
    { 109, 105, 40, "TEMPS button" },
    { 110, 105, 40, "TIMERS button, pressed" },
    { 111, 105, 40, "TIMERS button" },
    { 112, 105, 40, "VIEW button, pressed" },
    { 113, 105, 40, "VIEW button" },
    { 320, 105, 40, "MISC button while the batch runs on time only" },
};

}

std::span<const BitmapInfo> bitmap_table() { return s_bitmaps; }

const BitmapInfo* find_bitmap(int id)
{
    for (const BitmapInfo& b : s_bitmaps)
        if (b.id == id)
            return &b;
    return nullptr;
}

}
