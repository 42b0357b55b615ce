#include "platform/system/AtomicReplace.h"
#include "platform/core/BeneathRoot.h"
#include "platform/core/CLocale.h"
#include "platform/core/FileDescriptor.h"
#include "platform/system/ExclusiveRename.h"

#include "platform/system/ItemHandle.h"
#include "platform/system/MoveJournal.h"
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
#include <ftw.h>
#include <grp.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kx::system {

namespace {

QString replaceSystemError(int error)
{
    return kx::systemErrorText(error);
}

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

const QByteArray kStagingPrefix = "(A Document Being Saved)-";
constexpr int kStagingRandomLetters = 6;   // mkdtemp's XXXXXX
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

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
    const int fd = ::open(path.constData(), kFolderFlags);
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
QString stagingCaches() { return StateRoot::pathOf(StateRoot::Place::TemporaryItems); }
QString stagingRecords() { return StateRoot::pathOf(StateRoot::Place::StagingRecords); }

constexpr const char* kTokenAttribute = "user.kx-staging-token";
constexpr QByteArrayView kStagingRecordKind = "staging folders";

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

// A ".TemporaryItems" at a volume's top is shared by every user of the
// volume, as the temporary folder is: only one that is root's or this
// user's own, open to all and sticky, keeps each user's folders.<uid> safe
// from the others. Any other (another user's, one without the sticky bit,
// a link) is passed over.
bool isSharedItemsFolder(const struct stat& status)
{
    return S_ISDIR(status.st_mode) && (status.st_uid == 0 || status.st_uid == ::geteuid()) && (status.st_mode & 07777) == 01777;
}

// A new staging folder in `parent`, on `device` when one is given. A parent
// that `privateParent` asks for must be this user's own and closed to
// everyone else (made so when it is missing or merely open): anyone who could
// write into it could rename the staging folder away while it is filled, and
// read or swap what it holds. One that is not, or cannot be made so, is
// passed over; the caller tries its next place.
enum class Place {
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

std::optional<QString> makeFolderIn(const QString& parent, const std::optional<dev_t>& device, Place place,
                                    QString* refusal = nullptr)
{
    if (parent.isEmpty())
        return std::nullopt;
    int held = -1;
    if (place == Place::Private && parent == stagingCaches()) {
        const Expected<HeldFolder, StateRoot::Fault> opened = StateRoot::open(StateRoot::Place::TemporaryItems);
        if (!opened)
            return std::nullopt;
        held = ::fcntl(opened->descriptor(), F_DUPFD_CLOEXEC, 0);
        if (held < 0)
            return std::nullopt;
    } else if (place == Place::Private) {
        if (!preparePrivateFolder(parent))
            return std::nullopt;
        const Expected<int> opened = openPrivateFolder(parent, false);
        if (!opened)
            return std::nullopt;
        held = *opened;
    } else if (place == Place::Beside) {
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
    } else if (!QDir().mkpath(parent)) {
        return std::nullopt;
    }
    const auto closeHeld = qScopeGuard([held] {
        if (held >= 0)
            ::close(held);
    });
    letGoOfRemovedStagingFolders();
    for (int attempt = 0; attempt < 8; ++attempt) {
        QByteArray pattern = QFile::encodeName(QDir(parent).absolutePath() + u'/') + kStagingPrefix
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

bool isStagingName(const QByteArray& name)
{
    if (name.size() != kStagingPrefix.size() + kStagingRandomLetters || !name.startsWith(kStagingPrefix))
        return false;
    return std::all_of(name.begin() + kStagingPrefix.size(), name.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// The entries of a tree, found by nftw: everything but folders, and the
// folders themselves with each one after everything inside it.
struct TreeEntries {
    std::vector<std::string> leaves;
    std::vector<std::string> folders;
    bool complete = true;
};

TreeEntries* gCollecting = nullptr;   // nftw takes no context; guarded by gCollectingMutex
std::mutex gCollectingMutex;

int collectEntry(const char* path, const struct stat*, int type, struct FTW*)
{
    switch (type) {
    case FTW_DP:
        gCollecting->folders.emplace_back(path);
        break;
    case FTW_DNR:
    case FTW_NS:
        gCollecting->complete = false;
        break;
    default:   // files, links (FTW_PHYS never follows one) and anything else
        gCollecting->leaves.emplace_back(path);
        break;
    }
    return 0;
}

} // namespace

bool removeTree(const QString& path)
{
    const QByteArray root = QFile::encodeName(path);
    struct stat item {};
    if (::lstat(root.constData(), &item) != 0)
        return false;
    if (!S_ISDIR(item.st_mode))
        return ::unlink(root.constData()) == 0;

    TreeEntries entries;
    {
        std::lock_guard lock(gCollectingMutex);
        gCollecting = &entries;
        const int walked = ::nftw(root.constData(), collectEntry, 64, FTW_DEPTH | FTW_PHYS);
        gCollecting = nullptr;
        if (walked != 0)
            entries.complete = false;
    }

    // Freeing the blocks of a file that has reached the disk makes its unlink
    // wait on the volume (a fraction of a millisecond each, far more on a
    // volume that discards freed blocks at once), and one removal after
    // another adds those waits up: about 20 s for a tree of 10,000 files.
    // Several removers overlap the waits. Folders go afterwards, inner first.
    std::atomic<bool> allRemoved = entries.complete;
    std::atomic<size_t> next = 0;
    const auto remover = [&] {
        for (size_t i = next++; i < entries.leaves.size(); i = next++)
            if (::unlink(entries.leaves[i].c_str()) != 0 && errno != ENOENT)
                allRemoved = false;
    };
    constexpr size_t kLeavesPerRemover = 64;
    const size_t removers = std::clamp<size_t>(entries.leaves.size() / kLeavesPerRemover, 1, 8);
    std::vector<std::thread> threads;
    for (size_t i = 1; i < removers; ++i)
        threads.emplace_back(remover);
    remover();
    for (std::thread& thread : threads)
        thread.join();
    for (const std::string& folder : entries.folders)
        if (::rmdir(folder.c_str()) != 0)
            allRemoved = false;
    letGoOfRemovedStagingFolders();
    return allRemoved;
}

Expected<void> syncVolumeOf(const QString& path)
{
    // The folder holding the item: it is on the item's volume, and opening it
    // works for any kind of item, a link included.
    const QString folder = QFileInfo(QFileInfo(path).absoluteFilePath()).path();
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return unexpected(QStringLiteral("\"%1\": %2").arg(folder, replaceSystemError(errno)));
    const int synced = ::syncfs(fd);
    const int error = errno;
    ::close(fd);
    if (synced != 0)
        return unexpected(QStringLiteral("\"%1\" could not be written to disk: %2").arg(path, replaceSystemError(error)));
    return {};
}

QString backupNameFor(const QString& name)
{
    const int dot = name.lastIndexOf('.');
    if (dot < 0)
        return name + "(backup).";
    return name.left(dot) + "(backup)." + name.mid(dot + 1);
}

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
        Place place;
    };
    const QString volumeItems = (top == QLatin1String("/") ? QString() : top) + QStringLiteral("/.TemporaryItems");
    // The caches are passed over when a folder on their way fails the state
    // root's checks (a link, another user's, open to others' writes).
    const QString caches = stagingCaches();
    const QList<Candidate> candidates = {
        {QDir::tempPath(), Place::Shared},
        {volumeItems + QStringLiteral("/folders.") + QString::number(::geteuid()), Place::Private},
        {caches, Place::Private},
        {besideOutsidePackages(absolute), Place::Beside},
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
    if (auto folder = makeFolderIn(QDir::tempPath(), std::nullopt, Place::Shared))
        return *folder;
    return unexpected(QStringLiteral("You don't have permission to save a temporary item in \"%1\"").arg(QDir::tempPath()));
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
    const QString temporary = QDir::tempPath();
    const int folder = ::open(QFile::encodeName(temporary).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

namespace {

// Whether the clean-up may act in the place `placeFolder` (opened without
// following a link) that lies in `parentFolder`: the place is root's or this
// user's, and nobody else can rename anything into it or it away: only its
// owner writes in it, or it is sticky (no one renames another's entries);
// its parent is likewise closed to others or sticky. A ".TemporaryItems"
// above must be the shared folder itemReplacementFolder accepts.
bool isSafePlace(int parentFolder, int placeFolder, const QByteArray& parentName)
{
    struct stat parent {};
    struct stat place {};
    if (::fstat(parentFolder, &parent) != 0 || ::fstat(placeFolder, &place) != 0)
        return false;
    if (place.st_uid != ::geteuid() && place.st_uid != 0)
        return false;
    const bool placeClosed = (place.st_mode & 022) == 0 || (place.st_mode & S_ISVTX);
    const bool parentClosed = (parent.st_mode & 022) == 0 || (parent.st_mode & S_ISVTX);
    if (parentName == ".TemporaryItems" && !isSharedItemsFolder(parent))
        return false;
    return placeClosed && parentClosed;
}

// Removes the staging folder a dead run recorded at `path`, only while it is
// the very folder recorded: the same device and inode, the token the run
// wrote into it, this user's own, and nobody holds it. Whether it went.
bool removeRecordedFolder(const QByteArray& path, dev_t device, ino_t inode, const QByteArray& token)
{
    const QByteArray leaf = path.mid(path.lastIndexOf('/') + 1);
    const QByteArray place = path.left(path.lastIndexOf('/'));
    const qsizetype cut = place.lastIndexOf('/');
    if (!isStagingName(leaf) || cut < 0)
        return false;
    const QByteArray placeName = place.mid(cut + 1);
    const QByteArray above = place.left(cut).isEmpty() ? QByteArray("/") : place.left(cut);
    // The way down to the place's parent is the one the run took (the
    // temporary folder may lie behind a link); the place itself and all in
    // it are reached without one.
    const int parentFolder = ::open(above.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFolder < 0)
        return false;
    const int placeFolder = placeName.isEmpty() ? -1 : ::openat(parentFolder, placeName.constData(), kFolderFlags);
    const QByteArray parentName = above.mid(above.lastIndexOf('/') + 1);
    const bool safe = placeFolder >= 0 && isSafePlace(parentFolder, placeFolder, parentName);
    ::close(parentFolder);
    if (!safe) {
        if (placeFolder >= 0)
            ::close(placeFolder);
        return false;
    }
    bool removed = false;
    const int fd = ::openat(placeFolder, leaf.constData(), kFolderFlags);
    struct stat held {};
    struct stat named {};
    char written[64] = {};
    const ssize_t length = fd < 0 ? -1 : ::fgetxattr(fd, kTokenAttribute, written, sizeof written - 1);
    // The lock is kept while it goes, so no one can take the folder meanwhile.
    if (fd >= 0 && ::fstat(fd, &held) == 0 && S_ISDIR(held.st_mode) && held.st_uid == ::geteuid() && held.st_dev == device
        && held.st_ino == inode && (token == "-" || (length > 0 && QByteArray(written, int(length)) == token))
        && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && ::fstatat(placeFolder, leaf.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev
        && named.st_ino == held.st_ino) {
        // Said before it goes: a large copy takes a while, and the run's
        // first line would otherwise wait without a word.
        std::fprintf(stderr, "Removing the copy an interrupted run left at %s\n", path.constData());
        std::fflush(stderr);
        auto beneath = kx::BeneathRoot::open(QStringLiteral("/proc/self/fd/%1").arg(placeFolder));
        removed = beneath && beneath->removeAll(QFile::decodeName(leaf));
    }
    if (fd >= 0)
        ::close(fd);
    ::close(placeFolder);
    return removed;
}

} // namespace

// The clean-up keeps the rule every recovery step here keeps: it acts only
// on what a run of this user recorded, in a place only this user can write
// (the user's caches), naming each folder by its device and inode and a
// random token the run wrote into it, and only while it is still that
// folder. A folder's name, owner, mode or free lock prove nothing: another
// user who may write a place can rename one of the user's own folders into
// the staging form, or put a link where a recorded place was. What cannot be
// proven is left where it is.
//
// Nor does a record's place prove that a run wrote it: an archive the user
// unpacks, or anything else that writes as the user, can put a file of the
// right name and form among the records. So every line of a record carries
// a seal under this user's key (RecordSeal), the first naming the record
// itself; a record whose seal fails anywhere, or that does not begin as its
// own, is left as it is, named in one line on stderr, and nothing it names
// is touched. Only a record that holds is acted on and then forgotten; one
// with no line at all (its run was killed before it wrote the first) names
// nothing and is forgotten too.
int removeAbandonedStagingFolders()
{
    letGoOfRemovedStagingFolders();
    const Expected<HeldFolder, StateRoot::Fault> records = StateRoot::open(StateRoot::Place::StagingRecords, false);
    if (!records)
        return 0;
    const Expected<RecordSeal> seal = RecordSeal::open();
    if (!seal) {
        std::fprintf(stderr, "%s: the staging records are left as they are: %s\n", qPrintable(stagingRecords()),
                     qPrintable(seal.error()));
        return 0;
    }
    std::vector<QByteArray> names;
    if (const int listed = ::fcntl(records->descriptor(), F_DUPFD_CLOEXEC, 0); listed >= 0) {
        if (DIR* listing = ::fdopendir(listed)) {
            while (const dirent* entry = ::readdir(listing)) {
                const QByteArray name(entry->d_name);
                if (name.size() == 32 && !name.contains('.'))
                    names.push_back(name);
            }
            ::closedir(listing);
        } else {
            ::close(listed);
        }
    }
    int removed = 0;
    for (const QByteArray& name : names) {
        // A live process holds its record locked, this one's own included
        // (a lock taken through another descriptor is refused here too).
        const int fd = ::openat(records->descriptor(), name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat status {};
        if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()
            || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (fd >= 0)
                ::close(fd);
            continue;
        }
        QFile file;
        QByteArray text;
        if (file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            text = file.read(16 << 20);
        // A last line without its newline is one the kill cut short: left out.
        const RecordSeal::Lines opened = seal->openedLines(kStagingRecordKind, text);
        const bool holds = opened.whole && (opened.lines.isEmpty() ? text.isEmpty() : opened.lines.first() == "run " + name);
        if (!holds) {
            std::fprintf(stderr, "%s/%s: a staging record left as it is: %s\n", qPrintable(stagingRecords()), name.constData(),
                         opened.whole && !opened.lines.isEmpty()
                             ? "it does not begin as this record's own"
                             : "its seal does not hold, so no run of this user's wrote it as it stands");
            ::close(fd);
            continue;
        }
        // A move into place the run left unsettled is finished first: a
        // release in one of its folders goes back, or to the Trash, never
        // away with the folder.
        QSet<QByteArray> settled;
        for (const QByteArray& line : opened.lines)
            if (const QByteArray id = JournaledMove::settledId(line); !id.isEmpty())
                settled.insert(id);
        std::vector<std::pair<dev_t, ino_t>> keep;
        for (const QByteArray& line : opened.lines) {
            const std::optional<JournaledMove> move = JournaledMove::parse(line);
            if (!move || settled.contains(move->id))
                continue;
            const MoveRecovery recovery = recoverMove(*move);
            if (!recovery.said.isEmpty())
                std::fprintf(stderr, "%s\n", qPrintable(recovery.said));
            if (recovery.keepFrom)
                keep.emplace_back(move->from.device, move->from.inode);
        }
        for (qsizetype i = 1; i < opened.lines.size(); ++i) {
            const QList<QByteArray> fields = opened.lines[i].split(' ');
            if (fields.size() != 5 || fields[0] != "folder")
                continue;
            const dev_t device = dev_t(fields[1].toULongLong());
            const ino_t inode = ino_t(fields[2].toULongLong());
            if (std::find(keep.begin(), keep.end(), std::pair{device, inode}) != keep.end())
                continue;
            if (removeRecordedFolder(QByteArray::fromPercentEncoding(fields[4]), device, inode, fields[3]))
                ++removed;
        }
        // Dealt with: what could not be proven stays, and is not looked at again.
        ::unlinkat(records->descriptor(), name.constData(), 0);
        ::close(fd);
    }
    return removed;
}

namespace {

// The attributes of the item `source` holds open, or, where it could not be
// opened (a file its owner may not read), of the item at `path` itself, not
// followed through a link.
struct AttributeSource {
    int fd = -1;
    QByteArray path;

    ssize_t list(char* into, size_t size) const
    {
        return fd >= 0 ? ::flistxattr(fd, into, size) : ::llistxattr(path.constData(), into, size);
    }
    ssize_t get(const char* name, void* into, size_t size) const
    {
        return fd >= 0 ? ::fgetxattr(fd, name, into, size) : ::lgetxattr(path.constData(), name, into, size);
    }
};

std::vector<QByteArray> attributeNames(const AttributeSource& source)
{
    std::vector<QByteArray> names;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = source.list(nullptr, 0);
        if (size <= 0)
            return names;
        QByteArray list(size, '\0');
        const ssize_t got = source.list(list.data(), size_t(list.size()));
        if (got < 0 && errno == ERANGE)
            continue;   // one was added meanwhile
        if (got <= 0)
            return names;
        list.truncate(got);
        for (const QByteArray& name : list.split('\0'))
            if (!name.isEmpty())
                names.push_back(name);
        return names;
    }
    return names;
}

std::optional<QByteArray> attributeValue(const AttributeSource& source, const QByteArray& name)
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = source.get(name.constData(), nullptr, 0);
        if (size < 0)
            return std::nullopt;
        QByteArray value(size, '\0');
        const ssize_t got = source.get(name.constData(), value.data(), size_t(value.size()));
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0)
            return std::nullopt;
        value.truncate(got);
        return value;
    }
    return std::nullopt;
}

bool isAccessList(const QByteArray& name)
{
    return name.startsWith("system.posix_acl_");
}

// What keepWhatWasThere could not give the new file.
struct Kept {
    // Why the save stops (the old file keeps its content); empty when it may go on.
    QString failure;
    // What the new file lacks of the old one's (its owner, group, set-id
    // bits, an attribute), in words; empty when it has it all.
    QStringList unkept;
};

QString groupName(gid_t group)
{
    if (const struct group* entry = ::getgrgid(group))
        return QString::fromLocal8Bit(entry->gr_name);
    return QString::number(group);
}

QString userName(uid_t user)
{
    if (const struct passwd* entry = ::getpwuid(user))
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(user);
}

// Gives the new file at `staged` what the file at `destination` has besides
// its content: its extended attributes (those the new file does not set
// itself), its group and owner where this user may give them, and its mode.
Kept keepWhatWasThere(const QString& destination, const QString& staged)
{
    Kept kept;
    const QByteArray from = QFile::encodeName(destination);
    struct stat old {};
    if (::lstat(from.constData(), &old) != 0 || !S_ISREG(old.st_mode))
        return kept;
    // What is kept is read from the file just looked at, held open, so what
    // is given to the new file is that file's own.
    const FileDescriptor held(::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    if (held.get() >= 0 && (::fstat(held.get(), &opened) != 0 || opened.st_dev != old.st_dev || opened.st_ino != old.st_ino)) {
        kept.failure = QStringLiteral("it changed while it was being saved");
        return kept;
    }
    const AttributeSource source{held.get(), from};
    const FileDescriptor to(::open(QFile::encodeName(staged).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat fresh {};
    if (to.get() < 0 || ::fstat(to.get(), &fresh) != 0 || !S_ISREG(fresh.st_mode))
        return kept;

    // The attributes first, while the new file is still writable: a user
    // attribute cannot be set on a read-only file.
    const std::vector<QByteArray> names = attributeNames(source);
    for (const QByteArray& name : names) {
        if (isAccessList(name))
            continue;
        const std::optional<QByteArray> value = attributeValue(source, name);
        if (!value)
            continue;
        // Given already (an earlier look at what the new file could take):
        // a file made read-only meanwhile takes no attribute again.
        if (attributeValue(AttributeSource{to.get(), {}}, name) == value)
            continue;
        if (::fsetxattr(to.get(), name.constData(), value->constData(), size_t(value->size()), XATTR_CREATE) == 0
            || errno == EEXIST)
            continue;
        // The system's own namespaces (security., trusted.) are not this
        // user's to set; what the person's files carry is in user.
        if (name.startsWith("user.")) {
            kept.failure = QStringLiteral("its extended attribute \"%1\" could not be kept: %2")
                               .arg(QString::fromUtf8(name.mid(5)), replaceSystemError(errno));
            return kept;
        }
        kept.unkept.append(QStringLiteral("its extended attribute \"%1\"").arg(QString::fromUtf8(name)));
    }

    bool ownerKept = old.st_uid == fresh.st_uid;
    bool groupKept = old.st_gid == fresh.st_gid;
    if (!ownerKept && ::geteuid() == 0 && ::fchown(to.get(), old.st_uid, old.st_gid) == 0)
        ownerKept = groupKept = true;
    // Any user may give a file of theirs a group they belong to.
    if (!groupKept && ::fchown(to.get(), uid_t(-1), old.st_gid) == 0)
        groupKept = true;
    if (!ownerKept)
        kept.unkept.append(QStringLiteral("its owner \"%1\"").arg(userName(old.st_uid)));
    if (!groupKept)
        kept.unkept.append(QStringLiteral("its group \"%1\"").arg(groupName(old.st_gid)));
    // The set-id bits belong to the owner and group they were given with.
    const mode_t mode = old.st_mode & (ownerKept && groupKept ? 07777 : 01777);
    if (::fchmod(to.get(), mode) != 0) {
        kept.failure = QStringLiteral("its permissions could not be kept: %1").arg(replaceSystemError(errno));
        return kept;
    }
    struct stat given {};
    if ((old.st_mode & 06000) && (::fstat(to.get(), &given) != 0 || (given.st_mode & 06000) != (old.st_mode & 06000)))
        kept.unkept.append(QStringLiteral("its set-id permissions"));

    // An access list last: the mode just set would change its mask.
    for (const QByteArray& name : names) {
        if (!isAccessList(name))
            continue;
        if (const std::optional<QByteArray> value = attributeValue(source, name))
            if (::fsetxattr(to.get(), name.constData(), value->constData(), size_t(value->size()), 0) != 0) {
                kept.failure = QStringLiteral("its access list could not be kept: %1").arg(replaceSystemError(errno));
                return kept;
            }
    }
    return kept;
}

// replaceItem, with the replaced item either removed or left where the new
// one was.
Expected<void> putInPlace(const QString& destination, const QString& newItem, const QString& backupName,
                          bool keepReplaced)
{
    const QByteArray from = newItem.toUtf8();
    const QByteArray to = destination.toUtf8();
    struct stat item {};
    if (::lstat(from.constData(), &item) != 0)
        return unexpected(QStringLiteral("\"%1\": %2").arg(newItem, replaceSystemError(errno)));
    // The new file's data reaches the disk before its name replaces the old
    // one: a crash right after the swap must not leave an empty or partial
    // file where a whole one stood. (A new folder's files are the caller's
    // to flush, all at once: syncVolumeOf.)
    if (S_ISREG(item.st_mode)) {
        const int fd = ::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        const int synced = fd < 0 ? -1 : ::fsync(fd);
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        if (synced != 0)
            return unexpected(QStringLiteral("\"%1\" could not be written to disk: %2").arg(newItem, replaceSystemError(error)));
    }

    if (::lstat(to.constData(), &item) != 0) {
        if (errno != ENOENT)
            return unexpected(replaceSystemError(errno));
        // Nothing to replace; refuse to clobber an item that appeared meanwhile.
        if (const int failed = renameWithoutReplacing(newItem, destination))
            return unexpected(replaceSystemError(failed));
        return {};
    }

    // A save keeps what the person did not change: a file replacing a file
    // takes its mode, group, owner and extended attributes, as the system's
    // own replace does.
    if (S_ISREG(item.st_mode))
        if (const Kept kept = keepWhatWasThere(destination, newItem); !kept.failure.isEmpty())
            return unexpected(kept.failure);

    // Whoever holds the old item holds the new one from now on: a save must
    // not lose the file it saved.
    const dev_t replacedDevice = item.st_dev;
    const ino_t replacedInode = item.st_ino;
    int exchangeError = 0;
    {
        HandleRepointing repointing;
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0)
            repointing.replaced(replacedDevice, replacedInode, destination, newItem);
        else
            exchangeError = errno;
    }
    if (exchangeError == 0) {
        // The old item now sits where the new one was.
        if (!keepReplaced)
            removeTree(newItem);
        return {};
    }
    if (exchangeError != EINVAL && exchangeError != ENOSYS)
        return unexpected(replaceSystemError(exchangeError));

    // No exchange on this file system: rename aside, rename in, drop the backup.
    const QFileInfo target(destination);
    const QString backup = target.path() + '/' + (backupName.isEmpty() ? backupNameFor(target.fileName()) : backupName);
    const QByteArray aside = backup.toUtf8();
    {
        HandleRepointing repointing;
        if (::rename(to.constData(), aside.constData()) != 0)
            return unexpected(replaceSystemError(errno));
        if (::rename(from.constData(), to.constData()) != 0) {
            const int error = errno;
            ::rename(aside.constData(), to.constData());
            return unexpected(replaceSystemError(error));
        }
        repointing.replaced(replacedDevice, replacedInode, destination, backup);
    }
    // Kept: the backup moves to the name the new item left free.
    if (!keepReplaced || ::rename(aside.constData(), from.constData()) != 0)
        removeTree(backup);
    return {};
}

} // namespace

QStringList giveWhatWasThere(const QString& destination, const QString& staged)
{
    const Kept kept = keepWhatWasThere(destination, staged);
    if (!kept.failure.isEmpty())
        return {kept.failure};
    return kept.unkept;
}

Expected<void> replaceItem(const QString& destination, const QString& newItem, const QString& backupName)
{
    return putInPlace(destination, newItem, backupName, false);
}

Expected<void> swapItemIn(const QString& destination, const QString& newItem)
{
    return putInPlace(destination, newItem, {}, true);
}

} // namespace kx::system
