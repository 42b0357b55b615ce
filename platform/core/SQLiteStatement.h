// One statement prepared once and run many times, its values bound one by one:
// for loops that store thousands of rows, where a list of values built for
// each row, its texts converted, and the statement found again by its text
// cost more than the row itself.
//
// Texts are converted into buffers the statement keeps for its parameters,
// so a run allocates nothing. Failures set the database's error, as its own
// operations do.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVarLengthArray>

#include <memory>

struct sqlite3_stmt;

namespace kx {

class SQLiteDatabase;
struct SQLiteConnection;

class SQLiteStatement {
public:
    // Prepared at once; isValid() is false (and the database holds the
    // reason) when the text does not prepare.
    SQLiteStatement(SQLiteDatabase& database, const QString& sql);
    ~SQLiteStatement();
    SQLiteStatement(const SQLiteStatement&) = delete;
    SQLiteStatement& operator=(const SQLiteStatement&) = delete;

    bool isValid() const { return m_statement != nullptr; }

    // Parameters are numbered from 1, as in SQL.
    void bind(int index, qint64 value);
    void bindNull(int index);
    void bind(int index, const QString& text);
    // A text already in UTF-8, kept as it is.
    void bindUtf8(int index, const QByteArray& text);
    // A text already in UTF-8 that stays where it is, unchanged, until run()
    // returns: bound in place, neither kept nor copied.
    void bindText(int index, QByteArrayView text);

    // Runs the statement to its end with the values bound, then makes it
    // ready for the next values; false with the database's error set.
    bool run();

    // A query read row by row, for one that reads thousands of rows only to
    // take a text or two of each: true with the next row to read; false at
    // the end, or on a failure (the database's error tells which), and the
    // statement is then ready for the next values as after run().
    bool next();
    // The current row's column (from 0) as UTF-8 text, NULL as empty; valid
    // until the next step.
    QByteArrayView text(int column) const;

private:
    SQLiteDatabase& m_database;
    std::shared_ptr<SQLiteConnection> m_connection;
    sqlite3_stmt* m_statement = nullptr;
    QVarLengthArray<QByteArray, 9> m_texts;
};

} // namespace kx
