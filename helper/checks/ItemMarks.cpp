/*
 * Writes a decision and its reason into the action and actionValue columns of the files table,
 * first on the item's own row, then with one update on the rows below it. Deletion finds the item
 * by id and logs it; ignoring finds it by path and logs nothing. Where the two overlap, the mark
 * set last wins.
 */
#include "helper/checks/ItemMarks.h"

#include "helper/scan/halvaneProcessor.h"

#include "platform/core/SQLiteDatabase.h"
#include "platform/core/SQLiteRowSet.h"

namespace kxhelper::checks {

namespace {
constexpr int kActionIgnore = halvaneProcessor::actionIgnore;
constexpr int kActionDelete = halvaneProcessor::actionDelete;
} // namespace

void ItemMarks::itemMarkForDeletion(const QString& path, qint64 itemID, const QString& reason)
{
    const QString place = QStringLiteral("halvaneProcessor.itemMarkForDeletion");
    m_hv.scanLogAppend(halvaneProcessor::statusDelete, reason, path, itemID);

    auto row = m_hv.data->select(QStringLiteral("SELECT * FROM files WHERE id = ?"), {itemID});
    if (!row) {
        m_hv.handleDatabaseError(place, {});
        return;
    }
    if (row->atEnd())
        return;

    if (m_hv.run.options.listCodeSigning)
        m_hv.run.printMessage(QStringLiteral("markForDelete"),
                              QLatin1Char('"') + path + QStringLiteral("\" because ") + reason);

    // Read before the row set is closed, because it decides below whether there is a subtree to
    // mark.
    const qint64 itemType = row->column(QStringLiteral("itemType")).toInt64();
    row->edit();
    // The item's own row takes the new reason even if it already had this action; only rows below
    // it keep an earlier one.
    row->setColumn(QStringLiteral("action"), kActionDelete);
    row->setColumn(QStringLiteral("actionValue"), reason);
    row->update();
    row->close();

    if (itemType <= 0)
        return;
    markSubtree(path, kActionDelete, reason, place);
}

void ItemMarks::itemMarkForIgnore(const QString& path, const QString& reason)
{
    auto row = m_hv.itemFindCore(path);
    if (!row)
        return;
    const qint64 itemType = row->column(QStringLiteral("itemType")).toInt64();
    row->edit();
    row->setColumn(QStringLiteral("action"), kActionIgnore);
    row->setColumn(QStringLiteral("actionValue"), reason);
    row->update();
    row->close();

    if (itemType <= 0)
        return;
    markSubtree(path, kActionIgnore, reason, QStringLiteral("halvaneProcessor.itemMarkForIgnore"));
}

// One statement marks the whole subtree; rows that already carry the mark keep
// their reason.
void ItemMarks::markSubtree(const QString& path, int action, const QString& reason, const QString& place)
{
    // The values must follow the order of the question marks: action, reason, the folder
    // condition's values, action again. A row with the other mark is changed, so ignoring a folder
    // turns an 8 below it into 7.
    const bool done = m_hv.data->execute(QStringLiteral("UPDATE files SET action = ?, actionValue = ? WHERE ")
                                             + halvaneProcessor::belowFolderCondition(path) + QStringLiteral(" AND action <> ?"),
                                         QList<kx::Variant>{action, reason} + halvaneProcessor::belowFolderValues(path)
                                             + QList<kx::Variant>{action});
    if (!done)
        m_hv.handleDatabaseError(place, {});
}

} // namespace kxhelper::checks
