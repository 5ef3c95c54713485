#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

namespace halcyr::exporter {

// An input opened for reading only if it is a regular file, without
// following a symlink and without blocking on a FIFO or a device: whatever
// lies at a name under a panel root or on a card may be anything.
class InputFile {
public:
    static std::optional<InputFile> open(const std::filesystem::path& file, std::string& error);
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // Up to `size` bytes at `offset`; fewer only at the end of the file.
    // Returns the count, or nothing on a read error.
    std::optional<std::size_t> read_at(std::uint64_t offset, char* into, std::size_t size) const;

    const std::filesystem::path& path() const { return m_path; }
    std::uint64_t size() const { return m_size; } // when it was opened
    std::uint64_t device() const { return m_device; }
    std::uint64_t inode() const { return m_inode; }
    std::time_t modified() const { return m_modified; }

private:
    InputFile() = default;

    std::filesystem::path m_path;
    int m_fd = -1;
    std::uint64_t m_size = 0;
    std::uint64_t m_device = 0;
    std::uint64_t m_inode = 0;
    std::time_t m_modified = 0;
};

// Hands `chunk` the file's whole records of `record_size` bytes in file
// order, many at a time, up to the size it had when opened; returns the
// bytes of a partial last record left over, or nothing (with `error`) when
// a read failed.
template <typename Chunk>
std::optional<std::size_t> for_each_record_chunk(const InputFile& file, std::size_t record_size, Chunk&& chunk, std::string& error)
{
    constexpr std::size_t kChunkRecords = 4096;
    const std::uint64_t whole = file.size() / record_size * record_size;
    std::string buffer(static_cast<std::size_t>(std::min<std::uint64_t>(kChunkRecords * record_size, whole)), '\0');
    for (std::uint64_t at = 0; at < whole;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), whole - at));
        std::optional<std::size_t> got = file.read_at(at, buffer.data(), want);
        if (!got || *got != want) {
            error = "cannot read " + file.path().string() + (got ? ": it became shorter" : "");
            return std::nullopt;
        }
        chunk(at / record_size, reinterpret_cast<const std::uint8_t*>(buffer.data()), want / record_size);
        at += want;
    }
    return static_cast<std::size_t>(file.size() - whole);
}

}
