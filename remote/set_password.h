#pragma once

#include <cstdio>
#include <filesystem>

namespace halcyr::remote {

// HalcyrDryer --set-web-password: reads a new password from `in` (on a
// terminal twice, without echo) and stores only its hash under `root`.
// Returns the exit status: 0 stored, 1 not.
int set_web_password(const std::filesystem::path& root, std::FILE* in = stdin, std::FILE* messages = stderr);

}
