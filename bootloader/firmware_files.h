#pragma once

#include "platform/panel_paths.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace halcyr::boot {

// "\Hard Disk\" when the panel disk is there, else the root "\". Program
// folders, the executables and the Languages folder all live under it.
std::string storage_root(const platform::PanelPaths& paths);
bool hard_disk_present(const platform::PanelPaths& paths);

constexpr std::size_t kMaxProgramFolders = 50;
constexpr std::size_t kMaxFirmwareFiles = 50;
constexpr std::size_t kMaxFolderName = 100;

// Folders named CAN_DRYER_P??? (any letter case) under the storage root,
// at most 50, sorted by name so every run lists them alike. Names are kept
// as found.
std::vector<std::string> find_program_folders(const platform::PanelPaths& paths);

struct FirmwareFile {
    std::string name; // upper-cased
    std::uintmax_t size = 0;
};

struct FirmwareSet {
    std::vector<FirmwareFile> files; // every *.hex, at most 50
    bool di = false;
    bool fh = false;
    bool mi = false;
    bool mc = false;     // MC.HEX
    bool mc_gen2 = false; // MC_GEN2.HEX
};

// The *.hex files of a program folder (a name from find_program_folders()).
FirmwareSet find_firmware_files(const platform::PanelPaths& paths, const std::string& folder);

// The firmware file that programs a node, by node number; for the moisture
// control the scan's generation field decides (0: MC.HEX, 1: MC_GEN2.HEX).
// Empty for nodes that are never programmed and for a moisture control of
// any other generation: no file is known to suit it.
std::string firmware_file_for(unsigned node, unsigned mc_generation);
bool has_firmware(const FirmwareSet& set, const std::string& file_name);

// The panel path of a file in a program folder: "\Hard Disk\CAN_DRYER_P001\FH.HEX".
std::string program_file_path(const platform::PanelPaths& paths, const std::string& folder, const std::string& file);

struct RawFile {
    bool opened = false;
    bool too_large = false;
    std::vector<std::uint8_t> bytes; // empty when not opened or too large
    std::uintmax_t size = 0;
};

// Reads a firmware file whole. Files longer than a full image's text
// (kMaxHexText) are not read.
RawFile read_raw_file(const std::filesystem::path& path);

}
