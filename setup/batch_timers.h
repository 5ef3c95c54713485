#pragma once

#include "link/link_state.h"
#include "link/status_image.h"
#include "platform/canvas.h"
#include "setup/temp_select.h"
#include "setup/timer_editor.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The batch timers view without its widgets: which stage timer each button
// edits, which buttons show for the drying mode, the painting, and the
// reload questions the 1 s timer asks while a button is held.
namespace halcyr::setup {

namespace batch_button {
constexpr int dry = 36958;
constexpr int hi_heat = 36959;
constexpr int lo_heat = 36960;
constexpr int cool = 36961;
constexpr int unload = 36962;
}

struct BatchTimerEdit {
    std::size_t row; // the set time's parameter row
    TimerLimits limits;
};

// What a button's press edits; nothing for an unknown button.
std::optional<BatchTimerEdit> batch_timer_edit(int button_id);

struct BatchButton {
    int id;
    const char* text;
    gfx::Rect place; // in the view's client area
    bool initially_shown;
};

// The five stage buttons; HI HEAT and LO HEAT take the place of DRY.
std::span<const BatchButton> batch_buttons();

// HI HEAT and LO HEAT show (in place of DRY) with dual plenum, and in
// drying mode 3 whatever the dual plenum bit says; never in mode 0.
bool batch_heat_pair_shown(const link::StatusImage& image);

// update_batch_buttons: HI HEAT and LO HEAT against DRY.
std::vector<ButtonShown> batch_button_visibility(const link::StatusImage& image);

// The first column shows the averaging notice instead of the dry stage's
// running time.
bool batch_averaging_notice(const link::StatusImage& image);

// The whole client area, black background first. While HI HEAT and LO HEAT
// show, the first column holds the high and low heat timers in two rows
// around them, so no figure lies under a button.
void paint_batch_timers(gfx::Canvas& canvas, const link::StatusImage& image);

// A stage timer the operator can reload by holding its button.
struct ReloadGroup {
    std::span<const int> buttons; // held = any of them is down
    std::size_t setpoint_offset;  // the set time, reported
    std::size_t reload_row;       // the running timer's parameter row
};

std::span<const ReloadGroup> reload_groups();

inline constexpr const char* kReloadCaption = "RELOAD TIMER REQUEST";

// The question for a group, with the reported set time. `dry_held` picks the
// DRY wording over HI-HEAT in the dry group.
std::string reload_question(const ReloadGroup& group, bool dry_held, const link::StatusImage& image);

// Yes: the running timer's request becomes the reported set time, pending.
void reload_timer(link::LinkState& link_state, const ReloadGroup& group);

}
