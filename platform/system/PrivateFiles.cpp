/*
 * Makes and opens folders that only one user may enter, for the program's state. A folder is
 * opened first and then judged by its descriptor for owner and mode; one function repairs a loose
 * mode, the other refuses it. Choosing goes through the caller's folders in order and may fall
 * back on the state root. The descriptors handed out are plain ints that the caller has to close.
 * Two separate helpers replace a file with a new one and keep the process's memory out of core
 * dumps.
 */
#include "platform/system/PrivateFiles.h"
#include "platform/core/CLocale.h"
#include "platform/system/StateRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace kx::system {

namespace {

QString quoted(const QString& path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

// Reads errno as it stands, so it has to be called before anything else can change it.
QString systemReason()
{
    return kx::systemErrorText(errno);
}

} // namespace

namespace {

// Makes the folder (and its parents) when asked, then opens the folder itself:
// the checks that follow go through that one descriptor, so a link put in its
// place meanwhile is refused, not followed.
Expected<int> openFolderItself(const QString& path, bool make)
{
    const QByteArray native = QFile::encodeName(path);
    // Only the last folder is made with 0700; missing parents get the default mode. EEXIST is
    // accepted whatever stands there, because the open below decides whether it is a folder.
    if (make) {
        const QString parent = QFileInfo(path).path();
        if (!QDir().mkpath(parent))
            return unexpected(QStringLiteral("The folder %1 cannot be made.").arg(quoted(parent)));
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return unexpected(QStringLiteral("The folder %1 cannot be made: %2").arg(quoted(path), systemReason()));
    }
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Kept because the lstat below may change errno. That lstat only picks the wording: a link
        // can also be reported as ENOTDIR, so it is asked about first.
        const int error = errno;
        struct stat there {};
        if (::lstat(native.constData(), &there) == 0 && S_ISLNK(there.st_mode))
            return unexpected(QStringLiteral("%1 is a link, not a folder.").arg(quoted(path)));
        if (error == ENOTDIR)
            return unexpected(QStringLiteral("%1 is not a folder.").arg(quoted(path)));
        return unexpected(QStringLiteral("The folder %1 cannot be opened: %2").arg(quoted(path), kx::systemErrorText(error)));
    }
    return fd;
}

} // namespace

// Leaves the folder at exactly 0700 or reports why not. A folder of 0755 is tightened, and so is
// 02700, since the special bits are compared too. Another user's folder is refused before its mode
// is touched. The descriptor serves the checks alone and is closed on every path.
Expected<void> preparePrivateFolder(const QString& path, uid_t owner)
{
    const Expected<int> opened = openFolderItself(path, true);
    if (!opened)
        return unexpected(opened.error());
    const int fd = *opened;
    struct stat info {};
    Expected<void> result;
    if (::fstat(fd, &info) != 0)
        result = unexpected(QStringLiteral("The folder %1 cannot be read: %2").arg(quoted(path), systemReason()));
    else if (info.st_uid != owner)
        result = unexpected(QStringLiteral("The folder %1 belongs to another user.").arg(quoted(path)));
    else if ((info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0)
        result = unexpected(QStringLiteral("The folder %1 cannot be made private: %2").arg(quoted(path), systemReason()));
    ::close(fd);
    return result;
}

// Changes no mode, even with `make`: a folder that others can enter is refused. For 0750, the mode
// masked with 077 leaves 050, so it is refused as "mode 0750"; 0700 leaves 0 and passes. On
// success the caller owns the descriptor.
Expected<int> openPrivateFolder(const QString& path, bool make, uid_t owner)
{
    const Expected<int> opened = openFolderItself(path, make);
    if (!opened)
        return opened;
    const int fd = *opened;
    struct stat info {};
    QString refusal;
    if (::fstat(fd, &info) != 0)
        refusal = QStringLiteral("The folder %1 cannot be read: %2").arg(quoted(path), systemReason());
    else if (info.st_uid != owner)
        refusal = QStringLiteral("The folder %1 belongs to another user.").arg(quoted(path));
    else if ((info.st_mode & 077) != 0)
        refusal = QStringLiteral("The folder %1 is open to other users (mode %2).")
                      .arg(quoted(path), QString::number(info.st_mode & 07777, 8).rightJustified(4, u'0'));
    if (!refusal.isEmpty()) {
        ::close(fd);
        return unexpected(refusal);
    }
    return fd;
}

Expected<ChosenFolder> choosePrivateFolder(const QStringList& folders, bool make, QStringList* passedOver)
{
    QStringList reasons;
    // Hands over the reasons gathered so far, so the caller learns which folders were skipped even
    // when a later one is taken.
    const auto chosen = [&](const QString& folder, int descriptor) {
        if (passedOver)
            *passedOver = reasons;
        return ChosenFolder{folder, descriptor};
    };
    for (const QString& folder : folders) {
        struct stat there {};
        // When nothing may be made, a missing folder ends the search as the choice, with -1 for
        // its descriptor, and later folders are not tried. lstat keeps a link that leads nowhere
        // from counting as missing.
        if (!make && ::lstat(QFile::encodeName(folder).constData(), &there) != 0 && errno == ENOENT)
            return chosen(folder, -1);
        const Expected<int> opened = openPrivateFolder(folder, make);
        if (opened)
            return chosen(folder, *opened);
        reasons << opened.error();
    }
    if (passedOver)
        *passedOver = reasons;
    return unexpected(reasons.join(u' '));
}

Expected<ChosenFolder> choosePrivateFolder(const QStringList& folders, StatePlace place, bool make, QStringList* passedOver)
{
    QStringList reasons;
    if (!folders.isEmpty()) {
        // With a list, the root is reached only when every folder in it was refused; a missing
        // one, without `make`, is already an answer.
        auto chosen = choosePrivateFolder(folders, make, &reasons);
        if (chosen) {
            if (passedOver)
                *passedOver = reasons;
            return chosen;
        }
    }
    const auto held = StateRoot::open(place, make);
    if (held || (!make && held.error().kind == StateRoot::Fault::Kind::Missing)) {
        if (passedOver)
            *passedOver = reasons;
        // The caller gets a duplicate, which it can close without closing the one `held` has. A
        // root that is missing while nothing may be made gives -1, as a missing folder in the list
        // does.
        const int descriptor = held ? ::fcntl(held->descriptor(), F_DUPFD_CLOEXEC, 0) : -1;
        if (held && descriptor < 0)
            return unexpected(QStringLiteral("The folder %1 cannot be held: %2").arg(quoted(held->path()), systemReason()));
        return ChosenFolder{StateRoot::pathOf(place), descriptor};
    }
    // A refusal the root has said already is not passed on to be said again.
    if (passedOver)
        *passedOver = reasons;
    if (passedOver && !held.error().refused())
        passedOver->append(held.error().line);
    // The returned error carries the root's line in every case; only `passedOver`, copied before
    // this, may go without it.
    reasons << held.error().line;
    return unexpected(reasons.join(u' '));
}

// Removes what stands at the path, a link as the link itself, and then insists on making the file.
// If something takes the name in between, O_EXCL fails the call, so the descriptor is never that
// of an older file.
Expected<int> createFreshFile(const QString& path, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    if (::unlink(native.constData()) != 0 && errno != ENOENT) {
        const QString reason = errno == EISDIR ? QStringLiteral("it is a folder") : systemReason();
        return unexpected(QStringLiteral("%1 cannot be replaced: %2").arg(quoted(path), reason));
    }
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return unexpected(QStringLiteral("%1 cannot be created: %2").arg(quoted(path), systemReason()));
    return fd;
}

// Works as far as the system allows and reports no failure. The limit carries over to programs
// started from here, while the dumpable flag is normally set again by an exec.
void keepOutOfCoreDumps()
{
    (void)::prctl(PR_SET_DUMPABLE, 0);
    struct rlimit core {};
    if (::getrlimit(RLIMIT_CORE, &core) != 0)
        return;
    // Only the soft limit drops; the hard one is passed back as read, which needs no privilege.
    core.rlim_cur = 0;
    (void)::setrlimit(RLIMIT_CORE, &core);
}

} // namespace kx::system
