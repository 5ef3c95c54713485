#pragma once

#include <fstream>
#include <optional>
#include <string>

namespace halcyr::testing {

// Bytes this process has read so far through read(2) and its kin (rchar of
// /proc/self/io); nothing where the kernel does not keep the count.
// Reading the count itself adds a few hundred bytes.
inline std::optional<long long> process_bytes_read()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return std::nullopt;
}

}
