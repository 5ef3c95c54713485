#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace halcyr::platform {

// One-byte values by name, kept in a small text file under the panel root
// ("NAME=VALUE" lines). Each save rewrites the file through a temporary and
// a rename, so a power cut leaves the old file or the new one.
class SettingsStore {
public:
    explicit SettingsStore(std::filesystem::path file);

    // Reads the file; false when it is missing or unreadable (all values
    // then count as missing). Lines that do not parse are skipped.
    bool load();
    std::optional<std::uint8_t> value(const std::string& name) const;
    // Keeps the value for this run even when the file cannot be written.
    bool save(const std::string& name, std::uint8_t value);

    const std::filesystem::path& file() const { return m_file; }

private:
    std::filesystem::path m_file;
    std::map<std::string, std::uint8_t> m_values;
};

}
