#include "resources/bitmap_pixels.h"

#include <sys/mman.h>
#include <unistd.h>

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

void release_bitmap_pixel_pages()
{
    // Whole pages inside the pixels only: the pages at either end may hold
    // other read-only data.
    const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(halcyr_bitmap_pixels_start);
    const auto end = reinterpret_cast<std::uintptr_t>(halcyr_bitmap_pixels_end);
    const std::uintptr_t first = (start + page - 1) / page * page;
    const std::uintptr_t last = end / page * page;
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

}
