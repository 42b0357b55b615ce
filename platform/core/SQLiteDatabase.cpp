/*
 * Runs SQL on one SQLite connection and turns outcomes into a return value plus a kept error code
 * and text. execute and select take a statement from the connection's store, bind the values, step
 * it, record the outcome and only then release it. The connection is held by a shared pointer that
 * select also hands to its row sets, so close drops just this object's share. Transactions and
 * savepoints are plain SQL sent through execute, while serialized, openFromBytes and backupTo move
 * a whole database at once.
 */
#include "platform/core/SQLiteDatabase.h"

#include "platform/core/MemoryBlock.h"
#include "platform/core/SQLiteConnection.h"
#include "platform/core/SQLiteRowSet.h"

#include <QFile>

#include <cstring>

namespace kx {

// Fewer values than parameters are accepted: the rest are NULL, because sqliteRelease cleared what
// an earlier run had bound.
int sqliteBind(sqlite3_stmt* stmt, const QList<Variant>& values)
{
    if (values.size() > sqlite3_bind_parameter_count(stmt))
        return SQLITE_RANGE;
    for (int i = 0; i < values.size(); ++i) {
        const Variant& v = values.at(i);
        // SQLite numbers parameters from 1, so values.at(0) goes to parameter 1.
        const int at = i + 1;
        int rc = SQLITE_OK;
        switch (v.kind()) {
        case Variant::Nil: rc = sqlite3_bind_null(stmt, at); break;
        case Variant::Boolean:
        case Variant::Int32:
        case Variant::Int64: rc = sqlite3_bind_int64(stmt, at, v.toInt64()); break;
        case Variant::Single:
        case Variant::Double: rc = sqlite3_bind_double(stmt, at, v.toDouble()); break;
        default:
            if (v.isMemoryBlock()) {
                // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. This array, like
                // the text below, is gone before the statement is stepped.
                const QByteArray bytes = v.toMemoryBlock().toByteArray();
                rc = sqlite3_bind_blob64(stmt, at, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
            } else {
                // Any kind without a case of its own is stored as the text toString gives.
                const QByteArray text = v.toString().toUtf8();
                rc = sqlite3_bind_text64(stmt, at, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
            }
        }
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

Variant sqliteColumn(sqlite3_stmt* stmt, int index)
{
    switch (sqlite3_column_type(stmt, index)) {
    // Booleans and 32-bit integers were bound as 64-bit ones, so they come back as qint64: true is
    // read as 1.
    case SQLITE_INTEGER: return qint64(sqlite3_column_int64(stmt, index));
    case SQLITE_FLOAT: return sqlite3_column_double(stmt, index);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, index)),
                                 sqlite3_column_bytes(stmt, index));
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, index));
        return MemoryBlock::fromBytes(QByteArray(data, sqlite3_column_bytes(stmt, index)));
    }
    default: return Variant();
    }
}

// Only the first statement in `sql` is compiled, and what follows it is ignored; several
// statements belong in executeScript. The store owns the result, so a caller releases it with
// sqliteRelease and must not finalize it.
int sqlitePrepareCached(SQLiteConnection& connection, const QByteArray& sql, sqlite3_stmt** statement)
{
    // Enough for every statement the program runs over and over; texts beyond
    // it (one-off queries) start the store afresh rather than let it grow.
    constexpr qsizetype kMostStored = 128;
    if (sqlite3_stmt* stored = connection.statements.value(sql)) {
        *statement = stored;
        return SQLITE_OK;
    }
    *statement = nullptr;
    const int rc = sqlite3_prepare_v2(connection.db, sql.constData(), int(sql.size()), statement, nullptr);
    if (rc != SQLITE_OK || !*statement)
        return rc;
    // With 128 stored, the next new text finalizes them all and becomes the only entry. No stored
    // statement may be in the middle of a run here, since its pointer would be left dangling. The
    // new statement survives because it is inserted afterwards.
    if (connection.statements.size() >= kMostStored) {
        for (sqlite3_stmt* old : std::as_const(connection.statements))
            sqlite3_finalize(old);
        connection.statements.clear();
    }
    connection.statements.insert(sql, *statement);
    return SQLITE_OK;
}

void sqliteRelease(sqlite3_stmt* statement)
{
    // The reset ends the run, so an unfinished query no longer holds its read open. It keeps the
    // bound values, hence the second call.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
}

// Doubling the inner quotes keeps the whole name one identifier: a"b becomes "a""b".
QString sqliteQuoted(const QString& identifier)
{
    QString inner = identifier;
    inner.replace('"', QLatin1String("\"\""));
    return '"' + inner + '"';
}

SQLiteDatabase::SQLiteDatabase() = default;
SQLiteDatabase::~SQLiteDatabase() = default;

sqlite3* SQLiteDatabase::handle() const
{
    return m_connection ? m_connection->db : nullptr;
}

// Returns false so that a caller can record the error and leave in one statement.
bool SQLiteDatabase::fail(int code, const QString& message)
{
    m_errorCode = code;
    m_errorMessage = message;
    return false;
}

// Reads the error SQLite keeps on the connection, so it has to run before another call on the
// handle replaces it. The codes are extended ones: a broken UNIQUE constraint gives 2067, whose
// low byte, 19, is the plain SQLITE_CONSTRAINT.
bool SQLiteDatabase::failFromConnection()
{
    sqlite3* db = handle();
    if (!db)
        return fail(SQLITE_MISUSE, QStringLiteral("The database is not open"));
    return fail(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
}

bool SQLiteDatabase::succeed()
{
    m_errorCode = 0;
    m_errorMessage.clear();
    return true;
}

bool SQLiteDatabase::openInMemory()
{
    return openNamed(QStringLiteral(":memory:"));
}

bool SQLiteDatabase::openTemporary()
{
    // The empty name is the library's own for such a database.
    return openNamed(QString());
}

namespace {

// By default the library counts the memory it holds, under one lock taken
// for every allocation it makes, for its statistics and its soft heap limit;
// this program reads neither, and the lock is taken a few times for each row
// written. It can be turned off only before the library's first use, which
// the first database opened comes before; later, the call changes nothing.
void stopCountingLibraryMemory()
{
    static const bool stopped = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    (void)stopped;
}

} // namespace

bool SQLiteDatabase::openNamed(const QString& name)
{
    stopCountingLibraryMemory();
    // What was open is given up before the new opening is tried, so a failure leaves this object
    // closed.
    close();
    auto connection = std::make_shared<SQLiteConnection>();
    // Only the library's own names reach here (":memory:", or the empty name
    // of a temporary database), never a file's: the library makes what they
    // name where no other program sees it.
    const int rc = sqlite3_open_v2(QFile::encodeName(name).constData(), &connection->db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still leaves a handle, which carries the message; when there was
        // no memory for one, the general text for the code serves. The text is copied now because
        // the local connection closes that handle on return.
        const QString message = connection->db ? QString::fromUtf8(sqlite3_errmsg(connection->db))
                                               : QString::fromUtf8(sqlite3_errstr(rc));
        return fail(rc, message);
    }
    sqlite3_extended_result_codes(connection->db, 1);
    m_connection = std::move(connection);
    return succeed();
}

void SQLiteDatabase::close()
{
    m_connection.reset();
}

void SQLiteDatabase::releaseMemory()
{
    if (sqlite3* db = handle())
        sqlite3_db_release_memory(db);
}

bool SQLiteDatabase::isOpen() const
{
    return handle() != nullptr;
}

bool SQLiteDatabase::execute(const QString& sql, const QList<Variant>& values)
{
    sqlite3* db = handle();
    if (!db)
        return failFromConnection();
    sqlite3_stmt* statement = nullptr;
    if (sqlitePrepareCached(*m_connection, sql.toUtf8(), &statement) != SQLITE_OK)
        return failFromConnection();
    if (!statement)
        return succeed(); // only white space or a comment
    // The outcome is taken before the release, which would replace the error.
    bool outcome;
    // sqliteBind finds surplus values by counting, without a failing SQLite call, so the
    // connection has no error to report and the text is supplied here.
    if (const int rc = sqliteBind(statement, values); rc != SQLITE_OK) {
        outcome = rc == SQLITE_RANGE ? fail(rc, QStringLiteral("More values than parameters")) : failFromConnection();
    } else {
        int step;
        // Rows are stepped over and dropped, so that a statement which returns some still runs to
        // its end.
        while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        }
        outcome = step == SQLITE_DONE ? succeed() : failFromConnection();
    }
    sqliteRelease(statement);
    return outcome;
}

bool SQLiteDatabase::executeScript(const QString& sql)
{
    sqlite3* db = handle();
    if (!db)
        return failFromConnection();
    char* message = nullptr;
    // Stops at the first statement that fails. Those before it stay in effect unless a transaction
    // around them is rolled back.
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        // The message belongs to SQLite's allocator, so it is copied before being freed.
        const QString text = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
        sqlite3_free(message);
        return fail(sqlite3_extended_errcode(db), text);
    }
    return succeed();
}

// A query that matches nothing gives a row set without rows; null means failure.
std::unique_ptr<SQLiteRowSet> SQLiteDatabase::select(const QString& sql, const QList<Variant>& values)
{
    sqlite3* db = handle();
    if (!db) {
        failFromConnection();
        return nullptr;
    }
    sqlite3_stmt* stored = nullptr;
    if (sqlitePrepareCached(*m_connection, sql.toUtf8(), &stored) != SQLITE_OK) {
        failFromConnection();
        return nullptr;
    }
    if (!stored) {
        fail(SQLITE_MISUSE, QStringLiteral("No statement to run"));
        return nullptr;
    }
    // Released on every way out, after the outcome has been taken.
    struct Released {
        sqlite3_stmt* stmt;
        ~Released() { sqliteRelease(stmt); }
    } statement{stored};
    if (const int rc = sqliteBind(statement.stmt, values); rc != SQLITE_OK) {
        rc == SQLITE_RANGE ? fail(rc, QStringLiteral("More values than parameters")) : failFromConnection();
        return nullptr;
    }
    std::unique_ptr<SQLiteRowSet> rows(new SQLiteRowSet());
    rows->m_connection = m_connection;
    // The first step comes before the columns are read: a stored statement is
    // prepared anew there when the schema has changed since ("SELECT *" of a
    // table made again with other columns).
    int rc = sqlite3_step(statement.stmt);
    const int columns = sqlite3_column_count(statement.stmt);
    for (int i = 0; i < columns; ++i) {
        rows->m_names.append(QString::fromUtf8(sqlite3_column_name(statement.stmt, i)));
        // Null for a column that is an expression, such as count(*); it is kept as an empty string
        // so that the three lists stay the same length.
        const char* table = sqlite3_column_table_name(statement.stmt, i);
        const char* origin = sqlite3_column_origin_name(statement.stmt, i);
        rows->m_tables.append(table ? QString::fromUtf8(table) : QString());
        rows->m_origins.append(origin ? QString::fromUtf8(origin) : QString());
    }
    for (; rc == SQLITE_ROW; rc = sqlite3_step(statement.stmt)) {
        QList<Variant> row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row.append(sqliteColumn(statement.stmt, i));
        rows->m_rows.append(row);
    }
    // An error after some rows discards those already read: the caller gets null, not a partial
    // result.
    if (rc != SQLITE_DONE) {
        failFromConnection();
        return nullptr;
    }
    succeed();
    return rows;
}

qint64 SQLiteDatabase::lastRowID() const
{
    return handle() ? sqlite3_last_insert_rowid(handle()) : 0;
}

int SQLiteDatabase::changes() const
{
    return handle() ? sqlite3_changes(handle()) : 0;
}

bool SQLiteDatabase::begin() { return execute(QStringLiteral("BEGIN TRANSACTION")); }
bool SQLiteDatabase::commit() { return execute(QStringLiteral("COMMIT")); }
bool SQLiteDatabase::rollback() { return execute(QStringLiteral("ROLLBACK")); }

// Autocommit is off while a transaction is open, including one that a savepoint started without
// begin.
bool SQLiteDatabase::inTransaction() const
{
    return handle() && sqlite3_get_autocommit(handle()) == 0;
}

bool SQLiteDatabase::savepoint(const QString& name)
{
    return execute(QStringLiteral("SAVEPOINT ") + sqliteQuoted(name));
}

// Releasing the outermost savepoint commits when it was set outside a transaction; inside one, the
// work still waits for commit.
bool SQLiteDatabase::release(const QString& name)
{
    return execute(QStringLiteral("RELEASE SAVEPOINT ") + sqliteQuoted(name));
}

// Undoes the work since the savepoint but leaves the savepoint itself in place, so release is
// still needed to end it.
bool SQLiteDatabase::rollbackTo(const QString& name)
{
    return execute(QStringLiteral("ROLLBACK TO SAVEPOINT ") + sqliteQuoted(name));
}

QByteArray SQLiteDatabase::serialized()
{
    sqlite3* db = handle();
    if (!db) {
        failFromConnection();
        return {};
    }
    sqlite3_int64 size = 0;
    // With no flags set, SQLite returns a buffer of its own making that the caller must free,
    // which is done once the bytes are copied.
    unsigned char* bytes = sqlite3_serialize(db, "main", &size, 0);
    if (!bytes) {
        fail(SQLITE_NOMEM, QStringLiteral("The database could not be written out"));
        return {};
    }
    QByteArray copy(reinterpret_cast<const char*>(bytes), qsizetype(size));
    sqlite3_free(bytes);
    succeed();
    return copy;
}

bool SQLiteDatabase::openFromBytes(const QByteArray& bytes)
{
    if (!openInMemory())
        return false;
    // No bytes means a new, empty database, not an error.
    if (bytes.isEmpty())
        return true;
    // The buffer has to come from SQLite's own allocator, because the flags below let SQLite
    // enlarge it and free it.
    auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(sqlite3_uint64(bytes.size())));
    if (!copy)
        return fail(SQLITE_NOMEM, QString::fromUtf8(sqlite3_errstr(SQLITE_NOMEM)));
    std::memcpy(copy, bytes.constData(), size_t(bytes.size()));
    const int rc = sqlite3_deserialize(handle(), "main", copy, bytes.size(), bytes.size(),
                                       SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
    // SQLITE_DESERIALIZE_FREEONCLOSE makes SQLite free the buffer on failure too, so freeing it
    // here would be a second time. The close leaves no blank database open in place of the one
    // asked for.
    if (rc != SQLITE_OK) {
        close();
        return fail(rc, QString::fromUtf8(sqlite3_errstr(rc)));
    }
    return succeed();
}

// Errors are recorded on this object even when they arose on the destination's connection, whose
// own kept error is left as it was.
bool SQLiteDatabase::backupTo(SQLiteDatabase& destination)
{
    if (!handle() || !destination.handle())
        return fail(SQLITE_MISUSE, QStringLiteral("The database is not open"));
    sqlite3_backup* backup = sqlite3_backup_init(destination.handle(), "main", handle(), "main");
    if (!backup)
        return fail(sqlite3_extended_errcode(destination.handle()),
                    QString::fromUtf8(sqlite3_errmsg(destination.handle())));
    // -1 copies all pages in one step, so success is SQLITE_DONE, not SQLITE_OK.
    const int step = sqlite3_backup_step(backup, -1);
    const int finish = sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE || finish != SQLITE_OK) {
        // The step's code comes first because finish can return SQLITE_OK after a step that met a
        // lock: SQLITE_BUSY from the step is then the only sign that the copy is incomplete.
        const int code = step != SQLITE_DONE ? step : finish;
        return fail(code, QString::fromUtf8(sqlite3_errstr(code)));
    }
    return succeed();
}

} // namespace kx
