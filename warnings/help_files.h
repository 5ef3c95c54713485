#pragma once

#include "link/warning_intake.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace halcyr::warnings {

using link::WarningPair;

// Help pages are plain files under "\Hard Disk\WarningBitmaps", so they can
// be added or changed without a new program. The six fan/heaters share one
// set of files, filed under node 02.
std::string help_text_panel_path(WarningPair warning);    // "...\NID_02_WARNING_ID_04.txt"
std::string help_picture_panel_path(WarningPair warning); // "...\NID_02_WARNING_ID_04.bmp"

// The rear discharge door of the Main I/O is shown opening and closing
// rather than as one picture.
constexpr WarningPair kDoorWarning { 14, 5 };
constexpr bool is_door_warning(WarningPair warning) { return warning == kDoorWarning; }

// The door animation's step, 0..6, advanced by the 100 ms timer. Steps 0, 1
// and 2 show one picture each, 3 to 6 the last: 100, 100, 100 and 400 ms.
class DoorAnimation {
public:
    static constexpr int kSteps = 7;

    int step() const { return m_step; }
    void advance() { m_step = (m_step + 1) % kSteps; }

private:
    int m_step = 0;
};
std::string door_picture_panel_path(int step);

// The picture the help dialog shows: the door animation while the current
// warning is the door's, whatever warning the help was opened for;
// otherwise the help warning's own picture.
std::string help_dialog_picture_panel_path(WarningPair current, WarningPair help, int door_step);

// Help text files are 8-bit text in the panel's code page (Windows-1252)
// with CR LF line ends.
constexpr std::size_t kHelpTextReadLimit = 16384; // bytes read from a file
constexpr std::size_t kHelpLineLimit = 500;       // characters per list entry
inline constexpr std::string_view kNoTextFile = "NO TEXT FILE AVAILABLE.";

// Splits help text into the help list's entries, in UTF-8. An LF ends an
// entry; a CR ends the text of its line (what follows up to the LF is
// dropped); a tab is four spaces; other control characters are dropped. A
// last line without an LF is kept. A line longer than kHelpLineLimit
// characters goes on in the next entry, so nothing is lost.
std::vector<std::string> split_help_text(std::string_view bytes);

// Reads the first kHelpTextReadLimit bytes of a help text file and splits
// them; a file that cannot be read gives the single entry kNoTextFile.
std::vector<std::string> read_help_text(const std::filesystem::path& file);

// One byte of the panel's code page as UTF-8.
void append_cp1252_as_utf8(std::string& out, unsigned char byte);

}
