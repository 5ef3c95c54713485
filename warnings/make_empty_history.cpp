// Makes the empty shutdown history at build time: a first start lays these
// bytes down as its new history (HistoryStore::create) instead of loading
// SQLite to make one.
//
//   make_empty_history FILE

#include "warnings/history_schema.h"

#include <sqlite3.h>

#include <cstdio>
#include <initializer_list>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: make_empty_history FILE\n", stderr);
        return 2;
    }
    const char* file = argv[1];
    std::remove(file);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // In one transaction, as the store makes a new history.
    for (const char* sql : { "BEGIN IMMEDIATE", halcyr::warnings::kHistorySchema, "COMMIT" })
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        std::fprintf(stderr, "make_empty_history: %s: %s\n", file, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        std::remove(file);
        return 1;
    }
    if (sqlite3_close(db) != SQLITE_OK) {
        std::fprintf(stderr, "make_empty_history: %s: cannot close\n", file);
        std::remove(file);
        return 1;
    }
    sqlite3_shutdown();
    return 0;
}
