/*
 * Turns a scan reply into the lines of the scan log and a table of the nodes that answered.
 * Records of five bytes are read from two bytes in, at most fifteen of them, and reading stops at
 * the first record the reply does not hold whole. Each record with a non-zero status marks the low
 * four bits of its address as present and adds a line of versions, slave address, type text and at
 * most one warning, then a blank line. Node 15's status also gives the moisture control's
 * generation field.
 */
#include "bootloader/scan_report.h"

#include <cstdio>

namespace halcyr::boot {

namespace {

// Versions come in hundredths: boot 123 and dryer 205 print as 1.23 and 2.05.
std::string versions(unsigned boot, unsigned dryer)
{
    char text[64];
    std::snprintf(text, sizeof text, "%u.%02u .... %u.%02u ........ ", boot / 100, boot % 100, dryer / 100, dryer % 100);
    return text;
}

std::string generation(unsigned status)
{
    // The generation is the status's high four bits plus one, so status 0x11 gives " (GEN2)".
    return " (GEN" + std::to_string((status >> 4) + 1) + ")";
}

bool is_fan_heater_type(std::uint8_t type) { return type == 10 || type == 11; }

}

ScanReport make_scan_report(std::span<const std::uint8_t> reply)
{
    ScanReport r;
    r.lines = {
        "Scan Complete... Results Listed Below.",
        "  ",
        "BOOT    DRYER     SLAVE           NODE                               STATUS /",
        "VER#    VER #    ADDRESS         TYPE                              WARNINGS",
        std::string(107, '-'),
    };
    std::vector<std::uint8_t> addresses_seen;
    for (std::size_t i = 0; i < kScanRecords; ++i) {
        std::size_t at = 2 + i * kScanRecordSize;
        if (at + kScanRecordSize > reply.size())
            break;
        std::uint8_t boot = reply[at], dryer = reply[at + 1], address = reply[at + 2], type = reply[at + 3];
        unsigned status = reply[at + 4];
        if (status == 0)
            continue;

        unsigned node = address & 0x0F;
        r.nodes.present[node] = true;
        if (node == 15)
            r.nodes.mc_generation = status >> 4;

        std::string line = versions(boot, dryer);
        if (is_fan_heater_type(type)) {
            char number[16];
            // Fan/heater types show the address less one, so address 3 prints "02".
            std::snprintf(number, sizeof number, "%02d", int { address } - 1);
            line += number;
        } else {
            line += "NA";
        }

        // A fan/heater address from 2 to 7 that an earlier record with a non-zero status already
        // had gets status 4, which selects the conflicting-address warning below; the first holder
        // keeps its own status.
        if (is_fan_heater_type(type) && address >= 2 && address <= 7) {
            for (std::uint8_t seen : addresses_seen)
                if (seen == address)
                    status = 4;
        }
        addresses_seen.push_back(address);

        switch (type) {
        case 0:
            line += " ....... MOISTURE CON" + generation(status) + " ";
            break;
        case 8:
            line += " ....... DISPLAY IO" + generation(status) + " .....";
            break;
        case 9:
            line += " ....... MAIN IO" + generation(status) + " ..........";
            break;
        case 10:
            line += " ....... FAN/HEATER" + generation(status) + " ....";
            break;
        case 11:
            line += " ....... F/H INT" + generation(status) + " ...........";
            break;
        default:
            break;
        }

        // Only one warning is shown: the invalid bit wins over the conflicting bit, which wins
        // over nothing-to-report.
        if (status & 0x02)
            line += "..... ** INVALID ADDRESS";
        else if (status & 0x04)
            line += "..... ** CONFLICTING ADDRESS";
        else if (status & 0x01)
            line += "..... NOTHING TO REPORT";

        r.lines.push_back(line);
        r.lines.push_back("  ");
    }
    return r;
}

}
