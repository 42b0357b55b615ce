// Marking extra items of the item database for signing: unclaimed
// executables, and the plain files of one folder of every bundle.
#include "helper/scan/halvaneCodesigningOptions.h"

#include "helper/scan/halvaneProcessor.h"
#include "helper/scan/halvaneTransaction.h"

#include "shared/kit/Formatting.h"

#include <utility>

namespace {

const QString kSigningSetLogKey = QStringLiteral("codesign");

// A LIKE operand that matches `text` literally (with kLikeEscapeClause).
QString likeLiteral(const QString& text)
{
    QString escaped = text;
    // The backslash goes first: done later, it would double the backslashes just put before "%"
    // and "_". "a_b%" becomes "a\_b\%".
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'%', QStringLiteral("\\%"));
    escaped.replace(u'_', QStringLiteral("\\_"));
    return escaped;
}

} // namespace

// Marks the Mach-O rows that still have no action for signing with the inherited entitlements. It
// is all or nothing: the first failed update ends the loop, and the rollback takes back the rows
// already marked.
void halvaneCodesigningOptions::inheritIgnoredExecutables()
{
    const QString place = QStringLiteral("halvaneCodesigningOptions.inheritIgnoredExecutables");
    halvaneProcessor& owner = processor();
    kx::SQLiteDatabase* database = owner.data.get();
    std::unique_ptr<kx::SQLiteRowSet> rows;
    if (database)
        rows = database->select(QStringLiteral("SELECT id FROM files WHERE itemType = ? AND action = ?"),
                                {qint64(halvaneProcessor::itemMachO), qint64(halvaneProcessor::actionNone)});
    if (!rows) {
        owner.handleDatabaseError(place, QString());
        return;
    }
    if (rows->atEnd()) {
        rows->close();
        return;
    }
    // Begun only once there is a row to change. Inside a caller's transaction this is a savepoint,
    // so a rollback here leaves the caller's earlier work in place.
    halvaneTransaction unit(database);
    bool failed = false;
    for (; !rows->atEnd() && !failed; rows->moveNext())
        failed = !database->execute(QStringLiteral("UPDATE files SET action = ?, entitlements = ? WHERE id = ?"),
                                    {qint64(halvaneProcessor::actionSign),
                                     QString::fromLatin1(halvaneProcessor::kInheritedEntitlements),
                                     rows->column(QStringLiteral("id")).toInt64()});
    // The query is closed before the unit ends, so no read on the table is still open at the
    // commit or rollback.
    rows->close();
    if (failed || database->hasError()) {
        owner.handleDatabaseError(place, QString());
        unit.rollback();
    } else {
        unit.commit();
    }
}

// Marks plain files for signing, bundle by bundle, when their parent path holds the bundle's name
// followed by the folder. No transaction is opened here, so each update stands by itself unless
// the caller has one open.
void halvaneCodesigningOptions::markNonExectuablesInFolderForSigning(const QString& folder, const QString& entitlements)
{
    const QString place = QStringLiteral("halvaneCodesigningOptions.markNonExectuablesInFolderForSigning");
    halvaneProcessor& owner = processor();
    kx::SQLiteDatabase* database = owner.data.get();
    std::unique_ptr<kx::SQLiteRowSet> bundleRows;
    if (database)
        bundleRows = database->select(QStringLiteral("SELECT id, name FROM files WHERE itemType = ? ORDER BY id DESC"),
                                      {qint64(halvaneProcessor::itemBundle)});
    if (!bundleRows) {
        owner.handleDatabaseError(place, QString());
        return;
    }
    // The bundles are copied out first, so their query is closed before the updates below change
    // the same table.
    QList<std::pair<QString, qint64>> bundles;
    for (; !bundleRows->atEnd(); bundleRows->moveNext())
        bundles.append({bundleRows->column(QStringLiteral("name")).toString(),
                        bundleRows->column(QStringLiteral("id")).toInt64()});
    bundleRows->close();

    const bool details = owner.run.options.listCodeSigning;
    // The escape clause must directly follow the LIKE operand it belongs to. Rows that already
    // have entitlements are passed over, so those set earlier are not overwritten.
    const QString query = QStringLiteral("SELECT id, parentPath, name FROM files WHERE parentPath LIKE ?")
        + QString::fromLatin1(halvaneProcessor::kLikeEscapeClause)
        + QStringLiteral(" AND itemType = ? AND entitlements IS NULL AND bundleID = ? ORDER BY id DESC");
    qint64 count = 0;
    // Name and folder are joined without a separator, so the folder has to bring its leading
    // slash. "My_App.app" with "/Contents/Lib/" gives "%My\_App.app/Contents/Lib/%", and the
    // trailing "%" takes in files of deeper folders too. The bundleID condition then keeps only
    // rows recorded for this bundle.
    for (const auto& [name, bundleID] : bundles) {
        // Names may hold "%" or "_": they are matched as themselves.
        const QString pattern = u'%' + likeLiteral(name + folder) + u'%';
        if (details)
            owner.run.printMessage(kSigningSetLogKey, query + QStringLiteral(" [") + pattern + QStringLiteral(", ")
                                                             + QString::number(qint64(halvaneProcessor::itemFile))
                                                             + QStringLiteral(", ") + QString::number(bundleID) + u']');
        std::unique_ptr<kx::SQLiteRowSet> rows =
            database->select(query, {pattern, qint64(halvaneProcessor::itemFile), bundleID});
        if (!rows) {
            // Reported and left there: the rows marked so far stay marked.
            owner.handleDatabaseError(place, QString());
            return;
        }
        for (; !rows->atEnd(); rows->moveNext()) {
            const QString parentPath = rows->column(QStringLiteral("parentPath")).toString();
            // Depth is the number of slashes in the parent path plus one: "My.app/Contents/Lib/"
            // has three, which gives 4.
            const qint64 depth = parentPath.count(u'/') + 1;
            if (!database->execute(QStringLiteral("UPDATE files SET action = ?, entitlements = ?, nestedDepth = ? WHERE id = ?"),
                                   {qint64(halvaneProcessor::actionSign), entitlements, depth,
                                    rows->column(QStringLiteral("id")).toInt64()})) {
                owner.handleDatabaseError(place, QString());
                rows->close();
                return;
            }
            if (details)
                owner.run.printMessage(kSigningSetLogKey, QStringLiteral("Added \"") + parentPath
                                                                 + rows->column(QStringLiteral("name")).toString()
                                                                 + QStringLiteral("\" ") + QString::number(bundleID) + u'.');
            ++count;
        }
        rows->close();
    }
    owner.run.printMessage(kSigningSetLogKey, QStringLiteral("Added ") + Tarnkit::formatGroupedCount(count)
                                                     + QStringLiteral(" non-executable files from \"") + folder + QStringLiteral("\"."));
}
