// The marks of both passes are one unit: a failure undoes all of them, so a
// run never deletes half of a language selection. A savepoint keeps that
// unit inside whatever transaction the scan database may hold.
#include "helper/edits/LanguageCleaning.h"

#include "helper/edits/EditSupport.h"

#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCleaning.h"

#include "platform/core/SQLiteDatabase.h"
#include "platform/core/SQLiteRowSet.h"

#include "shared/kit/NSMutableDictionary.h"

namespace kxhelper::edits {

namespace {

const QString kSavepoint = QStringLiteral("cleanLanguages");
const QString kPlace = QStringLiteral("App.cleanLanguages");

bool listHolds(const QString& list, const QString& code)
{
    return list.contains(QLatin1Char(' ') + code + QLatin1Char(' '));
}

class LanguageMarker {
public:
    bool mark(kx::SQLiteRowSet& rows, const QString& reason)
    {
        rows.edit();
        rows.setColumn(QStringLiteral("action"), 8);
        rows.setColumn(QStringLiteral("actionValue"), reason);
        if (rows.update())
            return true;
        m_failed = true;
        return false;
    }
    void failed() { m_failed = true; }
    bool hasFailed() const { return m_failed; }

private:
    bool m_failed = false;
};

} // namespace

void cleanLanguages(const EditRun& run)
{
    const auto cleaning = run.document->cleaning();
    const bool removePartials = cleaning->languagePacksRemovePartials();
    const auto info = run.appToProcess->info();
    const QString developmentRegion = info ? info->value(QStringLiteral("CFBundleDevelopmentRegion")).toString() : QString();
    const QString removeList = cleaning->languagePacksRemoveByCode();

    const bool active = removePartials || !removeList.trimmed().isEmpty();
    run.printMessage(QStringLiteral("Language Stripping"),
                     QLatin1String(active ? "YES" : "NO") + QStringLiteral("  clean partials ")
                         + QLatin1String(removePartials ? "YES" : "NO") + QStringLiteral("  ") + removeList);
    if (!active)
        return;

    QString keepList = QLatin1Char(' ') + kxdCleaning::languageCodeClean(developmentRegion) + QLatin1Char(' ')
                       + QStringLiteral(" Base ");
    kx::SQLiteDatabase* database = run.scanData ? run.scanData : (run.scanDatabase ? run.scanDatabase() : nullptr);
    if (!database)
        return;

    const QString bundleName = run.appToProcess->file().name();
    const QString resourcesPath = bundleName + QStringLiteral("/Contents/Resources/");
    const QString contentsPrefix = bundleName + QStringLiteral("/Contents");
    LanguageMarker marker;
    database->savepoint(kSavepoint);

    auto primary = database->select(QStringLiteral("SELECT id, parentPath, name, action, actionValue FROM files "
                                                   "WHERE parentPath = ? AND name LIKE '%.lproj' ORDER BY name ASC"),
                                    {resourcesPath});
    if (!primary)
        marker.failed();
    for (; primary && !primary->atEnd(); primary->moveNext()) {
        const QString name = primary->column(QStringLiteral("name")).toString();
        const QString code = kxdCleaning::languageCodeClean(name);
        if (listHolds(removeList, code)) {
            marker.mark(*primary, QStringLiteral("Selected for removal"));
        } else {
            run.printMessage(QStringLiteral("primary"),
                             code + QStringLiteral("    ") + primary->column(QStringLiteral("parentPath")).toString() + name);
            keepList += QLatin1Char(' ') + code + QLatin1Char(' ');
        }
    }
    if (primary)
        primary->close();

    const bool protectHelpBooks = cleaning->languagePacksProtectAppleHelpBooks();
    auto nested = marker.hasFailed()
                      ? nullptr
                      : database->select(QStringLiteral("SELECT id, parentPath, name, action, actionValue FROM files "
                                                        "WHERE parentPath <> ? AND name LIKE '%.lproj' ORDER BY name ASC"),
                                         {resourcesPath});
    if (!nested)
        marker.failed();
    for (; nested && !nested->atEnd(); nested->moveNext()) {
        const QString name = nested->column(QStringLiteral("name")).toString();
        const QString code = kxdCleaning::languageCodeClean(name);
        const QString path = nested->column(QStringLiteral("parentPath")).toString() + name;
        const QString shortPath = removeFirstText(path, contentsPrefix);
        if (protectHelpBooks && path.contains(QStringLiteral(".help/Contents/Resources/")))
            run.printMessage(QStringLiteral("keep"), shortPath);
        else if (listHolds(removeList, code))
            marker.mark(*nested, QStringLiteral("Selected for removal"));
        else if (listHolds(keepList, code))
            run.printMessage(QStringLiteral("keep"), shortPath);
        else if (removePartials)
            marker.mark(*nested, QStringLiteral("Partial translation"));
    }
    if (nested)
        nested->close();

    if (marker.hasFailed() || database->hasError()) {
        if (run.handleDatabaseError)
            run.handleDatabaseError(kPlace, QString());
        database->rollbackTo(kSavepoint);
        database->release(kSavepoint);
    } else {
        database->release(kSavepoint);
    }
}

} // namespace kxhelper::edits
