/*
 * Turns the printer setup dialog's edits into parameter-row changes. begin_printer_edit takes the
 * starting bytes through LinkState::begin_edit, and PrinterSetup keeps the edited copy and the
 * enabled mark. accept_changes and print_changes compare these with the status image, so only
 * settings that differ from the board become RowBytes. Grain types are stored one above their 0..3
 * index.
 */
#include "logging/printer_setup.h"

namespace halcyr::logging {

namespace off = link::offset;

// 99 and any reported value above it wrap to 0; e.g. 42 gives 43, 99 gives 0, 150 gives 0.
std::uint8_t next_bin_number(std::uint8_t bin) { return bin >= printer::kMaxBin ? 0 : static_cast<std::uint8_t>(bin + 1); }

std::uint8_t previous_bin_number(std::uint8_t bin)
{
    // 0 wraps to 99, and a value above 99 also gives 99 rather than stepping down from it; e.g.
    // 150 gives 99.
    return bin == 0 || bin > printer::kMaxBin ? printer::kMaxBin : static_cast<std::uint8_t>(bin - 1);
}

PrinterSetup::PrinterSetup(const PrinterBytes& start)
    : m_requested(start)
    , m_enabled_marked((start.options[1] & printer::kDisabledBit) == 0)
{
}

std::optional<int> PrinterSetup::grain_index() const
{
    if (m_requested.grain_type >= 1 && m_requested.grain_type <= printer::kGrainCount)
        return m_requested.grain_type - 1;
    return std::nullopt;
}

void PrinterSetup::choose_grain(int index)
{
    if (index >= 0 && index < printer::kGrainCount)
        m_requested.grain_type = static_cast<std::uint8_t>(index + 1);
}

namespace {

// The row is looked up by parameter and byte count, and the bytes are appended in order, with
// count ending at the list's length.
link::RowBytes change(std::uint16_t parameter, std::initializer_list<std::uint8_t> bytes)
{
    link::RowBytes c;
    c.row = link::find_parameter_row(parameter, bytes.size());
    for (std::uint8_t b : bytes)
        c.bytes[c.count++] = b;
    return c;
}

}

std::vector<link::RowBytes> PrinterSetup::accept_changes(const link::StatusImage& reported) const
{
    std::vector<link::RowBytes> out;
    const bool reported_disabled = (reported.u8(off::printer_options + 1) & printer::kDisabledBit) != 0;
    // Equal values mean the mark and the board disagree. For example, marked enabled while the
    // board reports disabled sends the options with the bit cleared. Byte 216 goes out as
    // requested alongside it.
    if (m_enabled_marked == reported_disabled) {
        std::uint8_t flags = m_requested.options[1];
        flags = m_enabled_marked ? static_cast<std::uint8_t>(flags & ~printer::kDisabledBit) : static_cast<std::uint8_t>(flags | printer::kDisabledBit);
        out.push_back(change(printer::kOptionsParameter, { m_requested.options[0], flags }));
    }
    if (m_requested.grain_type != reported.u8(off::printer_grain_type))
        out.push_back(change(printer::kGrainParameter, { m_requested.grain_type }));
    if (m_requested.bin_number != reported.u8(off::printer_bin_number))
        out.push_back(change(printer::kBinParameter, { m_requested.bin_number }));
    return out;
}

std::vector<link::RowBytes> PrinterSetup::print_changes(const link::StatusImage& reported) const
{
    std::vector<link::RowBytes> out = accept_changes(reported);
    // The commands row keeps the board's first byte, and its second byte keeps the board's other
    // bits with only the print-summary bit added.
    out.push_back(change(printer::kCommandsParameter,
        { reported.u8(off::printer_commands), static_cast<std::uint8_t>(reported.u8(off::printer_commands + 1) | printer::kPrintSummaryBit) }));
    return out;
}

PrinterBytes begin_printer_edit(link::LinkState& link_state)
{
    PrinterBytes b;
    // Each row goes through begin_edit, so a change still on its way is kept rather than replaced
    // by the reported byte.
    b.bin_number = link_state.begin_edit(link::find_parameter_row(printer::kBinParameter, 1)).bytes[0];
    b.grain_type = link_state.begin_edit(link::find_parameter_row(printer::kGrainParameter, 1)).bytes[0];
    const link::RowBytes options = link_state.begin_edit(link::find_parameter_row(printer::kOptionsParameter, 2));
    b.options = { options.bytes[0], options.bytes[1] };
    return b;
}

}
