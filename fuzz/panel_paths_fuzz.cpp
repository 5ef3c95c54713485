// Panel paths as settings, help files and program folders name them: a
// path either resolves to a place under the panel root or the flash card,
// or to nothing. It never names a place outside them.
#include "fuzz_input.h"
#include "platform/panel_paths.h"

namespace {

namespace fs = std::filesystem;

const fs::path& root()
{
    static const fs::path r = [] {
        fs::path p = halcyr::fuzz::scratch_folder() / "root";
        fs::create_directories(p / "Hard Disk" / "WarningBitmaps");
        fs::create_directories(p / "Hard Disk" / "CAN_DRYER_P001");
        fs::create_directories(halcyr::fuzz::scratch_folder() / "usb" / "Logs");
        return p;
    }();
    return r;
}

bool inside(const fs::path& path, const fs::path& folder)
{
    auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return f == folder.end();
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    halcyr::platform::PanelPaths paths(root(), halcyr::fuzz::scratch_folder() / "usb");
    fs::path resolved = paths.resolve(halcyr::fuzz::as_text({ data, size }));
    if (resolved.empty())
        return 0;
    const std::string& text = resolved.native();
    FUZZ_CHECK(std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }));
    FUZZ_CHECK(std::none_of(resolved.begin(), resolved.end(), [](const fs::path& part) { return part == ".."; }));
    FUZZ_CHECK(inside(resolved, root()) || inside(resolved, halcyr::fuzz::scratch_folder() / "usb"));
    return 0;
}
