#pragma once

#include "link/status_image.h"
#include "sim/frame_receiver.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace halcyr::sim {

constexpr std::size_t kReplySize = link::kImageSize + 2;
using ReplyBytes = std::array<std::uint8_t, kReplySize>;

// Minute, hour, day of month, month, year modulo 100, as the panel sends it.
using PanelClock = std::array<std::uint8_t, 5>;

// "2024-05-03 14:07". Bytes outside their ranges are printed as they are.
std::string format_panel_clock(const PanelClock& clock);

// The Display I/O board's side of the poll: it takes the parameter items of a
// request into the status image, carrying out the items that are commands,
// and answers with the image.
class Board {
public:
    using Log = std::function<void(const std::string&)>;

    Board(link::ImageBytes& image, Log log);

    // Applies the items in the order they came. An item is written at the
    // offset its id names, as the board reports it back afterwards; items
    // that touch bytes no parameter owns are ignored and logged.
    void apply(std::span<const ParameterItem> items);

    // The 300 image bytes and their CRC, low byte first.
    ReplyBytes reply() const;
    // After each reply that went out: a print request clears once the
    // panel has seen it set.
    void reply_sent();

    // The settings snapshot behind the save and restore commands. With a
    // state file the snapshot is also written there, and read back at start.
    void set_state_file(std::string path) { m_state_file = std::move(path); }
    bool load_state_file(std::string* error);
    void save_settings();
    void restore_settings();
    // Until something is saved, a restore brings back the settings the board
    // started with.
    void keep_factory_settings();

    // The clock the panel last sent; nullopt until it has sent one.
    const std::optional<PanelClock>& clock() const { return m_clock; }

    // Bytes the save command keeps: every setting, but not the running
    // timers, the knob block or the command bytes.
    static bool is_saved_byte(std::size_t offset);
    // Bytes a parameter item may write.
    static bool is_parameter_byte(std::size_t offset);

private:
    void apply_item(const ParameterItem& item);
    void report_printer_and_logger(const link::ImageBytes& before);
    void report_setup(const link::ImageBytes& before);
    // The metering roll drive's limits kept within their ranges.
    void apply_output_limits(const link::ImageBytes& before);
    void report_test_output();
    // Air switch testing follows the installed fan/heaters' burner modes,
    // unless the airflow test time has run out.
    void apply_air_switch_testing();
    link::ImageBytes snapshot() const;
    bool write_state_file(const link::ImageBytes& snapshot, std::string* error) const;

    link::ImageBytes& m_image;
    Log m_log;
    std::optional<PanelClock> m_clock;
    std::optional<link::ImageBytes> m_saved;
    std::string m_state_file;
    int m_print_replies_left = 0;
};

}
