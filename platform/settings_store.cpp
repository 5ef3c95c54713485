/*
 * Keeps named integers in a map that is loaded from, and written back to, one text file of
 * NAME=VALUE lines. load() fills the map from read_small_file(), and value() and number() only
 * look in that map. save_number() updates the map first, then rewrites the whole file from it
 * through replace_file(). Once keep_for_this_run_only() has been called, saves stop at the map.
 */
#include "platform/settings_store.h"

#include "platform/durable_file.h"
#include "platform/regular_file.h"
#include "platform/small_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <system_error>

namespace halcyr::platform {

namespace fs = std::filesystem;

SettingsStore::SettingsStore(fs::path file)
    : m_file(std::move(file))
{
}

bool SettingsStore::load(std::string* problem)
{
    // Cleared first, so a failed load leaves no values behind from an earlier load.
    m_values.clear();
    SmallFile file = read_small_file(m_file, kMaxFileSize);
    if (file.status != SmallFile::Status::Read) {
        // A missing file is the normal first run: it gives false with no problem text.
        if (problem && file.status != SmallFile::Status::Missing)
            *problem = m_file.string() + " " + problem_text(file, kMaxFileSize);
        return false;
    }
    std::istringstream in(file.bytes);
    std::string line;
    while (std::getline(in, line)) {
        // Drops the CR of a CR LF ending, which would otherwise fail the *end check below.
        if (line.ends_with('\r'))
            line.pop_back();
        auto eq = line.find('=');
        if (eq == std::string::npos || eq == 0)
            continue;
        std::string name = line.substr(0, eq);
        std::string text = line.substr(eq + 1);
        char* end = nullptr;
        errno = 0;
        // Base 0 takes decimal, 0x hex and leading-zero octal, so "0x10" stores 16 and "010"
        // stores 8.
        long long v = std::strtoll(text.c_str(), &end, 0);
        // Empty text, trailing characters as in "12a", or a value outside long long skips the
        // line.
        if (text.empty() || *end != '\0' || errno == ERANGE)
            continue;
        // A later line with the same name overwrites an earlier one.
        m_values[name] = v;
    }
    return true;
}

std::optional<std::uint8_t> SettingsStore::value(const std::string& name) const
{
    std::optional<std::int64_t> v = number(name);
    if (!v || *v < 0 || *v > 0xFF)
        return std::nullopt;
    return static_cast<std::uint8_t>(*v);
}

std::optional<std::int64_t> SettingsStore::number(const std::string& name) const
{
    auto it = m_values.find(name);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

bool SettingsStore::save_number(const std::string& name, std::int64_t value)
{
    m_values[name] = value;
    if (m_this_run_only)
        return true;
    std::error_code ec;
    fs::create_directories(m_file.parent_path(), ec);
    // A FIFO, folder or link at the name is not our file to replace.
    if (!regular_or_missing(m_file).ok)
        return false;
    std::string text;
    // The map is ordered, so the file comes out sorted by name.
    for (const auto& [n, v] : m_values)
        text += n + '=' + std::to_string(v) + '\n';
    return replace_file(m_file, text).ok;
}

}
