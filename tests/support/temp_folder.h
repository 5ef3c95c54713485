#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace halcyr::testing {

// A folder of its own for one test (a panel root, a simulator's sockets),
// made under the system's temporary folder and removed with everything in
// it afterwards, unless HALCYR_KEEP_TEST_FILES is set to look at it.
class TempFolder {
public:
    explicit TempFolder(std::string_view prefix = "halcyr-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::string str() const { return m_path.string(); }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return m_path / relative; }

    // Writes a file at a path relative to the folder, making its folders.
    std::filesystem::path write(const std::filesystem::path& relative, std::string_view bytes) const;
    // Makes a folder (and its parents) relative to this one.
    std::filesystem::path folder(const std::filesystem::path& relative) const;

private:
    std::filesystem::path m_path;
};

bool file_exists(const std::filesystem::path& path);
// The file's bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);
std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path);

}
