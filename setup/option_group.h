#pragma once

#include "setup/control_states.h"

#include <cstdint>
#include <span>
#include <string_view>

// A set of choices kept in some bits of one parameter byte, each with the
// indicator that marks it and the text that names it: the drying scheme,
// the heat split, the sampler's delay, a fan/heater count. A value the
// dryer reports outside the table marks no indicator and names nothing.
namespace halcyr::setup {

struct Option {
    int value;      // the field's value, counted from the mask's lowest bit
    int indicator;  // the control marked while the field holds it; 0 for none
    std::string_view label;
};

class OptionGroup {
public:
    // `mask` is the field's bits in the byte, one run of set bits.
    constexpr OptionGroup(std::uint8_t mask, std::span<const Option> options)
        : m_mask(mask)
        , m_options(options)
    {
    }

    int field(std::uint8_t byte) const { return (byte & m_mask) >> shift(); }
    // `byte` with the field set to `value`; the other bits are kept.
    std::uint8_t with(std::uint8_t byte, int value) const;

    // The option of `value`; nullptr when the table has none.
    const Option* find(int value) const;
    // The value after (before) `value` in table order, wrapping at the ends.
    // An unknown value steps to the first (last) option.
    int next(int value) const;
    int previous(int value) const;

    // Marks the indicator of the field's value in `byte` and clears the
    // group's other indicators (all of them for an unknown value).
    void mark(ControlStates& states, std::uint8_t byte) const;
    // The label of the field's value; empty for an unknown one.
    std::string_view label(std::uint8_t byte) const;

    std::span<const Option> options() const { return m_options; }
    std::uint8_t mask() const { return m_mask; }

private:
    int shift() const;

    std::uint8_t m_mask;
    std::span<const Option> m_options;
};

}
