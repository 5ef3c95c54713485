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
    { 204, 200, 50, "WARNING HELP button, pressed" },
    { 205, 200, 50, "WARNING HELP button" },
    { 259, 100, 75, "link-lost picture, left: the panel, link broken" },
    { 260, 100, 124, "link-lost picture, right: the dryer, no answer" },
    { 320, 105, 40, "MISC button while the batch runs on time only" },
    { 517, 100, 92, "warning picture: warning triangle" },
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
