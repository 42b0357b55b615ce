// The row "bundleStructure": the layout that signing and distribution need.
// Only Contents (and the Finder's .DS_Store) in the bundle's top folder;
// Contents, Resources and MacOS as real folders named in exact case; no
// hidden items; one identifier per bundle; only code and links in MacOS
// folders; nothing loose in a Contents folder but Info.plist and PkgInfo.
//
// Sets contentsFolder, resourcesFolder and macOSFolder as far as it gets, for
// the Info.plist, icon and executables rows of the same run.
#include "app/document/preflight/kx4CheckingThread.h"

#include "shared/bundle/gui/halvaneLight.h"

#include "shared/bridge/Bundle.h"
#include "shared/document/DocumentSourceApplication.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/LetterCase.h"

#include "platform/core/RuntimeException.h"
#include "platform/core/SQLiteDatabase.h"
#include "platform/core/SQLiteRowSet.h"

#include <utility>

namespace {

const QString kBundleStructureFunction = QStringLiteral("kx4CheckingThread.checkBundleStructure");

// A query of the inventory; a failed one ends the check and the run.
std::unique_ptr<kx::SQLiteRowSet> selectRows(const halvaneLight& inventory, const QString& sql,
                                             const QList<kx::Variant>& values = {})
{
    kx::SQLiteDatabase* database = inventory.database();
    if (!database)
        throw kx::NilObjectException(QStringLiteral("kx4CheckingThread.checkBundleStructure: no bundle inventory"));
    std::unique_ptr<kx::SQLiteRowSet> rows = database->select(sql, values);
    if (!rows)
        throw kx::DatabaseException(database->errorMessage());
    return rows;
}

// A bundle name as literal text in a LIKE pattern whose escape is "\".
QString likeLiteral(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return escaped;
}

// Where a stray item of a Contents folder belongs.
QString destinationFor(qint64 itemType, const QString& name)
{
    if (itemType != 4 && itemType != 1)
        return QStringLiteral("the \"Resources\" folder");
    const QString extension = Tarnkit::nameExtension(name);
    if (Tarnkit::sameText(extension, QStringLiteral("PlugIn")))
        return QStringLiteral("the \"Plugins\" folder");
    if (Tarnkit::sameText(extension, QStringLiteral("framework")) || Tarnkit::sameText(extension, QStringLiteral("dylib")))
        return QStringLiteral("the \"Frameworks\" folder");
    return QStringLiteral("either the \"MacOS\" or \"Helpers\" folders");
}

} // namespace

void kx4CheckingThread::checkBundleStructure()
{
    assembleHVL();
    const std::shared_ptr<kestrixDocument> doc = document();
    if (!doc || !doc->sourceApp)
        throw kx::NilObjectException(QStringLiteral("kx4CheckingThread.checkBundleStructure: no source application"));
    const kx::FileItem source = doc->sourceApp->file();
    const halvaneLight& inventory = *hvl;
    // A folder of the inventory as messages show it ("Sample.app/Contents/").
    const auto shownFolder = [&inventory](const QString& parentPath) { return inventory.displayPath(parentPath, {}); };

    if (doc->sourceApp->isAppBundle()) {
        // The one Contents folder, named exactly so or, as the platform's
        // volumes find it, in other letter case; any second spelling of it
        // (which those volumes cannot hold) is just another stray item.
        const QString contentsName = source.childIgnoringCase(QStringLiteral("Contents")).name();
        const int count = source.count();
        for (int index = 0; index < count; ++index) {
            const kx::FileItem item = source.childAt(index);
            if (item.isNull())
                continue;
            const QString name = item.name();
            if (name == contentsName) {
                contentsFolder = item;
                continue;
            }
            if (Tarnkit::sameText(name, QStringLiteral(".DS_store")))
                continue;
            addError(QStringLiteral("The item \"") + name.trimmed() + QStringLiteral("\" cannot be in the root of the bundle."),
                     QStringLiteral("Please delete this file from the bundle."), FindingLevel::stop,
                     kBundleStructureFunction);
        }
        if (!validateFolderItem(contentsFolder, true, QStringLiteral("Contents"), true, QString()))
            return;
        resourcesFolder = contentsFolder.childIgnoringCase(QStringLiteral("Resources"));
        if (!validateFolderItem(resourcesFolder, true, QStringLiteral("Resources"), true, QStringLiteral("Contents")))
            return;
        macOSFolder = contentsFolder.childIgnoringCase(QStringLiteral("MacOS"));
        if (!validateFolderItem(macOSFolder, true, QStringLiteral("MacOS"), true, QStringLiteral("Contents")))
            return;
        log(kBundleStructureFunction, QStringLiteral("Bundle Structure seems okay, Contents, Resources & MacOS folders"));
    }

    // Hidden items; those that never belong in a signed bundle (.DS_Store,
    // .git…) are the wrap's to remove and are not mentioned.
    {
        auto rows = selectRows(inventory,
                               QStringLiteral("SELECT * FROM files WHERE files.name LIKE '.%' AND files.attribs <> 16 ;"));
        for (; !rows->atEnd(); rows->moveNext()) {
            const QString shown = inventory.displayPath(rows->column(QStringLiteral("parentPath")).toString(),
                                                        rows->column(QStringLiteral("name")).toString());
            addError(QLatin1Char('"') + shown + QStringLiteral("\" is a hidden item"),
                     QStringLiteral("If wrapping fails consider deleting this item, as code sign doesn't like hidden files."),
                     FindingLevel::note, kBundleStructureFunction);
        }
        rows->close();
    }

    // Bundle identifiers, innermost bundles (highest ids) first.
    QList<std::pair<QString, qint64>> bundles;
    {
        auto rows = selectRows(inventory, QStringLiteral("SELECT id, name, parentPath, actualPath FROM files WHERE "
                                                         "itemtype=1 ORDER BY files.ID DESC;"));
        bundleIDs = kx::Dictionary();
        QString mainIdentifier;
        if (const kx::ns::Ref<Foundation::Bundle> main = Foundation::Bundle::bundleWithPath(source.nativePath()))
            mainIdentifier = main->bundleIdentifier();
        if (!mainIdentifier.isEmpty())
            bundleIDs.setValue(mainIdentifier, QStringLiteral("Main Bundle"));
        for (; !rows->atEnd(); rows->moveNext()) {
            if (!yieldPoint())
                return;
            const qint64 id = rows->columnAt(0).toInt64();
            if (id == 0)
                continue;
            const QString name = rows->columnAt(1).toString();
            const QString actualPath = rows->columnAt(3).toString();
            bundles.append({name, id});
            const kx::ns::Ref<Foundation::Bundle> bundle = Foundation::Bundle::bundleWithPath(actualPath);
            if (!bundle) {
                addError(QStringLiteral("Unable to load the bundle \"") + actualPath + QLatin1Char('"'), QString(),
                         FindingLevel::caution, kBundleStructureFunction);
                continue;
            }
            const QString identifier = bundle->bundleIdentifier();
            const QString shown = inventory.displayPath(rows->columnAt(2).toString(), name);
            if (bundleIDs.hasKey(identifier)) {
                addError(QStringLiteral("Duplicate Bundle Identifier \"") + identifier + QLatin1Char('"'),
                         QLatin1Char('"') + bundleIDs.value(identifier).toString() + QStringLiteral("\" and \"") + shown
                             + QLatin1Char('"'),
                         FindingLevel::caution, kBundleStructureFunction);
            } else {
                log(kBundleStructureFunction, QStringLiteral("Bundle ID: \"") + identifier + QStringLiteral("\" at ") + shown);
                bundleIDs.setValue(identifier, shown);
            }
        }
        rows->close();
        bundles.append({source.name(), 0});
    }

    // Plain files in the MacOS folder of each bundle (code and links only).
    const QString plainFiles = QStringLiteral(
        "SELECT name, parentPath FROM files WHERE itemType = 8 AND bundleID = ? AND actualPath LIKE ? ESCAPE '\\';");
    for (const auto& [name, id] : std::as_const(bundles)) {
        if (!yieldPoint())
            return;
        auto rows = selectRows(inventory, plainFiles,
                               {id, QLatin1Char('%') + likeLiteral(name) + QStringLiteral("/Contents/MacOS/%")});
        for (; !rows->atEnd(); rows->moveNext()) {
            addError(QLatin1Char('"') + rows->columnAt(0).toString()
                         + QStringLiteral("\" should be in the Resources folder, not \"MacOS\"."),
                     shownFolder(rows->columnAt(1).toString()), FindingLevel::caution, kBundleStructureFunction);
        }
        rows->close();
    }

    // Items lying directly in a Contents folder.
    {
        auto rows = selectRows(inventory, QStringLiteral("SELECT * FROM files WHERE files.parentPath LIKE '%Contents/' "
                                                         "AND files.itemType <> 0 AND files.attribs <> 16;"));
        for (; !rows->atEnd(); rows->moveNext()) {
            const QString name = rows->column(QStringLiteral("name")).toString();
            if (Tarnkit::sameText(name, QStringLiteral("Info.plist")) || Tarnkit::sameText(name, QStringLiteral("PkgInfo")))
                continue;
            addError(QLatin1Char('"') + name + QStringLiteral("\" should not be in the \"")
                         + shownFolder(rows->column(QStringLiteral("parentPath")).toString()) + QStringLiteral("\" folder"),
                     QStringLiteral("Move this item to ")
                         + destinationFor(rows->column(QStringLiteral("itemType")).toInt64(), name) + QLatin1Char('.'),
                     FindingLevel::caution, kBundleStructureFunction);
        }
        rows->close();
    }
}
