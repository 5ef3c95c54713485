#pragma once

#include "logging/record_file.h"
#include "logging/records.h"
#include "platform/clock.h"
#include "platform/durable_file.h"
#include "platform/panel_paths.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace halcyr::logging {

// The long-term data log: one flat file of 16-byte records, up to 5 MiB.
// Every access opens and closes the file; each record is synced on its own.
class LongTermLog {
public:
    static constexpr const char* kPanelPath = "\\Hard Disk\\DataLog\\LongTermDataLog.dat";
    static constexpr const char* kCopyPrefix = "LongTermDataLog";
    static constexpr std::uint64_t kCapacity = 5242880;
    static constexpr std::uint64_t kRecordSize = kLongTermRecordSize;

    enum class Append {
        Written,
        NotEnabled,   // the dryer is not unloading
        CannotOpen,   // or cannot write: see error
        Full,
    };
    struct AppendOutcome {
        Append status = Append::CannotOpen;
        int used_percent = 0; // afterwards; kept from before for CannotOpen
        std::string error;
    };

    // What a copy to the flash card took, so that deleting afterwards
    // removes exactly that and keeps what was appended since.
    struct Copy {
        platform::FileResult result;
        std::filesystem::path file; // the new file on the card
        std::uint64_t bytes = 0;
        std::uint64_t digest = platform::kDigestStart; // of the bytes copied
    };

    LongTermLog(std::filesystem::path file, const platform::Clock& clock);
    LongTermLog(const platform::PanelPaths& paths, const platform::Clock& clock);

    // Appends one record while writing is enabled and the file is not full.
    AppendOutcome append(const LongTermBytes& record, bool write_enable);

    // The fill level from the file's size, without opening or creating it:
    // 0 for a missing file, 100 at the capacity or past it.
    int used_percent() const;
    static int used_percent_of(std::uint64_t size);

    // Copies the whole records present now to a new file in `folder` named
    // LongTermDataLogyy_MM_dd_HH_mm_ss.DAT by the clock; an existing file of
    // that name is never overwritten. The copy is synced with its folder.
    Copy copy_to(const std::filesystem::path& folder) const;

    // After a copy: removes the copied records from the log and keeps the
    // ones appended since. Nothing is removed when the log is no longer the
    // file that was copied (deleted and started again meanwhile).
    platform::FileResult delete_copied(const Copy& copy);

    // DELETE DATA LOG FILE: the whole file goes.
    platform::FileResult delete_file();

    const std::filesystem::path& file() const { return m_file; }

private:
    std::filesystem::path m_file;
    const platform::Clock& m_clock;
};

}
