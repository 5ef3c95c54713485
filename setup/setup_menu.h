#pragma once

#include "link/link_state.h"
#include "link/status_image.h"
#include "platform/prompts.h"
#include "setup/temp_select.h"

#include <vector>

// The two setup menus without their widgets: the buttons that come and go
// with the status image, and the three entries that need no dialog (units,
// metering roll reverse, batch counter) plus the User Settings commands.
namespace halcyr::setup {

namespace setup_button {
// The hardware setup menu.
constexpr int drying_mode = 34865;
constexpr int mc_setup = 34883;
constexpr int burner_mode = 34867;
constexpr int unload_parameters = 36974;
constexpr int plenum_temp_manager = 36975;
constexpr int calibrate_moisture = 36976;
constexpr int extended_setup = 36977;
constexpr int exit = 34879;
// The extended menu.
constexpr int diagnostics = 36978;
constexpr int differential = 36979;
constexpr int printer_setup = 36981;
constexpr int meter_roll_reverse = 36991;
constexpr int sampler_cycle_rate = 37010;
constexpr int bph_calibration = 36983;
constexpr int set_time_date = 36984;
constexpr int temp_scale = 36985;
constexpr int dryer_model = 36982;
constexpr int data_logger_setup = 36987;
constexpr int user_saved_defaults = 36989;
constexpr int batches = 36990;
constexpr int extended_exit = 36980;
}

// What the 1 s timer shows and hides in both menus: Dryer Model with the
// DIP switch's AUX position, Sampler Cycle Rate with the cycled sampler,
// Meter Roll Reverse with the MANUAL position on a dryer that is not KV
// series, Burner Mode on a dryer that is not KV series.
std::vector<ButtonShown> setup_menu_visibility(const link::StatusImage& image);

// What the extended menu's paint shows and hides: Batches outside continuous
// flow, Sampler Cycle Rate with the cycled sampler.
std::vector<ButtonShown> extended_menu_paint_visibility(const link::StatusImage& image);

// The setup M/C Setup opens: staged batch (516) unless the dryer reports
// continuous flow (515).
int mc_setup_dialog(const link::StatusImage& image);

// The units switch: asks, and on Yes requests user_settings with only bit 7
// changed. True when a change was requested.
bool switch_units(link::LinkState& link_state, platform::Prompts& prompts);

// The metering roll reverse switch: asks, and on Yes requests
// metering_options with only bit 4 changed.
bool switch_metering_roll_reverse(link::LinkState& link_state, platform::Prompts& prompts);

// The batch counter reset: asks, and on Yes requests batch_count 0.
bool reset_batch_counter(link::LinkState& link_state, platform::Prompts& prompts);

// The User Settings dialog's commands: user_settings as reported with the
// save (bit 1) or restore (bit 0) command bit set. The link sends it once.
enum class UserSettingsCommand { Save, Restore };
void request_user_settings_command(link::LinkState& link_state, UserSettingsCommand command);

inline constexpr const char* kUserSettingsSaveNote = "Press SAVE SETTINGS to store current dryer settings for retrieval later.";
inline constexpr const char* kUserSettingsRestoreNote = "Press RESTORE SETTINGS to restore saved settings.";

// Leaving the hardware setup menu: an mc_options request that was changed
// but not accepted goes back to the reported value.
void discard_mc_options_request(link::LinkState& link_state);

}
