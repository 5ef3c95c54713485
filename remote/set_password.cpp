#include "remote/set_password.h"

#include "remote/password_store.h"

#include <sodium.h>

#include <string>

#include <termios.h>
#include <unistd.h>

namespace halcyr::remote {

namespace {

// One line without its line end; false at the end of input.
bool read_line(std::FILE* in, std::string& line)
{
    line.clear();
    int c;
    while ((c = std::fgetc(in)) != EOF && c != '\n') {
        if (line.size() <= PasswordStore::kLongest)
            line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return c != EOF || !line.empty();
}

// Reads a line with the terminal's echo off, when `in` is a terminal.
bool read_secret(std::FILE* in, std::FILE* messages, const char* prompt, std::string& line)
{
    const int fd = ::fileno(in);
    termios saved {};
    const bool tty = ::isatty(fd) && ::tcgetattr(fd, &saved) == 0;
    if (tty) {
        std::fputs(prompt, messages);
        std::fflush(messages);
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        ::tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    const bool got = read_line(in, line);
    if (tty) {
        ::tcsetattr(fd, TCSAFLUSH, &saved);
        std::fputc('\n', messages);
    }
    return got;
}

void wipe(std::string& s)
{
    if (!s.empty())
        sodium_memzero(s.data(), s.size());
    s.clear();
}

}

int set_web_password(const std::filesystem::path& root, std::FILE* in, std::FILE* messages)
{
    const bool tty = ::isatty(::fileno(in));
    std::string password;
    std::string again;
    if (!read_secret(in, messages, "New password for the remote view: ", password)) {
        std::fputs("HalcyrDryer: no password given on standard input; nothing changed\n", messages);
        return 1;
    }
    if (tty && (!read_secret(in, messages, "The same again: ", again) || again != password)) {
        std::fputs("HalcyrDryer: the two passwords differ; nothing changed\n", messages);
        wipe(password);
        wipe(again);
        return 1;
    }
    wipe(again);
    PasswordStore store(root);
    const platform::FileResult r = store.set(password);
    wipe(password);
    if (!r.ok) {
        std::fprintf(messages, "HalcyrDryer: %s; nothing changed\n", r.error.c_str());
        return 1;
    }
    std::fprintf(messages, "HalcyrDryer: stored the remote view password's hash in %s (readable by its owner only)\n", store.file().c_str());
    return 0;
}

}
