#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace halcyr::boot::testing {

inline bool srec_cat_installed() { return std::system("command -v srec_cat >/dev/null 2>&1") == 0; }

// What the reference tool makes of a HEX file, placed as a node's image:
// linear address 65536 at offset 0, every byte not written 0xFF.
struct SrecImage {
    bool ok = false;                 // srec_cat read the file
    std::vector<std::uint8_t> bytes; // 524288 bytes
    std::size_t end = 0;             // one past the highest offset written
};

inline std::vector<std::uint8_t> read_binary(const std::filesystem::path& p)
{
    std::error_code ec;
    std::vector<std::uint8_t> bytes(std::filesystem::file_size(p, ec));
    if (ec)
        return {};
    std::ifstream in(p, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

inline SrecImage srec_cat_image_of_file(const std::filesystem::path& hex)
{
    SrecImage result;
    std::string pattern = (std::filesystem::temp_directory_path() / "srec-reference-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return result;
    std::filesystem::path dir = pattern;
    std::string in = "'" + hex.string() + "' -intel -offset -0x10000";
    // The plain binary ends at the highest byte written; the filled one is the whole image.
    std::string command = "srec_cat " + in + " -o '" + (dir / "plain.bin").string() + "' -binary 2>/dev/null && srec_cat " + in
        + " -fill 0xFF 0 0x80000 -o '" + (dir / "full.bin").string() + "' -binary 2>/dev/null";
    if (std::system(command.c_str()) == 0) {
        result.ok = true;
        result.end = read_binary(dir / "plain.bin").size();
        result.bytes = read_binary(dir / "full.bin");
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return result;
}

inline SrecImage srec_cat_image(const std::string& hex_text)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "srec-input-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return {};
    std::filesystem::path hex = std::filesystem::path(pattern) / "fw.hex";
    std::ofstream(hex, std::ios::binary) << hex_text;
    SrecImage image = srec_cat_image_of_file(hex);
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    return image;
}

}
