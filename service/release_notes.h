#pragma once

#include <string_view>
#include <vector>

// Software release information (dialog 524): what changed in each version
// of this program, newest first. The text is service/release_notes.txt,
// built into the program.
namespace halcyr::service {

std::string_view release_notes_text();

// The notes line by line, without line ends; trailing empty lines dropped.
std::vector<std::string_view> release_note_lines();

}
