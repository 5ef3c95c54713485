#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace halcyr::testing {

bool srec_cat_installed();

// The image srec_cat makes of a HEX file as a node's flash holds it:
// linear address 0x10000 at offset 0, 0xFF wherever nothing was written.
struct SrecImage {
    bool ok = false;                 // false when srec_cat refused the file
    std::vector<std::uint8_t> bytes; // the whole 512 KiB
    std::size_t end = 0;             // one past the highest offset written
};
SrecImage srec_cat_image(const std::filesystem::path& hex_file);
// The same for many files from one srec_cat run, in their order.
std::vector<SrecImage> srec_cat_images(const std::vector<std::filesystem::path>& hex_files);

}
