/*
 * Checks how bundles in the scan database are laid out and records the findings in their rows, the
 * scan log and item attributes. checkPotentialBundle decides whether a folder is an executable
 * bundle or a package; checkBundle follows one bundle from its top level to its main executable
 * and then claims its resources and nested code. An early return there leaves the later steps,
 * claiming included, undone. Paths are joined from parentPath and name, so parentPath has to end
 * in a slash unless it is empty. Rows looked up here are closed here, while the caller's row stays
 * open.
 */
#include "helper/checks/BundleCheck.h"

#include "helper/checks/ItemMarks.h"
#include "helper/checks/NestedCodeClaim.h"
#include "helper/scan/halvaneProcessor.h"
#include "helper/scan/halvanePropertyList.h"

#include "platform/core/SQLiteDatabase.h"
#include "platform/core/SQLiteRowSet.h"
#include "shared/kit/LetterCase.h"

namespace kxhelper::checks {

namespace {


QString pathOf(const kx::SQLiteRowSet& row)
{
    return row.column(QStringLiteral("parentPath")).toString() + row.column(QStringLiteral("name")).toString();
}

// The number of "/"-separated fields, the empty one after a trailing "/" included.
qint64 fieldCount(const QString& parentPath)
{
    // "App.app/Contents/PlugIns/" gives 4: three names and the empty last field.
    return parentPath.split(QLatin1Char('/')).size();
}

} // namespace

// The folder counts as executable only if three things hold: Contents/MacOS is a folder,
// Info.plist names a CFBundleExecutable, and that file has a row. If one fails, the row gets
// itemType 2 instead of 3.
void BundleCheck::checkPotentialBundle(kx::SQLiteRowSet& row, const QString& name)
{
    const QString parentPath = row.column(QStringLiteral("parentPath")).toString();
    const QString path = parentPath + name;
    const QString macOS = path + QStringLiteral("/Contents/MacOS");

    bool executable = false;
    if (folderValidate(macOS)) {
        const auto plist = m_hv.plistOpen(path + QStringLiteral("/Contents/Info.plist"));
        const QString executableName = plist->data.lookup(QStringLiteral("CFBundleExecutable"), QString()).toString();
        if (!executableName.isEmpty()) {
            auto found = m_hv.itemFindCore(macOS + QLatin1Char('/') + executableName);
            executable = bool(found);
            if (found)
                found->close();
        }
    }
    if (executable)
        m_hv.run.printPlain(name + QStringLiteral(" appears to be an executable bundle."));

    row.edit();
    row.setColumn(QStringLiteral("itemType"), executable ? 3 : 2);
    if (executable)
        row.setColumn(QStringLiteral("nestedDepth"), fieldCount(parentPath));
    if (!row.update())
        m_hv.handleDatabaseError(QStringLiteral("Updating bundle to be a Package"), {});
}

void BundleCheck::checkBundle(kx::SQLiteRowSet& row, const QString& name)
{
    const QString bundle = row.column(QStringLiteral("parentPath")).toString() + name;
    const qint64 bundleID = row.column(QStringLiteral("id")).toInt64();
    ItemMarks marks(m_hv);

    // Top level: Contents, and nothing else.
    QString contents;
    for (const QString& line : m_hv.itemsInFolder(bundle)) {
        const QStringList fields = line.split(m_hv.kSep);
        const QString entry = fields.value(0);
        // A Contents entry whose third field is zero, absent or not a number is marked for
        // deletion like a stray item, since toLongLong() then gives 0, and the check ends at the
        // missing-folder entry below.
        if (Tarnkit::sameText(entry, QStringLiteral("Contents")) && fields.value(2).toLongLong() > 0)
            contents = bundle + QStringLiteral("/Contents");
        else
            marks.itemMarkForDeletion(bundle + QLatin1Char('/') + entry, fields.value(1).toLongLong(),
                                      QStringLiteral("Codesign; Shouldn't be here"));
    }
    if (contents.isEmpty()) {
        m_hv.scanLogAppend(halvaneProcessor::statusCodesign, QStringLiteral("Missing \"Contents\" folder"), bundle, bundleID);
        return;
    }

    const auto plist = m_hv.plistOpen(contents + QStringLiteral("/Info.plist"));

    // A bundle without a MacOS folder is not logged as a problem: it becomes a package, itemType
    // 2, and needs no executable.
    if (!folderValidate(contents + QStringLiteral("/MacOS"))) {
        row.edit();
        row.setColumn(QStringLiteral("itemType"), 2);
        if (!row.update())
            m_hv.handleDatabaseError(QStringLiteral("Updating bundle to be a Package"), {});
        return;
    }

    // Runs before the executable is looked up, so its findings are logged even if the checks below
    // end early.
    checkFolderForNonExecutables(contents + QStringLiteral("/MacOS/"));

    const QString executableName = plist->data.lookup(QStringLiteral("CFBundleExecutable"), QString()).toString();
    if (executableName.isEmpty()) {
        m_hv.scanLogAppend(halvaneProcessor::statusCodesign, QStringLiteral("Missing key \"CFBundleExecutable\"."),
                           contents + QStringLiteral("/Info.plist"), bundleID);
        return;
    }

    const QString macOS = contents + QStringLiteral("/MacOS/");
    auto executable = m_hv.itemFindCore(macOS + executableName);
    if (!executable) {
        m_hv.scanLogAppend(halvaneProcessor::statusCodesign,
                           QStringLiteral("Missing \"") + executableName + QStringLiteral("\" Mach-O file"), macOS,
                           bundleID);
        return;
    }

    const qint64 executableID = executable->column(QStringLiteral("id")).toInt64();
    // A wrong type is only logged; the file is still taken as the bundle's executable below.
    if (!Tarnkit::sameText(executable->column(QStringLiteral("displayType")).toString(),
                           QStringLiteral("Mach-O Executable")))
        m_hv.scanLogAppend(halvaneProcessor::statusWarning, QStringLiteral("Should be a Mach-O executable"), macOS + executableName,
                           executableID);

    // Has to come before the update below, which overwrites action with 1.
    if (executable->column(QStringLiteral("action")).toInt64() == 8) {
        m_hv.resultCode = -25;
        m_hv.scanLogAppend(halvaneProcessor::statusWarning,
                           QStringLiteral("Executable \"") + executableName + QStringLiteral("\" will be deleted!"),
                           macOS, bundleID);
    }

    // Read before the executable's row is edited and closed, because the bundle's row takes the
    // same value.
    const QString architectures = executable->column(QStringLiteral("architectures")).toString();
    bool written = true;
    executable->edit();
    executable->setColumn(QStringLiteral("bundleID"), bundleID);
    executable->setColumn(QStringLiteral("action"), 1);
    written = executable->update() && written;

    row.edit();
    row.setColumn(QStringLiteral("architectures"), architectures);
    // update() stands left of && so that the bundle's row is written even if the executable's
    // update failed; one report below covers both.
    written = row.update() && written;

    // Equal only when parentPath is empty, so this is an outermost bundle, whose architectures are
    // also kept on the processor.
    if (bundle == name)
        m_hv.bundleArchitecture = architectures;
    executable->close();
    if (!written)
        m_hv.handleDatabaseError(QStringLiteral("halvaneProcessor.checkBundle"), {});

    // The bundle claims its Resources folder.
    const QString resources = contents + QStringLiteral("/Resources");
    if (auto folder = m_hv.itemFindCore(resources)) {
        if (folder->column(QStringLiteral("itemType")).toInt64() != 1)
            m_hv.scanLogAppend(halvaneProcessor::statusWarning, QStringLiteral("Should be a folder"), resources,
                               folder->column(QStringLiteral("id")).toInt64());
        // The mark is removed even when the row has another item type and the warning was logged.
        m_hv.itemAttributeRemove(folder->column(QStringLiteral("id")).toInt64(), halvaneProcessor::attributeUnclaimedResources);
        folder->close();
    }

    NestedCodeClaim claim(m_hv);
    claim.bundleGatherLanguages(bundleID, resources);
    claim.bundleGatherNestedExecutables(bundle, bundleID, true);
    claim.bundleGatherNestedFiles(bundle, bundleID, true);
}

// False both for a path without a row and for one that isn't a folder.
bool BundleCheck::folderValidate(const QString& path)
{
    auto row = m_hv.itemFindCore(path);
    if (!row)
        return false;
    const bool folder = Tarnkit::sameText(row->column(QStringLiteral("displayType")).toString(),
                                          halvaneProcessor::kTypeFolder());
    row->close();
    return folder;
}

// Returns the row's id, or 0 when the path has no row or its type differs from displayType.
qint64 BundleCheck::itemValidate(const QString& path, const QString& displayType)
{
    const QString wantedName = path.section(QLatin1Char('/'), -1);
    auto row = m_hv.itemFindCore(path);
    if (!row)
        return 0;
    qint64 result = row->column(QStringLiteral("id")).toInt64();
    if (!Tarnkit::sameText(row->column(QStringLiteral("displayType")).toString(), displayType)) {
        m_hv.scanLogAppend(halvaneProcessor::statusWarning, QStringLiteral("Should be \"") + displayType + QLatin1Char('"'), path,
                           result);
        result = 0;
    }
    // The row found may be spelled differently from the path: if "Info.plist" was wanted and the
    // row says "info.plist", a name-case fix to the wanted spelling is requested.
    if (row->column(QStringLiteral("name")).toString() != wantedName)
        m_hv.itemFix(path, result, halvaneProcessor::fixNameCase, wantedName);
    row->close();
    return result;
}

void BundleCheck::checkFolderForNonExecutables(const QString& folder)
{
    const QString parentPath = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    // Matches parentPath exactly, so items in subfolders are not visited; rows with action 8 or
    // above are left out.
    auto rows = m_hv.data->select(QStringLiteral("SELECT * FROM files WHERE parentPath = ? AND action < 8 ORDER BY id"),
                                  {parentPath});
    if (!rows) {
        m_hv.handleDatabaseError(QStringLiteral("halvaneProcessor.checkFolderForNonExecutables"), {});
        return;
    }
    for (; !rows->atEnd(); rows->moveNext()) {
        const qint64 itemType = rows->column(QStringLiteral("itemType")).toInt64();
        // These item types may stay in the folder; a row with another one, such as 0, is reported.
        if (itemType == -1 || itemType == 1 || itemType == 2 || itemType == 3 || itemType == -4)
            continue;
        const qint64 id = rows->column(QStringLiteral("id")).toInt64();
        m_hv.scanLogAppend(halvaneProcessor::statusCodesign, QStringLiteral("Can't be here"), pathOf(*rows), id);
        m_hv.itemAttributeAdd(id, halvaneProcessor::attributeFileList, QStringLiteral("Can't be here"));
    }
    rows->close();
}

} // namespace kxhelper::checks
