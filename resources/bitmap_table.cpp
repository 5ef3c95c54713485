/*
 * Holds the two constant tables of bitmap resources, the panel's and the bootloader's, and finds
 * ids in them. render_bitmaps walks each table in row order, renders every SVG it finds at the
 * listed size and lays the pixels end to end. BitmapStore uses the two find functions to learn the
 * width and height it must read back at each image's offset. The contact sheet draws both tables
 * in the same order. The tables are constexpr arrays with static storage, so every span and
 * pointer handed out stays valid for the whole run.
 */
#include "resources/bitmap_table.h"

namespace halcyr::resources {

namespace {

// Each row is id, width, height, description. The width and height set both the size the SVG is
// rendered at and the width*height*4 bytes the store copies from the row's offset; for example, id
// 104 at 105x40 takes 105*40*4 = 16800 bytes. Rows need not be sorted by id (485 to 490 come
// before 465), because every lookup scans the whole array. An id listed twice would only ever be
// found at its first row. The row order is also the order of the images in the rendered pixels and
// of the cells on the contact sheet.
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
    { 114, 180, 50, "Plenum 1 Temp button, pressed" },
    { 115, 180, 50, "Plenum 1 Temp button" },
    { 116, 180, 50, "Plenum 2 Temp button, pressed" },
    { 117, 180, 50, "Plenum 2 Temp button" },
    { 118, 180, 50, "Plenum 3 Temp button, pressed" },
    { 119, 180, 50, "Plenum 3 Temp button" },
    { 120, 180, 50, "Plenum 4 Temp button, pressed" },
    { 121, 180, 50, "Plenum 4 Temp button" },
    { 122, 180, 50, "Plenum 5 Temp button, pressed" },
    { 123, 180, 50, "Plenum 5 Temp button" },
    { 124, 180, 50, "Plenum 6 Temp button, pressed" },
    { 125, 180, 50, "Plenum 6 Temp button" },
    { 126, 200, 50, "Fan Delay button, pressed" },
    { 127, 200, 50, "Fan Delay button" },
    { 128, 200, 50, "Load Delay button, pressed" },
    { 129, 200, 50, "Load Delay button" },
    { 130, 200, 50, "OOG Timer button, pressed" },
    { 131, 200, 50, "OOG Timer button" },
    { 132, 200, 50, "Unload Delay button, pressed" },
    { 133, 200, 50, "Unload Delay button" },
    { 134, 200, 50, "Grain Temp button, pressed" },
    { 135, 200, 50, "Grain Temp button" },
    { 136, 159, 41, "Exit button, pressed" },
    { 137, 159, 41, "Exit button" },
    { 204, 200, 50, "WARNING HELP button, pressed" },
    { 205, 200, 50, "WARNING HELP button" },
    { 259, 100, 75, "link-lost picture, left: the panel, link broken" },
    { 260, 100, 124, "link-lost picture, right: the dryer, no answer" },
    { 292, 83, 85, "large fan/heater, state A (off), frame 0" },
    { 293, 83, 85, "large fan/heater, state A (off), frame 1" },
    { 294, 83, 85, "large fan/heater, state A (off), frame 2" },
    { 295, 83, 85, "large fan/heater, state B (fan running), frame 0" },
    { 296, 83, 85, "large fan/heater, state B (fan running), frame 1" },
    { 297, 83, 85, "large fan/heater, state B (fan running), frame 2" },
    { 301, 83, 85, "large fan/heater, state D (heat on, high fire), frame 0" },
    { 302, 83, 85, "large fan/heater, state D (heat on, high fire), frame 1" },
    { 303, 83, 85, "large fan/heater, state D (heat on, high fire), frame 2" },
    { 304, 83, 85, "large fan/heater, state C (heat on, low fire), frame 0" },
    { 305, 83, 85, "large fan/heater, state C (heat on, low fire), frame 1" },
    { 306, 83, 85, "large fan/heater, state C (heat on, low fire), frame 2" },
    { 310, 29, 29, "grain inlet and discharge auger, single module, frame 0" },
    { 311, 29, 29, "grain inlet and discharge auger, single module, frame 1" },
    { 316, 29, 29, "grain inlet and discharge auger, single module, frame 2" },
    { 317, 17, 17, "metering roll, single module, frame 0" },
    { 318, 17, 17, "metering roll, single module, frame 1" },
    { 319, 17, 17, "metering roll, single module, frame 2" },
    { 320, 105, 40, "MISC button while the batch runs on time only" },
    { 323, 86, 420, "three-module dryer drawing" },
    { 324, 122, 420, "two-module dryer drawing" },
    { 325, 44, 45, "three-module fan/heater, state A (off), frame 0" },
    { 326, 44, 45, "three-module fan/heater, state A (off), frame 1" },
    { 327, 44, 45, "three-module fan/heater, state A (off), frame 2" },
    { 328, 44, 45, "three-module fan/heater, state B (fan running), frame 0" },
    { 329, 44, 45, "three-module fan/heater, state B (fan running), frame 1" },
    { 330, 44, 45, "three-module fan/heater, state B (fan running), frame 2" },
    { 331, 44, 45, "three-module fan/heater, state C (heat on, low fire), frame 0" },
    { 332, 44, 45, "three-module fan/heater, state C (heat on, low fire), frame 1" },
    { 333, 44, 45, "three-module fan/heater, state C (heat on, low fire), frame 2" },
    { 334, 44, 45, "three-module fan/heater, state D (heat on, high fire), frame 0" },
    { 335, 44, 45, "three-module fan/heater, state D (heat on, high fire), frame 1" },
    { 336, 44, 45, "three-module fan/heater, state D (heat on, high fire), frame 2" },
    { 341, 56, 57, "small fan/heater, state A (off), frame 0" },
    { 342, 56, 57, "small fan/heater, state A (off), frame 1" },
    { 343, 56, 57, "small fan/heater, state A (off), frame 2" },
    { 344, 56, 57, "small fan/heater, state B (fan running), frame 0" },
    { 345, 56, 57, "small fan/heater, state B (fan running), frame 1" },
    { 346, 56, 57, "small fan/heater, state B (fan running), frame 2" },
    { 347, 56, 57, "small fan/heater, state D (heat on, high fire), frame 0" },
    { 348, 56, 57, "small fan/heater, state D (heat on, high fire), frame 1" },
    { 349, 56, 57, "small fan/heater, state D (heat on, high fire), frame 2" },
    { 350, 56, 57, "small fan/heater, state C (heat on, low fire), frame 0" },
    { 351, 56, 57, "small fan/heater, state C (heat on, low fire), frame 1" },
    { 352, 56, 57, "small fan/heater, state C (heat on, low fire), frame 2" },
    { 354, 15, 15, "grain inlet and discharge auger, three modules, frame 0" },
    { 355, 15, 15, "grain inlet and discharge auger, three modules, frame 1" },
    { 356, 15, 15, "grain inlet and discharge auger, three modules, frame 2" },
    { 357, 9, 9, "metering roll, three modules, frame 0" },
    { 358, 9, 9, "metering roll, three modules, frame 1" },
    { 359, 9, 9, "metering roll, three modules, frame 2" },
    { 360, 19, 19, "grain inlet and discharge auger, two modules, frame 0" },
    { 361, 19, 19, "grain inlet and discharge auger, two modules, frame 1" },
    { 362, 19, 19, "grain inlet and discharge auger, two modules, frame 2" },
    { 363, 12, 12, "metering roll, two modules, frame 0" },
    { 364, 12, 12, "metering roll, two modules, frame 1" },
    { 365, 12, 12, "metering roll, two modules, frame 2" },
    { 367, 180, 315, "single-module dryer drawing" },
    { 406, 150, 360, "KV series dryer drawing" },
    { 408, 42, 42, "KV series burner flame, frame 0" },
    { 409, 42, 42, "KV series burner flame, frame 1" },
    { 410, 42, 42, "KV series burner flame, frame 2" },
    { 418, 46, 28, "KV series fan, frame 0" },
    { 419, 46, 28, "KV series fan, frame 1" },
    { 420, 46, 28, "KV series fan, frame 2" },
    { 422, 43, 40, "KV series grain inlet, frame 0" },
    { 423, 43, 40, "KV series grain inlet, frame 1" },
    { 424, 43, 40, "KV series grain inlet, frame 2" },
    { 425, 38, 18, "KV series sweep (slow) discharge, frame 0" },
    { 426, 38, 18, "KV series sweep (slow) discharge, frame 1" },
    { 427, 38, 18, "KV series sweep (slow) discharge, frame 2" },
    { 428, 7, 9, "KV series wall level indicator, grain below" },
    { 429, 7, 9, "KV series wall level indicator, grain at level" },
    { 430, 71, 16, "KV series discharge auger, frame 0" },
    { 431, 71, 16, "KV series discharge auger, frame 1" },
    { 432, 71, 16, "KV series discharge auger, frame 2" },
    { 433, 11, 9, "KV series roof level indicator, grain below" },
    { 434, 11, 9, "KV series roof level indicator, grain at level" },
    { 462, 25, 25, "corner indicator" },
    { 485, 32, 29, "automatic icon, one fan: the board switch not at MANUAL" },
    { 487, 32, 18, "manual icon, one fan: the board switch at MANUAL" },
    { 489, 32, 18, "manual icon, several fans: the board switch at MANUAL" },
    { 490, 32, 29, "automatic icon, several fans: the board switch not at MANUAL" },
    { 465, 127, 25, "HI-TEMP button, pressed" },
    { 466, 127, 25, "HI-TEMP button" },
    { 467, 127, 25, "LO-TEMP button, pressed" },
    { 468, 127, 25, "LO-TEMP button" },
    { 471, 180, 50, "PLENUM 1 LO-TEMP button, pressed" },
    { 472, 180, 50, "PLENUM 1 LO-TEMP button" },
    { 473, 180, 50, "PLENUM 1 HI-TEMP button, pressed" },
    { 474, 180, 50, "PLENUM 1 HI-TEMP button" },
    { 475, 180, 50, "PLENUM 2 LO-TEMP button, pressed" },
    { 476, 180, 50, "PLENUM 2 LO-TEMP button" },
    { 477, 180, 50, "PLENUM 2 HI-TEMP button, pressed" },
    { 478, 180, 50, "PLENUM 2 HI-TEMP button" },
    { 494, 200, 50, "Cool Down Timer button" },
    { 495, 200, 50, "Cool Down Timer button, pressed" },
    { 517, 100, 92, "warning picture: warning triangle" },
};

// A separate id space: its 101 and 113 are other images than the panel's 101 and 113, and their
// SVGs are read from the bootloader subfolder. They are reached only through
// find_bootloader_bitmap, never through find_bitmap.
constexpr BitmapInfo s_bootloader_bitmaps[] = {
    { 101, 32, 32, "bootloader program icon" },
    { 113, 240, 160, "bootloader start-up picture" },
};

}

// The span covers the whole array, so its length is the number of rows in the initializer.
std::span<const BitmapInfo> bootloader_bitmap_table() { return s_bootloader_bitmaps; }

// Scans the rows in order and returns a pointer into the static array for the first matching id.
const BitmapInfo* find_bootloader_bitmap(int id)
{
    for (const BitmapInfo& b : s_bootloader_bitmaps)
        if (b.id == id)
            return &b;
    // Null makes the store draw a 16x16 placeholder and log the id as unknown instead of reading
    // any pixels.
    return nullptr;
}

// render_bitmaps and the contact sheet walk this span, so a row added here is rendered and shown
// with no further listing.
std::span<const BitmapInfo> bitmap_table() { return s_bitmaps; }

// Linear scan, so a miss costs one pass over every row. BitmapStore calls this only the first time
// it asks for an id, then serves the cached pixmap.
const BitmapInfo* find_bitmap(int id)
{
    for (const BitmapInfo& b : s_bitmaps)
        if (b.id == id)
            return &b;
    // Null here tells the store that the id is unknown, which differs from a known id that only
    // lacks artwork: both get a placeholder, but the log names the case.
    return nullptr;
}

}
