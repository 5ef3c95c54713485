/*
 * Keeps the remote view's password as a libsodium Argon2id hash string in one file and checks
 * passwords against it. set() screens the new password, hashes it with the interactive limits and
 * replaces the file. check() and ready() both go through read_hash(), which opens the file again
 * on every call. It refuses the file when it is missing, readable by group or others, or owned by
 * another user, and also when the hash is not an Argon2id string or asks for more memory, passes
 * or lanes than set() uses. stamp() gives a file identity string that changes when the file does.
 */
#include "remote/password_store.h"

#include "remote/ascii.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/regular_file.h"

#include <sys/stat.h>
#include <unistd.h>

namespace halcyr::remote {

namespace fs = std::filesystem;

// sodium_init returns 0 on its first success and 1 when already started, so repeated calls count
// as success; only a negative result is a failure.
bool init_crypto() { return sodium_init() >= 0; }

namespace {

// set() hashes with these limits, and read_hash() refuses stored hashes that ask for more.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr std::size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

// Lists of leaked passwords begin with these; the shorter ones are refused
// for their length anyway.
constexpr std::array<std::string_view, 16> kCommonest { {
    "1234567890", "0123456789", "12345678910", "123456789a", "1234567890a", "0987654321", "1q2w3e4r5t", "1qaz2wsx3edc",
    "qwertyuiop", "qwerty1234", "qwerty12345", "password12", "password123", "password1234", "iloveyou12", "abcdefghij",
} };

// The characters of UTF-8 text (its bytes that do not continue one).
std::size_t characters(std::string_view text)
{
    // Counts the bytes whose top two bits are not 10, which are the lead bytes; "é" is two bytes
    // but counts as one character.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The value of "key=" in "$argon2id$v=19$m=65536,t=2,p=1$salt$hash".
bool hash_parameter(std::string_view hash, std::string_view key, unsigned long long& value)
{
    // Only the part after "$m=" up to the next '$' is searched; in the example that part is
    // m=65536,t=2,p=1, and key t yields 2.
    const std::size_t params = hash.find("$m=");
    if (params == std::string_view::npos)
        return false;
    const std::string_view list = hash.substr(params + 1, hash.find('$', params + 1) - params - 1);
    for (std::size_t at = 0; at < list.size();) {
        std::size_t end = list.find(',', at);
        if (end == std::string_view::npos)
            end = list.size();
        const std::string_view item = list.substr(at, end - at);
        // An item matches only when it is the key, then '=', then at least one more byte, so key m
        // does not match an item such as mx=4.
        if (item.size() > key.size() && item.starts_with(key) && item[key.size()] == '=') {
            auto [last, ec] = std::from_chars(item.data() + key.size() + 1, item.data() + item.size(), value);
            // The whole value must parse: t=2x or a number too large for the type fails rather
            // than giving a partial value.
            return ec == std::errc {} && last == item.data() + item.size();
        }
        at = end + 1;
    }
    return false;
}

}

std::string random_hex(std::size_t bytes)
{
    // The raw bytes are wiped after conversion; only the hex copy leaves the function.
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    // One extra byte holds the NUL that sodium_bin2hex writes, and pop_back removes it: 16 bytes
    // give 32 hex characters.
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

std::string PasswordStore::weakness(std::string_view password)
{
    // The lower bound counts characters and the upper bound counts bytes; an empty password fails
    // here first, so front() below always has a byte to read.
    if (characters(password) < kShortest)
        return "the password needs at least " + std::to_string(kShortest) + " characters";
    if (password.size() > kLongest)
        return "the password may have at most " + std::to_string(kLongest) + " bytes";
    if (password.find_first_not_of(password.front()) == std::string_view::npos)
        return "the password is one character over and over";
    // The password is compared after ASCII lower-casing, so changing the case of a listed entry
    // does not get it through.
    if (std::find(kCommonest.begin(), kCommonest.end(), ascii_lower(password)) != kCommonest.end())
        return "the password is one of the first that anyone guesses";
    return {};
}

platform::FileResult PasswordStore::set(std::string_view password) const
{
    // A password the screening refuses is never hashed, so it can never be stored.
    if (std::string why = weakness(password); !why.empty())
        return platform::FileResult::failed(why);
    if (!init_crypto())
        return platform::FileResult::failed("libsodium cannot start");
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(hash, password.data(), password.size(), kOpsLimit, kMemLimit, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return platform::FileResult::failed("not enough memory to hash the password");
    // The root directory is created when needed; the file is then replaced whole by the hash and a
    // newline, with mode 0600.
    std::error_code ec;
    fs::create_directories(m_file.parent_path(), ec);
    return platform::replace_file(m_file, std::string(hash) + "\n", 0600);
}

bool PasswordStore::read_hash(std::string& hash, std::string& why) const
{
    const platform::RegularFile file = platform::RegularFile::open(m_file, platform::FileAccess::Read);
    // A missing file gets its own message, so the operator knows to set a password rather than to
    // repair the file.
    if (file.status() == platform::RegularFile::Status::Missing) {
        why = "no remote view password is stored (" + m_file.string() + ")";
        return false;
    }
    const struct stat& st = file.info();
    // Any group or other permission bit, or an owner other than the effective user, refuses the
    // file.
    if (!file.ok() || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0 || st.st_uid != ::geteuid()) {
        why = m_file.string() + " must be a file that only its owner can read; set the password again";
        return false;
    }
    // Reading one byte more than a hash string can hold makes an over-long file show up as too
    // long instead of being cut short unnoticed.
    char line[crypto_pwhash_STRBYTES + 1];
    const ssize_t n = ::pread(file.fd(), line, sizeof line, 0);
    hash.assign(line, n > 0 ? static_cast<std::size_t>(n) : 0);
    hash = hash.substr(0, hash.find('\n'));
    // The line must fit in crypto_pwhash_STRBYTES with room for its terminator and start with the
    // Argon2id prefix.
    if (hash.size() >= crypto_pwhash_STRBYTES || hash.rfind(crypto_pwhash_argon2id_STRPREFIX, 0) != 0) {
        why = m_file.string() + " does not hold a password hash; set the password again";
        return false;
    }
    unsigned long long memory_kib = 0, passes = 0, lanes = 0;
    // The string gives memory in KiB, hence the comparison with kMemLimit / 1024; the lane count
    // must be exactly 1.
    if (!hash_parameter(hash, "m", memory_kib) || !hash_parameter(hash, "t", passes) || !hash_parameter(hash, "p", lanes)
        || memory_kib > kMemLimit / 1024 || passes > kOpsLimit || lanes != 1) {
        why = m_file.string() + " asks for more memory or time per check than this panel sets; set the password again";
        return false;
    }
    return true;
}

std::string PasswordStore::stamp() const
{
    // Not through a link: a link there is refused by every check anyway.
    struct stat st {};
    // lstat describes a symbolic link itself rather than its target; a missing file gives an empty
    // stamp.
    if (::lstat(m_file.c_str(), &st) != 0)
        return {};
    // Device, inode, size, and the modification and change times to the nanosecond, so a file put
    // in its place, a rewrite or a permission change alters at least one field.
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec)
        + "." + std::to_string(st.st_mtim.tv_nsec) + ":" + std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
}

bool PasswordStore::ready(std::string& why) const
{
    std::string hash;
    return read_hash(hash, why);
}

// Passwords longer than kLongest bytes are refused before the file is read or anything is hashed;
// the hash is read again on every call, so a changed or removed file takes effect at once.
bool PasswordStore::check(std::string_view password) const
{
    std::string hash;
    std::string why;
    if (password.size() > kLongest || !read_hash(hash, why) || !init_crypto())
        return false;
    // crypto_pwhash_str_verify returns 0 only when the password matches.
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}
