/*
 * Exports the panel's change journal by letting visit_journal_file walk the stored rows and call a
 * function for each one; a non-empty string from the visit is the reason the file cannot be
 * exported. check() passes a function that writes nothing and returns false, while write() passes
 * one that writes a table row per stored row and returns true. Unreadable times reported per row
 * are added to the left-out count.
 */
#include "export/columns.h"
#include "export/source.h"
#include "export/text_utf8.h"
#include "warnings/change_journal_store.h"

#include <cstdio>
#include <limits>

namespace halcyr::exporter {

namespace {

// Each byte becomes two uppercase hex digits, joined by single spaces: {0x0A, 0xFF} gives "0A FF",
// and an empty vector gives "". b holds two digits and the terminator.
std::string bytes_text(const std::vector<std::uint8_t>& bytes)
{
    std::string text;
    char b[4];
    for (std::uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%02X", v);
        text += text.empty() ? "" : " ";
        text += b;
    }
    return text;
}

// The panel's ChangeJournalDB, oldest entry first.
class JournalSource final : public Source {
public:
    using Source::Source;

    bool check(std::string& why) override
    {
        // The visit's only result here is whether the file reads.
        why = warnings::visit_journal_file(m_file.path(), [](const warnings::StoredJournalRow&) { return false; });
        return why.empty();
    }

    bool write(TableWriter& writer, std::string& why) override
    {
        why = warnings::visit_journal_file(m_file.path(), [&](const warnings::StoredJournalRow& e) {
            m_left_out.unreadable_times += static_cast<std::uint64_t>(e.unreadable_times);
            write_date_time(writer, e.requested_at);
            writer.number(e.parameter_id);
            writer.cell(text_as_utf8(e.parameter));
            // An id the parameter table cannot hold names no field: its
            // values are the bytes.
            const bool known = e.parameter_id >= 0 && e.parameter_id <= std::numeric_limits<std::uint16_t>::max();
            const auto id = static_cast<std::uint16_t>(known ? e.parameter_id : 0);
            // Only ids in range go through journal_value_text; the raw bytes of both values follow
            // in their own columns whatever the id.
            writer.cell(known ? warnings::journal_value_text(id, e.before) : bytes_text(e.before));
            writer.cell(known ? warnings::journal_value_text(id, e.requested) : bytes_text(e.requested));
            writer.cell(bytes_text(e.before));
            writer.cell(bytes_text(e.requested));
            // The four optional moments go out in this fixed column order; each may be empty.
            for (const std::optional<platform::LocalTime>* t : { &e.first_sent_at, &e.confirmed_at, &e.link_lost_at, &e.ended_at })
                write_moment(writer, *t);
            writer.cell(warnings::outcome_name(e.outcome));
            writer.end_row();
            return true;
        });
        return why.empty();
    }
};

}

std::unique_ptr<Source> journal_source(InputFile file) { return std::make_unique<JournalSource>(std::move(file)); }

}
