/*
 * Reads a new remote-view password from `in`, asking twice only when `in` is a terminal, stores it
 * through PasswordStore, and reports to `messages` with exit status 0 or 1. Both copies of the
 * password are zeroed with libsodium on every path once no longer needed.
 */
#include "remote/set_password.h"

#include "remote/password_store.h"

#include "platform/secret_input.h"

#include <sodium.h>

#include <string>

#include <unistd.h>

namespace halcyr::remote {

namespace {

// sodium_memzero is not dropped as a dead store the way a plain memset before clear() could be.
void wipe(std::string& s)
{
    if (!s.empty())
        sodium_memzero(s.data(), s.size());
    s.clear();
}

}

int set_web_password(const std::filesystem::path& root, std::FILE* in, std::FILE* messages)
{
    // Piped input is read once; only a terminal asks for confirmation.
    const bool tty = ::isatty(::fileno(in));
    std::string password;
    std::string again;
    if (!platform::read_secret_line(in, messages, "New password for the remote view: ", password, PasswordStore::kLongest)) {
        std::fputs("HalcyrDryer: no password given on standard input; nothing changed\n", messages);
        return 1;
    }
    if (tty && (!platform::read_secret_line(in, messages, "The same again: ", again, PasswordStore::kLongest) || again != password)) {
        std::fputs("HalcyrDryer: the two passwords differ; nothing changed\n", messages);
        wipe(password);
        wipe(again);
        return 1;
    }
    wipe(again);
    PasswordStore store(root);
    const platform::FileResult r = store.set(password);
    // Zeroed before the result is checked, so both outcomes leave no copy behind.
    wipe(password);
    if (!r.ok) {
        std::fprintf(messages, "HalcyrDryer: %s; nothing changed\n", r.error.c_str());
        return 1;
    }
    std::fprintf(messages, "HalcyrDryer: stored the remote view password's hash in %s (readable by its owner only)\n", store.file().c_str());
    return 0;
}

}
