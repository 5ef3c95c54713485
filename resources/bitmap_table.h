#pragma once

#include <span>
#include <string_view>

namespace halcyr::resources {

// Every bitmap resource of the panel and the bootloader: its id, its size
// in pixels and what it shows. The artwork is resources/bitmaps/ID.svg,
// rendered at exactly this size.
struct BitmapInfo {
    int id;
    int width;
    int height;
    std::string_view description;
};

std::span<const BitmapInfo> bitmap_table();
const BitmapInfo* find_bitmap(int id);

// The bootloader is a program of its own with its own resource ids, some of
// which the panel uses for other bitmaps (113, 101). Its artwork is
// resources/bitmaps/bootloader/ID.svg.
std::span<const BitmapInfo> bootloader_bitmap_table();
const BitmapInfo* find_bootloader_bitmap(int id);

}
