/*
 * Runs a unit as a transaction or a savepoint, chosen once in the constructor. m_open is set only
 * if the begin worked and cleared before the unit ends, so the destructor never ends it twice.
 */
#include "helper/scan/halvaneTransaction.h"

namespace {

// Units inside units can share this name, because SQLite picks the most recent savepoint that
// matches.
const QString kSavepoint = QStringLiteral("halvaneUnit");

} // namespace

halvaneTransaction::halvaneTransaction(kx::SQLiteDatabase* database, Scope scope) : m_database(database)
{
    if (!m_database || !m_database->isOpen())
        return;
    m_nested = m_database->inTransaction();
    if (m_nested && scope == OneStatement)
        return;
    m_open = m_nested ? m_database->savepoint(kSavepoint)
                      : m_database->execute(QStringLiteral("BEGIN TRANSACTION;"));
}

halvaneTransaction::~halvaneTransaction()
{
    if (m_open)
        rollback();
}

void halvaneTransaction::commit()
{
    if (!m_open)
        return;
    m_open = false;
    if (m_nested)
        m_database->release(kSavepoint);
    else
        m_database->commit();
}

void halvaneTransaction::rollback()
{
    if (!m_open)
        return;
    m_open = false;
    if (m_nested) {
        // Rolling back to a savepoint leaves it on the stack; the release removes it.
        m_database->rollbackTo(kSavepoint);
        m_database->release(kSavepoint);
    } else {
        m_database->rollback();
    }
}
