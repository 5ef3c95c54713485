// Warning help files from the panel disk, read the way the help dialog
// reads them: every entry is valid UTF-8 of at most kHelpLineLimit
// characters without control characters, and reading the file gives what
// splitting its first kHelpTextReadLimit bytes gives.
#include "fuzz_input.h"
#include "warnings/help_files.h"

#include <fstream>

namespace {

// Characters in a UTF-8 text; -1 when it is not valid UTF-8 or holds a
// control character.
long printable_length(std::string_view text)
{
    long characters = 0;
    for (std::size_t i = 0; i < text.size(); ++characters) {
        auto b = static_cast<unsigned char>(text[i]);
        std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 0;
        if (n == 0 || i + n > text.size())
            return -1;
        char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : b & 0x0F;
        for (std::size_t k = 1; k < n; ++k) {
            auto t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80)
                return -1;
            c = c << 6 | (t & 0x3F);
        }
        if (c < 0x20 || (c >= 0x7F && c < 0xA0))
            return -1;
        i += n;
    }
    return characters;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace halcyr::warnings;
    std::string_view bytes = halcyr::fuzz::as_text({ data, size });
    std::vector<std::string> entries = split_help_text(bytes);
    for (const std::string& entry : entries) {
        long length = printable_length(entry);
        FUZZ_CHECK(length >= 0 && static_cast<std::size_t>(length) <= kHelpLineLimit);
    }

    auto file = halcyr::fuzz::scratch_folder() / "NID_02_WARNING_ID_04.txt";
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    FUZZ_CHECK(read_help_text(file) == split_help_text(bytes.substr(0, kHelpTextReadLimit)));
    return 0;
}
