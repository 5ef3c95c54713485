// The panel's settings file, whatever is in it: loading fails only on its
// size, never on its content, and a value saved after loading it reads back from the file the
// save wrote, next to whatever else the file held.
#include "fuzz_input.h"
#include "platform/settings_store.h"

#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using halcyr::platform::SettingsStore;
    auto file = halcyr::fuzz::scratch_folder() / "Hard Disk" / "settings.ini";
    std::filesystem::create_directories(file.parent_path());
    std::string_view bytes = halcyr::fuzz::as_text({ data, size });
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    SettingsStore store(file);
    FUZZ_CHECK(store.load() == (size <= SettingsStore::kMaxFileSize));
    auto scale = store.value("GRAPH_HORIZONTAL_SCALE");
    FUZZ_CHECK(store.save("FUZZ_CHECK", 7));

    SettingsStore again(file);
    FUZZ_CHECK(again.load());
    FUZZ_CHECK(again.value("FUZZ_CHECK") == std::optional<std::uint8_t>(7));
    FUZZ_CHECK(again.value("GRAPH_HORIZONTAL_SCALE") == scale);
    return 0;
}
