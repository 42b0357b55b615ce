/*
 * Keeps one prepared statement for repeated use: bind values, then call run(), or next() until it
 * returns false, then bind again. Both step the statement, report the outcome to the database
 * object, and finally reset it and clear its bindings. Text is bound without SQLite copying it, so
 * the bytes must outlive the run; m_texts holds them except for bindText(), where the caller does.
 * The shared connection stays held for as long as the statement exists, while the database object
 * is only referenced and must outlive it.
 */
#include "platform/core/SQLiteStatement.h"

#include "platform/core/SQLiteConnection.h"
#include "platform/core/SQLiteDatabase.h"

namespace kx {

SQLiteStatement::SQLiteStatement(SQLiteDatabase& database, const QString& sql) : m_database(database)
{
    m_connection = database.m_connection;
    if (!m_connection || !m_connection->db) {
        database.failFromConnection();
        return;
    }
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_connection->db, text.constData(), int(text.size()), &m_statement, nullptr) != SQLITE_OK
        || !m_statement) {
        if (m_statement)
            sqlite3_finalize(m_statement);
        m_statement = nullptr;
        // Text holding only blanks or comments prepares without an error yet yields no statement,
        // so SQLite has no message to pass on and one is supplied.
        if (sqlite3_errcode(m_connection->db) == SQLITE_OK)
            database.fail(SQLITE_MISUSE, QStringLiteral("No statement to run"));
        else
            database.failFromConnection();
        return;
    }
    // One buffer per parameter, parameter 1 using index 0. The size is then left alone, since
    // bound pointers lead into these buffers.
    m_texts.resize(sqlite3_bind_parameter_count(m_statement));
}

SQLiteStatement::~SQLiteStatement()
{
    if (m_statement)
        sqlite3_finalize(m_statement);
}

void SQLiteStatement::bind(int index, qint64 value)
{
    if (m_statement)
        sqlite3_bind_int64(m_statement, index, value);
}

void SQLiteStatement::bindNull(int index)
{
    if (m_statement)
        sqlite3_bind_null(m_statement, index);
}

void SQLiteStatement::bind(int index, const QString& text)
{
    if (!m_statement || index < 1 || index > m_texts.size())
        return;
    // Converted here into a buffer kept for the parameter: SQLite's own
    // conversion of UTF-16 goes a character at a time, and texts are mostly
    // ASCII, which needs no more than a copy.
    QByteArray& bytes = m_texts[index - 1];
    const qsizetype size = text.size();
    bytes.resize(size);
    char* out = bytes.data();
    const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
    for (qsizetype i = 0; i < size; ++i) {
        // The first unit outside ASCII abandons the copy and converts the whole text: in "né" the
        // n is copied, then é (0xE9) leads to toUtf8() and three bytes.
        if (in[i] >= 0x80) {
            bytes = text.toUtf8();
            break;
        }
        out[i] = char(in[i]);
    }
    // SQLITE_STATIC makes SQLite keep the pointer only, so the buffer must not change before the
    // run ends.
    sqlite3_bind_text(m_statement, index, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
}

void SQLiteStatement::bindUtf8(int index, const QByteArray& text)
{
    if (!m_statement || index < 1 || index > m_texts.size())
        return;
    QByteArray& bytes = m_texts[index - 1];
    // The array shares its data with the caller's, which keeps the bytes alive even if the caller
    // lets go of its own.
    bytes = text;
    sqlite3_bind_text(m_statement, index, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
}

void SQLiteStatement::bindText(int index, QByteArrayView text)
{
    if (!m_statement || index < 1 || index > m_texts.size())
        return;
    // An empty view may have no bytes at all, which SQLite would take for NULL.
    const char* bytes = text.data() ? text.data() : "";
    sqlite3_bind_text64(m_statement, index, bytes, sqlite3_uint64(text.size()), SQLITE_STATIC, SQLITE_UTF8);
}

bool SQLiteStatement::run()
{
    if (!m_statement)
        return m_database.failFromConnection();
    int step;
    // Rows that the statement returns are passed over; only its end or failure counts.
    while ((step = sqlite3_step(m_statement)) == SQLITE_ROW) {
    }
    // The outcome is taken before the reset, which would replace the error.
    const bool outcome = step == SQLITE_DONE ? m_database.succeed() : m_database.failFromConnection();
    sqlite3_reset(m_statement);
    // A parameter not bound again is NULL in the next run instead of keeping its old value.
    sqlite3_clear_bindings(m_statement);
    return outcome;
}

bool SQLiteStatement::next()
{
    if (!m_statement)
        return m_database.failFromConnection();
    const int step = sqlite3_step(m_statement);
    // The statement is left un-reset here so that text() can read the row; new values may be bound
    // only after a false return.
    if (step == SQLITE_ROW)
        return true;
    if (step == SQLITE_DONE)
        m_database.succeed();
    else
        m_database.failFromConnection();
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    return false;
}

QByteArrayView SQLiteStatement::text(int column) const
{
    if (!m_statement)
        return {};
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    // The length is asked for after the text, since fetching the text may convert the value and
    // change its byte count.
    return bytes ? QByteArrayView(bytes, sqlite3_column_bytes(m_statement, column)) : QByteArrayView();
}

} // namespace kx
