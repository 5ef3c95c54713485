#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace halcyr::fuzz {

// A fuzz input read from the front, so a seed reads the way it is written.
// Reads past the end give zeros and empty spans.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : m_rest(data, size) { }

    bool empty() const { return m_rest.empty(); }

    std::uint8_t byte()
    {
        if (m_rest.empty())
            return 0;
        std::uint8_t b = m_rest.front();
        m_rest = m_rest.subspan(1);
        return b;
    }

    // Up to n bytes.
    std::span<const std::uint8_t> bytes(std::size_t n)
    {
        auto taken = m_rest.first(std::min(n, m_rest.size()));
        m_rest = m_rest.subspan(taken.size());
        return taken;
    }

    // The text up to the next LF, which is dropped.
    std::string_view line()
    {
        auto end = std::find(m_rest.begin(), m_rest.end(), std::uint8_t { '\n' });
        std::string_view text(reinterpret_cast<const char*>(m_rest.data()), static_cast<std::size_t>(end - m_rest.begin()));
        m_rest = m_rest.subspan(std::min(m_rest.size(), text.size() + 1));
        return text;
    }

    std::span<const std::uint8_t> rest() { return bytes(m_rest.size()); }

private:
    std::span<const std::uint8_t> m_rest;
};

inline std::string_view as_text(std::span<const std::uint8_t> bytes)
{
    return { reinterpret_cast<const char*>(bytes.data()), bytes.size() };
}

// A broken promise of the code under test: libFuzzer keeps the input that
// led here as a crash.
[[noreturn]] inline void check_failed(const char* what, const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::abort();
}

// One folder of this process's own under the temporary folder, for targets
// that read files. Removed when the run ends normally; a crash leaves it.
inline const std::filesystem::path& scratch_folder()
{
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "halcyr-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            check_failed("a scratch folder can be made", __FILE__, __LINE__);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratch_folder(), ec);
        });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

}

#define FUZZ_CHECK(condition) \
    do { \
        if (!(condition)) \
            ::halcyr::fuzz::check_failed(#condition, __FILE__, __LINE__); \
    } while (false)
