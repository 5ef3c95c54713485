/*
 * Reads a bounded line from a stdio stream; for a secret on a terminal, echo is turned off around
 * that read and the saved settings are put back afterwards.
 */
#include "platform/secret_input.h"

#include <termios.h>
#include <unistd.h>

namespace halcyr::platform {

bool read_input_line(std::FILE* in, std::string& line, std::size_t longest)
{
    line.clear();
    int c;
    while ((c = std::fgetc(in)) != EOF && c != '\n') {
        // Keeps up to longest + 1 characters: with longest 4, "abcdefg" is kept as "abcde", so
        // size() > longest tells the caller the line was too long.
        if (line.size() <= longest)
            line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return c != EOF || !line.empty();
}

bool read_secret_line(std::FILE* in, std::FILE* messages, const char* prompt, std::string& line, std::size_t longest)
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
    const bool got = read_input_line(in, line, longest);
    if (tty) {
        ::tcsetattr(fd, TCSAFLUSH, &saved);
        std::fputc('\n', messages);
    }
    return got;
}

}
