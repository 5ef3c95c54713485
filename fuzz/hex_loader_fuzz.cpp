// Intel HEX files as the bootloader reads them from a program folder. One
// image is used for every file, as the bootloader uses one for every node:
// a refused file must leave it all 0xFF, an accepted one must leave
// nothing written past its end.
#include "bootloader/hex_image.h"
#include "fuzz_input.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using halcyr::boot::MemoryImage;
    static MemoryImage image;
    static const std::vector<std::uint8_t> blank(MemoryImage::kSize, 0xFF);

    halcyr::boot::HexResult result = halcyr::boot::load_hex({ data, size }, image);
    FUZZ_CHECK(image.bytes().size() == MemoryImage::kSize && image.end() <= MemoryImage::kSize);
    if (!result.ok)
        FUZZ_CHECK(!result.error.empty() && image.end() == 0);
    std::size_t end = image.end();
    FUZZ_CHECK(std::memcmp(image.bytes().data() + end, blank.data(), MemoryImage::kSize - end) == 0);
    return 0;
}
