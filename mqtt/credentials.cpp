/*
 * Reads, checks and writes the broker's user name and password file. parse_credentials is the one
 * format check: the reader runs the file's text through it, and the setter runs the text it is
 * about to write through it. read_credentials refuses the file by owner, mode and size before
 * reading it. set_mqtt_password reads two lines and replaces the file with mode 0600.
 */
#include "mqtt/credentials.h"

#include "platform/durable_file.h"
#include "platform/regular_file.h"
#include "platform/secret_input.h"

#include <unistd.h>

namespace halcyr::mqtt {

namespace {

// Rejects the C0 control bytes and DEL; bytes 0x80 and up pass, because of the unsigned cast, so
// UTF-8 text is allowed.
bool printable(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    return true;
}

}

std::optional<Credentials> parse_credentials(std::string_view text)
{
    // The first newline ends the user name, and everything after it becomes the password, less one
    // trailing newline. Example: "u\np\n" gives user "u" and password "p". "u\np\nq" fails,
    // because the newline left inside the password is not printable, and so does a CR line ending.
    const std::size_t end_of_user = text.find('\n');
    if (end_of_user == std::string_view::npos)
        return std::nullopt;
    Credentials c { std::string(text.substr(0, end_of_user)), std::string(text.substr(end_of_user + 1)) };
    if (!c.password.empty() && c.password.back() == '\n')
        c.password.pop_back();
    if (c.user.empty() || c.password.empty() || !printable(c.user) || !printable(c.password))
        return std::nullopt;
    return c;
}

std::optional<Credentials> read_credentials(const std::filesystem::path& root, std::string& why)
{
    const std::filesystem::path path = root / kCredentialsFile;
    platform::RegularFile file = platform::RegularFile::open(path, platform::FileAccess::Read);
    if (!file.ok()) {
        why = file.status() == platform::RegularFile::Status::Missing ? path.string() + " is missing (set it with --set-mqtt-password)" : file.error();
        return std::nullopt;
    }
    // The owner must be the effective user, and no group or other permission bit may be set: mode
    // 0640 gives 0640 & 077 = 040 and is refused.
    const struct stat& info = file.info();
    if (info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
        why = path.string() + " may be read by others than its owner (it must be mode 0600 and this user's); not used";
        return std::nullopt;
    }
    if (info.st_size > static_cast<off_t>(kCredentialsLimit)) {
        why = path.string() + " is larger than " + std::to_string(kCredentialsLimit) + " bytes; not used";
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t got = 0;
    // Reads up to the size that stat reported; a short read or an error just stops the loop, and
    // whatever was read is then parsed.
    while (got < text.size()) {
        const ssize_t n = ::read(file.fd(), text.data() + got, text.size() - got);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    std::optional<Credentials> c = parse_credentials(text);
    if (!c)
        why = path.string() + " does not hold a user name line and a password line";
    return c;
}

int set_mqtt_password(const std::filesystem::path& root, std::FILE* in, std::FILE* messages)
{
    // The user name prompt is shown only when input is a terminal; the password prompt is handled
    // by read_secret_line.
    if (::isatty(::fileno(in)))
        std::fputs("Broker user name: ", messages);
    std::string user;
    std::string password;
    if (!platform::read_input_line(in, user, kCredentialsLimit)) {
        std::fputs("HalcyrDryer: no user name given; nothing changed\n", messages);
        return 1;
    }
    const bool got = platform::read_secret_line(in, messages, "Broker password: ", password, kCredentialsLimit);
    const std::string text = user + "\n" + password + "\n";
    // The joined text is held to the size limit and parsed just as read_credentials will parse it,
    // so a user name or password that reading would reject is never written.
    if (!got || text.size() > kCredentialsLimit || !parse_credentials(text)) {
        std::fputs("HalcyrDryer: give the broker's user name and password on two lines, printable and together at most 1 KB; nothing changed\n",
            messages);
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    const platform::FileResult r = platform::replace_file(root / kCredentialsFile, text, 0600);
    if (!r.ok) {
        std::fprintf(messages, "HalcyrDryer: %s\n", r.error.c_str());
        return 1;
    }
    std::fprintf(messages, "HalcyrDryer: broker user name and password kept in %s\n", (root / kCredentialsFile).c_str());
    return 0;
}

}
