// A file given to halcyr-export as the panel's shutdown history database or
// its change journal (the first byte's low bit chooses): whatever the
// SQLite file holds, the export refuses it whole or writes sound rows.
#include "export_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    halcyr::fuzz::FuzzInput in(data, size);
    const auto kind = in.byte() & 1 ? halcyr::exporter::Kind::Journal : halcyr::exporter::Kind::History;
    halcyr::fuzz::check_export(kind, in.rest(), true);
    return 0;
}
