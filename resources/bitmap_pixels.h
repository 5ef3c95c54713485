#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// The bitmaps' pixels, rendered from their SVGs at build time and compiled
// into the program: premultiplied ARGB32 rows of the table's width, one
// image after the other.
namespace halcyr::resources {

struct PixelsEntry {
    int id;
    std::int64_t offset; // into bitmap_pixels(); -1 marks an empty table
};

// Where each id's image starts, in the order of its table.
std::span<const PixelsEntry> panel_pixels_index();
std::span<const PixelsEntry> bootloader_pixels_index();

// The start of the pixels and their length in bytes.
const std::uint8_t* bitmap_pixels();
std::size_t bitmap_pixels_size();

// Lets go of the pages of the pixels the program has read: they stay in
// the file and are read from it again if touched. The kernel maps a read
// page's neighbours with it (up to 64 KB around it), so a program that
// copies the few bitmaps it draws and then lets go of the rest keeps only
// those in memory rather than every image beside them.
void release_bitmap_pixel_pages();

}
