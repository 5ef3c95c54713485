#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace halcyr::platform {

// The panel's volumes on Linux: "\Hard Disk" and "\" live under the panel
// root folder, "\Hard Disk2" (the USB flash card) is a folder under the root
// or the folder given with --usb. This is the one place that turns a panel
// path into a file path; nothing else builds paths.
// Panel file names match regardless of letter case (ASCII).
bool same_ignoring_case(std::string_view a, std::string_view b);
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix);

class PanelPaths {
public:
    explicit PanelPaths(std::filesystem::path root, std::optional<std::filesystem::path> usb = std::nullopt);

    // "\Hard Disk\WarningBitmaps\X.txt" -> ROOT/Hard Disk/WarningBitmaps/X.txt.
    // Each component matches an existing entry regardless of letter case, as
    // on the panel; components that do not exist yet are kept as written.
    // A path with a ".." component, a control character (NUL included) in a
    // component, or no component at all gives an empty path.
    std::filesystem::path resolve(std::string_view panel_path) const;

    // The flash card is present when its folder exists.
    bool usb_present() const;

    const std::filesystem::path& root() const { return m_root; }

    // $XDG_DATA_HOME/halcyr-dryer, else ~/.local/share/halcyr-dryer.
    static std::filesystem::path default_root();

private:
    std::filesystem::path m_root;
    std::optional<std::filesystem::path> m_usb;
};

}
