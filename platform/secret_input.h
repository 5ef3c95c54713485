#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace halcyr::platform {

// One line from `in` without its line end (a CR before the LF is dropped
// too); false at the end of input. Keeps at most `longest` + 1 characters,
// so a caller sees that a line was too long without holding all of it.
bool read_input_line(std::FILE* in, std::string& line, std::size_t longest);

// The same with the terminal's echo off when `in` is a terminal, after
// `prompt` on `messages`; a secret typed at a terminal is never shown.
bool read_secret_line(std::FILE* in, std::FILE* messages, const char* prompt, std::string& line, std::size_t longest);

}
