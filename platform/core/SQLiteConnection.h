// The open SQLite handle shared by a database object and its row sets, and the
// binding and reading of values; private to SQLiteDatabase and SQLiteRowSet.
#pragma once

#include "platform/core/Variant.h"

#include <sqlite3.h>

namespace kx {

struct SQLiteConnection {
    sqlite3* db = nullptr;
    ~SQLiteConnection()
    {
        if (db)
            sqlite3_close_v2(db);
    }
};

// Statement with automatic finalisation.
struct SQLiteStatement {
    sqlite3_stmt* stmt = nullptr;
    ~SQLiteStatement()
    {
        if (stmt)
            sqlite3_finalize(stmt);
    }
};

// SQLITE_OK, or SQLITE_RANGE when there are more values than parameters.
int sqliteBind(sqlite3_stmt* stmt, const QList<Variant>& values);
Variant sqliteColumn(sqlite3_stmt* stmt, int index);
QString sqliteQuoted(const QString& identifier);

} // namespace kx
