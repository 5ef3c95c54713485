/*
 * Makes a unique folder with mkdtemp under the system's temporary folder and removes the whole
 * tree when it is destroyed. Before removing, it gives the owner full permissions on every folder
 * inside, so a folder a test made unwritable still goes. write() and folder() make missing parent
 * folders as they go; the free functions read files back, giving empty results when reading fails.
 * If mkdtemp fails, the test fails and the path stays empty, and the destructor then skips it.
 */
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace halcyr::testing {

TempFolder::TempFolder(std::string_view prefix)
{
    // mkdtemp replaces the six X's in place, so the pattern is kept in a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()))
        m_path = pattern;
    else
        ADD_FAILURE() << "cannot make a temporary folder " << pattern << ": " << std::strerror(errno);
}

TempFolder::~TempFolder()
{
    // An empty path means mkdtemp failed and there is nothing to remove.
    if (m_path.empty() || std::getenv("HALCYR_KEEP_TEST_FILES"))
        return;
    // A test may have taken permissions away to make a folder unwritable.
    std::error_code ec;
    // The root first, or the walk below could not list it.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    // The error_code overloads keep failures from throwing out of a destructor; the walk stops at
    // the first error, and symlinked folders are skipped so nothing outside the tree has its
    // permissions changed.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec); !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    // Errors are ignored here; whatever cannot be removed stays.
    std::filesystem::remove_all(m_path, ec);
}

std::filesystem::path TempFolder::write(const std::filesystem::path& relative, std::string_view bytes) const
{
    std::filesystem::path file = m_path / relative;
    // create_directories throws filesystem_error when a folder cannot be made.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
}

std::filesystem::path TempFolder::folder(const std::filesystem::path& relative) const
{
    std::filesystem::path dir = m_path / relative;
    std::filesystem::create_directories(dir);
    return dir;
}

bool file_exists(const std::filesystem::path& path)
{
    std::error_code ec;
    // The error_code form answers false instead of throwing when the path cannot be checked.
    return std::filesystem::exists(path, ec);
}

std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // Copies the stream's whole contents, bytes as they are; a file that would not open leaves the
    // string empty.
    s << in.rdbuf();
    return s.str();
}

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path)
{
    std::error_code ec;
    // Sized from the file first; a missing file sets ec, which gives an empty vector.
    std::vector<std::uint8_t> bytes(std::filesystem::file_size(path, ec));
    if (ec)
        return {};
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Trimmed to the bytes actually read, in case the file got shorter after its size was taken.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

}
