/*
 * Implements the keypad entry, where m_first_key_seen decides whether a key starts the number
 * afresh or edits it, and tenths_text formats signed tenths.
 */
#include "setup/digit_entry.h"

#include <cstdio>
#include <cstdlib>

namespace halcyr::setup {

void DigitEntry::digit(int d)
{
    if (d < 0 || d > 9)
        return;
    // Computed in 64 bits, so value*10+d cannot wrap before the maximum check. Example: with
    // maximum 500, 50 followed by 1 is refused.
    const std::uint64_t next = m_first_key_seen ? std::uint64_t { m_value } * 10 + static_cast<std::uint64_t>(d) : static_cast<std::uint64_t>(d);
    m_first_key_seen = true;
    // A refused first key still counts as seen.
    if (next > m_maximum)
        return;
    m_value = static_cast<std::uint32_t>(next);
}

void DigitEntry::delete_key()
{
    m_value = m_first_key_seen ? m_value / 10 : 0;
    m_first_key_seen = true;
}

std::optional<std::uint32_t> DigitEntry::to_store() const
{
    if (!m_first_key_seen)
        return std::nullopt;
    return m_value;
}

std::string tenths_text(int tenths)
{
    char text[24];
    // The sign is printed separately: -5 gives "-0.5".
    const long magnitude = std::labs(static_cast<long>(tenths));
    std::snprintf(text, sizeof text, "%s%ld.%ld", tenths < 0 ? "-" : "", magnitude / 10, magnitude % 10);
    return text;
}

}
