/*
 * Writes a bundle's id onto the rows of the files table below its folder, and language attributes
 * onto the bundle's own row. The executables pass first reads the unclaimed code to log placement
 * warnings, then claims it with one UPDATE; the files pass is such an UPDATE alone. Both commit on
 * success and roll back on a database error, which goes to the processor and not to the caller.
 */
#include "helper/checks/NestedCodeClaim.h"

#include "helper/checks/NestedCodePlacement.h"
#include "helper/scan/halvaneProcessor.h"
#include "helper/scan/halvaneTransaction.h"

#include "platform/core/SQLiteDatabase.h"
#include "platform/core/SQLiteRowSet.h"

namespace kxhelper::checks {

namespace {

// The rows below a folder: "%" and "_" in the bound path match only themselves.
QString belowFolder(const QString& path)
{
    return halvaneProcessor::belowFolderCondition(path);
}

} // namespace

void NestedCodeClaim::bundleGatherNestedExecutables(const QString& bundlePath, qint64 bundleID, bool checkPlacement)
{
    const QString place = QStringLiteral("halvaneProcessor.bundleGatherNestedExecutables");
    // Shared by the SELECT and the UPDATE, so the rows tested for placement are the rows claimed.
    // It holds no placeholder and adds nothing to the bound values.
    const QString unclaimed = QStringLiteral(" AND itemType IN (-1, 3) AND bundleID = 0 AND action < 7");
    const QList<kx::Variant> below = halvaneProcessor::belowFolderValues(bundlePath);
    // One unit for the pass; the scan-log entries inside become savepoints of it.
    halvaneTransaction pass(m_hv.data.get());
    // Has to run before the claim: a row that carries the bundle's id no longer meets bundleID =
    // 0.
    if (checkPlacement) {
        auto rows = m_hv.data->select(QStringLiteral("SELECT id, parentPath, name FROM files WHERE ") + belowFolder(bundlePath)
                                          + unclaimed + QStringLiteral(" ORDER BY id"),
                                      below);
        if (!rows) {
            m_hv.handleDatabaseError(place, {});
            pass.rollback();
            return;
        }
        for (; !rows->atEnd(); rows->moveNext()) {
            // The two columns join without a separator: "Demo.app/Contents/Resources/" and
            // "Agent.xpc" give a path whose parent is Resources, so the warning names
            // "XPCServices".
            const QString path = rows->columnAt(1).toString() + rows->columnAt(2).toString();
            const QString wanted = misplacedCodePlace(path);
            if (!wanted.isEmpty()) {
                m_hv.scanLogAppend(halvaneProcessor::statusWarning,
                                   halvaneProcessor::kCaptionShouldBe().replace(QStringLiteral("<place/>"), wanted),
                                   path, rows->columnAt(0).toInt64());
            }
        }
        rows->close();
    }
    // Every such row claimed in one statement; only these columns are
    // written, so the status bit of a warning stays.
    const bool claimed = m_hv.data->execute(
        QStringLiteral("UPDATE files SET action = ?, entitlements = ?, bundleID = ? WHERE ") + belowFolder(bundlePath) + unclaimed,
        QList<kx::Variant>{qint64(halvaneProcessor::actionSign), QString::fromLatin1(halvaneProcessor::kInheritedEntitlements),
                           bundleID}
            + below);
    if (!claimed) {
        m_hv.handleDatabaseError(place, {});
        // Takes back the warnings logged in this pass as well.
        pass.rollback();
    } else {
        pass.commit();
    }
}

void NestedCodeClaim::bundleGatherNestedFiles(const QString& bundlePath, qint64 bundleID, bool)
{
    halvaneTransaction pass(m_hv.data.get());
    // Type 0 does not overlap with types -1 and 3 of the executables pass, so the two passes can
    // run in either order.
    const bool done = m_hv.data->execute(QStringLiteral("UPDATE files SET bundleID = ? WHERE ") + belowFolder(bundlePath)
                                             + QStringLiteral(" AND itemType = 0 AND bundleID = 0 AND action < 7"),
                                         QList<kx::Variant>{bundleID} + halvaneProcessor::belowFolderValues(bundlePath));
    if (!done) {
        m_hv.handleDatabaseError(QStringLiteral("halvaneProcessor.bundleGatherNestedFiles"), {});
        pass.rollback();
    } else {
        pass.commit();
    }
}

void NestedCodeClaim::bundleGatherLanguages(qint64 bundleID, const QString& resourcesPath)
{
    const QStringList names = m_hv.itemsOfTypeInFolder(resourcesPath, QStringLiteral("Language Pack"));
    for (const QString& name : names)
        m_hv.itemAttributeAdd(bundleID, halvaneProcessor::attributeLanguage,
                              halvaneProcessor::languagePackDisplayName(name));
}

} // namespace kxhelper::checks
