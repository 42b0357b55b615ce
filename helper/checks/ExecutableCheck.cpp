/*
 * Compares the architectures stored for each Mach-O row with the document's allowed list and
 * records the outcome on the row itself, as an action plus an actionValue. Rows are marked; no
 * binary is touched here. The listing method only reads, so its output shows the marks of whatever
 * ran before it.
 */
#include "helper/checks/ExecutableCheck.h"

#include "helper/scan/halvaneProcessor.h"

#include "platform/core/SQLiteDatabase.h"
#include "platform/core/SQLiteRowSet.h"
#include "shared/kit/LetterCase.h"

#include <QStringList>

namespace kxhelper::checks {

void ExecutableCheck::checkExecutables()
{
    // Actions 7 (ignore) and 8 (delete) are already settled, so such rows are left out and keep
    // their reason.
    auto rows = m_hv.data->select(QStringLiteral("SELECT * FROM files WHERE itemType = -1 AND action < 7 ORDER BY id"));
    if (!rows) {
        m_hv.handleDatabaseError(QStringLiteral("halvaneProcessor.checkExecutables"), {});
        return;
    }
    const QString allowed = m_hv.allowedArchitectures;
    for (; !rows->atEnd(); rows->moveNext()) {
        const QString architectures = rows->column(QStringLiteral("architectures")).toString();
        const QString path = rows->column(QStringLiteral("parentPath")).toString()
                             + rows->column(QStringLiteral("name")).toString();
        // A file whose slices the listing could not name was reported there;
        // nothing here decides to delete or thin what nobody could name.
        if (architectures.trimmed().isEmpty())
            continue;

        QStringList kept;
        int dropped = 0;
        // With "x86_64, i386" stored and only x86_64 allowed, kept becomes [x86_64] and dropped 1.
        // An empty piece between commas counts as dropped too.
        for (const QString& part : architectures.split(QLatin1Char(','))) {
            const QString slice = part.trimmed();
            if (!slice.isEmpty() && Tarnkit::containsText(allowed, slice))
                kept << slice;
            else
                ++dropped;
        }
        if (dropped == 0)
            continue;

        // A bundle can't run without its main executable, so that row keeps its action and the run
        // gets result code -25; any other file is marked for deletion, in a debug run as well.
        if (kept.isEmpty()) {
            if (rows->column(QStringLiteral("action")).toInt64() == halvaneProcessor::actionMainExecutable) {
                m_hv.resultCode = -25;
                m_hv.scanLogAppend(halvaneProcessor::statusAppStoreAndNotarize,
                                   QStringLiteral("Bundle executable doesn't contain ") + allowed, path,
                                   rows->column(QStringLiteral("id")).toInt64());
            } else {
                rows->edit();
                rows->setColumn(QStringLiteral("action"), halvaneProcessor::actionDelete);
                rows->setColumn(QStringLiteral("actionValue"),
                                QStringLiteral("no valid architectures: ") + architectures);
                rows->update();
            }
            continue;
        }

        const QString keep = kept.join(QLatin1Char(' '));
        // A debug run only prints the trim. Otherwise the thin action replaces the row's earlier
        // action, and actionValue holds the slices to keep, separated by spaces.
        if (!m_hv.run.isDebug()) {
            rows->edit();
            rows->setColumn(QStringLiteral("action"), halvaneProcessor::actionThin);
            rows->setColumn(QStringLiteral("actionValue"), keep);
            rows->update();
        } else {
            m_hv.run.printMessage(QStringLiteral("executable"),
                                  QStringLiteral("Will be trimmed to ") + keep + QLatin1Char(' ') + path);
        }
    }
    rows->close();
}

void ExecutableCheck::executablesList()
{
    auto rows = m_hv.data->select(QStringLiteral("SELECT * FROM files WHERE itemType = -1 ORDER BY id"));
    if (!rows) {
        m_hv.handleDatabaseError(QStringLiteral("halvaneProcessor.executablesList"), {});
        return;
    }
    for (; !rows->atEnd(); rows->moveNext()) {
        QString architectures = rows->column(QStringLiteral("architectures")).toString();
        architectures.remove(QLatin1Char(','));
        // Pads or cuts to exactly 16 characters so the paths line up: "x86_64, i386" loses its
        // comma and gains five spaces, while "x86_64, ARM64, i386" is cut to "x86_64 ARM64 i38".
        const QString column = architectures.leftJustified(16, QLatin1Char(' '), true);
        m_hv.run.printMessage(
            QStringLiteral("Mach-O"),
            column + rows->column(QStringLiteral("parentPath")).toString()
                + rows->column(QStringLiteral("name")).toString() + QLatin1Char('\t')
                + QString::number(rows->column(QStringLiteral("action")).toInt64()) + QLatin1Char('\t')
                + rows->column(QStringLiteral("entitlements")).toString());
    }
    rows->close();
}

} // namespace kxhelper::checks
