/*
 * Stores inventory rows through prepared INSERT statements, 64 to a statement when the caller has
 * a transaction open and singly otherwise. Rows wait in add until a group is full; the caller must
 * check isValid before adding and call flush after the last row, or a partial group is never
 * written.
 */
#include "shared/bundle/gui/halvaneLightRowWriter.h"

namespace {

constexpr int kColumns = 9;
// A full group binds 64 * 9 = 576 parameters, and SQLite limits how many one statement may have.
constexpr qsizetype kGroup = 64;

QString statementText(qsizetype rows)
{
    QString text = QStringLiteral(
        "INSERT INTO files (id, actualPath, parentPath, name, itemType, bundleID, info, depth, attribs) VALUES "
        "(?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (qsizetype i = 1; i < rows; ++i)
        text += QStringLiteral(", (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    return text;
}

// SQLite numbers parameters from 1, and `at` counts those of the rows before: the third row of a
// group has at = 18 and fills 19 to 27.
void bindRow(kx::SQLiteStatement& statement, int at, const halvaneLightRowWriter::Values& values)
{
    statement.bind(at + 1, values.id);
    statement.bindUtf8(at + 2, values.actualPath);
    statement.bindUtf8(at + 3, values.parentPath);
    statement.bindUtf8(at + 4, values.name);
    statement.bind(at + 5, values.itemType);
    statement.bind(at + 6, values.bundleID);
    statement.bind(at + 7, values.info);
    statement.bind(at + 8, values.depth);
    statement.bind(at + 9, values.attribs);
}

} // namespace

halvaneLightRowWriter::halvaneLightRowWriter(kx::SQLiteDatabase& database, bool inGroups)
    : m_one(database, statementText(1)), m_groupSize(inGroups ? kGroup : 1)
{
    if (m_one.isValid() && inGroups)
        m_group = std::make_unique<kx::SQLiteStatement>(database, statementText(kGroup));
    m_waiting.reserve(std::size_t(m_groupSize));
}

bool halvaneLightRowWriter::isValid() const
{
    return m_one.isValid() && (!m_group || m_group->isValid()) && (m_groupSize == 1 || m_group);
}

bool halvaneLightRowWriter::add(Values&& values)
{
    m_waiting.push_back(std::move(values));
    return qsizetype(m_waiting.size()) < m_groupSize || flush();
}

bool halvaneLightRowWriter::flush()
{
    bool written = true;
    if (qsizetype(m_waiting.size()) == kGroup && m_group) {
        for (qsizetype i = 0; i < kGroup; ++i)
            bindRow(*m_group, int(i) * kColumns, m_waiting[std::size_t(i)]);
        written = m_group->run();
    } else {
        // A partial group goes row by row: 130 rows make two groups and two single inserts. The
        // first refusal ends the loop, leaving earlier rows for the caller's rollback.
        for (const Values& values : m_waiting) {
            bindRow(m_one, 0, values);
            if (!(written = m_one.run()))
                break;
        }
    }
    m_waiting.clear();
    return written;
}
