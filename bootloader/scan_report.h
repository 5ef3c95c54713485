#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace halcyr::boot {

// What the last scan found: which node numbers answered and the moisture
// control's generation field (0 generation 1, 1 generation 2).
struct NodeTable {
    std::array<bool, 16> present {};
    unsigned mc_generation = 0;
};

struct ScanReport {
    std::vector<std::string> lines;
    NodeTable nodes;
};

constexpr std::size_t kScanRecords = 15;
constexpr std::size_t kScanRecordSize = 5;

// The report written to the scan log from a scan reply (code byte first).
// Only whole records that arrived are read.
ScanReport make_scan_report(std::span<const std::uint8_t> reply);

}
