// The staging folders: where a new one is made for a destination, how this
// process holds and records each, and how one is given over to the user.
#include "platform/system/AtomicReplace.h"
#include "platform/system/AtomicReplaceParts.h"
#include "platform/core/CLocale.h"
#include "platform/core/FileDescriptor.h"

#include "platform/system/OwnWrite.h"
#include "platform/system/PrivateFiles.h"
#include "platform/system/RecordSeal.h"
#include "platform/system/StandardFolders.h"
#include "platform/system/StateRoot.h"
#include "platform/system/UniformTypes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace kx::system {

using namespace staging;

namespace {

// The device of the nearest existing folder at or above `path`.
std::optional<dev_t> deviceOf(const QString& path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    for (;;) {
        struct stat item {};
        if (::stat(current.toUtf8().constData(), &item) == 0)
            return item.st_dev;
        const QString parent = QFileInfo(current).path();
        if (parent == current)
            return std::nullopt;
        current = parent;
    }
}

// The locked descriptors of the staging folders this process made. One whose
// folder is gone has done its work and is let go (letGoOfRemovedStagingFolders).
std::mutex gHeldMutex;
std::vector<int> gHeld;

} // namespace

void letGoOfRemovedStagingFolders()
{
    std::lock_guard lock(gHeldMutex);
    std::erase_if(gHeld, [](int fd) {
        struct stat item {};
        if (::fstat(fd, &item) == 0 && item.st_nlink > 0)
            return false;
        ::close(fd);
        return true;
    });
}

namespace {

// Locks the new folder at `path` for as long as this process lives; its
// descriptor, or -1 when it was lost: a clean-up in another process took it
// between its making and this lock (it removes it), and the caller makes
// another. A file system without locks cannot tell either side, so the folder
// is used unlocked.
int holdFolder(const QByteArray& path)
{
    const int fd = ::open(path.constData(), kStagingFolderFlags);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK || error == EINTR) {
            ::close(fd);
            return -1;
        }
    }
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) != 0 || held.st_nlink == 0 || ::lstat(path.constData(), &named) != 0
        || named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
        ::close(fd);
        return -1;
    }
    std::lock_guard lock(gHeldMutex);
    gHeld.push_back(fd);
    return fd;
}

// Where this user's staging folders are recorded: in the user's private
// caches, one record a process, named by a random token and locked for as
// long as the process lives. Each line is sealed as it is written
// (RecordSeal::sealedLine): first "run <the record's name>", then one line
// for each folder the process made:
//   folder <device> <inode> <token> <path>
// with the path percent-encoded and the token the one written into the
// folder itself ("-" where its file system keeps no extended attributes).
// (stagingRecords, below, is that folder.)
QString stagingCaches() { return StateRoot::pathOf(StateRoot::Place::TemporaryItems); }

QByteArray newToken()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
}

// This process's records, one for each caches folder it made staging
// folders under (HOME decides, and may change), with the seal of the
// record's last line, which the next line's seal continues.
struct OwnRecord {
    QString records;
    int fd;
    RecordSeal seal;
    QByteArray chain;
    bool broken = false; // a line could not be written whole: nothing more is added
};
std::vector<OwnRecord> gOwnRecords; // guarded by gHeldMutex

// Appends one sealed line to `own`. A line written only in part would end
// every later line's seal, so after one the record takes no more.
void writeRecordLine(OwnRecord& own, const QByteArray& line)
{
    if (own.broken)
        return;
    const QByteArray sealedLine = own.seal.sealedLine(kStagingRecordKind, own.chain, line);
    if (::write(own.fd, sealedLine.constData(), size_t(sealedLine.size())) != sealedLine.size())
        own.broken = true;
}

// The record of this process under the current caches folder, made, locked
// and begun at its first use; null when the user has no private caches or
// no key to seal with.
OwnRecord* ownRecord()
{
    const QString records = stagingRecords();
    for (OwnRecord& own : gOwnRecords)
        if (own.records == records)
            return &own;
    Expected<RecordSeal> seal = RecordSeal::open();
    if (!seal)
        return nullptr;
    const Expected<HeldFolder, StateRoot::Fault> folder = StateRoot::open(StateRoot::Place::StagingRecords);
    if (!folder)
        return nullptr;
    const QByteArray name = newToken();
    const int fd = ::openat(folder->descriptor(), name.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_APPEND, 0600);
    if (fd < 0)
        return nullptr;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    OwnRecord& own = gOwnRecords.emplace_back(OwnRecord{records, fd, std::move(*seal), {}});
    writeRecordLine(own, "run " + name);
    return &own;
}

} // namespace

StagingJournal journalStagingStep(const QByteArray& line)
{
    std::lock_guard lock(gHeldMutex);
    OwnRecord* record = ownRecord();
    if (!record)
        return StagingJournal::NoRecord;
    writeRecordLine(*record, line);
    if (record->broken || ::fdatasync(record->fd) != 0)
        return StagingJournal::Failed;
    return StagingJournal::Recorded;
}

namespace {

// Writes a token into the staging folder held by `fd` at `path` and records
// both with its identity, so that the clean-up after a killed run removes this
// folder and no other that came to stand at its name.
void recordStagingFolder(const QByteArray& path, int fd)
{
    struct stat held {};
    if (::fstat(fd, &held) != 0)
        return;
    QByteArray token = newToken();
    if (::fsetxattr(fd, kTokenAttribute, token.constData(), size_t(token.size()), XATTR_CREATE) != 0)
        token = "-";
    std::lock_guard lock(gHeldMutex);
    OwnRecord* record = ownRecord();
    if (!record)
        return;
    writeRecordLine(*record, "folder " + QByteArray::number(quint64(held.st_dev)) + ' ' + QByteArray::number(quint64(held.st_ino))
                                 + ' ' + token + ' ' + path.toPercentEncoding());
}

// A new staging folder in `parent`, on `device` when one is given. A parent
// that `privateParent` asks for must be this user's own and closed to
// everyone else (made so when it is missing or merely open): anyone who could
// write into it could rename the staging folder away while it is filled, and
// read or swap what it holds. One that is not, or cannot be made so, is
// passed over; the caller tries its next place.
enum class StagingPlace {
    Shared,    // the temporary folder, as the system gives it
    Private,   // a folder of this user's that nobody else may enter
    Beside,    // an existing folder near the destination: used only when it is this user's own and closed to others
};

// Why others could take a staging folder in the folder held by `fd` away, or
// put one of theirs in its name: it is not this user's own, or others may
// write in it. Empty when neither.
QString whyOthersCouldTakeStagingAway(int fd, const QString& path)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return QStringLiteral("\"%1\": %2").arg(path, replaceSystemError(errno));
    if (status.st_uid != ::geteuid())
        return QStringLiteral("\"%1\" is not your own folder, so no staging folder is made in it").arg(path);
    if (status.st_mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("other users may write in \"%1\" and could take a staging folder there away, so none is made in it")
            .arg(path);
    return {};
}

std::optional<QString> makeFolderIn(const QString& parent, const std::optional<dev_t>& device, StagingPlace place,
                                    QString* refusal = nullptr)
{
    if (parent.isEmpty())
        return std::nullopt;
    int held = -1;
    QString within = parent;
    if (place == StagingPlace::Shared) {
        // The temporary folder, held: a missing one is refused, never taken
        // as an empty name.
        const Expected<HeldFolder> temporary = openTemporaryFolder();
        if (!temporary) {
            if (refusal)
                *refusal = temporary.error();
            return std::nullopt;
        }
        held = ::fcntl(temporary->descriptor(), F_DUPFD_CLOEXEC, 0);
        if (held < 0)
            return std::nullopt;
        within = temporary->path();
    } else if (place == StagingPlace::Private && parent == stagingCaches()) {
        const Expected<HeldFolder, StateRoot::Fault> opened = StateRoot::open(StateRoot::Place::TemporaryItems);
        if (!opened)
            return std::nullopt;
        held = ::fcntl(opened->descriptor(), F_DUPFD_CLOEXEC, 0);
        if (held < 0)
            return std::nullopt;
    } else if (place == StagingPlace::Private) {
        if (!preparePrivateFolder(parent))
            return std::nullopt;
        const Expected<int> opened = openPrivateFolder(parent, false);
        if (!opened)
            return std::nullopt;
        held = *opened;
    } else if (place == StagingPlace::Beside) {
        // Checked on its descriptor, and the folder made is then checked to
        // be in this very folder.
        held = ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (held < 0)
            return std::nullopt;
        if (const QString open = whyOthersCouldTakeStagingAway(held, parent); !open.isEmpty()) {
            ::close(held);
            if (refusal)
                *refusal = open;
            return std::nullopt;
        }
    }
    const auto closeHeld = qScopeGuard([held] {
        if (held >= 0)
            ::close(held);
    });
    letGoOfRemovedStagingFolders();
    for (int attempt = 0; attempt < 8; ++attempt) {
        QByteArray pattern = QFile::encodeName(QDir(within).absolutePath() + u'/') + kStagingPrefix
                             + QByteArray(kStagingRandomLetters, 'X');
        if (!::mkdtemp(pattern.data()))
            return std::nullopt;
        const QString folder = QFile::decodeName(pattern);
        struct stat item {};
        if (device && (::stat(pattern.constData(), &item) != 0 || item.st_dev != *device)) {
            ::rmdir(pattern.constData());
            return std::nullopt;
        }
        // The name made is in the very folder that was checked.
        if (held >= 0) {
            struct stat named {};
            const QByteArray leaf = pattern.mid(pattern.lastIndexOf('/') + 1);
            if (::lstat(pattern.constData(), &item) != 0 || ::fstatat(held, leaf.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0
                || named.st_dev != item.st_dev || named.st_ino != item.st_ino)
                return std::nullopt;
        }
        if (const int fd = holdFolder(pattern); fd >= 0) {
            recordStagingFolder(pattern, fd);
            return folder;
        }
    }
    return std::nullopt;
}

// The nearest existing folder at or above `path` that lies inside no bundle
// or package: a staging folder made beside an item in a document package
// would be inside the document, and copied with it.
QString besideOutsidePackages(const QString& path)
{
    QString beside = QFileInfo(path).path();
    while (!QFileInfo::exists(beside))
        beside = QFileInfo(beside).path();
    const QStringList parts = beside.split(u'/', Qt::SkipEmptyParts);
    QString outside = QStringLiteral("/");
    for (const QString& part : parts) {
        const QString extension = QFileInfo(part).suffix();
        if (!extension.isEmpty()) {
            const QString type = uti::identifierForExtension(extension);
            if (uti::conformsTo(type, QStringLiteral("com.apple.package")) || uti::conformsTo(type, QStringLiteral("com.apple.bundle")))
                return outside;
        }
        outside = QDir::cleanPath(outside + u'/' + part);
    }
    return beside;
}

} // namespace

Expected<QString> itemReplacementFolder(const QString& destination)
{
    const QString absolute = QFileInfo(destination).absoluteFilePath();
    const auto device = deviceOf(absolute);
    if (!device)
        return unexpected(QStringLiteral("No volume holds \"%1\"").arg(destination));

    // The mount point of the destination's volume: climb while the device stays.
    QString top = QFileInfo(absolute).path();
    while (!QFileInfo::exists(top))
        top = QFileInfo(top).path();
    for (;;) {
        const QString parent = QFileInfo(top).path();
        struct stat item {};
        if (parent == top || ::stat(parent.toUtf8().constData(), &item) != 0 || item.st_dev != *device)
            break;
        top = parent;
    }
    struct Candidate {
        QString parent;
        StagingPlace place;
    };
    const QString volumeItems = (top == QLatin1String("/") ? QString() : top) + QStringLiteral("/.TemporaryItems");
    // The caches are passed over when a folder on their way fails the state
    // root's checks (a link, another user's, open to others' writes).
    const QString caches = stagingCaches();
    const QList<Candidate> candidates = {
        {temporaryFolderName(), StagingPlace::Shared},
        {volumeItems + QStringLiteral("/folders.") + QString::number(::geteuid()), StagingPlace::Private},
        {caches, StagingPlace::Private},
        {besideOutsidePackages(absolute), StagingPlace::Beside},
    };
    QString refusal;
    for (const Candidate& candidate : candidates) {
        if (candidate.parent.startsWith(volumeItems + u'/')) {
            const QByteArray items = QFile::encodeName(volumeItems);
            if (QDir().mkdir(volumeItems))
                ::chmod(items.constData(), 01777);
            struct stat status {};
            if (::lstat(items.constData(), &status) != 0 || !isSharedItemsFolder(status))
                continue;
        }
        if (auto folder = makeFolderIn(candidate.parent, device, candidate.place, &refusal))
            return *folder;
    }
    if (!refusal.isEmpty())
        return unexpected(QStringLiteral("No private place for a temporary item on the volume of \"%1\": %2")
                              .arg(destination, refusal));
    return unexpected(QStringLiteral("You don't have permission to save a temporary item on the volume of \"%1\"")
                          .arg(destination));
}

Expected<QString> temporaryStagingFolder()
{
    QString refusal;
    if (auto folder = makeFolderIn(temporaryFolderName(), std::nullopt, StagingPlace::Shared, &refusal))
        return *folder;
    if (!refusal.isEmpty())
        return unexpected(refusal);
    return unexpected(QStringLiteral("You don't have permission to save a temporary item in \"%1\"").arg(temporaryFolderName()));
}

bool isHeldStagingFolder(int fd)
{
    struct stat wanted {};
    if (::fstat(fd, &wanted) != 0)
        return false;
    std::lock_guard lock(gHeldMutex);
    return std::any_of(gHeld.begin(), gHeld.end(), [&](int held) {
        struct stat item {};
        return ::fstat(held, &item) == 0 && item.st_nlink > 0 && item.st_dev == wanted.st_dev && item.st_ino == wanted.st_ino;
    });
}

QString keepStagingFolder(const QString& folder, const QString& keptName)
{
    const QFileInfo info(folder);
    const QByteArray leaf = QFile::encodeName(info.fileName());
    const int parent = ::open(QFile::encodeName(info.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return folder;
    const auto closeParent = qScopeGuard([parent] { ::close(parent); });
    // The folder at that name must be one this process made and holds.
    int held = -1;
    {
        struct stat named {};
        if (::fstatat(parent, leaf.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(named.st_mode))
            return folder;
        std::lock_guard lock(gHeldMutex);
        for (const int fd : gHeld) {
            struct stat item {};
            if (::fstat(fd, &item) == 0 && item.st_dev == named.st_dev && item.st_ino == named.st_ino)
                held = fd;
        }
    }
    if (held < 0)
        return folder;
    // What the user is given is no staging folder any more: without its
    // token, no clean-up can prove it one, whatever name it ends with.
    ::fremovexattr(held, kTokenAttribute);
    const QByteArray wanted = QFile::encodeName(keptName);
    if (::renameat2(parent, leaf.constData(), parent, wanted.constData(), RENAME_NOREPLACE) == 0)
        return info.path() + u'/' + keptName;
    // Taken (perhaps by another user first): a name nobody had is made
    // empty and exclusively, then the folder renamed over it. In a folder
    // others may write only sticky, nobody else can take that name away.
    QByteArray fresh = "/proc/self/fd/" + QByteArray::number(parent) + '/' + wanted + "-XXXXXX";
    if (!::mkdtemp(fresh.data()))
        return folder;
    const QByteArray made = fresh.mid(fresh.lastIndexOf('/') + 1);
    if (::renameat(parent, leaf.constData(), parent, made.constData()) != 0) {
        ::unlinkat(parent, made.constData(), AT_REMOVEDIR);
        return folder;
    }
    return info.path() + u'/' + QFile::decodeName(made);
}

QStringList keptCopies()
{
    QStringList kept;
    const Expected<HeldFolder> held = openTemporaryFolder();
    if (!held)
        return kept;
    const QString temporary = held->path();
    const int folder = ::fcntl(held->descriptor(), F_DUPFD_CLOEXEC, 0);
    if (folder < 0)
        return kept;
    if (DIR* listing = ::fdopendir(folder)) {
        while (const dirent* entry = ::readdir(listing)) {
            const QString name = QFile::decodeName(entry->d_name);
            struct stat status {};
            if (name.contains(QLatin1String(" (kept by Kestrix)"))
                && ::fstatat(folder, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode)
                && status.st_uid == ::geteuid())
                kept.append(temporary + u'/' + name);
        }
        ::closedir(listing);
    } else {
        ::close(folder);
    }
    std::sort(kept.begin(), kept.end());
    return kept;
}

QString keptCopiesLine(const QStringList& goingOn)
{
    QStringList kept = keptCopies();
    kept.removeIf([&](const QString& path) {
        return std::any_of(goingOn.begin(), goingOn.end(),
                           [&](const QString& other) { return QDir::cleanPath(other) == QDir::cleanPath(path); });
    });
    if (kept.isEmpty())
        return {};
    QStringList quoted;
    for (const QString& path : kept)
        quoted.append(u'"' + path + u'"');
    return QStringLiteral("Copies that earlier runs kept for you stay in the temporary folder until you remove them: ")
           + quoted.join(QStringLiteral(", ")) + u'.';
}


QString staging::stagingRecords()
{
    return StateRoot::pathOf(StateRoot::Place::StagingRecords);
}

bool staging::isSharedItemsFolder(const struct stat& status)
{
    return S_ISDIR(status.st_mode) && (status.st_uid == 0 || status.st_uid == ::geteuid()) && (status.st_mode & 07777) == 01777;
}

} // namespace kx::system
