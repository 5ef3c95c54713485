#pragma once

#include <string>
#include <string_view>

namespace halcyr::remote {

// `text` with A-Z made a-z; every other byte as it is (host names and
// passwords compared without regard to case, whatever the locale).
inline std::string ascii_lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}
