/*
 * Checks text for well-formed UTF-8 and leaves it as it is when it passes. Otherwise every byte is
 * converted as Windows-1252 through warnings::append_cp1252_as_utf8. One bad sequence is enough
 * for the whole text to be read as 8-bit.
 */
#include "export/text_utf8.h"

#include "warnings/help_files.h"

namespace halcyr::exporter {

bool valid_utf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t more;
        char32_t c;
        // ASCII takes one byte.
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            c = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            c = b & 0x07;
        } else {
            return false;
        }
        for (std::size_t k = 1; k <= more; ++k) {
            // A sequence cut short by the end of the text is refused.
            if (i + k >= text.size())
                return false;
            const auto t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80)
                return false;
            c = c << 6 | (t & 0x3F);
        }
        // Overlong forms, UTF-16 surrogates and code points past U+10FFFF.
        if ((more == 2 && c < 0x800) || (more == 3 && c < 0x10000) || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            return false;
        // Skips the lead byte and its continuation bytes.
        i += more + 1;
    }
    return true;
}

std::string text_as_utf8(std::string_view text)
{
    if (valid_utf8(text))
        return std::string(text);
    std::string out;
    // Twice the size is only a first guess; some characters take three bytes and the string grows
    // as needed.
    out.reserve(text.size() * 2);
    for (char c : text)
        warnings::append_cp1252_as_utf8(out, static_cast<unsigned char>(c));
    return out;
}

}
