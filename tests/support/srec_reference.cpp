#include "support/srec_reference.h"

#include "support/child_process.h"
#include "support/temp_folder.h"

#include <cstdlib>
#include <string>

namespace halcyr::testing {

std::vector<std::uint8_t> srec_cat_image(const std::filesystem::path& hex_file)
{
    TempFolder out_folder("srec-reference");
    std::string in = "'" + hex_file.string() + "'";
    std::string out = (out_folder / "image.bin").string();
    std::string command = "srec_cat " + in + " -intel -offset -0x10000 -fill 0xFF -over '(' " + in + " -intel -offset -0x10000 ')' -o '"
        + out + "' -binary";
    if (std::system(command.c_str()) != 0)
        return {};
    return read_bytes(out);
}

}
