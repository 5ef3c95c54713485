#include "remote/password_store.h"

#include <sodium.h>

#include "platform/regular_file.h"

#include <sys/stat.h>
#include <unistd.h>

namespace halcyr::remote {

namespace fs = std::filesystem;

bool init_crypto() { return sodium_init() >= 0; }

std::string random_hex(std::size_t bytes)
{
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    std::string hex(bytes * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
    hex.pop_back();
    sodium_memzero(raw.data(), raw.size());
    return hex;
}

PasswordStore::PasswordStore(const fs::path& root)
    : m_file(root / kFileName)
{
}

platform::FileResult PasswordStore::set(std::string_view password) const
{
    if (password.size() < kShortest)
        return platform::FileResult::failed("the password needs at least " + std::to_string(kShortest) + " characters");
    if (password.size() > kLongest)
        return platform::FileResult::failed("the password may have at most " + std::to_string(kLongest) + " characters");
    if (!init_crypto())
        return platform::FileResult::failed("libsodium cannot start");
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
            crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return platform::FileResult::failed("not enough memory to hash the password");
    std::error_code ec;
    fs::create_directories(m_file.parent_path(), ec);
    return platform::replace_file(m_file, std::string(hash) + "\n", 0600);
}

bool PasswordStore::read_hash(std::string& hash, std::string& why) const
{
    const platform::RegularFile file = platform::RegularFile::open(m_file, platform::FileAccess::Read);
    if (file.status() == platform::RegularFile::Status::Missing) {
        why = "no remote view password is stored (" + m_file.string() + ")";
        return false;
    }
    const struct stat& st = file.info();
    if (!file.ok() || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0 || st.st_uid != ::geteuid()) {
        why = m_file.string() + " must be a file that only its owner can read; set the password again";
        return false;
    }
    char line[crypto_pwhash_STRBYTES + 1];
    const ssize_t n = ::pread(file.fd(), line, sizeof line, 0);
    hash.assign(line, n > 0 ? static_cast<std::size_t>(n) : 0);
    hash = hash.substr(0, hash.find('\n'));
    if (hash.size() >= crypto_pwhash_STRBYTES || hash.rfind(crypto_pwhash_argon2id_STRPREFIX, 0) != 0) {
        why = m_file.string() + " does not hold a password hash; set the password again";
        return false;
    }
    return true;
}

bool PasswordStore::ready(std::string& why) const
{
    std::string hash;
    return read_hash(hash, why);
}

bool PasswordStore::check(std::string_view password) const
{
    std::string hash;
    std::string why;
    if (password.size() > kLongest || !read_hash(hash, why) || !init_crypto())
        return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}
