#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The broker's user name and password, kept in ROOT/mqtt-password (the
// user name on the first line, the password on the second), readable by
// its owner alone; never taken from the command line.
namespace halcyr::mqtt {

inline constexpr const char* kCredentialsFile = "mqtt-password";
inline constexpr std::size_t kCredentialsLimit = 1024;

struct Credentials {
    std::string user;
    std::string password;
};

// Nothing for text that is not a user name line and a password line.
std::optional<Credentials> parse_credentials(std::string_view text);

// Reads the file: refused (with why) when it is not a regular file, is
// larger than kCredentialsLimit, belongs to another user or may be read
// or written by anyone but its owner.
std::optional<Credentials> read_credentials(const std::filesystem::path& root, std::string& why);

// --set-mqtt-password: the user name and the password from `in`, one line
// each (the password without echo on a terminal), into the file with mode
// 0600. The exit code of the program.
int set_mqtt_password(const std::filesystem::path& root, std::FILE* in, std::FILE* messages);

}
