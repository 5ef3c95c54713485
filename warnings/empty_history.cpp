/*
 * Embeds the empty shutdown history file, made at build time, in the program's read-only data and
 * hands it out as a byte span.
 */
#include "warnings/empty_history.h"

// The two labels bracket the included bytes; .previous returns to the section the assembler was in
// before.
asm(".section .rodata.halcyr_empty_history,\"a\"\n"
    ".balign 64\n"
    ".hidden halcyr_empty_history_start\n"
    ".globl halcyr_empty_history_start\n"
    "halcyr_empty_history_start:\n"
    ".incbin \"" HALCYR_EMPTY_HISTORY_FILE "\"\n"
    ".hidden halcyr_empty_history_end\n"
    ".globl halcyr_empty_history_end\n"
    "halcyr_empty_history_end:\n"
    ".previous\n");

extern "C" const std::uint8_t halcyr_empty_history_start[];
extern "C" const std::uint8_t halcyr_empty_history_end[];

namespace halcyr::warnings {

std::span<const std::uint8_t> empty_history_file()
{
    // The size is the distance from the start label to the end label.
    return { halcyr_empty_history_start, static_cast<std::size_t>(halcyr_empty_history_end - halcyr_empty_history_start) };
}

}
