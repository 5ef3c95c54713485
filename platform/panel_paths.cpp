/*
 * Maps panel paths, with backslash or slash separators, onto host files under a root, and sends
 * "Hard Disk2" to the USB folder when one was given. resolve() splits the path and refuses "..",
 * control characters and empty paths. It then walks each component through match_entry, which
 * takes an exact entry first and otherwise the first entry equal but for ASCII case. A component
 * that matches nothing is appended as written, so a file not yet made still resolves.
 */
#include "platform/panel_paths.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace halcyr::platform {

namespace fs = std::filesystem;

bool same_ignoring_case(std::string_view a, std::string_view b)
{
    // The cast to unsigned char keeps tolower away from negative values, which it does not accept.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && same_ignoring_case(text.substr(0, prefix.size()), prefix);
}

namespace {

// A NUL would end the name the kernel sees ("..\0" is ".." to it); the other
// control characters have no place in a panel file name either.
bool is_control(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

std::vector<std::string> split(std::string_view panel_path)
{
    std::vector<std::string> parts;
    std::string current;
    for (char c : panel_path) {
        // Leading, trailing and doubled separators give no empty parts: "\\a//b\\" gives a and b.
        if (c == '\\' || c == '/') {
            if (!current.empty())
                parts.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty())
        parts.push_back(std::move(current));
    return parts;
}

// The entry of `dir` whose name equals `name` but for letter case; an exact
// match wins.
fs::path match_entry(const fs::path& dir, const std::string& name)
{
    std::error_code ec;
    // An error from exists() counts as absent, and the listing is tried instead.
    if (fs::exists(dir / name, ec))
        return dir / name;
    // The search stops at the first listing error; of two entries that differ only in case,
    // neither exact, directory order decides.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (same_ignoring_case(entry, name))
            return it->path();
    }
    return dir / name;
}

}

PanelPaths::PanelPaths(fs::path root, std::optional<fs::path> usb)
    : m_root(std::move(root))
    , m_usb(std::move(usb))
{
}

fs::path PanelPaths::resolve(std::string_view panel_path) const
{
    std::vector<std::string> parts = split(panel_path);
    if (parts.empty())
        return {};
    for (const std::string& p : parts)
        if (p == ".." || std::any_of(p.begin(), p.end(), is_control))
            return {};
    fs::path at = m_root;
    std::size_t first = 0;
    // Without --usb, "Hard Disk2" is an ordinary folder under the root.
    if (m_usb && same_ignoring_case(parts[0], "Hard Disk2")) {
        at = *m_usb;
        first = 1;
    }
    for (std::size_t i = first; i < parts.size(); ++i) {
        // "." is skipped here; ".." was refused above, since it could climb out of the root.
        if (parts[i] == ".")
            continue;
        at = match_entry(at, parts[i]);
    }
    return at;
}

bool PanelPaths::usb_present() const
{
    std::error_code ec;
    // The error_code turns any failure into "not present".
    return fs::is_directory(resolve("\\Hard Disk2"), ec);
}

fs::path PanelPaths::default_root()
{
    // An empty variable counts as unset; the last fallback is relative to the working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return fs::path(xdg) / "halcyr-dryer";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local" / "share" / "halcyr-dryer";
    return fs::path("halcyr-dryer");
}

}
