/*
 * Builds the panel paths of warning help files and pictures, and turns Windows-1252 help text into
 * UTF-8 list entries. Every path goes through help_panel_path, which files all fan/heaters under
 * node::kFirstFanHeater; only the door warning's picture follows the animation step instead.
 * split_help_text walks the bytes once, with put breaking long lines and append_cp1252_as_utf8
 * converting each kept byte.
 */
#include "warnings/help_files.h"

#include "common/nodes.h"
#include "platform/small_file.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace halcyr::warnings {

namespace {

constexpr std::string_view kFolder = "\\Hard Disk\\WarningBitmaps\\";

std::string help_panel_path(WarningPair warning, std::string_view extension)
{
    unsigned node_id = warning.node_id;
    if (node_kind(node_id) == NodeKind::FanHeater)
        node_id = node::kFirstFanHeater;
    char name[64];
    // Zero-padded to two digits: node 2, warning 4 give NID_02_WARNING_ID_04; even ten-digit ids
    // fit the 64-byte buffer.
    std::snprintf(name, sizeof name, "NID_%02u_WARNING_ID_%02u", node_id, static_cast<unsigned>(warning.warning_id));
    return std::string(kFolder) + name + std::string(extension);
}

// Windows-1252 gives 0x80..0x9F printable characters where Latin-1 has
// controls; the five bytes it leaves undefined keep their Latin-1 meaning.
constexpr std::array<char16_t, 32> kCp1252High {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Three bytes at most are enough here: it gets bytes below 0x100 or table values, all below
// 0x10000.
void append_utf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// C0 controls, DEL, and the five bytes the code page leaves undefined,
// which would be C1 controls.
bool is_control(unsigned char byte)
{
    // A byte in 0x80..0x9F counts as a control only where the table maps it to itself: 0x81 gives
    // 0x0081 and is dropped, 0x80 gives 0x20AC and is kept.
    return byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F && kCp1252High[byte - 0x80] < 0xA0);
}

}

std::string help_text_panel_path(WarningPair warning) { return help_panel_path(warning, ".txt"); }

std::string help_picture_panel_path(WarningPair warning) { return help_panel_path(warning, ".bmp"); }

std::string door_picture_panel_path(int step)
{
    static constexpr std::string_view kPictures[] = { "IMG_0141.bmp", "IMG_0142.bmp", "IMG_0143.bmp", "IMG_0144.bmp" };
    // Negative steps clamp to the first picture and steps past 3 to the last: step 5 gives index
    // 3, IMG_0144.bmp.
    const std::size_t index = step <= 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(step), std::size(kPictures) - 1);
    return std::string(kFolder) + std::string(kPictures[index]);
}

std::string help_dialog_picture_panel_path(WarningPair current, WarningPair help, int door_step)
{
    return is_door_warning(current) ? door_picture_panel_path(door_step) : help_picture_panel_path(help);
}

void append_cp1252_as_utf8(std::string& out, unsigned char byte)
{
    // Every byte outside 0x80..0x9F has the same code point in this code page and Unicode, so 0xE9
    // becomes U+00E9, two UTF-8 bytes.
    if (byte >= 0x80 && byte <= 0x9F)
        append_utf8(out, kCp1252High[byte - 0x80]);
    else
        append_utf8(out, byte);
}

std::vector<std::string> split_help_text(std::string_view bytes)
{
    std::vector<std::string> entries;
    std::string line;
    std::size_t length = 0; // characters in `line`, which holds UTF-8
    bool line_ended = false; // a CR came: the rest up to the LF is dropped
    bool pending = false;    // something since the last LF

    auto put = [&](unsigned char byte) {
        // The split comes before the 501st character, so a line of exactly 500 characters followed
        // by LF makes one entry, not two.
        if (length == kHelpLineLimit) {
            entries.push_back(std::move(line));
            line.clear();
            length = 0;
        }
        append_cp1252_as_utf8(line, byte);
        ++length;
    };

    // Traced: "ab\r\nc" gives "ab" and "c"; "ab\n" gives only "ab", since pending is false at the
    // end.
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\n') {
            entries.push_back(std::move(line));
            line.clear();
            length = 0;
            line_ended = false;
            pending = false;
            continue;
        }
        pending = true;
        // Skipped bytes still set pending, so "ab\rxx" without an LF still yields the entry "ab".
        if (line_ended)
            continue;
        if (byte == '\r') {
            line_ended = true;
        } else if (byte == '\t') {
            for (int i = 0; i < 4; ++i)
                put(' ');
        } else if (!is_control(byte)) {
            put(byte);
        }
    }
    // Empty input gives no entries at all.
    if (pending)
        entries.push_back(std::move(line));
    return entries;
}

std::vector<std::string> read_help_text(const std::filesystem::path& file)
{
    // A longer file is cut rather than refused, so its first part still shows; the cut may end the
    // last entry mid-line.
    platform::SmallFile text = platform::read_small_file(file, kHelpTextReadLimit, platform::OverLimit::Truncate);
    if (text.status != platform::SmallFile::Status::Read)
        return { std::string(kNoTextFile) };
    return split_help_text(text.bytes);
}

}
