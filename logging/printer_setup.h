#pragma once

#include "link/link_state.h"
#include "link/status_image.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The moisture-control printer's settings, which belong to the dryer: the
// printer setup dialog's edits and the requests they become.
namespace halcyr::logging {

namespace printer {
constexpr std::uint16_t kBinParameter = 202;
constexpr std::uint16_t kGrainParameter = 203;
constexpr std::uint16_t kOptionsParameter = 216;  // two bytes; bit 6 of byte 217: disabled
constexpr std::uint16_t kCommandsParameter = 218; // two bytes; bit 5 of byte 219: print the summary
constexpr std::uint8_t kDisabledBit = 0x40;
constexpr std::uint8_t kPrintSummaryBit = 0x20;
constexpr std::uint8_t kMaxBin = 99;
constexpr int kGrainCount = 4; // 1 corn, 2 wheat, 3 soybeans, 4 rice
}

// INCREASE and DECREASE: 0 to 99 round; a number above 99 reported by the
// board counts as the end of the range either way.
std::uint8_t next_bin_number(std::uint8_t bin);
std::uint8_t previous_bin_number(std::uint8_t bin);

// The bytes the dialog works on, as requested values.
struct PrinterBytes {
    std::uint8_t bin_number = 0;
    std::uint8_t grain_type = 0;
    std::array<std::uint8_t, 2> options {}; // bytes 216, 217
    bool operator==(const PrinterBytes&) const = default;
};

// The printer setup dialog without its widgets. It starts from the bytes
// the screen begins editing from; SELECT only swaps the enabled/disabled
// marks, which take effect when the dialog is left through ACCEPT / EXIT or
// PRINT.
class PrinterSetup {
public:
    explicit PrinterSetup(const PrinterBytes& start);

    const PrinterBytes& requested() const { return m_requested; }
    bool enabled_marked() const { return m_enabled_marked; }
    // 0..3 for grain types 1..4; nothing for any other type.
    std::optional<int> grain_index() const;

    void select() { m_enabled_marked = !m_enabled_marked; }
    void choose_grain(int index); // 0..3
    void increase_bin() { m_requested.bin_number = next_bin_number(m_requested.bin_number); }
    void decrease_bin() { m_requested.bin_number = previous_bin_number(m_requested.bin_number); }

    // PRINT asks to enable the printer first while it is marked disabled.
    bool print_needs_enabling() const { return !m_enabled_marked; }
    void mark_enabled() { m_enabled_marked = true; }

    // ACCEPT / EXIT: a change for each setting that differs from what the
    // board reports now; nothing when nothing was changed.
    std::vector<link::RowBytes> accept_changes(const link::StatusImage& reported) const;
    // PRINT: the same changes and the one-shot print request, to go out in
    // one frame (LinkState::request_changes).
    std::vector<link::RowBytes> print_changes(const link::StatusImage& reported) const;

private:
    PrinterBytes m_requested;
    bool m_enabled_marked;
};

// The bytes the dialog starts from (see LinkState::begin_edit).
PrinterBytes begin_printer_edit(link::LinkState& link_state);

}
