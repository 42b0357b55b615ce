#include "platform/system/StateRoot.h"

#include "platform/core/CLocale.h"
#include "platform/core/SystemLog.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/Volume.h"

#include <QFile>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace kx::system {

namespace {

using Place = StateRoot::Place;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

using Row = StatePlaceRow;
using Fault = StateRoot::Fault;

const Row& rowOf(Place place)
{
    return statePlaceRow(place);
}

Unexpected<Fault> faultWith(Fault::Kind kind, QString line)
{
    return Unexpected<Fault>(Fault{kind, std::move(line)});
}

std::mutex gMutex;
std::function<void(const QString&)> gReporter;
QSet<QString> gSaid; // guarded by gMutex

void say(const QString& line)
{
    std::function<void(const QString&)> reporter;
    {
        std::lock_guard lock(gMutex);
        if (gSaid.contains(line))
            return;
        gSaid.insert(line);
        reporter = gReporter;
    }
    if (reporter)
        reporter(line);
    else
        kx::SystemLog::write(line);
}

QString quoted(const QString& path)
{
    return u'"' + path + u'"';
}

// The line said for a place that fails its checks.
QString refusal(const QString& path, const QString& fault, bool library)
{
    if (library)
        return QStringLiteral("%1 %2: nothing private is kept in it (no staging records, no caches).").arg(quoted(path), fault);
    return QStringLiteral("%1 %2: the program keeps nothing of its own in it.").arg(quoted(path), fault);
}

QString modeText(mode_t mode)
{
    return QStringLiteral("%1").arg(mode & 07777, 4, 8, QLatin1Char('0'));
}

// Why the folder open at `fd` cannot hold the program's places, or empty.
QString faultOf(int fd, bool closed, bool closedAgain = false)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return kx::systemErrorText(errno);
    if (status.st_uid != ::geteuid())
        return QStringLiteral("is not your own folder");
    if (closed && closedAgain && (status.st_mode & 077) != 0 && !(status.st_mode & (S_IWGRP | S_IWOTH))
        && ::fchmod(fd, 0700) == 0)
        return {};
    if (closed && (status.st_mode & 077) != 0)
        return QStringLiteral("is open to others (mode %1)").arg(modeText(status.st_mode));
    if (status.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("may be written by others (mode %1)").arg(modeText(status.st_mode));
    return {};
}

// `name` in the folder `parent`, made closed when missing and `make`,
// reached without a link and checked. A fault is returned as the line to say.
Expected<int, Fault> openChecked(int parent, const QString& name, const QString& path, bool closed, bool make,
                                 bool library, bool closedAgain = false)
{
    const QByteArray leaf = QFile::encodeName(name);
    bool made = false;
    if (make && ::mkdirat(parent, leaf.constData(), 0700) == 0)
        made = true;
    int fd = ::openat(parent, leaf.constData(), kFolderFlags);
    if (fd < 0) {
        const int error = errno;
        struct stat status {};
        if (::fstatat(parent, leaf.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(status.st_mode))
                return faultWith(Fault::Kind::Refused, refusal(path, QStringLiteral("is a link"), library));
            if (!S_ISDIR(status.st_mode))
                return faultWith(Fault::Kind::Refused, refusal(path, QStringLiteral("is no folder"), library));
            return faultWith(Fault::Kind::Refused, refusal(path, kx::systemErrorText(error), library));
        }
        return faultWith(error == ENOENT ? Fault::Kind::Missing : Fault::Kind::Failed,
                     quoted(path) + QStringLiteral(": ") + kx::systemErrorText(error));
    }
    if (made)
        ::fchmod(fd, 0700); // whatever the umask left
    if (const QString why = faultOf(fd, closed, closedAgain); !why.isEmpty()) {
        ::close(fd);
        return faultWith(Fault::Kind::Refused, refusal(path, why, library));
    }
    return fd;
}

QString joined(const QString& folder, const QString& child)
{
    return folder.endsWith(u'/') ? folder + child : folder + u'/' + child;
}

// The place's descriptor and its parent's, walked from the home: each folder
// on the way is opened beneath the one before and checked.
struct Opened {
    int fd = -1;
    int parent = -1;
};

Expected<Opened, Fault> openPlace(Place place, bool make)
{
    const Row& row = rowOf(place);
    if (row.file)
        return faultWith(Fault::Kind::Failed, quoted(StateRoot::pathOf(place)) + QStringLiteral(" is a file, no folder"));
    if (place == Place::Library) {
        const QString home = folders::home();
        const int homeFd = ::open(QFile::encodeName(home).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (homeFd < 0)
            return faultWith(errno == ENOENT ? Fault::Kind::Missing : Fault::Kind::Failed,
                         quoted(home) + QStringLiteral(": ") + kx::systemErrorText(errno));
        Expected<int, Fault> library = openChecked(homeFd, QString::fromLatin1(row.name), StateRoot::pathOf(place), false,
                                                   make, true);
        if (!library) {
            ::close(homeFd);
            return Unexpected<Fault>(library.error());
        }
        return Opened{*library, homeFd};
    }
    Expected<Opened, Fault> parent = openPlace(row.parent, make);
    if (!parent)
        return parent;
    ::close(parent->parent);
    const bool library = place == Place::Caches;
    Expected<int, Fault> fd = openChecked(parent->fd, QString::fromLatin1(row.name), StateRoot::pathOf(place), row.closed,
                                          make, library, row.closedAgain);
    if (!fd) {
        ::close(parent->fd);
        return Unexpected<Fault>(fd.error());
    }
    return Opened{*fd, parent->fd};
}

Expected<int> asText(Expected<int, Fault> fd)
{
    if (!fd)
        return unexpected(fd.error().line);
    return *fd;
}

Expected<int> saidRefusal(const QString& line)
{
    say(line);
    return unexpected(line);
}

template <typename T>
Expected<T, Fault> reported(Expected<T, Fault> opened)
{
    if (!opened && opened.error().refused())
        say(opened.error().line);
    return opened;
}

} // namespace

QString StateRoot::pathOf(Place place)
{
    if (place == Place::Library)
        return joined(folders::home(), QStringLiteral("Library"));
    const Row& row = rowOf(place);
    return joined(pathOf(row.parent), QString::fromLatin1(row.name));
}

QString StateRoot::pathOf(Place place, const QString& name)
{
    return joined(pathOf(place), name);
}

Expected<HeldFolder, Fault> StateRoot::open(Place place, bool make)
{
    Expected<Opened, Fault> opened = reported(openPlace(place, make));
    if (!opened)
        return Unexpected<Fault>(opened.error());
    return held(opened->fd, opened->parent, pathOf(place), QString::fromLatin1(rowOf(place).name));
}

Expected<HeldFolder, Fault> StateRoot::openBeneath(Place place, const QString& name, bool make)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(u'/'))
        return faultWith(Fault::Kind::Failed, quoted(pathOf(place, name)) + QStringLiteral(" is no name of a folder in ")
                                              + quoted(pathOf(place)));
    Expected<HeldFolder, Fault> parent = open(place, make);
    if (!parent)
        return parent;
    Expected<int, Fault> fd = reported(
        openChecked(parent->descriptor(), name, pathOf(place, name), rowOf(place).closed, make, false));
    if (!fd)
        return Unexpected<Fault>(fd.error());
    const int above = ::fcntl(parent->descriptor(), F_DUPFD_CLOEXEC, 0);
    return held(*fd, above, pathOf(place, name), name);
}

HeldFolder StateRoot::held(int fd, int parent, const QString& path, const QString& name)
{
    HeldFolder folder;
    folder.m_fd = fd;
    folder.m_parentFd = parent;
    folder.m_path = path;
    folder.m_name = name;
    struct stat status {};
    if (::fstat(fd, &status) == 0)
        folder.m_identity = {status.st_dev, status.st_ino};
    return folder;
}

namespace {

// A kept row inside another kept row is kept with it.
bool insideKept(const Row& row)
{
    for (Place above = row.parent; above != Place::Library; above = rowOf(above).parent)
        if (rowOf(above).kept)
            return true;
    return false;
}

} // namespace

QList<StateRoot::Kept> StateRoot::placesKept()
{
    QList<Kept> kept;
    for (const Row& row : kStatePlaces) {
        if (!row.kept || insideKept(row))
            continue;
        if (row.file || row.leftAlone) {
            if (open(row.parent, true))
                kept.append({pathOf(row.parent), QString::fromLatin1(row.name)});
        } else if (open(row.place, true)) {
            kept.append({pathOf(row.place), {}});
        }
    }
    return kept;
}

QString StateRoot::libraryFault()
{
    for (const Place place : {Place::Library, Place::Caches}) {
        Expected<Opened, Fault> opened = openPlace(place, false);
        if (opened) {
            ::close(opened->fd);
            ::close(opened->parent);
            continue;
        }
        if (opened.error().kind == Fault::Kind::Missing)
            return {}; // made when needed, as the user's own
        if (opened.error().refused()) {
            say(opened.error().line);
            return opened.error().line;
        }
    }
    return {};
}

namespace {

QString gTestVolumeRoot; // guarded by gMutex

} // namespace

void StateRoot::setVolumeRootForTesting(const QString& root)
{
    std::lock_guard lock(gMutex);
    gTestVolumeRoot = root;
}

Expected<int> StateRoot::openTrashFor(const QString& where, QString* path)
{
    const QString home = folders::home();
    const auto volume = Volume::containing(where);
    if (!volume)
        return unexpected(volume.error());
    QString testRoot;
    {
        std::lock_guard lock(gMutex);
        testRoot = gTestVolumeRoot;
    }
    const bool onTestVolume = !testRoot.isEmpty() && (where == testRoot || where.startsWith(testRoot + u'/'));
    const auto homeVolume = Volume::containing(home);
    if (!onTestVolume && homeVolume && homeVolume->mountPoint() == volume->mountPoint()
        && homeVolume->device() == volume->device()) {
        const int homeFd = ::open(QFile::encodeName(home).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (homeFd < 0)
            return unexpected(quoted(home) + QStringLiteral(": ") + kx::systemErrorText(errno));
        const QString trash = joined(home, QStringLiteral(".Trash"));
        Expected<int, Fault> fd = reported(openChecked(homeFd, QStringLiteral(".Trash"), trash, true, true, false));
        ::close(homeFd);
        if (path)
            *path = trash;
        return asText(std::move(fd));
    }
    // As on macOS: a shared, sticky ".Trashes" with one closed folder per user.
    const QString top = onTestVolume ? testRoot : volume->mountPoint();
    const int topFd = ::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (topFd < 0)
        return unexpected(quoted(top) + QStringLiteral(": ") + kx::systemErrorText(errno));
    const QString shared = joined(top, QStringLiteral(".Trashes"));
    // The umask must not weaken the sticky bit: set again on the folder just
    // made (in a sticky or private top nobody else can swap it meanwhile).
    if (::mkdirat(topFd, ".Trashes", 01333) == 0)
        ::fchmodat(topFd, ".Trashes", 01333, 0);
    // By path only: a shared ".Trashes" (01333) lets others search and write
    // but not read it, so it cannot be opened for reading by anyone but root.
    const int sharedFd = ::openat(topFd, ".Trashes", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int error = errno;
    ::close(topFd);
    if (sharedFd < 0)
        return error == ELOOP || error == ENOTDIR ? saidRefusal(refusal(shared, QStringLiteral("is a link or no folder"), false))
                                                  : unexpected(quoted(shared) + QStringLiteral(": ") + kx::systemErrorText(error));
    struct stat status {};
    QString fault;
    if (::fstat(sharedFd, &status) != 0)
        fault = kx::systemErrorText(errno);
    else if (status.st_uid != 0 && status.st_uid != ::geteuid())
        fault = QStringLiteral("belongs to another user");
    else if ((status.st_mode & (S_IWGRP | S_IWOTH)) && !(status.st_mode & S_ISVTX))
        fault = QStringLiteral("may be written by others and is not sticky (mode %1)").arg(modeText(status.st_mode));
    if (!fault.isEmpty()) {
        ::close(sharedFd);
        return saidRefusal(refusal(shared, fault, false));
    }
    const QString own = joined(shared, QString::number(::geteuid()));
    Expected<int, Fault> fd = reported(openChecked(sharedFd, QString::number(::geteuid()), own, true, true, false));
    ::close(sharedFd);
    if (path)
        *path = own;
    return asText(std::move(fd));
}

void StateRoot::sayOnce(const QString& line)
{
    say(line);
}

void StateRoot::setFaultReporter(std::function<void(const QString&)> reporter)
{
    std::lock_guard lock(gMutex);
    gReporter = std::move(reporter);
    gSaid.clear();
}

} // namespace kx::system
