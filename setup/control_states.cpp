/*
 * Keeps one screen refresh's decisions as a vector of ControlState records, searched by id. Every
 * setter goes through entry, which adds a record the first time an id is mentioned, so each id has
 * at most one record and later calls overwrite its fields. The readers return nullptr, false or ""
 * when nothing was said.
 */
#include "setup/control_states.h"

#include <algorithm>

namespace halcyr::setup {

ControlState& ControlStates::entry(int id)
{
    auto it = std::find_if(m_states.begin(), m_states.end(), [id](const ControlState& s) { return s.id == id; });
    if (it != m_states.end())
        return *it;
    // On first mention the record is added with every optional field empty. The returned reference
    // lasts only until the next new id is added, because emplace_back may reallocate.
    ControlState& added = m_states.emplace_back();
    added.id = id;
    return added;
}

void ControlStates::enable(std::initializer_list<int> ids, bool on)
{
    for (int id : ids)
        enable(id, on);
}

void ControlStates::check(std::initializer_list<int> ids, bool on)
{
    for (int id : ids)
        check(id, on);
}

const ControlState* ControlStates::find(int id) const
{
    auto it = std::find_if(m_states.begin(), m_states.end(), [id](const ControlState& s) { return s.id == id; });
    return it == m_states.end() ? nullptr : &*it;
}

bool ControlStates::enabled(int id) const
{
    const ControlState* s = find(id);
    // A record can exist without enabled being set, for example when only show was called. It
    // still reads false.
    return s && s->enabled.value_or(false);
}

bool ControlStates::checked(int id) const
{
    const ControlState* s = find(id);
    return s && s->checked.value_or(false);
}

std::string ControlStates::text(int id) const
{
    const ControlState* s = find(id);
    return s && s->text ? *s->text : std::string();
}

}
