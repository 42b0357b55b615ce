/*
 * Keeps a sealed, locked record for each folder a run goes on from, and at a later start removes
 * the folders whose runs have ended. hold() marks the folder with a random token, then writes a
 * record under a random name of its own and keeps it locked; forget() takes that record away.
 * removeAbandonedKeptCopies() tells a live run from an ended one by whether it can take the
 * record's lock itself. It gathers the live runs' copies before it removes anything, and
 * removeKeptCopy() checks each folder again through held descriptors. The body written by
 * keptRecordBody() and the checks in parseKeptRecord() have to change together.
 */
#include "platform/system/KeptCopyRecord.h"
#include "platform/core/BeneathRoot.h"
#include "platform/core/CLocale.h"
#include "platform/system/HeldFolder.h"
#include "platform/system/OwnFile.h"
#include "platform/system/OwnWrite.h"
#include "platform/system/RecordSeal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

namespace kx::system {

namespace {

const QString kKeptRecordsKind = QStringLiteral("kept-copies");
// hold() seals under this kind and removeAbandonedKeptCopies() opens under it, so both have to use
// the same one.
constexpr QByteArrayView kKeptSealKind = "kept copy";
// Linux lets an ordinary process write attributes on its own folders in the "user." namespace, so
// the prefix has to stay.
constexpr const char* kKeptTokenAttribute = "user.kx-kept-token";
// What every kept copy's folder is called: "<item> (kept by Kestrix)-XXXXXX".
const QString kKeptNameMark = QStringLiteral(" (kept by Kestrix)");
// 65,536 bytes, the most that readKeptRecord() asks for, whatever size the file claims.
constexpr qint64 kLargestKeptRecord = 64 * 1024;

// Four random 32-bit words are 16 bytes, so the result is 32 lowercase hex digits. It serves as
// the folder's token and as the record's file name; isKeptRecordName() accepts just this form, so
// a change of length or case has to be made in both.
QByteArray keptCopyToken()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
}

// Decides which entries of the record folder are looked at; anything else there, "." and ".."
// included, is passed over without a word.
bool isKeptRecordName(const QByteArray& name)
{
    return name.size() == 32
           && std::all_of(name.begin(), name.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

QString inKeptQuotes(const QString& path) { return u'"' + path + u'"'; }

// The record's body: whose run it is, and the copy it names.
//   kept copy <the record's own name>
//   user <uid>
//   folder <device> <inode> <token> <path, percent-encoded>
QByteArray keptRecordBody(const QByteArray& name, const HeldFolder::Identity& copy, const QByteArray& token, const QString& path)
{
    // The record's own name stands in the sealed text, so a sealed record copied to another file
    // name no longer matches. Percent-encoding turns a space into %20 and a line break into %0A,
    // so no path can add a field or a line to the body.
    return "kept copy " + name + "\nuser " + QByteArray::number(quint64(::geteuid())) + "\nfolder "
           + QByteArray::number(quint64(copy.device)) + ' ' + QByteArray::number(quint64(copy.inode)) + ' ' + token + ' '
           + QFile::encodeName(path).toPercentEncoding() + '\n';
}

// What a parsed record claims; nothing here has been compared with the disk yet. A token of "-"
// means that the folder could not be given one.
struct KeptNamed {
    HeldFolder::Identity copy;
    QByteArray token;
    QString path;
};

// What a record that holds names, or why it names nothing this start may act on.
Expected<KeptNamed> parseKeptRecord(const QByteArray& name, const QByteArray& body)
{
    // Three lines that each end in a line break split into four parts, the last one empty. A body
    // cut short or with text after it fails here.
    const QList<QByteArray> lines = body.split('\n');
    if (lines.size() != 4 || !lines[3].isEmpty() || lines[0] != "kept copy " + name)
        return unexpected(QStringLiteral("it is not this record's own"));
    if (lines[1] != "user " + QByteArray::number(quint64(::geteuid())))
        return unexpected(QStringLiteral("it is another user's"));
    // "folder", device, inode, token and path make five fields; the path counts as one because its
    // spaces are encoded.
    const QList<QByteArray> fields = lines[2].split(' ');
    if (fields.size() != 5 || fields[0] != "folder")
        return unexpected(QStringLiteral("it names no copy"));
    KeptNamed named;
    bool device = false;
    bool inode = false;
    named.copy.device = dev_t(fields[1].toULongLong(&device));
    named.copy.inode = ino_t(fields[2].toULongLong(&inode));
    named.token = fields[3];
    named.path = QFile::decodeName(QByteArray::fromPercentEncoding(fields[4]));
    const QFileInfo place(named.path);
    // Numbers that do not parse are refused, and so is a path that is not in its cleaned form:
    // "/a/../b" cleans to "/b" and differs. hold() writes cleaned absolute paths, so its own
    // records pass.
    if (!device || !inode || named.token.isEmpty() || !place.isAbsolute() || QDir::cleanPath(named.path) != named.path
        || !place.fileName().contains(kKeptNameMark))
        return unexpected(QStringLiteral("it names no kept copy"));
    return named;
}

// Whether nobody but this user (and root) can rename anything into the
// folder or away from it: it is this user's or root's, and only its owner
// writes in it or it is sticky, so nobody renames another's entries.
bool keptPlaceClosedToOthers(const HeldFolder& folder)
{
    // The status comes from the held descriptor, so the answer is about the folder that is then
    // used and not about whatever its path leads to by now.
    struct stat status {};
    if (::fstat(folder.descriptor(), &status) != 0)
        return false;
    if (status.st_uid != ::geteuid() && status.st_uid != 0)
        return false;
    // 022 picks the write bits of group and others. Mode 0755 leaves 0 and passes; 0775 leaves 020
    // and fails; 1777, as /tmp commonly has, passes through its sticky bit.
    return (status.st_mode & 022) == 0 || (status.st_mode & S_ISVTX);
}

// What the files beneath `folder` hold, each file counted once however many
// names it has; folders are walked without following a link.
qint64 keptBytesBeneath(const HeldFolder& folder, QSet<QPair<quint64, quint64>>& counted, int depth = 0)
{
    // A folder that cannot be listed, or one more than 256 levels down, adds nothing. The sum is
    // for the report alone and does not decide what is removed. The limit also bounds the
    // descriptors in use, since each level keeps its folder open while the deeper ones are walked.
    const Expected<QStringList> names = folder.entryNames();
    if (!names || depth > 256)
        return 0;
    qint64 bytes = 0;
    for (const QString& name : *names) {
        struct stat status {};
        // A symbolic link is looked at as itself, so it is neither folder nor regular file here
        // and adds nothing.
        if (::fstatat(folder.descriptor(), QFile::encodeName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(status.st_mode)) {
            if (const Expected<HeldFolder> inner = HeldFolder::openSubFolder(folder, name))
                bytes += keptBytesBeneath(*inner, counted, depth + 1);
        } else if (S_ISREG(status.st_mode)) {
            // Device and inode tell files apart: a file of 1,000 bytes with two names in the copy
            // adds 1,000, not 2,000.
            if (!counted.contains({quint64(status.st_dev), quint64(status.st_ino)})) {
                counted.insert({quint64(status.st_dev), quint64(status.st_ino)});
                bytes += status.st_size;
            }
        }
    }
    return bytes;
}

// Removes the copy `named` names while it is that very folder; its bytes,
// or why it stays.
Expected<qint64> removeKeptCopy(const KeptNamed& named)
{
    // The parent is opened and checked first, and the copy is then opened through it, so the
    // checks on both hold for the folders that are acted on. Each check that fails returns before
    // anything is deleted.
    const QFileInfo place(named.path);
    const Expected<HeldFolder> parent = HeldFolder::open(place.path());
    if (!parent)
        return unexpected(parent.error());
    if (!keptPlaceClosedToOthers(*parent))
        return unexpected(QStringLiteral("others could rename what %1 holds").arg(inKeptQuotes(place.path())));
    const Expected<HeldFolder> copy = HeldFolder::openSubFolder(*parent, place.fileName());
    if (!copy)
        return unexpected(copy.error());
    struct stat status {};
    if (::fstat(copy->descriptor(), &status) != 0 || status.st_uid != ::geteuid())
        return unexpected(QStringLiteral("it is not your own folder"));
    // An inode number can be given to a new folder once the old one is gone, so a match here is
    // not enough by itself; the token below settles it where there is one.
    if (copy->identity().device != named.copy.device || copy->identity().inode != named.copy.inode)
        return unexpected(QStringLiteral("another folder stands at its name"));
    if (named.token != "-") {
        char written[64] = {};
        // The token is 32 bytes and fits the buffer. A value longer than 63 bytes makes the call
        // fail, and the copy then stays, as it does when the attribute is missing.
        const ssize_t length = ::fgetxattr(copy->descriptor(), kKeptTokenAttribute, written, sizeof written - 1);
        if (length <= 0 || QByteArray(written, int(length)) != named.token)
            return unexpected(QStringLiteral("it does not hold the token its run wrote"));
    }
    // Counted before the removal, since afterwards there is nothing left to measure.
    QSet<QPair<quint64, quint64>> counted;
    const qint64 bytes = keptBytesBeneath(*copy, counted);
    // Its contents go through its own descriptor, whatever its name is now,
    // and the emptied folder only while it is still the one at the name.
    Expected<BeneathRoot> inside = BeneathRoot::open(QStringLiteral("/proc/self/fd/%1").arg(copy->descriptor()));
    Expected<BeneathRoot> above = BeneathRoot::open(QStringLiteral("/proc/self/fd/%1").arg(parent->descriptor()));
    if (!inside || !above)
        return unexpected(inside ? above.error() : inside.error());
    if (const Expected<void> emptied = inside->removeContents(); !emptied)
        return unexpected(emptied.error());
    // Comes after the contents because a folder has to be empty to be removed, and goes through
    // the parent because the entry to remove is the parent's.
    if (const Expected<void> gone = above->removeFolderIfItIs(place.fileName(), {named.copy.device, named.copy.inode}); !gone)
        return unexpected(gone.error());
    return bytes;
}

QByteArray readKeptRecord(const OwnFile& file)
{
    return file.readWhole(std::min<qint64>(file.status.st_size, kLargestKeptRecord)).value_or(QByteArray());
}

} // namespace

Expected<std::unique_ptr<KeptCopyRecord>> KeptCopyRecord::hold(const QString& folder)
{
    // Cleaning drops a trailing slash, without which QFileInfo would give an empty file name. A
    // relative path is made absolute against the current folder, because a later start may run
    // from another one.
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (!QFileInfo(path).fileName().contains(kKeptNameMark))
        return unexpected(inKeptQuotes(path) + QStringLiteral(" is no folder a copy is kept in"));
    const Expected<HeldFolder> parent = HeldFolder::open(QFileInfo(path).path());
    if (!parent)
        return unexpected(parent.error());
    const Expected<HeldFolder> copy = HeldFolder::openSubFolder(*parent, QFileInfo(path).fileName());
    if (!copy)
        return unexpected(copy.error());
    struct stat status {};
    if (::fstat(copy->descriptor(), &status) != 0 || status.st_uid != ::geteuid())
        return unexpected(inKeptQuotes(path) + QStringLiteral(" is not your own folder"));
    // The key is fetched before anything is written, so a failure here leaves neither a token on
    // the folder nor a record behind.
    Expected<RecordSeal> seal = RecordSeal::open();
    if (!seal)
        return unexpected(seal.error());
    const Expected<int> records = openRecordFolder(kKeptRecordsKind);
    if (!records)
        return unexpected(records.error());
    const FileDescriptor recordsFolder(*records);
    // A file system without extended attributes keeps no token: the copy is
    // then named by its identity alone, as a staging folder is.
    QByteArray token = keptCopyToken();
    // Flags of 0 create the attribute or replace it. Holding the same folder again therefore
    // changes its token, and a record made earlier no longer matches it.
    if (::fsetxattr(copy->descriptor(), kKeptTokenAttribute, token.constData(), size_t(token.size()), 0) != 0)
        token = "-";
    const QByteArray name = keptCopyToken();
    Expected<FileDescriptor> made = createFreshFileIn(recordsFolder.get(), QString::fromLatin1(name), 0600);
    if (!made)
        return unexpected(made.error());
    FileDescriptor record = std::move(*made);
    // Locked while still empty, so a record that has text in it was locked by its run before the
    // first byte was written. The lock belongs to the open file, and the kernel drops it when the
    // process ends, however it ends.
    if (::flock(record.get(), LOCK_EX | LOCK_NB) != 0)
        return unexpected(QStringLiteral("the record of %1 could not be locked: %2").arg(inKeptQuotes(path), systemErrorText(errno)));
    const QByteArray sealed = seal->sealed(kKeptSealKind, keptRecordBody(name, copy->identity(), token, path));
    // The sync puts the record on disk before the run goes on, so it is still there after the
    // machine goes down.
    if (::write(record.get(), sealed.constData(), size_t(sealed.size())) != sealed.size() || ::fdatasync(record.get()) != 0) {
        // The reason is taken before the clean-up, whose own system calls may overwrite errno.
        const QString reason = systemErrorText(errno);
        (void)removeOwnName(recordsFolder.get(), QString::fromLatin1(name));
        return unexpected(QStringLiteral("the record of %1 could not be written: %2").arg(inKeptQuotes(path), reason));
    }
    // The constructor is private, so std::make_unique cannot reach it. The descriptor, and the
    // lock with it, moves into the object.
    return std::unique_ptr<KeptCopyRecord>(new KeptCopyRecord(std::move(record), name));
}

KeptCopyRecord::~KeptCopyRecord() = default;

void KeptCopyRecord::forget()
{
    struct stat status {};
    // After a first call the descriptor is no longer valid, so calling again does nothing.
    if (!m_record.valid() || ::fstat(m_record.get(), &status) != 0)
        return;
    if (const Expected<int> records = openRecordFolder(kKeptRecordsKind)) {
        const FileDescriptor folder(*records);
        const OwnItem expected{status.st_dev, status.st_ino};
        (void)removeOwnName(folder.get(), QString::fromLatin1(m_name), &expected);
    }
    // The lock goes last. Let go while the record still had its name, it would let another start
    // take the run for ended and remove the copy.
    m_record = FileDescriptor();
}

QString AbandonedCopies::freedLine() const
{
    if (removed == 0)
        return {};
    // Grouped by hand: the line reads the same whatever the locale.
    QString count = QString::number(bytes);
    // Works from the right, so a comma put in does not shift the places still to come: 1523456
    // becomes 1523,456 and then 1,523,456. Three digits or fewer get none.
    for (qsizetype at = count.size() - 3; at > 0; at -= 3)
        count.insert(at, u',');
    return (removed == 1 ? QStringLiteral("Removed 1 copy that a run which ended before its clean-up kept")
                         : QStringLiteral("Removed %1 copies that runs which ended before their clean-up kept").arg(removed))
           + QStringLiteral(", freeing %1 bytes.").arg(count);
}

// Works in two passes. The first sorts the records into live, unusable and dead; the second
// removes the dead ones' copies and then their records. Paths in `goingOn` protect a copy by its
// place, live records by its identity.
AbandonedCopies removeAbandonedKeptCopies(const QStringList& goingOn)
{
    AbandonedCopies done;
    const QString shown = StateRoot::pathOf(StateRoot::Place::RunRecords, kKeptRecordsKind);
    const Expected<int> records = openRecordFolder(kKeptRecordsKind);
    if (!records)
        return done;
    const FileDescriptor folder(*records);
    std::vector<QByteArray> names;
    // closedir() closes the descriptor the listing was made from, so the listing gets a duplicate
    // and `folder` stays open for the calls below.
    if (const int listed = ::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0); listed >= 0) {
        if (DIR* listing = ::fdopendir(listed)) {
            while (const dirent* entry = ::readdir(listing))
                if (isKeptRecordName(entry->d_name))
                    names.emplace_back(entry->d_name);
            ::closedir(listing);
        } else {
            ::close(listed);
        }
    }
    // Leaves before the seal is opened, so a start with no records needs no key.
    if (names.empty())
        return done;
    // readdir() gives no fixed order; sorting makes the lines in `left` come out in the same order
    // each time.
    std::sort(names.begin(), names.end());
    const Expected<RecordSeal> seal = RecordSeal::open();
    if (!seal) {
        done.left.append(QStringLiteral("%1: the records of kept copies are left as they are: %2").arg(shown, seal.error()));
        return done;
    }
    // Recorded paths are cleaned, and the comparison below is by text: "/x/y/" would not match
    // "/x/y" without this.
    QStringList resumed;
    for (const QString& path : goingOn)
        resumed.append(QDir::cleanPath(path));

    // Keeps the record's file open, and with it the lock this start has just taken, until the end.
    // Another start running meanwhile finds the record locked and leaves it alone.
    struct Dead {
        QByteArray name;
        OwnFile file;
        KeptNamed named;
    };
    std::vector<Dead> dead;
    // Has to be complete before the second pass. If record "0a…" is dead and "f3…" is live, and
    // both name device 1, inode 42, the copy must stay although the dead record sorts first.
    QSet<QPair<quint64, quint64>> held; // the copies live runs hold
    for (const QByteArray& name : names) {
        Expected<OwnFile, NotOwnFile> file = openOwnFile(folder.get(), name);
        if (!file) {
            done.left.append(QStringLiteral("%1/%2: a record left as it is: %3").arg(shown, QString::fromLatin1(name), file.error().text));
            continue;
        }
        // flock() also conflicts between two separate opens within one process, so a record this
        // very process holds counts as live too.
        const bool alive = ::flock(file->descriptor.get(), LOCK_EX | LOCK_NB) != 0;
        const QByteArray text = readKeptRecord(*file);
        const Expected<QByteArray> body = seal->opened(kKeptSealKind, text);
        // The text is parsed after its seal has opened; otherwise the seal's error is passed on as
        // the reason.
        const Expected<KeptNamed> named = body ? parseKeptRecord(name, *body) : Expected<KeptNamed>(unexpected(body.error()));
        if (alive) {
            if (named)
                held.insert({quint64(named->copy.device), quint64(named->copy.inode)});
            continue;
        }
        if (text.isEmpty()) {
            // Its run was killed as it made it: it names nothing.
            (void)removeOwnName(folder.get(), QString::fromLatin1(name));
            continue;
        }
        if (!named) {
            done.left.append(QStringLiteral("%1/%2: a record left as it is: %3")
                                 .arg(shown, QString::fromLatin1(name),
                                      body ? named.error()
                                           : QStringLiteral("its seal does not hold, so no run of yours wrote it as it stands")));
            continue;
        }
        dead.push_back({name, std::move(*file), *named});
    }
    for (const Dead& record : dead) {
        const KeptNamed& named = record.named;
        const bool stillUsed = resumed.contains(named.path) || held.contains({quint64(named.copy.device), quint64(named.copy.inode)});
        if (!stillUsed) {
            struct stat there {};
            // A copy no longer at its path is not counted as removed, and its record simply goes.
            // lstat() does not follow a link, so a link at that path counts as standing and has to
            // face the checks in removeKeptCopy().
            const bool standing = ::lstat(QFile::encodeName(named.path).constData(), &there) == 0;
            const Expected<qint64> bytes = standing ? removeKeptCopy(named) : Expected<qint64>(0);
            if (!bytes) {
                done.left.append(QStringLiteral("The copy a run that ended early kept at %1 is left where it is: %2")
                                     .arg(inKeptQuotes(named.path), bytes.error()));
            } else if (standing) {
                ++done.removed;
                done.bytes += *bytes;
            }
        }
        // Dealt with: what could not be proven stays, and is not looked at again.
        const OwnItem expected{record.file.status.st_dev, record.file.status.st_ino};
        (void)removeOwnName(folder.get(), QString::fromLatin1(record.name), &expected);
    }
    return done;
}

} // namespace kx::system
