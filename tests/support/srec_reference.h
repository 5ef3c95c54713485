#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace halcyr::testing {

// The image srec_cat makes of a HEX file, as a node's flash holds it: from
// linear address 0x10000 on, 0xFF in the gaps. Empty when srec_cat fails
// (it refuses files it cannot place).
std::vector<std::uint8_t> srec_cat_image(const std::filesystem::path& hex_file);

}
