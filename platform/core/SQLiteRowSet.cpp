/*
 * Walks rows held in memory and writes changes to the current one back with a single UPDATE.
 * Pending changes sit in m_edits, keyed by column index, so columnAt() shows them before they are
 * stored. update() uses the table and original name recorded for each column to build its
 * statement, and copies the changes into m_rows only after SQLite has accepted them. Moving on
 * with moveNext() or calling edit() again drops changes not yet written.
 */
#include "platform/core/SQLiteRowSet.h"

#include "platform/core/SQLiteConnection.h"

namespace kx {

namespace {

bool isRowIdColumn(sqlite3* db, const QString& table, const QString& origin)
{
    // SQLite accepts these three names for a table's row id, so no lookup of the declared columns
    // is needed.
    if (origin.compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0
        || origin.compare(QLatin1String("oid"), Qt::CaseInsensitive) == 0
        || origin.compare(QLatin1String("_rowid_"), Qt::CaseInsensitive) == 0)
        return true;
    const char* type = nullptr;
    const char* collation = nullptr;
    int notNull = 0, primaryKey = 0, autoIncrement = 0;
    if (sqlite3_table_column_metadata(db, nullptr, table.toUtf8().constData(), origin.toUtf8().constData(), &type,
                                      &collation, &notNull, &primaryKey, &autoIncrement)
        != SQLITE_OK)
        return false;
    // Only an INTEGER PRIMARY KEY is the row id itself.
    return primaryKey && type && qstricmp(type, "INTEGER") == 0;
}

} // namespace

QString SQLiteRowSet::columnName(int index) const
{
    return index >= 0 && index < m_names.size() ? m_names.at(index) : QString();
}

// The cursor starts on the first row, so a loop reads before it calls this. With two rows the
// position goes 0, 1, 2: the first call returns true, the second false, and further calls stay at
// 2.
bool SQLiteRowSet::moveNext()
{
    m_editing = false;
    m_edits.clear();
    if (m_position < m_rows.size())
        ++m_position;
    return !atEnd();
}

int SQLiteRowSet::indexOf(const QString& name) const
{
    // When two columns share a name, as in a join, the leftmost one is found.
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool SQLiteRowSet::hasColumn(const QString& name) const
{
    return indexOf(name) >= 0;
}

Variant SQLiteRowSet::columnAt(int index) const
{
    // indexOf() gives -1 for an unknown name, which ends here as an empty Variant.
    if (atEnd() || index < 0 || index >= m_names.size())
        return Variant();
    if (m_editing && m_edits.contains(index))
        return m_edits.value(index);
    return m_rows.at(m_position).at(index);
}

Variant SQLiteRowSet::column(const QString& name) const
{
    return columnAt(indexOf(name));
}

void SQLiteRowSet::edit()
{
    m_editing = !atEnd();
    m_edits.clear();
}

bool SQLiteRowSet::setColumn(const QString& name, const Variant& value)
{
    const int index = indexOf(name);
    if (index < 0 || atEnd())
        return false;
    // Setting a column starts the editing by itself; a call to edit() beforehand is optional.
    m_editing = true;
    m_edits.insert(index, value);
    return true;
}

bool SQLiteRowSet::update()
{
    m_errorMessage.clear();
    if (atEnd() || !m_connection || !m_connection->db) {
        m_errorMessage = QStringLiteral("No current row to update");
        return false;
    }
    if (m_edits.isEmpty()) {
        m_editing = false;
        return true;
    }
    QString table;
    // One UPDATE can write to one table only, so the edited columns must share it. A computed
    // column has no table and is refused.
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it) {
        const QString columnTable = m_tables.at(it.key());
        if (columnTable.isEmpty() || (!table.isEmpty() && columnTable != table)) {
            m_errorMessage = QStringLiteral("Column \"%1\" cannot be edited").arg(m_names.at(it.key()));
            return false;
        }
        table = columnTable;
    }
    int idColumn = -1;
    // In a join the row id must come from the edited table; another table's id would select the
    // wrong row.
    for (int i = 0; i < m_names.size() && idColumn < 0; ++i)
        if (m_tables.at(i) == table && isRowIdColumn(m_connection->db, table, m_origins.at(i)))
            idColumn = i;
    if (idColumn < 0) {
        m_errorMessage = QStringLiteral("The row cannot be edited: the selection holds no row id of \"%1\"").arg(table);
        return false;
    }

    QStringList assignments;
    QList<Variant> values;
    // Both lists come from one pass over the hash, so placeholders and values match whatever its
    // order. Two edits give three values, the last for the row id.
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it) {
        assignments.append(sqliteQuoted(m_origins.at(it.key())) + QStringLiteral(" = ?"));
        values.append(it.value());
    }
    // The stored id is taken, not a pending edit of it, so a row whose id is being changed is
    // still found.
    values.append(m_rows.at(m_position).at(idColumn));
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                            .arg(sqliteQuoted(table), assignments.join(QLatin1String(", ")));
    sqlite3_stmt* statement = nullptr;
    int rc = sqlitePrepareCached(*m_connection, sql.toUtf8(), &statement);
    if (rc == SQLITE_OK && !statement)
        rc = SQLITE_MISUSE;
    if (rc == SQLITE_OK)
        rc = sqliteBind(statement, values);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(statement);
    // The message is read before the release, because later SQLite calls can replace it.
    if (rc != SQLITE_DONE)
        m_errorMessage = QString::fromUtf8(sqlite3_errmsg(m_connection->db));
    if (statement)
        sqliteRelease(statement);
    if (rc != SQLITE_DONE)
        return false;
    // After a failure this is not reached, so the edits stay pending and update() can be tried
    // again.
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it)
        m_rows[m_position][it.key()] = it.value();
    m_edits.clear();
    m_editing = false;
    return true;
}

void SQLiteRowSet::close()
{
    // With no rows left atEnd() is true, so reads give empty values and update() fails; the column
    // names remain.
    m_rows.clear();
    m_edits.clear();
    m_editing = false;
    m_position = 0;
    m_connection.reset();
}

} // namespace kx
