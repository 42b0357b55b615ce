/*
 * Expands tildes, deletes items and reports failed property-list saves. Deletion picks its route
 * from option bits, and both ways into the Trash end in one local function, so they report failure
 * alike. The save gets a callback that prints one line for each failed step it is told of.
 */
#include "helper/HelperKit.h"

#include "helper/HelperOutput.h"

#include "shared/kit/NSDictionary.h"
#include "shared/kit/FileOperations.h"

#include "platform/system/HeldFolder.h"
#include "platform/system/StandardFolders.h"

#include <QDir>

#include <pwd.h>

namespace Tarnkit {

QString expandTildeInPath(const QString& path)
{
    if (!path.startsWith(QLatin1Char('~')))
        return path;
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    // For "~build/out" slash is 6, so user is "build" and rest is "/out"; for a lone "~" slash is
    // -1, mid takes all that follows, and user is empty.
    const QString user = path.mid(1, slash < 0 ? -1 : slash - 1);
    const QString rest = slash < 0 ? QString() : path.mid(slash);
    QString home;
    if (user.isEmpty()) {
        home = kx::system::folders::home();
    } else {
        const struct passwd* entry = getpwnam(user.toLocal8Bit().constData());
        if (!entry)
            return path; // no such user: as the system's expansion does
        home = QString::fromLocal8Bit(entry->pw_dir);
    }
    // A non-empty rest begins with "/", so a slash left on home would be doubled. A home of just
    // "/" is kept here and dropped at the join instead: "/" with "/out" gives "/out".
    while (home.size() > 1 && home.endsWith(QLatin1Char('/')))
        home.chop(1);
    return rest.isEmpty() ? home : (home == QStringLiteral("/") ? rest : home + rest);
}

namespace {

bool trash(const kx::FileItem& item, QString& error)
{
    QString reason;
    if (!moveToTrash(item, reason).isNull())
        return true;
    error = reason.isEmpty() ? QStringLiteral("No error message given by the macOS, might be a security thingy.")
                             : reason;
    return false;
}

} // namespace

// kDeleteToTrash wins over the other options and skips the lock test. Options of 3 unlock the
// item, remove it, and try the Trash if it still exists.
bool deleteFolderitem(const kx::FileItem& item, QString& error, quint64 options)
{
    if (options & kDeleteToTrash)
        return trash(item, error);
    if (item.locked()) {
        if (!(options & kDeleteEvenWhenLocked)) {
            error = QStringLiteral("Locked");
            return false;
        }
        // Beneath its folder held, as the removal below goes.
        kx::FileItem unlocking = item;
        // If the parent can't be opened the item stays locked and the removal is still tried, so
        // its own outcome decides.
        if (const auto above = kx::system::HeldFolder::open(item.parent().nativePath()))
            unlocking.setLockedIn(above->descriptor(), false);
    }
    int lastError = kx::FileItem::NoError;
    if (const std::optional<RemovalFailure> failure = removeItemAtPath(item.nativePath())) {
        error = failure->description;
        lastError = kx::FileItem::errorCodeForErrno(failure->errorNumber);
    }
    // Existence decides, not the reported failure: an item that is gone counts as deleted, so
    // error has meaning only when false comes back.
    if (!item.exists())
        return true;
    if (options & kDeleteTrashWhenRemoveFails)
        return trash(item, error);
    // Only these two codes replace the system's description; other failures keep it.
    if (lastError == kx::FileItem::AccessDenied)
        error = QStringLiteral("access denied");
    else if (lastError == kx::FileItem::FileInUse)
        error = QStringLiteral("in use");
    return false;
}

} // namespace Tarnkit

namespace kxhelper {

void installDictionaryWriter()
{
    Foundation::NSDictionary::setWriter([](const Foundation::NSDictionary& dictionary,
                                           const kx::Expected<Tarnkit::SavePlace>& place, std::int64_t format,
                                           QString& error) {
        return Foundation::NSDictionary::atomicWrite(
            dictionary, place, format, error, [](Foundation::NSDictionary::SaveStep step, const QString& text) {
                QString prefix;
                switch (step) {
                case Foundation::NSDictionary::SaveStep::Serialise: prefix = QStringLiteral("error"); break;
                case Foundation::NSDictionary::SaveStep::Location: prefix = QStringLiteral("asl fail"); break;
                case Foundation::NSDictionary::SaveStep::Swap: prefix = QStringLiteral("asr fail"); break;
                case Foundation::NSDictionary::SaveStep::IOFailure: prefix = QStringLiteral("IOException"); break;
                }
                // A Swap failure with the text "x" prints: NSDictionary.writeToFile asr fail: "x".
                writeLine(escapeLineValue(QStringLiteral("NSDictionary.writeToFile ") + prefix + QStringLiteral(": \"")
                                          + text + QStringLiteral("\".")));
            });
    });
}

} // namespace kxhelper
