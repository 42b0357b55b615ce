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

struct Row {
    Place place;
    Place parent;   // Library's parent is the home itself
    const char* name;
    bool closed;    // nobody else may even enter it
    // A closed place of the user's own that others may enter but not write
    // is closed again rather than refused: nobody else could have put
    // anything in it.
    bool closedAgain = false;
};

// The places, each below the one before it in the table.
constexpr Row kRows[] = {
    {Place::Library, Place::Library, "Library", false},
    {Place::Caches, Place::Library, "Caches", false},
    {Place::ApplicationSupport, Place::Library, "Application Support", false},
    {Place::Preferences, Place::Library, "Preferences", false},
    {Place::URLHandlers, Place::ApplicationSupport, "kx-url-handlers", true, true},
    {Place::RunRecords, Place::Caches, "RunRecords", true},
    {Place::TemporaryItems, Place::Caches, "TemporaryItems", true, true},
    {Place::EntitlementsCache, Place::Caches, "com.tarnwell.kestrix", false},
    {Place::ProgramSupport, Place::ApplicationSupport, "com.tarnwell.kestrix4RG2", false},
    {Place::DataFolder, Place::ProgramSupport, "Kestrix 4 Data", false},
    {Place::Aliases, Place::DataFolder, "Aliases", false},
    {Place::HandBack, Place::ProgramSupport, "HandBack", true, true},
};

const Row& rowOf(Place place)
{
    for (const Row& row : kRows)
        if (row.place == place)
            return row;
    return kRows[0];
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
// reached without a link and checked. A fault is returned as the line to say;
// `missing` tells a place that is not there (and was not to be made).
Expected<int> openChecked(int parent, const QString& name, const QString& path, bool closed, bool make, bool library,
                          bool* missing = nullptr, bool closedAgain = false)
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
            const QString fault = S_ISLNK(status.st_mode) ? QStringLiteral("is a link")
                                  : !S_ISDIR(status.st_mode) ? QStringLiteral("is no folder")
                                                             : kx::systemErrorText(error);
            return unexpected(refusal(path, fault, library));
        }
        if (missing)
            *missing = error == ENOENT;
        return unexpected(quoted(path) + QStringLiteral(": ") + kx::systemErrorText(error));
    }
    if (made)
        ::fchmod(fd, 0700); // whatever the umask left
    if (const QString fault = faultOf(fd, closed, closedAgain); !fault.isEmpty()) {
        ::close(fd);
        return unexpected(refusal(path, fault, library));
    }
    return fd;
}

bool isCheckFault(const QString& reason)
{
    return reason.endsWith(QStringLiteral(": nothing private is kept in it (no staging records, no caches)."))
           || reason.endsWith(QStringLiteral(": the program keeps nothing of its own in it."));
}

QString joined(const QString& folder, const QString& child)
{
    return folder.endsWith(u'/') ? folder + child : folder + u'/' + child;
}

// The place's descriptor, walked from the home: each folder on the way is
// opened beneath the one before and checked.
Expected<int> openPlace(Place place, bool make, bool* missing = nullptr)
{
    const Row& row = rowOf(place);
    if (place == Place::Library) {
        const QString home = folders::home();
        const int homeFd = ::open(QFile::encodeName(home).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (homeFd < 0)
            return unexpected(quoted(home) + QStringLiteral(": ") + kx::systemErrorText(errno));
        Expected<int> library = openChecked(homeFd, QString::fromLatin1(row.name), StateRoot::pathOf(place), false, make,
                                            true, missing);
        ::close(homeFd);
        return library;
    }
    Expected<int> parent = openPlace(row.parent, make, missing);
    if (!parent)
        return parent;
    const bool library = place == Place::Caches;
    Expected<int> fd = openChecked(*parent, QString::fromLatin1(row.name), StateRoot::pathOf(place), row.closed, make,
                                   library, missing, row.closedAgain);
    ::close(*parent);
    return fd;
}

Expected<int> reported(Expected<int> fd)
{
    if (!fd && isCheckFault(fd.error()))
        say(fd.error());
    return fd;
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

Expected<int> StateRoot::open(Place place, bool make)
{
    return reported(openPlace(place, make));
}

Expected<int> StateRoot::openBeneath(Place place, const QString& name, bool make)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(u'/'))
        return unexpected(quoted(pathOf(place, name)) + QStringLiteral(" is no name of a folder in ") + quoted(pathOf(place)));
    Expected<int> parent = open(place, make);
    if (!parent)
        return parent;
    Expected<int> fd = openChecked(*parent, name, pathOf(place, name), rowOf(place).closed, make, false);
    ::close(*parent);
    return reported(std::move(fd));
}

bool StateRoot::failedItsChecks(const QString& reason)
{
    return isCheckFault(reason);
}

QString StateRoot::checkedPathOf(Place place, const QString& name, bool make)
{
    const Expected<int> fd = open(place, make);
    if (!fd)
        return {};
    ::close(*fd);
    return pathOf(place, name);
}

QStringList StateRoot::placesKept()
{
    QStringList kept;
    for (const Place place : {Place::RunRecords, Place::TemporaryItems, Place::EntitlementsCache, Place::ProgramSupport}) {
        if (Expected<int> fd = open(place, true)) {
            ::close(*fd);
            kept.append(pathOf(place));
        }
    }
    return kept;
}

QString StateRoot::libraryFault()
{
    for (const Place place : {Place::Library, Place::Caches}) {
        bool missing = false;
        Expected<int> fd = openPlace(place, false, &missing);
        if (fd) {
            ::close(*fd);
            continue;
        }
        if (missing)
            return {}; // made when needed, as the user's own
        if (isCheckFault(fd.error())) {
            say(fd.error());
            return fd.error();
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
    if (homeVolume && homeVolume->mountPoint() == volume->mountPoint() && homeVolume->device() == volume->device()) {
        const int homeFd = ::open(QFile::encodeName(home).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (homeFd < 0)
            return unexpected(quoted(home) + QStringLiteral(": ") + kx::systemErrorText(errno));
        const QString trash = joined(home, QStringLiteral(".Trash"));
        Expected<int> fd = openChecked(homeFd, QStringLiteral(".Trash"), trash, true, true, false);
        ::close(homeFd);
        if (path)
            *path = trash;
        return reported(std::move(fd));
    }
    // As on macOS: a shared, sticky ".Trashes" with one closed folder per user.
    const QString top = volume->mountPoint();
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
        return reported(unexpected(error == ELOOP || error == ENOTDIR
                                       ? refusal(shared, QStringLiteral("is a link or no folder"), false)
                                       : quoted(shared) + QStringLiteral(": ") + kx::systemErrorText(error)));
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
        return reported(unexpected(refusal(shared, fault, false)));
    }
    const QString own = joined(shared, QString::number(::geteuid()));
    Expected<int> fd = openChecked(sharedFd, QString::number(::geteuid()), own, true, true, false);
    ::close(sharedFd);
    if (path)
        *path = own;
    return reported(std::move(fd));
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
