#pragma once

#include "export/export_options.h"
#include "export/input_file.h"
#include "export/table_writer.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace halcyr::exporter {

// What was left out of one input, for the lines that say so.
struct LeftOut {
    std::uint64_t bad_records = 0;  // records (or lines) that cannot be one
    const char* unit = "record";    // what the file holds: "record" or "line"
    std::string first_bad;          // where the first is and why: "record 3 (bytes 32 to 47): ..."
    std::size_t partial_bytes = 0;  // of a last record cut short
    std::size_t record_size = 0;
    std::uint64_t unreadable_times = 0; // times in a store that are no time, exported empty
};

// One input of the chosen kind, exported in two passes so that nothing is
// written unless every input can be: check() reads it through and says
// whether it can be exported, then write() reads it again and streams its
// rows. Neither holds more than a chunk of the input.
class Source {
public:
    explicit Source(InputFile file)
        : m_file(std::move(file))
    {
    }
    virtual ~Source() = default;

    virtual bool check(std::string& why) = 0;
    virtual bool write(TableWriter& writer, std::string& why) = 0;

    const InputFile& file() const { return m_file; }
    const LeftOut& left_out() const { return m_left_out; }

protected:
    InputFile m_file;
    LeftOut m_left_out;
};

// `found_by_name`: the panel's own file under a root, found by its name.
// Such a file is exported whatever its records hold (the bad ones left
// out); a file given by the user none of whose records is good is refused
// as not of this kind.
std::unique_ptr<Source> long_term_source(InputFile file, bool found_by_name);
std::unique_ptr<Source> sample_source(InputFile file, Kind kind, bool found_by_name);
std::unique_ptr<Source> history_source(InputFile file, bool found_by_name);
std::unique_ptr<Source> journal_source(InputFile file);

std::span<const Column> columns_of(Kind kind);

}
