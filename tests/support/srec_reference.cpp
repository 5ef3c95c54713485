#include "support/srec_reference.h"

#include "support/temp_folder.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

namespace halcyr::testing {

namespace {

constexpr std::size_t kImageSize = 0x80000;
// Each file's image starts at base(i) in the one run's output; anything a
// file writes within a megabyte either side of its image is still its own.
constexpr std::uint64_t kStride = 0x200000;
constexpr std::uint64_t base(std::size_t i) { return kStride * i + kStride / 2; }

unsigned hex_value(const std::string& line, std::size_t at, std::size_t digits)
{
    return static_cast<unsigned>(std::stoul(line.substr(at, digits), nullptr, 16));
}

// Spreads the data records of srec_cat's Intel HEX output over the images
// of the files it came from. False on a line it would not write.
bool spread_output(const std::string& text, std::vector<SrecImage>& images)
{
    std::istringstream lines(text);
    std::uint64_t upper = 0;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (line.size() < 11 || line[0] != ':')
            return false;
        const unsigned count = hex_value(line, 1, 2), address = hex_value(line, 3, 4), type = hex_value(line, 7, 2);
        if (line.size() != 11 + 2 * count)
            return false;
        if (type == 4) {
            upper = static_cast<std::uint64_t>(hex_value(line, 9, 4)) << 16;
        } else if (type == 0) {
            for (unsigned i = 0; i < count; ++i) {
                const std::uint64_t at = upper + address + i;
                if (at / kStride >= images.size())
                    return false;
                SrecImage& image = images[at / kStride];
                const std::int64_t offset = static_cast<std::int64_t>(at) - static_cast<std::int64_t>(base(at / kStride));
                if (offset < 0) {
                    image.bytes.clear(); // below the image: never the size of one
                    continue;
                }
                const auto o = static_cast<std::size_t>(offset);
                if (!image.bytes.empty() && o >= image.bytes.size())
                    image.bytes.resize(o + 1, 0xFF);
                if (!image.bytes.empty())
                    image.bytes[o] = static_cast<std::uint8_t>(hex_value(line, 9 + 2 * i, 2));
                image.end = std::max(image.end, o + 1);
            }
        } else if (type == 1) {
            break;
        }
        // Start addresses (types 3 and 5) say nothing about the image.
    }
    return true;
}

}

bool srec_cat_installed() { return std::system("command -v srec_cat >/dev/null 2>&1") == 0; }

std::vector<SrecImage> srec_cat_images(const std::vector<std::filesystem::path>& hex_files)
{
    std::vector<SrecImage> images(hex_files.size());
    if (hex_files.empty())
        return images;
    // One srec_cat for all of them: each file moved from linear address
    // 0x10000 to its own place, written out as Intel HEX.
    TempFolder out_folder("srec-reference");
    const std::string out = (out_folder / "all.hex").string();
    std::string command = "srec_cat";
    for (std::size_t i = 0; i < hex_files.size(); ++i)
        command += " '" + hex_files[i].string() + "' -intel -offset " + std::to_string(static_cast<std::int64_t>(base(i)) - 0x10000);
    command += " -o '" + out + "' -intel 2>/dev/null";
    if (std::system(command.c_str()) != 0) {
        // Some file was refused: find out which, one run each.
        if (hex_files.size() > 1)
            for (std::size_t i = 0; i < hex_files.size(); ++i)
                images[i] = srec_cat_images({ hex_files[i] })[0];
        return images;
    }
    for (SrecImage& image : images) {
        image.ok = true;
        image.bytes.assign(kImageSize, 0xFF);
    }
    if (!spread_output(read_file(out), images))
        for (SrecImage& image : images)
            image.ok = false;
    return images;
}

SrecImage srec_cat_image(const std::filesystem::path& hex_file) { return srec_cat_images({ hex_file })[0]; }

}
