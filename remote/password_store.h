#pragma once

#include "platform/durable_file.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace halcyr::remote {

// The remote view's password, kept only as a salted Argon2id hash (libsodium's
// crypto_pwhash_str, deliberately slow: about a tenth of a second and 64 MiB
// per check) in a file under the panel root that only its owner may read.
// A hash that asks for more memory or time than set() uses is refused: a
// file anyone changed must not make one login take gigabytes.
class PasswordStore {
public:
    static constexpr const char* kFileName = "web-password";
    static constexpr std::size_t kShortest = 10; // characters
    static constexpr std::size_t kLongest = 1024; // bytes

    explicit PasswordStore(const std::filesystem::path& root);

    // Hashes and stores a new password, replacing the old file whole (mode
    // 0600). Refuses one that is easily guessed (see weakness()).
    platform::FileResult set(std::string_view password) const;

    // Why `password` is too easily guessed to be set, or empty when it is
    // not: shorter than kShortest characters, one character over and over,
    // or one of the commonest passwords.
    static std::string weakness(std::string_view password);

    // Whether a usable hash is stored; when not, `why` says what to do.
    bool ready(std::string& why) const;

    // True when `password` matches the stored hash. Slow on purpose.
    bool check(std::string_view password) const;

    // Changes whenever the file is replaced, rewritten or removed.
    std::string stamp() const;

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
