/*
 * Puts the program's own files, folders and links at names beneath a folder the caller holds open.
 * The openers of folders supply that descriptor, and the other functions work relative to it with
 * a name of one component, checked first by refusalOf. The logging writers go through numbered
 * names and collect a reason for each one they pass over, while the others take the name given or
 * fail. Contents that must appear whole are written under a hidden draft name and moved into place
 * afterwards. Failures come back as text, or as an errno from the functions that return int.
 */
#include "platform/system/OwnWrite.h"

#include "platform/core/CLocale.h"
#include "platform/core/WriteFully.h"
#include "platform/system/ExclusiveRename.h"
#include "platform/system/HeldFolder.h"
#include "platform/system/OwnFile.h"
#include "platform/system/StandardFolders.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kx::system {
namespace {

// Counts the plain name too, so a search ends after "name 100.log".
constexpr int kMostNames = 100;
// O_EXCL makes the open fail with EEXIST when anything stands at the name, even a link that leads
// nowhere. Without it the open could hand back a file somebody else had put there.
constexpr int kCreate = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

// "name 2.log" for the second try of "name.log"; a leading dot is no extension.
QString nameNumbered(const QString& name, int number)
{
    if (number == 1)
        return name;
    // Only the last dot counts: "a.tar.gz" becomes "a.tar 2.gz", and ".log", whose dot is at 0,
    // becomes ".log 2".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = QLatin1Char(' ') + QString::number(number);
    return dot > 0 ? name.left(dot) + suffix + name.mid(dot) : name + suffix;
}

// Empty when nothing stands at `name` or it is this user's own file of one
// name; else why it may not be written through.
enum class Found { Nothing, Own, Other };
// Looks at the name without opening it. `why` is set only with Other; callers that get Nothing or
// Own find it as they passed it.
Found judge(int folder, const QByteArray& name, QString& why)
{
    struct stat status {};
    if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        // Only a plain absence counts as Nothing. Any other failure, such as a denied lookup,
        // leaves it unknown what stands there, so the name is passed over with the system's text.
        if (errno == ENOENT)
            return Found::Nothing;
        why = systemErrorText(errno);
        return Found::Other;
    }
    if (S_ISLNK(status.st_mode))
        why = QStringLiteral("a link");
    else if (!S_ISREG(status.st_mode))
        why = QStringLiteral("not a file");
    else if (status.st_uid != ::geteuid())
        why = QStringLiteral("not this user's own");
    else if (status.st_nlink != 1)
        why = QStringLiteral("it has other names");
    else
        return Found::Own;
    return Found::Other;
}

// An empty answer means the name may be used. A slash has to be refused because the *at calls
// would walk through it: "../x" leaves the folder, and "/x" ignores the descriptor altogether.
QString refusalOf(const QString& name)
{
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..") || name.contains(QLatin1Char('/')))
        return QStringLiteral("\"%1\" is no name of a file").arg(name);
    return {};
}

} // namespace

// With "run.log" a link, the note reads "wrote /x/run 2.log (passed over run.log: a link)".
QString passedOverNote(const QString& folderPath, const OwnWriteFile& file)
{
    if (file.passedOver.isEmpty())
        return {};
    return QStringLiteral("wrote %1/%2 (passed over %3)").arg(folderPath, file.name, file.passedOver.join(QStringLiteral("; ")));
}

Expected<HeldFolder> openFolderOf(const QString& path, QString& name)
{
    // "/a.log" gives "/" and "a.log"; "a.log" gives "." and "a.log"; "/x/y/a.log" gives "/x/y" and
    // "a.log". A path ending in a slash gives an empty name, which refusalOf turns down when the
    // name is used. `name` is set even when the folder cannot be opened.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    name = path.mid(slash + 1);
    const QString folder = slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
    // The two paths are compared as text, with doubled slashes and dots tidied but no links
    // resolved. A match takes the stricter way in, with its checks for a link and for the owner.
    if (!folders::home().isEmpty() && QDir::cleanPath(folder) == QDir::cleanPath(folders::desktop()))
        return openDesktop();
    return HeldFolder::open(folder);
}

Expected<HeldFolder> openDesktop()
{
    const QString shown = QStringLiteral("~/Desktop");
    const QString nothing = QStringLiteral("; nothing was written there");
    auto home = HeldFolder::open(folders::home());
    if (!home)
        return unexpected(home.error());
    // This first look is there to say exactly what is wrong (a link, no folder); the owner is
    // judged further down, on the opened descriptor.
    struct stat status {};
    if (::fstatat(home->descriptor(), "Desktop", &status, AT_SYMLINK_NOFOLLOW) != 0)
        return unexpected(shown + QStringLiteral(": ") + systemErrorText(errno) + nothing);
    if (S_ISLNK(status.st_mode))
        return unexpected(shown + QStringLiteral(" is a link, not the Desktop folder") + nothing);
    if (!S_ISDIR(status.st_mode))
        return unexpected(shown + QStringLiteral(" is not a folder") + nothing);
    auto desktop = HeldFolder::openSubFolder(*home, QStringLiteral("Desktop"));
    if (!desktop)
        return unexpected(desktop.error());
    // Checked again on what was opened: the name may have changed meanwhile.
    if (::fstat(desktop->descriptor(), &status) != 0)
        return unexpected(shown + QStringLiteral(": ") + systemErrorText(errno) + nothing);
    if (status.st_uid != ::geteuid())
        return unexpected(shown + QStringLiteral(" is another user's folder") + nothing);
    return desktop;
}

QString temporaryFolderName()
{
    // TMPDIR set but empty counts as unset. A relative value is completed from the current folder.
    const QString named = qEnvironmentVariable("TMPDIR");
    return QDir::cleanPath(QDir(named.isEmpty() ? QStringLiteral("/tmp") : named).absolutePath());
}

Expected<HeldFolder> openTemporaryFolder()
{
    const QString refused = QStringLiteral("The temporary folder \"%1\" cannot be used: ").arg(temporaryFolderName());
    // The framework's own reading of the folder (links resolved), which is
    // empty when there is no such folder.
    const QString resolved = QDir::tempPath();
    if (resolved.isEmpty()) {
        struct stat status {};
        // Finds the reason to show, since an empty path carries none. When stat succeeds,
        // something does stand there, so the reason given is that it is not a folder.
        const int error = ::stat(QFile::encodeName(temporaryFolderName()).constData(), &status) != 0 ? errno : ENOTDIR;
        return unexpected(refused + systemErrorText(error));
    }
    auto held = HeldFolder::open(resolved);
    if (!held)
        return unexpected(refused + held.error());
    return held;
}

// Tries each numbered name in turn: append to it if it is the user's own, make it if nothing is
// there, else note why and go on. The descriptor has O_APPEND in both cases, so every write lands
// at the end of the file, even when two runs write to the same one.
Expected<OwnWriteFile> openOwnFileToAppend(int folder, const QString& name, mode_t mode)
{
    if (const QString refused = refusalOf(name); !refused.isEmpty())
        return unexpected(refused);
    OwnWriteFile result;
    for (int number = 1; number <= kMostNames; ++number) {
        const QString candidate = nameNumbered(name, number);
        const QByteArray encoded = QFile::encodeName(candidate);
        auto own = openOwnFile(folder, encoded, O_WRONLY | O_APPEND);
        if (own) {
            result.descriptor = std::move(own->descriptor);
            result.name = candidate;
            return result;
        }
        // The failed open does not tell a missing file from a link or a denied one, so judge looks
        // at the name itself. Only a name with nothing at it leads to a new file.
        if (own.error().why == NotOwnFile::Why::NotOpened) {
            QString why;
            if (judge(folder, encoded, why) == Found::Nothing) {
                FileDescriptor made(::openat(folder, encoded.constData(), kCreate | O_APPEND, mode));
                if (made.valid()) {
                    result.descriptor = std::move(made);
                    result.name = candidate;
                    return result;
                }
                // EEXIST means another process took the name between the look and the open, so the
                // next number is tried. Any other error, such as a folder that cannot be written
                // to, ends the search at once.
                if (errno != EEXIST)
                    return unexpected(candidate + QStringLiteral(": ") + systemErrorText(errno));
                why = QStringLiteral("made by someone else meanwhile");
            }
            // `why` is empty when judge finds the user's own file that could still not be opened,
            // for example one without write permission. The text of the failed open is then the
            // true reason.
            result.passedOver.append(candidate + QStringLiteral(": ") + (why.isEmpty() ? own.error().text : why));
        } else {
            result.passedOver.append(candidate + QStringLiteral(": ") + own.error().text);
        }
    }
    return unexpected(name + QStringLiteral(": no free name (") + result.passedOver.join(QStringLiteral("; "))
                      + QLatin1Char(')'));
}

// Writes the draft once, then offers the same finished draft to one name after another. An earlier
// file at the name stays complete until the rename replaces it, so a failed or short write never
// damages it.
Expected<OwnWriteFile> writeOwnFile(int folder, const QString& name, QByteArrayView bytes, mode_t mode, bool keepOpen)
{
    if (const QString refused = refusalOf(name); !refused.isEmpty())
        return unexpected(refused);
    // The new file first, under a name of its own beside the others.
    QByteArray temporary;
    FileDescriptor made;
    // A draft name already taken is simply drawn again, up to 16 times; any other error would not
    // go away with a new name and is returned.
    for (int attempt = 0; attempt < 16 && !made.valid(); ++attempt) {
        temporary = QFile::encodeName(QStringLiteral(".%1.%2").arg(name).arg(QRandomGenerator::system()->generate(), 8, 16,
                                                                              QLatin1Char('0')));
        made = FileDescriptor(::openat(folder, temporary.constData(), kCreate, mode));
        if (!made.valid() && errno != EEXIST)
            return unexpected(name + QStringLiteral(": ") + systemErrorText(errno));
    }
    if (!made.valid())
        return unexpected(name + QStringLiteral(": no name for the new file beside it"));
    // From here on, every way out that fails has to call this, or the draft stays behind in the
    // folder.
    auto forget = [&] { ::unlinkat(folder, temporary.constData(), 0); };
    // The bytes are synced before the rename, so that a crash cannot leave the final name on a
    // file whose contents never reached the disk. An empty file has no bytes to wait for.
    if (const int error = writeFully(made.get(), bytes); error != 0 || (!bytes.isEmpty() && ::fsync(made.get()) != 0)) {
        // Taken before forget(), whose unlinkat may overwrite errno.
        const int reported = error != 0 ? error : errno;
        forget();
        return unexpected(name + QStringLiteral(": ") + systemErrorText(reported));
    }

    OwnWriteFile result;
    for (int number = 1; number <= kMostNames; ++number) {
        const QString candidate = nameNumbered(name, number);
        const QByteArray encoded = QFile::encodeName(candidate);
        QString why;
        const Found found = judge(folder, encoded, why);
        int moved = -1;
        if (found == Found::Nothing) {
            // The plain rename would replace a file that appeared since judge looked; with
            // RENAME_NOREPLACE that case fails with EEXIST and the next number is tried.
            moved = ::renameat2(folder, temporary.constData(), folder, encoded.constData(), RENAME_NOREPLACE);
            if (moved != 0 && errno == EINVAL) {
                // No exclusive rename here: a second name that fails on any
                // item at the name, then the first one goes.
                moved = ::linkat(folder, temporary.constData(), folder, encoded.constData(), 0);
                // Until this unlink the file has two names. Another run that judges it in that
                // moment sees a link count of 2 and passes it over.
                if (moved == 0)
                    ::unlinkat(folder, temporary.constData(), 0);
            }
        } else if (found == Found::Own) {
            // A rename replaces whatever stands there now as the name itself,
            // never what a link there would lead to.
            moved = ::renameat(folder, temporary.constData(), folder, encoded.constData());
        }
        if (moved == 0) {
            result.name = candidate;
            // A descriptor follows the file and not its name, so it stays good across the rename
            // and stands after the last byte written. Otherwise it closes on return.
            if (keepOpen)
                result.descriptor = std::move(made);
            return result;
        }
        // With Other no move was tried, so errno says nothing and `why` already holds the reason.
        // For Nothing and Own, errno is that of the move that failed.
        if (found != Found::Other) {
            const int error = errno;
            if (error != EEXIST) {
                forget();
                return unexpected(candidate + QStringLiteral(": ") + systemErrorText(error));
            }
            why = QStringLiteral("made by someone else meanwhile");
        }
        result.passedOver.append(candidate + QStringLiteral(": ") + why);
    }
    // All names were passed over, so the draft has nowhere to go.
    forget();
    return unexpected(name + QStringLiteral(": no free name (") + result.passedOver.join(QStringLiteral("; "))
                      + QLatin1Char(')'));
}

Expected<FileDescriptor> createFreshFileIn(int folder, const QString& name, mode_t mode)
{
    if (const QString refused = refusalOf(name); !refused.isEmpty())
        return unexpected(refused);
    const QByteArray encoded = QFile::encodeName(name);
    // Without AT_REMOVEDIR, unlinkat takes away a file or a link but no folder. A name with
    // nothing at it is fine, as it is about to be made.
    if (::unlinkat(folder, encoded.constData(), 0) != 0 && errno != ENOENT) {
        const QString reason = errno == EISDIR || errno == EPERM ? QStringLiteral("it is a folder") : systemErrorText(errno);
        return unexpected(name + QStringLiteral(" cannot be replaced: ") + reason);
    }
    // If something new appears after the unlink, O_EXCL makes this fail instead of opening it.
    FileDescriptor made(::openat(folder, encoded.constData(), kCreate, mode));
    if (!made.valid())
        return unexpected(name + QStringLiteral(" cannot be created: ") + systemErrorText(errno));
    return made;
}

Expected<FileDescriptor> createNewFileIn(int folder, const QString& name, mode_t mode)
{
    if (const QString refused = refusalOf(name); !refused.isEmpty())
        return unexpected(refused);
    FileDescriptor made(::openat(folder, QFile::encodeName(name).constData(), kCreate, mode));
    if (!made.valid())
        return unexpected(name + QStringLiteral(" cannot be created: ") + systemErrorText(errno));
    return made;
}

// Writing starts at the first byte and nothing is cut off: 10 bytes written over a file of 30
// leave the last 20 as they were unless the caller truncates it. The error is the system's text
// alone, without the name.
Expected<FileDescriptor> openStandingFileIn(int folder, const QString& name)
{
    if (const QString refused = refusalOf(name); !refused.isEmpty())
        return unexpected(refused);
    FileDescriptor opened(
        ::openat(folder, QFile::encodeName(name).constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (!opened.valid())
        return unexpected(systemErrorText(errno));
    return opened;
}

int placeNewFile(int folder, const QString& name, QByteArrayView bytes, mode_t mode)
{
    if (!refusalOf(name).isEmpty())
        return EINVAL;
    const QString draft =
        QStringLiteral(".%1-%2").arg(name).arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    const QByteArray encoded = QFile::encodeName(draft);
    int failed = 0;
    {
        // The inner block closes the draft before it is given its name. The bytes are synced
        // first, so the name never stands for contents that are not on the disk.
        FileDescriptor made(::openat(folder, encoded.constData(), kCreate, mode));
        if (!made.valid())
            return errno;
        failed = writeFully(made.get(), bytes);
        if (failed == 0 && ::fsync(made.get()) != 0)
            failed = errno;
    }
    // A second name refuses one that exists on every file system that has
    // hard links; the exclusive rename serves where there are none.
    const QByteArray target = QFile::encodeName(name);
    // linkat fails with EEXIST if the name is taken, which makes the check and the naming one
    // step. After a failed write it is skipped, and the draft is only removed.
    if (failed == 0 && ::linkat(folder, encoded.constData(), folder, target.constData(), 0) != 0) {
        failed = errno;
        if (failed == EPERM || failed == EOPNOTSUPP || failed == EMLINK)
            failed = renameWithoutReplacingAt(folder, encoded, folder, target);
    }
    ::unlinkat(folder, encoded.constData(), 0);
    // The draft name is removed on each of these paths: after a link it is the spare name, and
    // after a rename it is already gone, which does no harm. `failed` is returned and not errno,
    // which that unlink may have changed.
    return failed;
}

int renameOwnName(int folder, const QString& from, const QString& to, bool replaceFile)
{
    if (!refusalOf(from).isEmpty() || !refusalOf(to).isEmpty())
        return EINVAL;
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    struct stat moving {};
    struct stat there {};
    if (::fstatat(folder, source.constData(), &moving, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    // With nothing at the target the rename still has to be one that refuses to replace, as an
    // item may arrive after this look.
    if (::fstatat(folder, target.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? renameWithoutReplacingAt(folder, source, folder, target) : errno;
    // Inode numbers are unique only within one device, so both are compared.
    const bool itself = there.st_dev == moving.st_dev && there.st_ino == moving.st_ino;
    // An item renamed onto itself passes even without `replaceFile`. The folder test matters when
    // a folder is being moved, since a plain rename would let it replace an empty one.
    if (!itself && (!replaceFile || S_ISDIR(there.st_mode)))
        return EEXIST;
    return ::renameat(folder, source.constData(), folder, target.constData()) == 0 ? 0 : errno;
}

Expected<void> removeOwnName(int folder, const QString& name, const OwnItem* expected)
{
    if (const QString refused = refusalOf(name); !refused.isEmpty())
        return unexpected(refused);
    const QByteArray encoded = QFile::encodeName(name);
    struct stat status {};
    // A missing name is success here and again at the unlink, so two runs removing the same name
    // both succeed.
    if (::fstatat(folder, encoded.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Expected<void>() : unexpected(name + QStringLiteral(": ") + systemErrorText(errno));
    if (S_ISDIR(status.st_mode))
        return unexpected(name + QStringLiteral(" is a folder; it was not removed"));
    // A file put at the same name has another inode while the first one still exists, so the pair
    // tells them apart where the name cannot.
    if (expected && (status.st_dev != expected->device || status.st_ino != expected->inode))
        return unexpected(name + QStringLiteral(" is no longer the file this program made; it was not removed"));
    if (::unlinkat(folder, encoded.constData(), 0) != 0 && errno != ENOENT)
        return unexpected(name + QStringLiteral(": ") + systemErrorText(errno));
    return {};
}

int makeFolderIn(int folder, const QString& name, mode_t mode)
{
    if (!refusalOf(name).isEmpty())
        return EINVAL;
    return ::mkdirat(folder, QFile::encodeName(name).constData(), mode) == 0 ? 0 : errno;
}

// A relative `existing` is taken from the current folder, not from `folder`; only the new name is
// beneath the descriptor.
int makeHardLinkIn(int folder, const QString& name, const QString& existing)
{
    if (!refusalOf(name).isEmpty() || existing.isEmpty())
        return EINVAL;
    // No AT_SYMLINK_FOLLOW: a link is linked as itself.
    return ::linkat(AT_FDCWD, QFile::encodeName(existing).constData(), folder, QFile::encodeName(name).constData(), 0) == 0
               ? 0
               : errno;
}

int makeSymbolicLinkIn(int folder, const QString& name, const QString& target)
{
    // The call takes a C string, so a null character would silently shorten the target: "a\0b"
    // would be stored as "a". The target need not exist.
    if (!refusalOf(name).isEmpty() || target.isEmpty() || target.contains(QChar(u'\0')))
        return EINVAL;
    return ::symlinkat(QFile::encodeName(target).constData(), folder, QFile::encodeName(name).constData()) == 0 ? 0 : errno;
}

} // namespace kx::system
