// The row "symLinks": every symbolic link of the bundle and its additions.
// A signed application must keep working on another machine and at another
// place, so links must be readable, not blank, relative, resolvable, and lead
// to an item of the application itself. Links that pass get a log line.
#include "app/document/preflight/kx4CheckingThread.h"

#include "shared/bundle/gui/halvaneLight.h"

#include "shared/bridge/FileManager.h"
#include "shared/kit/LetterCase.h"

#include "platform/core/RuntimeException.h"
#include "platform/core/SQLiteDatabase.h"
#include "platform/core/SQLiteRowSet.h"
#include "platform/foundation/Url.h"

namespace {

// Takes the inventory's link rows in order of parent path and puts each through a chain of tests:
// read the target text, blank, absolute, resolve, reach, then look the resolved path up in the
// same inventory. The first test that fails records a finding and moves on to the next link, so a
// link gets at most one. A blank target is a caution, the other failures are stops. A missing
// database or a failed query throws instead, and ends the check.
const QString kSymlinksFunction = QStringLiteral("kx4CheckingThread.checkSymlinks");

// Turns a null database into an exception, so that the caller can work with a reference. The
// database stays with the inventory and must not be used after it.
kx::SQLiteDatabase& inventoryDatabase(const halvaneLight& inventory)
{
    kx::SQLiteDatabase* database = inventory.database();
    if (!database)
        throw kx::NilObjectException(QStringLiteral("kx4CheckingThread.checkSymlinks: no bundle inventory"));
    return *database;
}

// The path with every symbolic link in it resolved; the path itself when it
// cannot be resolved.
QString resolvedPath(const QString& path)
{
    return kx::ns::Url::fileURLWithPath(path)->URLByResolvingSymlinksInPath()->path();
}

} // namespace

void kx4CheckingThread::checkSymlinks()
{
    assembleHVL();
    const halvaneLight& inventory = *hvl;
    kx::SQLiteDatabase& database = inventoryDatabase(inventory);

    auto links = database.select(QStringLiteral("SELECT * FROM files WHERE files.itemtype = ") + QString::number(7)
                                 + QStringLiteral(" ORDER BY files.parentPath;"));
    // Null means the query failed. A bundle without links gives a result that is at its end at
    // once, so the loop does not run and the row gets no finding.
    if (!links)
        throw kx::DatabaseException(database.errorMessage());

    // Resolved paths are real paths, the inventory holds paths as the
    // application was opened: reached through a linked folder, a target
    // inside it resolves below the real folder, which is mapped back.
    const QString listedRoot = inventory.bundle().nativePath();
    // Say the application was opened as /Apps/My.app and /Apps links to /Data/Apps: realRoot is
    // then /Data/Apps/My.app, and a target resolved to /Data/Apps/My.app/Contents/A is looked up
    // as /Apps/My.app/Contents/A.
    const QString realRoot = resolvedPath(listedRoot);
    const auto asListed = [&](const QString& resolved) {
        if (realRoot == listedRoot)
            return resolved;
        if (resolved == realRoot)
            return listedRoot;
        // The added slash keeps a sibling such as /Data/Apps/My.app2 from counting as inside. The
        // part taken by mid still begins with that slash, so the two pieces join without another.
        if (resolved.startsWith(realRoot + QLatin1Char('/')))
            return listedRoot + resolved.mid(realRoot.size());
        // A path outside the application stays as it is, finds no row below and is named in the
        // finding.
        return resolved;
    };

    const QString lookup = QStringLiteral("SELECT id FROM files WHERE actualPath = ?;");
    Foundation::FileManager* manager = Foundation::FileManager::defaultManager();
    for (; !links->atEnd(); links->moveNext()) {
        if (!yieldPoint())
            return;
        const QString actualPath = links->column(QStringLiteral("actualPath")).toString();
        const QString shown = inventory.displayPath(links->column(QStringLiteral("parentPath")).toString(),
                                                    links->column(QStringLiteral("name")).toString());

        kx::ns::Ref<kx::ns::Error> error;
        // This reads the text stored in the link without following it, so a link to a missing item
        // still gets through here and is caught by the reachability test.
        const std::optional<QString> target = manager->destinationOfSymbolicLinkAtPath(actualPath, &error);
        if (!target) {
            addError(QStringLiteral("Unable to validate the Symlink \"") + shown + QStringLiteral("\"."),
                     error ? error->localizedDescription() : QString(), FindingLevel::stop, kSymlinksFunction);
            continue;
        }
        if (target->isEmpty()) {
            addError(QLatin1Char('"') + shown + QStringLiteral("\" is blank, this may cause problems code signing"),
                     QStringLiteral("Please remove Symbolic Link or update it."), FindingLevel::caution,
                     kSymlinksFunction);
            continue;
        }
        const QString arrow = QLatin1Char('"') + shown + QStringLiteral("\" -> \"") + *target + QLatin1Char('"');
        // Tested before resolving, because an absolute link can resolve well on this machine, even
        // into the application, and would then pass the later tests.
        if (target->startsWith(QLatin1Char('/'))) {
            log(kSymlinksFunction, arrow);
            addError(QLatin1Char('"') + shown + QStringLiteral("\" uses an absolute path to link to \"") + *target
                         + QLatin1Char('"'),
                     QStringLiteral("This will cause problems when running on other machines or if the app is moved, "
                                    "replace the link with one using a realtive path."),
                     FindingLevel::stop, kSymlinksFunction);
            continue;
        }

        const kx::ns::Ref<kx::ns::Url> resolved =
            kx::ns::Url::fileURLWithPath(actualPath)->URLByResolvingSymlinksInPath();
        const QString resolvedText = resolved->path();
        // An unchanged path means that resolving did not lead away from the link itself, so there
        // is no target to test further.
        if (Tarnkit::sameText(resolvedText, actualPath)) {
            addError(arrow, QStringLiteral("Which fails to validate with the OS."), FindingLevel::stop,
                     kSymlinksFunction);
            continue;
        }
        kx::ns::Ref<kx::ns::Error> unreachable;
        // The real path is tested here, before it is mapped back to the listed one for the lookup.
        if (!resolved->checkResourceIsReachableAndReturnError(unreachable)) {
            addError(arrow + QStringLiteral(", which is not valid"),
                     unreachable ? unreachable->localizedDescription() : QString(), FindingLevel::stop,
                     kSymlinksFunction);
            continue;
        }
        const QString inBundle = asListed(resolvedText);
        auto rows = database.select(lookup, {inBundle});
        if (!rows)
            throw kx::DatabaseException(database.errorMessage());
        if (rows->atEnd()) {
            addError(QLatin1Char('"') + shown + QStringLiteral("\" -> \"") + inBundle
                         + QStringLiteral("\", which is outside of the application bundle."),
                     QString(), FindingLevel::stop, kSymlinksFunction);
        } else {
            log(kSymlinksFunction, QStringLiteral("\u2713 ") + arrow);
        }
        rows->close();
    }
    links->close();
}
