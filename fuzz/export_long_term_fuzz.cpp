// A file given to halcyr-export as a long-term data log: 16-byte records,
// any bytes.
#include "export_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    halcyr::fuzz::check_export(halcyr::exporter::Kind::LongTerm, { data, size });
    return 0;
}
