#include "resources/bitmap_pixels.h"

// The rendered pixels go into the read-only data as they are: the kernel
// maps them from the file and a program touches only the pages of the
// bitmaps it draws.
asm(".section .rodata.halcyr_bitmap_pixels,\"a\"\n"
    ".balign 64\n"
    ".hidden halcyr_bitmap_pixels_start\n"
    ".globl halcyr_bitmap_pixels_start\n"
    "halcyr_bitmap_pixels_start:\n"
    ".incbin \"" HALCYR_BITMAP_PIXELS_FILE "\"\n"
    ".hidden halcyr_bitmap_pixels_end\n"
    ".globl halcyr_bitmap_pixels_end\n"
    "halcyr_bitmap_pixels_end:\n"
    ".previous\n");

extern "C" const std::uint8_t halcyr_bitmap_pixels_start[];
extern "C" const std::uint8_t halcyr_bitmap_pixels_end[];

namespace halcyr::resources {

const std::uint8_t* bitmap_pixels() { return halcyr_bitmap_pixels_start; }

std::size_t bitmap_pixels_size() { return static_cast<std::size_t>(halcyr_bitmap_pixels_end - halcyr_bitmap_pixels_start); }

}
