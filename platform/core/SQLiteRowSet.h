// The rows of one query, read when the query ran, with a cursor on one row.
// The current row can be edited: edit(), setColumn(), update() writes the
// changed columns back to its table, found by the row's id (the table's
// INTEGER PRIMARY KEY or a selected rowid column).
#pragma once

#include "platform/core/Variant.h"

#include <QHash>
#include <QStringList>

#include <memory>

namespace kx {

struct SQLiteConnection;

class SQLiteRowSet {
public:
    int rowCount() const { return int(m_rows.size()); }
    int columnCount() const { return int(m_names.size()); }
    QString columnName(int index) const;     // 0-based
    QStringList columnNames() const { return m_names; }

    bool atEnd() const { return m_position >= m_rows.size(); }
    bool moveNext();      // false once past the last row
    void moveFirst() { m_position = 0; }
    int position() const { return int(m_position); }

    // Columns of the current row by name (letter case ignored) or 0-based index.
    // Nil for NULL, an unknown column or no current row.
    Variant column(const QString& name) const;
    Variant columnAt(int index) const;
    bool hasColumn(const QString& name) const;

    // Editing the current row.
    void edit();
    bool setColumn(const QString& name, const Variant& value);   // false for an unknown column
    bool update();        // false with errorMessage() when the row cannot be written
    QString errorMessage() const { return m_errorMessage; }

    void close();

private:
    friend class SQLiteDatabase;
    SQLiteRowSet() = default;
    int indexOf(const QString& name) const;

    std::shared_ptr<SQLiteConnection> m_connection;
    QStringList m_names;
    QStringList m_tables;        // the table each column comes from (empty for expressions)
    QStringList m_origins;       // the column's name in that table
    QList<QList<Variant>> m_rows;
    QHash<int, Variant> m_edits;
    bool m_editing = false;
    qsizetype m_position = 0;
    QString m_errorMessage;
};

} // namespace kx
