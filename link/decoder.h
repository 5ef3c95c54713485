#pragma once

#include "link/parameters.h"
#include "link/status_image.h"
#include "link/views.h"
#include "link/warning_intake.h"

#include <cstdint>
#include <optional>
#include <span>

namespace halcyr::link {

// What the decoder keeps between images, besides the live copy. Guarded by
// the link lock together with it.
struct DecoderState {
    std::uint32_t previous_load_minimum = 0; // seconds: smallest time left seen in this fill
    std::uint32_t previous_load_time = 0;    // seconds: length of the last completed fill
    bool metric_units = false;
    bool view_selection_bit = false;
    bool time_criterion_batch = false;
    bool switches_changed = false; // read and cleared by the metering roll screen
    // The knob's push toggle (bit 7 of byte 159) has been read from a first
    // image. Until then the live copy's zero says nothing about the knob.
    bool knob_toggle_known = false;

    // Deferred main-window commands; the user-interface thread takes them
    // through LinkState, their only way there.
    bool open_metering_roll_screen = false;  // command 0x8806
    bool open_defaults_switch_prompt = false; // command 0x8807

    // Set by the user-interface thread through LinkState.
    bool defaults_prompt_dismissed = false; // the operator left the defaults prompt with EXIT
    bool relayout_on_mode_change = true;    // off while the setup menus are open
    bool metering_roll_screen_open = false;

    WarningIntake warnings;
};

// What one decode asks of the user-interface thread.
struct DecodeResult {
    ViewSet repaint;
    bool relayout = false;
    bool update_batch_buttons = false;
    // A deferred command was set in DecoderState: the user-interface thread
    // is to be woken, and takes it there (LinkState::take_open_*).
    bool deferred_command = false;
    std::optional<WarningPair> record_warning; // hand to the shutdown history
    // New warnings the hand-over to the user-interface thread had no room
    // for; set by the hand-over, never by a decode.
    std::uint32_t warnings_lost = 0;

    bool anything() const
    {
        return !repaint.empty() || relayout || update_batch_buttons || deferred_command || record_warning || warnings_lost > 0;
    }
};

constexpr std::size_t kReplySize = kImageSize + 2;

// Takes a good status image over into the live copy field by field, ends
// pending changes that the board now reports and runs the side effects.
// The caller holds the link lock. Allocates nothing.
DecodeResult decode_status_image(std::span<const std::uint8_t, kImageSize> reported, ImageBytes& live,
    ParameterState& params, DecoderState& state);

}
