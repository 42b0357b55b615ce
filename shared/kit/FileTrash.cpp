// Trashing. The platform's Trash moves the item within its volume; when it
// refuses, the Finder is asked by script. The Finder gives no path back, so the
// item is followed by its file identity (device and inode, as a file reference
// URL follows it): still at its place means the Finder did nothing.
#include "shared/kit/FileOperations.h"

#include "platform/core/CLocale.h"
#include "shared/kit/FileNames.h"
#include "shared/kit/FinderActions.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/NativeRunningApplication.h"

#include "platform/foundation/AppleScript.h"
#include "platform/system/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cstring>

namespace Tarnkit {

namespace {

struct FileReference {
    dev_t device = 0;
    ino_t inode = 0;
    bool valid = false;
};

FileReference referenceOf(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return {status.st_dev, status.st_ino, true};
}

bool refersTo(const FileReference& reference, const QString& path)
{
    const FileReference other = referenceOf(path);
    return reference.valid && other.valid && other.device == reference.device && other.inode == reference.inode;
}

// Where the referenced item is now: its old place, or an entry of its Trash.
QString currentPath(const FileReference& reference, const QString& original)
{
    if (refersTo(reference, original))
        return original;
    const auto trash = kx::system::Trash::folderFor(original);
    if (!trash)
        return {};
    const QStringList names = QDir(*trash).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                     | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString candidate = *trash + QLatin1Char('/') + name;
        if (refersTo(reference, candidate))
            return candidate;
    }
    return {};
}

QString finderTrashScript(const QString& path, const QString& applicationName)
{
    const QChar cr(13);
    return QStringList{QStringLiteral("Tell Application \"Finder\""),
                       QStringLiteral("activate"),
                       QStringLiteral("move posix file ") + kx::ns::AppleScript::stringLiteral(path)
                           + QStringLiteral(" to the Trash"),
                       QStringLiteral("End Tell"),
                       QString(),
                       QStringLiteral("Tell application ") + kx::ns::AppleScript::stringLiteral(applicationName),
                       QStringLiteral("activate"),
                       QStringLiteral("End Tell")}
        .join(cr);
}

} // namespace

kx::FileItem moveToTrash(const kx::FileItem& item, QString& error)
{
    requireItem(item, "Tarnkit.moveToTrash");
    const QString path = item.nativePath();
    // A refusal a test asks for, as the file manager and the Finder would give it.
    if (const int fault = kx::FileItem::injectedFault(QStringLiteral("remove"), path)) {
        error = kx::systemErrorText(fault);
        return {};
    }
    const FileReference reference = referenceOf(path);
    if (const auto trashed = kx::system::Trash::moveToTrash(path))
        return kx::FileItem(*trashed);

    const QString script = finderTrashScript(path, AppKit::RunningApplication::currentApplication()->localizedName());
    QString answer;
    if (appleScriptExecute(script, answer) != 0) {
        error = answer;
        return {};
    }
    const QString now = currentPath(reference, path);
    if (sameText(now, path)) {
        error = QStringLiteral("Operation aborted");
        return {};
    }
    // The Finder said it moved the item, but it is not in the Trash: there is
    // no item to give back, and the caller must not take this for success.
    if (now.isEmpty()) {
        error = QStringLiteral("The Finder moved the item, but it cannot be found in the Trash");
        return {};
    }
    return kx::FileItem(now);
}

} // namespace Tarnkit
