#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A number typed on a digit keypad: the first key starts it afresh, later
// digits append, DELETE drops the last digit. A digit that would take the
// entry past the screen's maximum is ignored: the keypad never wraps.
namespace halcyr::setup {

class DigitEntry {
public:
    explicit DigitEntry(std::uint32_t maximum)
        : m_maximum(maximum)
    {
    }

    void digit(int d);   // 0..9; anything else is ignored
    void delete_key();   // the first key: 0; later: one digit fewer

    std::uint32_t value() const { return m_value; }
    bool keyed() const { return m_first_key_seen; }
    std::uint32_t maximum() const { return m_maximum; }

    // What ACCEPT stores: nothing until a key was pressed.
    std::optional<std::uint32_t> to_store() const;

private:
    std::uint32_t m_maximum;
    std::uint32_t m_value = 0;
    bool m_first_key_seen = false;
};

// Tenths as the moisture screens print them: "15.5", "-0.5", "-12.3". The
// sign stands before the whole number, the tenth is always a digit.
std::string tenths_text(int tenths);

}
