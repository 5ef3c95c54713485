#pragma once

// The shutdown history's tables, shared by the store and by the build-time
// tool that makes the empty history a first start lays down
// (make_empty_history.cpp). No SQLite here.
namespace halcyr::warnings {

// The application id marks the file as ours ("HDSH"), so a stranger's
// database is never taken for the history (or written into).
inline constexpr int kHistoryApplicationId = 0x48445348;
inline constexpr int kHistorySchemaVersion = 1;
static_assert(kHistoryApplicationId == 1212437320);

inline constexpr const char* kHistorySchema = R"sql(
CREATE TABLE shutdown_history (
    id INTEGER PRIMARY KEY,
    warning_text TEXT NOT NULL,
    node_name TEXT NOT NULL,
    recorded_at TEXT NOT NULL, -- the panel's local time, 'YYYY-MM-DD HH:MM:SS'
    node_id INTEGER NOT NULL,
    warning_id INTEGER NOT NULL
);
CREATE INDEX shutdown_history_by_warning ON shutdown_history (warning_text, node_name, recorded_at);
CREATE INDEX shutdown_history_by_node ON shutdown_history (node_name, warning_text, recorded_at);
CREATE INDEX shutdown_history_by_time ON shutdown_history (recorded_at, warning_text, node_name);
PRAGMA application_id = 1212437320;
PRAGMA user_version = 1;
)sql";

}
