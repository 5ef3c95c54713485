#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace halcyr::platform {

// Values by name, kept in a small text file under the panel root
// ("NAME=VALUE" lines, LF or CR LF): mostly one-byte values, and a few
// signed 64-bit numbers (the clock's offset). Each save rewrites the file through a
// temporary and a rename, so a power cut leaves the old file or the new one.
class SettingsStore {
public:
    // A settings file is a few lines; anything larger is not one.
    static constexpr std::size_t kMaxFileSize = 64 * 1024;

    explicit SettingsStore(std::filesystem::path file);

    // Reads the file; false when it is missing, is no regular file, is
    // larger than kMaxFileSize or cannot be read (all values then count as
    // missing), with the reason in `problem` unless the file is simply not
    // there yet. Lines that do not parse are skipped.
    bool load(std::string* problem = nullptr);
    // A one-byte value; a stored number outside 0..255 counts as missing.
    std::optional<std::uint8_t> value(const std::string& name) const;
    std::optional<std::int64_t> number(const std::string& name) const;
    // Keeps the value for this run even when the file cannot be written
    // (or is not a regular file: nothing else at its name is replaced).
    bool save(const std::string& name, std::uint8_t value) { return save_number(name, value); }
    bool save_number(const std::string& name, std::int64_t value);

    // From now on values are kept for this run only and the file is never
    // written: another program may own it.
    void keep_for_this_run_only() { m_this_run_only = true; }

    const std::filesystem::path& file() const { return m_file; }

private:
    std::filesystem::path m_file;
    std::map<std::string, std::int64_t> m_values;
    bool m_this_run_only = false;
};

}
