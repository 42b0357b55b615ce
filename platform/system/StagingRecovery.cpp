// The clean-up of the staging folders that dead runs of this user left:
// each is proven by its run's sealed record before it goes.
#include "platform/system/AtomicReplace.h"
#include "platform/system/AtomicReplaceParts.h"
#include "platform/core/BeneathRoot.h"
#include "platform/core/ReadingOpen.h"
#include "platform/system/MoveJournal.h"
#include "platform/system/OwnWrite.h"
#include "platform/system/RecordSeal.h"
#include "platform/system/StateRoot.h"

#include <QFile>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace kx::system {

using namespace staging;

namespace {

// The staging folders' own open (kStagingFolderFlags) as the reading open
// takes it: it adds read-only access and close-on-exec itself.
constexpr int kStagingReadFlags = O_DIRECTORY | O_NOFOLLOW;

bool isStagingName(const QByteArray& name)
{
    if (name.size() != kStagingPrefix.size() + kStagingRandomLetters || !name.startsWith(kStagingPrefix))
        return false;
    return std::all_of(name.begin() + kStagingPrefix.size(), name.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// The entries of a tree, found by nftw: everything but folders, and the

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
    const int parentFolder = openReadOnly(AT_FDCWD, above.constData(), O_DIRECTORY);
    if (parentFolder < 0)
        return false;
    const int placeFolder = placeName.isEmpty() ? -1 : openReadOnly(parentFolder, placeName.constData(), kStagingReadFlags);
    const QByteArray parentName = above.mid(above.lastIndexOf('/') + 1);
    const bool safe = placeFolder >= 0 && isSafePlace(parentFolder, placeFolder, parentName);
    ::close(parentFolder);
    if (!safe) {
        if (placeFolder >= 0)
            ::close(placeFolder);
        return false;
    }
    bool removed = false;
    const int fd = openReadOnly(placeFolder, leaf.constData(), kStagingReadFlags);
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
        const int fd = openReadOnly(records->descriptor(), name.constData(), O_NOFOLLOW);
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
        (void)removeOwnName(records->descriptor(), QFile::decodeName(name));
        ::close(fd);
    }
    return removed;
}

} // namespace kx::system
