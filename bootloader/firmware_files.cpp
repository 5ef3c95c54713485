/*
 * Finds program folders under the panel's storage root, lists each folder's HEX firmware files,
 * maps a node to the file that programs it and reads such a file whole. The storage root is chosen
 * again on every call by whether \Hard Disk exists. So find_program_folders, program_file_path and
 * find_firmware_files agree only while the disk neither appears nor disappears between calls. A
 * name from find_program_folders is the folder find_firmware_files expects, and firmware_file_for
 * gives upper-case names that has_firmware looks up among the set's upper-cased names.
 */
#include "bootloader/firmware_files.h"

#include "bootloader/hex_image.h"
#include "common/nodes.h"
#include "platform/small_file.h"

#include <algorithm>
#include <cctype>

namespace halcyr::boot {

namespace fs = std::filesystem;

namespace {

// Converts byte by byte; the cast to unsigned char keeps bytes above 127 out of the negative
// values toupper must not be given.
std::string upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool is_program_folder_name(const std::string& name)
{
    static constexpr std::string_view kPrefix = "CAN_DRYER_P";
    // Exactly three characters of any kind must follow the 11-character prefix: "CAN_DRYER_P001"
    // (14 characters) passes, "CAN_DRYER_P01" (13) does not.
    if (name.size() != kPrefix.size() + 3)
        return false;
    return upper(name).starts_with(kPrefix);
}

}

bool hard_disk_present(const platform::PanelPaths& paths)
{
    std::error_code ec;
    // The error_code overload turns a missing or unreadable path into false instead of an
    // exception.
    return fs::is_directory(paths.resolve("\\Hard Disk"), ec);
}

std::string storage_root(const platform::PanelPaths& paths) { return hard_disk_present(paths) ? "\\Hard Disk\\" : "\\"; }

std::vector<std::string> find_program_folders(const platform::PanelPaths& paths)
{
    std::vector<std::string> names;
    std::error_code ec;
    fs::path root = paths.resolve(storage_root(paths));
    // When resolving gives an empty path, the panel root itself is listed instead.
    if (root.empty())
        root = paths.root();
    // The loop stops at the first error, so a missing or unreadable root gives an empty list
    // rather than a failure.
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // A plain file so named is no program, and nothing could be read from it.
        std::error_code type_ec;
        if (is_program_folder_name(name) && it->is_directory(type_ec))
            names.push_back(name);
    }
    // Sorting before the cut keeps the same 50 on every run; the order is byte order, so
    // upper-case names come before lower-case ones.
    std::sort(names.begin(), names.end());
    if (names.size() > kMaxProgramFolders)
        names.resize(kMaxProgramFolders);
    return names;
}

std::string program_file_path(const platform::PanelPaths& paths, const std::string& folder, const std::string& file)
{
    std::string path = storage_root(paths) + folder;
    // An empty file name gives the folder's own path, which is how find_firmware_files gets the
    // directory to list.
    if (!file.empty())
        path += "\\" + file;
    return path;
}

FirmwareSet find_firmware_files(const platform::PanelPaths& paths, const std::string& folder)
{
    FirmwareSet set;
    fs::path dir = paths.resolve(program_file_path(paths, folder, {}));
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    // Sorted first so that, when more than 50 files match, the same ones are kept on every run.
    std::sort(entries.begin(), entries.end());
    for (const fs::directory_entry& e : entries) {
        // Upper-casing before the tests lets "fh.hex" count as FH.HEX and makes the stored name
        // match firmware_file_for's names.
        std::string name = upper(e.path().filename().string());
        if (!name.ends_with(".HEX") || !e.is_regular_file(ec))
            continue;
        // Non-HEX entries and directories named *.HEX are skipped before this test, so only
        // regular HEX files count toward the limit.
        if (set.files.size() == kMaxFirmwareFiles)
            break;
        set.files.push_back({ name, e.file_size(ec) });
        set.di |= name == "DI.HEX";
        set.fh |= name == "FH.HEX";
        set.mi |= name == "MI.HEX";
        set.mc |= name == "MC.HEX";
        set.mc_gen2 |= name == "MC_GEN2.HEX";
    }
    return set;
}

std::string firmware_file_for(unsigned node, unsigned mc_generation)
{
    switch (node_kind(node)) {
    case NodeKind::DisplayIo:
        return "DI.HEX";
    case NodeKind::FanHeater:
        return "FH.HEX";
    case NodeKind::MainIo:
        return "MI.HEX";
    case NodeKind::MoistureControl:
        if (mc_generation == 0)
            return "MC.HEX";
        if (mc_generation == 1)
            return "MC_GEN2.HEX";
        // Any other generation gets an empty name, which no file in a set can match.
        return {};
    default:
        return {};
    }
}

bool has_firmware(const FirmwareSet& set, const std::string& file_name)
{
    return std::any_of(set.files.begin(), set.files.end(), [&](const FirmwareFile& f) { return f.name == file_name; });
}

RawFile read_raw_file(const fs::path& path)
{
    RawFile raw;
    platform::SmallFile file = platform::read_small_file(path, kMaxHexText);
    using Status = platform::SmallFile::Status;
    // A file refused for its size still counts as opened: it exists; it was just too long to read.
    raw.opened = file.status == Status::Read || file.status == Status::TooLarge;
    raw.too_large = file.status == Status::TooLarge;
    raw.size = file.size;
    raw.bytes.assign(file.bytes.begin(), file.bytes.end());
    return raw;
}

}
