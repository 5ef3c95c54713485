#pragma once

#include "platform/durable_file.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace halcyr::remote {

// The remote view's password, kept only as a salted Argon2id hash (libsodium's
// crypto_pwhash_str, deliberately slow: about a tenth of a second and 64 MiB
// per check) in a file under the panel root that only its owner may read.
class PasswordStore {
public:
    static constexpr const char* kFileName = "web-password";
    static constexpr std::size_t kShortest = 8;
    static constexpr std::size_t kLongest = 1024;

    explicit PasswordStore(const std::filesystem::path& root);

    // Hashes and stores a new password, replacing the old file whole (mode 0600).
    platform::FileResult set(std::string_view password) const;

    // Whether a usable hash is stored; when not, `why` says what to do.
    bool ready(std::string& why) const;

    // True when `password` matches the stored hash. Slow on purpose.
    bool check(std::string_view password) const;

    const std::filesystem::path& file() const { return m_file; }

private:
    bool read_hash(std::string& hash, std::string& why) const;

    std::filesystem::path m_file;
};

// libsodium's start-up; false when it cannot run (no entropy source).
bool init_crypto();

// `bytes` random bytes from the system's generator, as lower-case hex.
std::string random_hex(std::size_t bytes);

}
