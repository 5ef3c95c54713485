#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Reads what the panel's stores (the shutdown history, the change journal)
// hold beyond a row id, for the publisher. Each read is one short read
// transaction on a read-only connection of its own: the panel's writers
// wait up to seconds for a lock (their busy timeout), a read here holds
// one for milliseconds, and gives up rather than waits on theirs.
namespace halcyr::mqtt {

struct WarningRow {
    std::int64_t id = 0;
    std::string text;      // as stored (the panel's code page)
    std::string node_name;
    std::string time;      // 'YYYY-MM-DD HH:MM:SS', as stored
    int node_id = 0;
    int warning_id = 0;
};

struct JournalRow {
    std::int64_t id = 0;
    int parameter_id = 0;
    std::string parameter;
    std::vector<std::uint8_t> before;
    std::vector<std::uint8_t> requested;
    std::string requested_at;
    std::string first_sent_at; // empty: none
    std::string confirmed_at;
    std::string link_lost_at;
    std::string ended_at;
    std::string outcome;
};

template<typename Row>
struct StoreRead {
    std::string error;         // empty when the read went through
    std::int64_t newest_id = 0; // the highest id in the store; 0 for none or no file
    std::vector<Row> rows;     // ids above the one asked for, ascending
    bool ok() const { return error.empty(); }
};

// Up to `limit` warnings after `after_id`.
StoreRead<WarningRow> read_warnings_after(const std::filesystem::path& file, std::int64_t after_id, std::size_t limit);
// Up to `limit` journal entries after `after_id` that have ended, stopping
// before the first still open: entries go out in the order they were made.
StoreRead<JournalRow> read_ended_journal_after(const std::filesystem::path& file, std::int64_t after_id, std::size_t limit);

}
