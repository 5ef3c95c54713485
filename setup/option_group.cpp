/*
 * Reads and writes one bit field of a byte and moves through a table of its allowed values. next
 * and previous follow table order, not numeric order.
 */
#include "setup/option_group.h"

#include <algorithm>
#include <bit>

namespace halcyr::setup {

// The field's lowest bit is the shift, so mask 0x38 gives 3. A zero mask gives 0.
int OptionGroup::shift() const { return m_mask ? std::countr_zero(m_mask) : 0; }

std::uint8_t OptionGroup::with(std::uint8_t byte, int value) const
{
    // Value 5 in mask 0x38 becomes 5<<3 = 0x28. Bits outside the mask are cut off, so a value too
    // large is truncated.
    const auto bits = static_cast<std::uint8_t>((value << shift()) & m_mask);
    return static_cast<std::uint8_t>((byte & ~m_mask) | bits);
}

const Option* OptionGroup::find(int value) const
{
    auto it = std::find_if(m_options.begin(), m_options.end(), [value](const Option& o) { return o.value == value; });
    // With duplicate values, the first entry wins.
    return it == m_options.end() ? nullptr : &*it;
}

int OptionGroup::next(int value) const
{
    if (m_options.empty())
        return value;
    const Option* o = find(value);
    // The last option, or a value missing from the table, wraps to the first.
    if (!o || o == &m_options.back())
        return m_options.front().value;
    return (o + 1)->value;
}

int OptionGroup::previous(int value) const
{
    if (m_options.empty())
        return value;
    const Option* o = find(value);
    if (!o || o == &m_options.front())
        return m_options.back().value;
    return (o - 1)->value;
}

void OptionGroup::mark(ControlStates& states, std::uint8_t byte) const
{
    // Indicators are compared, not values, so every entry sharing the found entry's indicator
    // marks the same control.
    const Option* on = find(field(byte));
    // Several values may share one indicator; it is marked if any of them holds.
    for (const Option& o : m_options)
        if (o.indicator != 0)
            states.check(o.indicator, on && on->indicator == o.indicator);
}

std::string_view OptionGroup::label(std::uint8_t byte) const
{
    const Option* o = find(field(byte));
    return o ? o->label : std::string_view();
}

}
