// A file given to halcyr-export as a short-term or a graph data log (the
// first byte's low bit chooses): 18-byte records, any bytes.
#include "export_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    halcyr::fuzz::FuzzInput in(data, size);
    const auto kind = in.byte() & 1 ? halcyr::exporter::Kind::Graph : halcyr::exporter::Kind::ShortTerm;
    halcyr::fuzz::check_export(kind, in.rest());
    return 0;
}
