#include "support/srec_reference.h"

#include "support/child_process.h"
#include "support/temp_folder.h"

#include <cstdlib>
#include <string>

namespace halcyr::testing {

bool srec_cat_installed() { return std::system("command -v srec_cat >/dev/null 2>&1") == 0; }

SrecImage srec_cat_image(const std::filesystem::path& hex_file)
{
    TempFolder out_folder("srec-reference");
    std::string in = "'" + hex_file.string() + "' -intel -offset -0x10000";
    std::string plain = (out_folder / "plain.bin").string();
    std::string full = (out_folder / "full.bin").string();
    // The plain binary ends at the highest byte written; the filled one is
    // the whole image, 0xFF from offset 0 on.
    std::string command = "srec_cat " + in + " -o '" + plain + "' -binary 2>/dev/null && srec_cat " + in + " -fill 0xFF 0 0x80000 -o '"
        + full + "' -binary 2>/dev/null";
    SrecImage image;
    if (std::system(command.c_str()) != 0)
        return image;
    image.ok = true;
    image.end = read_bytes(plain).size();
    image.bytes = read_bytes(full);
    return image;
}

}
