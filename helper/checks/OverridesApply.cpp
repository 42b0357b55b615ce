/*
 * Applies the choices in list order: each key becomes a path below the scanned root, the path is
 * looked up as a row, and the row is then changed. Deleting and ignoring are handed to ItemMarks,
 * while signing edits the row here. The method opens no transaction around the list.
 */
#include "helper/checks/OverridesApply.h"

#include "helper/checks/ItemMarks.h"
#include "helper/scan/halvaneProcessor.h"

#include "platform/core/RuntimeException.h"
#include "platform/core/SQLiteRowSet.h"
#include "shared/document/kxErrorObject.h"
#include "shared/kit/LetterCase.h"

namespace kxhelper::checks {

namespace {

const QString kHelpPage = QStringLiteral("troubleshooting/issuesModifyingBundle.html");

// Text for messages only; the row stores the file name itself. The two reserved names match in any
// letter case, and another name is shown in quotes.
QString entitlementsLabel(const QString& fileName)
{
    if (Tarnkit::sameText(fileName, QStringLiteral("_inheritedEntitlements")))
        return QStringLiteral("Inherited Entitlements");
    if (Tarnkit::sameText(fileName, QStringLiteral("_mainEntitlements")))
        return QStringLiteral("Main Entitlements");
    return QLatin1Char('"') + fileName + QLatin1Char('"');
}

} // namespace

QString OverridesApply::overridesApply(const halvaneOverrideList& overrides)
{
    const kxhelper::HelperRun& run = m_hv.run;
    const QString key = QStringLiteral("override");
    for (const auto& [itemKey, choice] : overrides) {
        // "Contents/a" and "/Contents/a" both become "Demo.app/Contents/a" for the root
        // "Demo.app"; an empty key means the root itself.
        const QString path = (!itemKey.isEmpty() && !itemKey.startsWith(QLatin1Char('/')))
                                 ? m_hv.rootName + QLatin1Char('/') + itemKey
                                 : m_hv.rootName + itemKey;
        auto row = m_hv.itemFindCore(path);
        if (!row) {
            const QString message = QStringLiteral("Not found \"") + path + QStringLiteral("\".");
            if (run.options.fromIDE)
                kxErrorObject::printError(-20, kHelpPage, message, {}, {});
            else
                run.printMessage(key, message);
            continue;
        }
        // Checked after the lookup, so a missing choice throws only when its item exists. The
        // exception ends the loop and the later pairs are not applied.
        if (!choice)
            throw kx::NilObjectException(QStringLiteral("halvaneProcessor.overridesApply"));

        const qint64 id = row->column(QStringLiteral("id")).toInt64();
        switch (choice->type) {
        case halvaneOverride::remove:
            ItemMarks(m_hv).itemMarkForDeletion(path, id, QStringLiteral("Deleted by User"));
            run.printMessage(key, QStringLiteral("Delete \"") + itemKey + QStringLiteral("\"."));
            break;
        case halvaneOverride::ignore:
            ItemMarks(m_hv).itemMarkForIgnore(path, QStringLiteral("Ignored by User"));
            run.printMessage(key, QStringLiteral("Ignore \"") + itemKey + QStringLiteral("\"."));
            break;
        case halvaneOverride::sign: {
            const QString label = entitlementsLabel(choice->entitlementFileName);
            // Only three columns are set, so an item claimed by a bundle keeps its bundleID while
            // its inherited entitlements are replaced.
            row->edit();
            row->setColumn(QStringLiteral("action"), 2);
            row->setColumn(QStringLiteral("entitlements"), choice->entitlementFileName);
            // The depth is the number of fields in parentPath, counting the empty one after a
            // final "/": "Demo.app/Contents/MacOS/" gives 4, and an empty parentPath gives 1.
            row->setColumn(QStringLiteral("nestedDepth"),
                           qint64(row->column(QStringLiteral("parentPath")).toString().split(QLatin1Char('/')).size()));
            if (!row->update())
                m_hv.handleDatabaseError(QStringLiteral("halvaneProcessor.overridesApply"),
                                         QStringLiteral("setting \"") + row->column(QStringLiteral("name")).toString()
                                             + QStringLiteral("\" to use ") + label);
            run.printMessage(key, QStringLiteral("Sign \"") + itemKey + QStringLiteral("\" with ") + label);
            break;
        }
        // Another type leaves the row as it is and prints no message.
        default:
            break;
        }
        row->close();
    }
    return QStringLiteral("0:Overrides Applied");
}

} // namespace kxhelper::checks
