// The open SQLite handle shared by a database object and its row sets, and the
// binding and reading of values; private to SQLiteDatabase and SQLiteRowSet.
#pragma once

#include "platform/core/Variant.h"

#include <QByteArray>
#include <QHash>

#include <sqlite3.h>

namespace kx {

struct SQLiteConnection {
    sqlite3* db = nullptr;
    // Prepared statements by their SQL text, reused by later runs of the same
    // text: the scan runs the same few inserts and queries for every item, and
    // preparing costs more than running them. A statement is reset and its
    // values cleared as soon as its run ends, so none is ever left active.
    QHash<QByteArray, sqlite3_stmt*> statements;

    ~SQLiteConnection()
    {
        for (sqlite3_stmt* statement : std::as_const(statements))
            sqlite3_finalize(statement);
        if (db)
            sqlite3_close_v2(db);
    }
};

// A prepared statement for `sql` from the connection's store, or newly prepared
// (and stored). SQLITE_OK with a null statement for text that holds none.
int sqlitePrepareCached(SQLiteConnection& connection, const QByteArray& sql, sqlite3_stmt** statement);
// Ends a run of a stored statement: reset and its values cleared.
void sqliteRelease(sqlite3_stmt* statement);

// SQLITE_OK, or SQLITE_RANGE when there are more values than parameters.
int sqliteBind(sqlite3_stmt* stmt, const QList<Variant>& values);
Variant sqliteColumn(sqlite3_stmt* stmt, int index);
QString sqliteQuoted(const QString& identifier);

} // namespace kx
