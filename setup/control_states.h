#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a setup screen's refresh run decides about its controls, without
// Qt: which are enabled, shown or marked, and what their texts say. The
// dialog applies it to its widgets; tests read it by control id.
namespace halcyr::setup {

struct ControlState {
    int id = 0;
    std::optional<bool> enabled;
    std::optional<bool> shown;
    std::optional<bool> checked; // an indicator's mark
    std::optional<std::string> text;
};

class ControlStates {
public:
    void enable(int id, bool on) { entry(id).enabled = on; }
    void show(int id, bool on) { entry(id).shown = on; }
    void check(int id, bool on) { entry(id).checked = on; }
    void set_text(int id, std::string_view text) { entry(id).text = std::string(text); }

    // Several controls at once, e.g. a group of options.
    void enable(std::initializer_list<int> ids, bool on);
    void check(std::initializer_list<int> ids, bool on);

    // The decision about one control; nullptr when the run said nothing of it.
    const ControlState* find(int id) const;
    // Shorthands for tests and the dialogs; false or "" when nothing was said.
    bool enabled(int id) const;
    bool checked(int id) const;
    std::string text(int id) const;

    const std::vector<ControlState>& all() const { return m_states; }
    void clear() { m_states.clear(); }

private:
    ControlState& entry(int id);

    std::vector<ControlState> m_states;
};

}
