#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace halcyr::boot::testing {

// A panel root folder of its own for one test, removed afterwards.
class TempRoot {
public:
    TempRoot()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "bootloader-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~TempRoot()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    // Writes a file at a path relative to the root, making its folders.
    std::filesystem::path write(const std::string& relative, const std::string& content) const
    {
        std::filesystem::path p = m_path / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    void folder(const std::string& relative) const { std::filesystem::create_directories(m_path / relative); }

private:
    std::filesystem::path m_path;
};

}
