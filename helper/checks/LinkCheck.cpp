/*
 * Tests links from two sides. The scan-wide check runs two passes, first symbolic links that lead
 * out of the scanned item, then files that may be aliases, and puts findings on their rows as a
 * log entry plus an attribute. The single-link check compares one expected path with the files
 * table and proposes a fix. Nothing on disk is changed.
 */
#include "helper/checks/LinkCheck.h"

#include "helper/checks/ItemMarks.h"
#include "helper/checks/LinkDestination.h"
#include "helper/scan/halvaneProcessor.h"

#include "platform/core/SQLiteDatabase.h"
#include "platform/core/SQLiteRowSet.h"
#include "platform/system/UniformTypes.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/NativeWorkspace.h"

#include <QFileInfo>

namespace kxhelper::checks {

namespace {
const QString kAliasType = QStringLiteral("com.apple.alias-file");
} // namespace

// A failed query in the first pass has already been reported, and the alias pass is then skipped.
// Findings alone don't stop it.
void LinkCheck::checkSymlinks()
{
    if (checkLinksLeavingScan())
        checkAliases();
}

// Pass 1. A link that already carries a finding is not looked at again.
bool LinkCheck::checkLinksLeavingScan()
{
    // The inner join leaves just the rows with an attribute of type 1, the link's stored
    // destination.
    auto rows = m_hv.data->select(QStringLiteral(
        "SELECT files.id, files.parentPath, files.name, attributes.value FROM files "
        "JOIN attributes ON attributes.itemID = files.id WHERE attributes.typeID = 1 AND files.status = 0 ORDER BY files.id"));
    if (!rows) {
        m_hv.handleDatabaseError(QStringLiteral("halvaneProcessor.checkSymlinks"), {});
        return false;
    }
    // A scanned folder must keep its links inside itself; for a single
    // executable the folder that holds it is the scanned place.
    const bool rootIsFolder = QFileInfo(m_hv.rootPath + m_hv.rootName).isDir();
    for (; !rows->atEnd(); rows->moveNext()) {
        const QString path = rows->column(QStringLiteral("parentPath")).toString()
                             + rows->column(QStringLiteral("name")).toString();
        // The stored destination may be relative, so it is resolved against the link's full path
        // before the test. Under "/Apps/Foo.app", a link in Contents with "../../Bar" resolves to
        // "/Apps/Bar" and is reported.
        const QString destination = resolveLinkDestination(m_hv.rootPath + path,
                                                           rows->column(QStringLiteral("value")).toString());
        if (liesInsideScan(destination, m_hv.rootPath, m_hv.rootName, rootIsFolder))
            continue;
        const qint64 id = rows->column(QStringLiteral("id")).toInt64();
        m_hv.scanLogAppend(halvaneProcessor::statusCodesign, QStringLiteral("Links outside bundle ") + destination, path, id);
        m_hv.itemAttributeAdd(id, halvaneProcessor::attributeFileList, QStringLiteral("Invalid SymLink"));
    }
    rows->close();
    return true;
}

// Pass 2. "data" is the file tool's word for content it does not recognise,
// which is how it sees a Finder alias.
void LinkCheck::checkAliases()
{
    auto rows = m_hv.data->select(QStringLiteral("SELECT * FROM files WHERE displayType = 'data' AND action = 0 ORDER BY id"));
    if (!rows) {
        m_hv.handleDatabaseError(QStringLiteral("halvaneProcessor.checkSymlinks"), {});
        return;
    }
    // Leaves before the workspace is requested, so a scan without such files never needs it.
    if (rows->atEnd())
        return;
    const AppKit::Workspace& workspace = AppKit::startedWorkspace("halvaneProcessor.checkSymlinks");
    for (; !rows->atEnd(); rows->moveNext()) {
        const QString path = rows->column(QStringLiteral("parentPath")).toString()
                             + rows->column(QStringLiteral("name")).toString();
        const QString type = workspace.typeOfFile(m_hv.rootPath + path);
        rows->edit();
        rows->setColumn(QStringLiteral("displayType"), kx::system::uti::description(type));
        rows->update();
        if (Tarnkit::sameText(type, kAliasType)) {
            const qint64 id = rows->column(QStringLiteral("id")).toInt64();
            m_hv.scanLogAppend(halvaneProcessor::statusCodesign, QStringLiteral("Use a Symbolic Link instead of an Alias"), path, id);
            m_hv.itemAttributeAdd(id, halvaneProcessor::attributeFileList, QStringLiteral("Use Symbolic link instead"));
        }
    }
    rows->close();
}

void LinkCheck::symlinkValidate(const QString& path, const QString& destination)
{
    // parentPath is stored with its trailing slash, so "Foo.framework/Versions/Current" splits
    // into "Foo.framework/Versions/" and "Current".
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    const QString folder = path.left(slash + 1);
    const QString description = QStringLiteral("SymLink \u25B8 \"") + destination + QStringLiteral("\".");

    // The outer join also returns an item that is no link, with a null destination, and a
    // replacement is then proposed. An inner join would make it look missing and ask for an
    // addition.
    auto rows = m_hv.data->select(QStringLiteral(
        "SELECT files.*, attributes.value FROM files LEFT OUTER JOIN attributes "
        "ON attributes.itemID = files.id AND attributes.typeID = 1 WHERE files.parentPath = ? AND files.name = ? ORDER BY files.id"),
        {folder, name});
    if (!rows) {
        m_hv.handleDatabaseError(QStringLiteral("halvaneProcessor.symlinkValidate"), {});
        return;
    }
    QString fix;
    if (rows->atEnd()) {
        fix = QStringLiteral("Add ") + description;
    } else if (!Tarnkit::sameText(rows->column(QStringLiteral("value")).toString(), destination)) {
        fix = QStringLiteral("Replace with ") + description;
        // If a folder sits where the link belongs, everything in it is ignored too.
        ItemMarks(m_hv).itemMarkForIgnore(path, fix);
    }
    rows->close();
    // An empty fix means the link is right and nothing is logged; -1 stands for no row.
    if (!fix.isEmpty())
        m_hv.scanLogAppend(halvaneProcessor::statusAdd, fix, path, -1);
}

} // namespace kxhelper::checks
