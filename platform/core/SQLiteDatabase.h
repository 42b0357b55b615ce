// An SQLite database over SQLite's C API: prepared statements with bound
// values (never values pasted into SQL text), transactions with savepoints,
// row sets that can edit their current row, and the online backup API for copies.
//
// Failures never throw: the operation returns false or a null row set, and the
// database keeps the error of its last operation (errorCode, errorMessage) until
// the next one, as the framework's database object does.
//
// Row sets share the connection, so a row set that outlives its database
// object (or a close()) stays usable until it is closed itself.
#pragma once

#include "platform/core/Variant.h"

#include <QByteArray>
#include <QString>

#include <memory>

struct sqlite3;

namespace kx {

class SQLiteRowSet;
struct SQLiteConnection;

class SQLiteDatabase {
public:
    SQLiteDatabase();
    ~SQLiteDatabase();
    SQLiteDatabase(const SQLiteDatabase&) = delete;
    SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;

    // A database that lives in memory only.
    bool openInMemory();
    // A database of this connection's own that holds in memory only what its
    // page cache holds: the library keeps the rest in a file it makes in the
    // temporary folder and removes at once, so no other program sees it, and
    // it is gone with the connection.
    bool openTemporary();
    // A database in memory holding the bytes of a database file (read beneath
    // a held folder), to be written out whole again with serialized(): a
    // file that is not one fails at its first statement.
    bool openFromBytes(const QByteArray& bytes);
    void close();
    bool isOpen() const;
    // Lets go of the pages the connection keeps in memory and does not need
    // now; a temporary or file database reads them again when asked.
    void releaseMemory();

    // A statement without rows (or whose rows are not wanted).
    bool execute(const QString& sql, const QList<Variant>& values = {});
    // Statements separated by ";" with nothing bound (schema scripts).
    bool executeScript(const QString& sql);
    // A query; null when it fails. The rows are read at once, so the database
    // may be changed while the row set is open.
    std::unique_ptr<SQLiteRowSet> select(const QString& sql, const QList<Variant>& values = {});

    qint64 lastRowID() const;
    int changes() const;

    bool begin();
    bool commit();
    bool rollback();
    bool inTransaction() const;
    // Nested units of work; names are ours (quoted as identifiers).
    bool savepoint(const QString& name);
    bool release(const QString& name);
    bool rollbackTo(const QString& name);

    bool backupTo(SQLiteDatabase& destination);
    // The whole database as the bytes of its file, for a dump that is
    // written as a new file beneath a held folder; empty on failure.
    QByteArray serialized();

    bool hasError() const { return m_errorCode != 0; }
    int errorCode() const { return m_errorCode; }
    QString errorMessage() const { return m_errorMessage; }

    sqlite3* handle() const;

private:
    friend class SQLiteRowSet;
    friend class SQLiteStatement;
    bool openNamed(const QString& name);
    bool fail(int code, const QString& message);
    bool failFromConnection();
    bool succeed();

    std::shared_ptr<SQLiteConnection> m_connection;
    int m_errorCode = 0;
    QString m_errorMessage;
};

} // namespace kx
