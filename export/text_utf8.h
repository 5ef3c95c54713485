#pragma once

#include <string>
#include <string_view>

namespace halcyr::exporter {

// Text as UTF-8: text that is valid UTF-8 stays as it is; any other is
// 8-bit text in the panel's code page (Windows-1252, as the panel shows its
// texts), each byte turned into its character.
std::string text_as_utf8(std::string_view text);

bool valid_utf8(std::string_view text);

}
