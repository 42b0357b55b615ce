/*
 * Reaches the user's private folders one descriptor at a time and hands out only those that pass
 * ownership and mode checks. openPlace recurses up the parent links of kStatePlaces to the home,
 * then opens each folder beneath the one before through openChecked, which makes, opens and checks
 * a single name. open, openBeneath and openTrashFor build on these two; openTrashFor also finds
 * its own way on other volumes. Refusals go through say, which holds back a line it has already
 * given. The lines said, the reporter and the source of the program's name are shared state,
 * guarded by two mutexes.
 */
#include "platform/system/StateRoot.h"

#include "platform/core/CLocale.h"
#include "platform/core/ReadingOpen.h"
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

// A place is opened only to hold it (the reading open adds read-only access
// and close-on-exec), never through a link.
constexpr int kFolderFlags = O_DIRECTORY | O_NOFOLLOW;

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
// Guarded by gMutex as well; while empty, lines go to the system log.
std::function<void(const QString&)> gReporter;
QSet<QString> gSaid; // guarded by gMutex

void say(const QString& line)
{
    // Copied out and called with gMutex free: a reporter that itself leads back to say would
    // otherwise lock a mutex its own thread holds.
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
    // Both texts go in with one arg call, so a "%2" in a folder's name is not taken for a place
    // marker.
    if (library)
        return QStringLiteral("%1 %2: nothing private is kept in it (no staging records, no caches).").arg(quoted(path), fault);
    return QStringLiteral("%1 %2: the program keeps nothing of its own in it.").arg(quoted(path), fault);
}

QString modeText(mode_t mode)
{
    // Four octal digits with the sticky and set-id bits: 0755 gives "0755", 01777 gives "1777".
    return QStringLiteral("%1").arg(mode & 07777, 4, 8, QLatin1Char('0'));
}

// Why the folder open at `fd` cannot hold the program's places, or empty.
QString faultOf(int fd, bool closed, bool closedAgain = false)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return kx::systemErrorText(errno);
    // Ownership comes first, so the fchmod below is reached only for a folder of the effective
    // user's.
    if (status.st_uid != ::geteuid())
        return QStringLiteral("is not your own folder");
    // Others may have put anything in a place they could write: never closed again.
    if (status.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("may be written by others (mode %1)").arg(modeText(status.st_mode));
    // A closed place found at 0755 is set to 0700 and accepted when closedAgain holds, and refused
    // otherwise. At 0775 it never gets this far, since the group's write bit was refused above. If
    // fchmod fails, the folder counts as open to others.
    if (closed && (status.st_mode & 077) != 0 && !(closedAgain && ::fchmod(fd, 0700) == 0))
        return QStringLiteral("is open to others (mode %1)").arg(modeText(status.st_mode));
    return {};
}

// `name` in the folder `parent`, made closed when missing and `make`,
// reached without a link and checked. A fault is returned as the line to say.
Expected<int, Fault> openChecked(int parent, const QString& name, const QString& path, bool closed, bool make,
                                 bool library, bool closedAgain = false)
{
    // The caller owns the returned descriptor; on a fault nothing is left open, and `parent` stays
    // the caller's to close in both cases.
    const QByteArray leaf = QFile::encodeName(name);
    bool made = false;
    // Tried without looking first: an entry of any kind, a link included, makes mkdirat fail and
    // leaves `made` false, so a folder that stood already does not get its mode reset below. Other
    // errors are not reported here; the open that follows runs into them.
    if (make && ::mkdirat(parent, leaf.constData(), 0700) == 0)
        made = true;
    int fd = kx::openReadOnly(parent, leaf.constData(), kFolderFlags);
    if (fd < 0) {
        // Kept before fstatat can overwrite errno.
        const int error = errno;
        // The open's error alone does not say what stands there, so the entry itself is looked at
        // without following it. Whatever exists but cannot be opened is Refused; only when nothing
        // can be found there is the fault Missing or Failed.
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
    // On success both are open and belong to whoever receives them; -1 means none.
    int fd = -1;
    int parent = -1;
};

Expected<Opened, Fault> openPlace(Place place, bool make)
{
    const Row& row = rowOf(place);
    // A file row has no folder to open; placesKept opens its parent instead.
    if (row.file)
        return faultWith(Fault::Kind::Failed, quoted(StateRoot::pathOf(place)) + QStringLiteral(" is a file, no folder"));
    // A row that is its own parent ends the recursion. The home is opened without O_NOFOLLOW, so
    // it may itself be a link; the checks begin one level below it.
    if (row.parent == place) {
        const QString home = folders::home();
        const int homeFd = kx::openReadOnly(AT_FDCWD, QFile::encodeName(home).constData(), O_DIRECTORY);
        if (homeFd < 0)
            return faultWith(errno == ENOENT ? Fault::Kind::Missing : Fault::Kind::Failed,
                         quoted(home) + QStringLiteral(": ") + kx::systemErrorText(errno));
        Expected<int, Fault> fd = openChecked(homeFd, StateRoot::nameOf(row.place), StateRoot::pathOf(place), row.closed,
                                              make, place == Place::Library, row.closedAgain);
        if (!fd) {
            ::close(homeFd);
            return Unexpected<Fault>(fd.error());
        }
        return Opened{*fd, homeFd};
    }
    // `make` is passed up, so missing folders on the way are made too. For StagingRecords this
    // walks Library, Caches, TemporaryItems, Runs; each level closes the grandparent it no longer
    // needs, and the result holds Runs and TemporaryItems only.
    Expected<Opened, Fault> parent = openPlace(row.parent, make);
    if (!parent)
        return parent;
    ::close(parent->parent);
    // Only picks the wording of a refusal: a fault in Library or Caches affects more than one
    // place.
    const bool library = place == Place::Caches;
    Expected<int, Fault> fd = openChecked(parent->fd, StateRoot::nameOf(row.place), StateRoot::pathOf(place), row.closed,
                                          make, library, row.closedAgain);
    if (!fd) {
        ::close(parent->fd);
        return Unexpected<Fault>(fd.error());
    }
    return Opened{*fd, parent->fd};
}

// Drops the kind and keeps the line; it says nothing itself, so the fault must have been through
// reported before.
Expected<int> asText(Expected<int, Fault> fd)
{
    if (!fd)
        return unexpected(fd.error().line);
    return *fd;
}

// For refusals found outside openChecked, which have no Fault for reported to look at.
Expected<int> saidRefusal(const QString& line)
{
    say(line);
    return unexpected(line);
}

template <typename T>
Expected<T, Fault> reported(Expected<T, Fault> opened)
{
    // Missing and Failed are handed back silently; the caller decides what they mean.
    if (!opened && opened.error().refused())
        say(opened.error().line);
    return opened;
}

} // namespace

namespace {

std::mutex gNameMutex;
std::function<QString()> gProgramName; // guarded by gNameMutex

} // namespace

void StateRoot::nameProgramPlaces(std::function<QString()> identifier)
{
    std::lock_guard lock(gNameMutex);
    gProgramName = std::move(identifier);
}

QString StateRoot::nameOf(Place place)
{
    const Row& row = rowOf(place);
    if (row.program) {
        std::function<QString()> source;
        {
            std::lock_guard lock(gNameMutex);
            source = gProgramName;
        }
        // Asked outside the lock: the answer may need the bundle's lock.
        const QString identifier = source ? source() : QString();
        // Refusing a leading "." also rules out "." and "..", so the name stays one component
        // directly below its parent.
        if (!identifier.isEmpty() && !identifier.contains(u'/') && !identifier.startsWith(u'.'))
            return identifier;
    }
    return QString::fromLatin1(row.name);
}

QString StateRoot::pathOf(Place place)
{
    const Row& row = rowOf(place);
    // Climbs the parent links and opens nothing, so the path says nothing about whether the place
    // exists or passes its checks.
    return joined(row.parent == place ? folders::home() : pathOf(row.parent), StateRoot::nameOf(row.place));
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
    return held(opened->fd, opened->parent, pathOf(place), nameOf(place));
}

Expected<HeldFolder, Fault> StateRoot::openBeneath(Place place, const QString& name, bool make)
{
    // Checked before anything is opened or made: "a/b" or ".." would lead out of the one folder
    // below `place`.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(u'/'))
        return faultWith(Fault::Kind::Failed, quoted(pathOf(place, name)) + QStringLiteral(" is no name of a folder in ")
                                              + quoted(pathOf(place)));
    Expected<HeldFolder, Fault> parent = open(place, make);
    if (!parent)
        return parent;
    // closedAgain is left at false: a folder at 0755 beneath a closed place is refused even when
    // the place itself would have been closed again.
    Expected<int, Fault> fd = reported(
        openChecked(parent->descriptor(), name, pathOf(place, name), rowOf(place).closed, make, false));
    if (!fd)
        return Unexpected<Fault>(fd.error());
    // A duplicate, since `parent` keeps its own descriptor and ends with this call;
    // F_DUPFD_CLOEXEC keeps it from passing to started programs.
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
    // Device and inode are read from the descriptor, not the path, so they name the very folder
    // that was checked.
    struct stat status {};
    if (::fstat(fd, &status) == 0)
        folder.m_identity = {status.st_dev, status.st_ino};
    return folder;
}

namespace {

// A kept row inside another kept row is kept with it.
bool insideKept(const Row& row)
{
    // Climbs to the row that is its own parent. StagingRecords stops at once at TemporaryItems,
    // which is kept; RunRecords passes Caches and Library, neither kept, and gives false.
    for (const Row* at = &row; at->parent != at->place;) {
        at = &rowOf(at->parent);
        if (at->kept)
            return true;
    }
    return false;
}

} // namespace

QList<StateRoot::Kept> StateRoot::placesKept()
{
    QList<Kept> kept;
    for (const Row& row : kStatePlaces) {
        if (!row.kept || insideKept(row))
            continue;
        // Only the parent is made and opened, so listing FormerData does not bring it into being.
        // PreferencesDomain yields the Preferences folder plus the file's name.
        if (row.file || row.leftAlone) {
            if (open(row.parent, true))
                kept.append({pathOf(row.parent), StateRoot::nameOf(row.place)});
        } else if (open(row.place, true)) {
            kept.append({pathOf(row.place), {}});
        }
    }
    return kept;
}

QString StateRoot::libraryFault()
{
    // Opened with make off, so asking creates nothing. Library goes first: without it there can be
    // no Caches either.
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

Expected<int> StateRoot::openTrashFor(const QString& where, QString* path)
{
    const QString home = folders::home();
    const auto volume = Volume::containing(where);
    if (!volume)
        return unexpected(volume.error());
    const auto homeVolume = Volume::containing(home);
    // Both must agree for the home's Trash to be used. If the home's volume cannot be found, the
    // per-volume folder is used instead.
    if (homeVolume && homeVolume->mountPoint() == volume->mountPoint() && homeVolume->device() == volume->device()) {
        Expected<Opened, Fault> trash = reported(openPlace(Place::Trash, true));
        // Set before the result is looked at, so a caller who is refused still learns which folder
        // it was.
        if (path)
            *path = pathOf(Place::Trash);
        if (!trash)
            return unexpected(trash.error().line);
        ::close(trash->parent);
        // A bare descriptor that the caller must close.
        return trash->fd;
    }
    // As on macOS: a shared, sticky ".Trashes" with one closed folder per user.
    const QString top = volume->mountPoint();
    const int topFd = kx::openReadOnly(AT_FDCWD, QFile::encodeName(top).constData(), O_DIRECTORY);
    if (topFd < 0)
        return unexpected(quoted(top) + QStringLiteral(": ") + kx::systemErrorText(errno));
    const QString shared = joined(top, QStringLiteral(".Trashes"));
    // The umask must not weaken the sticky bit: set again on the folder just
    // made (in a sticky or private top nobody else can swap it meanwhile).
    if (::mkdirat(topFd, ".Trashes", 01333) == 0)
        ::fchmodat(topFd, ".Trashes", 01333, 0);
    // By path only: a shared ".Trashes" (01333) lets others search and write
    // but not read it, so it cannot be opened for reading by anyone but root.
    const int sharedFd = kx::openReadOnly(topFd, ".Trashes", O_PATH | O_DIRECTORY | O_NOFOLLOW);
    const int error = errno;
    ::close(topFd);
    // O_DIRECTORY matters here: O_PATH with O_NOFOLLOW alone would open a link itself instead of
    // failing.
    if (sharedFd < 0)
        return error == ELOOP || error == ENOTDIR ? saidRefusal(refusal(shared, QStringLiteral("is a link or no folder"), false))
                                                  : unexpected(quoted(shared) + QStringLiteral(": ") + kx::systemErrorText(error));
    // faultOf is too strict for this folder, which may be root's and writable by all. 01333
    // passes, 0777 does not: without the sticky bit other users could rename or replace this
    // user's folder.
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
    // For user id 501 on a volume at /mnt/usb this is /mnt/usb/.Trashes/501. It must be closed
    // already if it exists: 0755 is refused, not repaired.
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
    // Forgetting the lines already said lets the new reporter receive a fault the former one was
    // told of.
    gReporter = std::move(reporter);
    gSaid.clear();
}

} // namespace kx::system
