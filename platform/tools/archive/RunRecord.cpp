/*
 * Keeps a sealed, locked record file for each run, so that a later run can find and undo what a
 * killed one left. begin makes the record and ties it to the run's private folder by a token,
 * write appends sealed lines, and end removes the record. The lock on the record's descriptor
 * tells live from dead: deadRunsInto takes up records whose lock is free and hands them out as
 * Dead objects, which hold that lock in turn. A Dead reopens the folder through openFolder, or
 * through openFolderItLeft when its record holds no whole line, and forget removes the record.
 */
#include "platform/tools/archive/RunRecord.h"
#include "platform/core/CLocale.h"
#include "platform/system/OwnFile.h"
#include "platform/system/StateRoot.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

namespace kx::archive {

namespace {

QString reasonOf(int error) { return kx::systemErrorText(error); }

// Each kind's records are sealed as that kind's: one never passes as another's.
QByteArray sealKindOf(const QString& kind) { return "run record " + kind.toUtf8(); }

QString recordsShown(const QString& kind)
{
    return system::StateRoot::pathOf(system::StateRoot::Place::RunRecords, kind);
}

// Four 32-bit words are 16 bytes, hence 32 lowercase hexadecimal digits: the only form of name
// recordNamesIn accepts, so the two must change together.
QByteArray newToken()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
}

// Two decimal fields with a space between, which the reader of a record's first line counts as two
// when it splits at spaces.
QByteArray identityText(const BeneathRoot::Identity& identity)
{
    return QByteArray::number(quint64(identity.device)) + ' ' + QByteArray::number(quint64(identity.inode));
}

// Text that is no number becomes 0 and raises no error; callers compare the result with a real
// folder's identity.
BeneathRoot::Identity identityFrom(const QByteArray& device, const QByteArray& inode)
{
    return {dev_t(device.toULongLong()), ino_t(inode.toULongLong())};
}

// The names in the records folder that are tokens (32 hexadecimal digits),
// in order; anything else there is no record.
std::vector<QByteArray> recordNamesIn(int records)
{
    std::vector<QByteArray> names;
    // closedir closes the descriptor it was given, so the listing works on a duplicate and the
    // caller's `records` stays open.
    if (const int listed = ::fcntl(records, F_DUPFD_CLOEXEC, 0); listed >= 0) {
        if (DIR* listing = ::fdopendir(listed)) {
            while (const dirent* entry = ::readdir(listing)) {
                const QByteArray name(entry->d_name);
                if (name.size() == 32 && std::all_of(name.begin(), name.end(), [](char c) {
                        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                    }))
                    names.push_back(name);
            }
            ::closedir(listing);
        } else {
            ::close(listed);
        }
    }
    // readdir promises no order. Sorting makes the results and refusals come out in the same order
    // each time; tokens are random, so the order says nothing about age.
    std::sort(names.begin(), names.end());
    return names;
}

QByteArray readAll(int fd)
{
    QByteArray bytes;
    char buffer[16384];
    ::lseek(fd, 0, SEEK_SET);
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        bytes.append(buffer, qsizetype(got));
        // Bounds the memory a huge file can take. The test follows the append, so the result can
        // exceed 64 MiB by up to one buffer.
        if (bytes.size() > (64 << 20))
            break;
    }
    return bytes;
}

} // namespace

// The form is the prefix and exactly six ASCII letters or digits: with the prefix ".run-",
// ".run-a1B2c3" passes and ".run-a1B2c" does not. The size is compared first, which keeps the
// iterator past the prefix within the name.
bool isPrivateFolderName(const QString& name, const QString& folderPrefix)
{
    return name.size() == folderPrefix.size() + 6 && name.startsWith(folderPrefix)
        && std::all_of(name.begin() + folderPrefix.size(), name.end(), [](QChar c) {
               return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
           });
}

const QString& RunRecord::tokenFileName()
{
    static const QString name = QStringLiteral("token");
    return name;
}

Expected<RunRecord> RunRecord::begin(const QString& kind, const BeneathRoot& destination, BeneathRoot& folder,
                                     const QString& name)
{
    // Opened before any file is made, so that a failure here leaves no record behind.
    auto seal = system::RecordSeal::open();
    if (!seal)
        return unexpected(seal.error());
    const auto records = system::openRecordFolder(kind);
    if (!records)
        return unexpected(records.error());
    const QByteArray token = newToken();
    // O_EXCL insists on a new file, so an existing record is never reopened and overwritten; 0600
    // keeps it to its owner.
    const int fd = ::openat(*records, token.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // The lock lasts as long as the descriptor stays open, and the kernel drops it when the
    // process dies. That is how deadRunsInto recognises a dead run, without a process number.
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once, since the close calls below may change errno.
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        ::close(*records);
        return unexpected(QStringLiteral("the record of the run cannot be made: %1").arg(reasonOf(error)));
    }
    // The record owns both descriptors from here on, so the returns below need not close them.
    RunRecord record(*records, fd, token, std::move(*seal), sealKindOf(kind));
    // Seven fields separated by spaces: "run", the token, the destination's device and inode, the
    // folder's name, the folder's device and inode. Percent-encoding turns a space in the name
    // into "%20", so the count holds for any name. deadRunsInto reads the fields by position.
    const QByteArray first = "run " + token + ' ' + identityText(destination.identity()) + ' '
        + name.toUtf8().toPercentEncoding() + ' ' + identityText(folder.identity());
    // The record names the folder before the token is in it: a kill between
    // the two leaves a folder the next run still knows as this one's.
    if (auto written = record.write(first); !written) {
        record.end();
        return unexpected(written.error());
    }
    // openFolder later compares this file with the record's token, so that a folder is matched by
    // its content as well as by its name and identity.
    if (auto written = folder.writeFile(tokenFileName(), token, 0600); !written) {
        record.end();
        return unexpected(written.error());
    }
    return record;
}

// The source is left with -1 for both descriptors, so its destructor closes nothing that has moved
// here.
RunRecord::RunRecord(RunRecord&& other) noexcept
    : m_records(std::exchange(other.m_records, -1)), m_descriptor(std::exchange(other.m_descriptor, -1)),
      m_fileName(std::move(other.m_fileName)), m_seal(std::move(other.m_seal)), m_sealKind(std::move(other.m_sealKind)),
      m_chain(std::move(other.m_chain))
{
}

RunRecord& RunRecord::operator=(RunRecord&& other) noexcept
{
    if (this != &other) {
        // Only closes: the file of the record held until now stays on disk, unlocked, and a later
        // look finds it as a dead run's.
        close();
        m_records = std::exchange(other.m_records, -1);
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_fileName = std::move(other.m_fileName);
        m_seal = std::move(other.m_seal);
        m_sealKind = std::move(other.m_sealKind);
        m_chain = std::move(other.m_chain);
    }
    return *this;
}

RunRecord::~RunRecord() { close(); }

// Closing without unlinking is deliberate in effect: a RunRecord destroyed before end() leaves its
// file, and with the lock gone the run counts as interrupted. Both members become -1, so a second
// call does nothing.
void RunRecord::close()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    if (m_records >= 0)
        ::close(m_records);
    m_descriptor = m_records = -1;
}

Expected<void> RunRecord::write(const QByteArray& line)
{
    if (m_descriptor < 0 || !m_seal)
        return unexpected(QStringLiteral("the record of the run is closed"));
    // The chain moves on only once the line is written whole.
    QByteArray chain = m_chain;
    // Works on the copy of the chain, so after a failed write m_chain still matches the last line
    // written whole.
    const QByteArray bytes = m_seal->sealedLine(m_sealKind, chain, line);
    qsizetype done = 0;
    while (done < bytes.size()) {
        // write may take only part of the bytes; the loop carries on from `done`. An interrupted
        // call is repeated, and a result of 0 ends the loop as a failure, so it cannot spin.
        const ssize_t wrote = ::write(m_descriptor, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return unexpected(QStringLiteral("the record of the run cannot be written: %1").arg(reasonOf(errno)));
        done += wrote;
    }
    m_chain = std::move(chain);
    return {};
}

void RunRecord::end()
{
    // The name goes before the lock does, so no other run can find the record and take it for a
    // dead one in between. A moved-from record has -1 here and removes nothing.
    if (m_records >= 0 && !m_fileName.isEmpty())
        ::unlinkat(m_records, m_fileName.constData(), 0);
    close();
}

// The folder descriptor is duplicated because deadRunsInto closes its own while the Dead lives on.
// The record's descriptor is taken over together with its lock, which keeps another run from
// taking up the same dead run at the same time.
RunRecord::Dead::Dead(int records, int descriptor, const QByteArray& token, const QString& recordShown)
    : m_records(::fcntl(records, F_DUPFD_CLOEXEC, 0)), m_descriptor(descriptor), m_fileName(token), m_token(token),
      m_recordShown(recordShown)
{
}

RunRecord::Dead::Dead(Dead&& other) noexcept
    : m_records(std::exchange(other.m_records, -1)), m_descriptor(std::exchange(other.m_descriptor, -1)),
      m_fileName(std::move(other.m_fileName)), m_token(std::move(other.m_token)),
      m_folderName(std::move(other.m_folderName)), m_folder(other.m_folder), m_lines(std::move(other.m_lines)),
      m_recordsNothing(other.m_recordsNothing), m_recordShown(std::move(other.m_recordShown)),
      m_recordMade(other.m_recordMade)
{
}

// Swapping hands the old descriptors to `other`, whose destructor closes them; nothing is closed
// twice or lost.
RunRecord::Dead& RunRecord::Dead::operator=(Dead&& other) noexcept
{
    if (this != &other) {
        std::swap(m_records, other.m_records);
        std::swap(m_descriptor, other.m_descriptor);
        std::swap(m_fileName, other.m_fileName);
        std::swap(m_token, other.m_token);
        std::swap(m_folderName, other.m_folderName);
        std::swap(m_folder, other.m_folder);
        std::swap(m_lines, other.m_lines);
        std::swap(m_recordsNothing, other.m_recordsNothing);
        std::swap(m_recordShown, other.m_recordShown);
        std::swap(m_recordMade, other.m_recordMade);
    }
    return *this;
}

// The record's file is left in place, so an undo that stops before forget() is found again next
// time.
RunRecord::Dead::~Dead()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    if (m_records >= 0)
        ::close(m_records);
}

// Removes only the name. The descriptor and its lock stay until the object is destroyed.
void RunRecord::Dead::forget()
{
    if (m_records >= 0)
        ::unlinkat(m_records, m_fileName.constData(), 0);
}

// Gives back the run's folder, locked, only when everything about it fits the record; `names`
// lists what the run may have put at its top. The caller goes on to undo the run's work there, so
// a doubt about any point refuses the folder as a whole.
Expected<BeneathRoot> RunRecord::Dead::openFolder(const BeneathRoot& destination, const QStringList& names) const
{
    const auto status = destination.statusOf(m_folderName);
    if (!status || status->kind == BeneathRoot::Kind::None)
        return unexpected(QStringLiteral("%1: it is gone").arg(m_folderName));
    if (status->kind != BeneathRoot::Kind::Folder || status->owner != ::geteuid())
        return unexpected(QStringLiteral("%1: it is not the folder the run made").arg(m_folderName));
    auto folder = destination.openFolder(m_folderName);
    // The name alone proves little: another folder may have taken it since. Device and inode must
    // be the recorded ones, and a lock held elsewhere means that the folder is in use.
    if (!folder || !(folder->identity() == m_folder) || !folder->tryLock())
        return unexpected(QStringLiteral("%1: it is not the folder the run made").arg(m_folderName));
    const auto inFolder = folder->entryNames();
    if (!inFolder)
        return unexpected(inFolder.error());
    // Killed between its record's first line and its token (the run made
    // nothing but empty folders yet, and took nothing in), or once it had
    // ended and removed all but the emptied folder: nothing is left to undo.
    // Killed at the token's write, it holds the start of the token at most,
    // and it recorded nothing else: the same as one without it.
    const BeneathRoot::Kind tokenKind = folder->kindOf(tokenFileName());
    QFile token(folder->heldPath() + QLatin1Char('/') + tokenFileName());
    // Opened only when the entry is a plain file. The read stops at 64 bytes, enough to tell a
    // longer file from the 32-character token.
    const QByteArray held = tokenKind == BeneathRoot::Kind::File && token.open(QIODevice::ReadOnly) ? token.read(64)
                                                                                                 : QByteArray();
    // A file with the first 10 of the 32 characters counts as cut, and so does an empty one.
    // isOpen() keeps a file that could not be opened, which also leaves `held` empty, from passing
    // as cut. Any further line in the record shows that the run got past the token, so then the
    // file must be whole.
    const bool cutToken = tokenKind == BeneathRoot::Kind::File && token.isOpen() && held.size() < m_token.size()
        && m_token.startsWith(held) && m_lines.isEmpty();
    // A missing token is accepted only at the two ends of a run: nothing recorded after the first
    // line, or "ended" as the last one.
    const bool tokenless = cutToken
        || (tokenKind == BeneathRoot::Kind::None && (m_lines.isEmpty() || m_lines.last() == "ended"));
    if (!tokenless && (tokenKind != BeneathRoot::Kind::File || held != m_token))
        return unexpected(QStringLiteral("%1: it does not hold the run's token").arg(m_folderName));
    for (const QString& name : *inFolder) {
        if (name == tokenFileName())
            continue;
        // One unknown name refuses the whole folder, since somebody else may have put it there.
        if (!names.contains(name))
            return unexpected(QStringLiteral("%1: it holds %2, which the run did not put there").arg(m_folderName, name));
        // Without a whole token the folder's origin is less certain, so each entry must be a
        // folder that opens and is empty. A plain file, or a folder with anything in it, refuses
        // the lot.
        if (tokenless) {
            const auto inner = folder->openFolder(name);
            const auto inside = inner ? inner->entryNames() : Expected<QStringList>(unexpected(inner.error()));
            if (!inside || !inside->isEmpty())
                return unexpected(QStringLiteral("%1: it does not hold the run's token").arg(m_folderName));
        }
    }
    return std::move(*folder);
}

// Searches the destination for the folder of a run whose record has no whole line, and so no
// identity to compare. A candidate must have the private form, not be in `named`, belong to this
// user, be unlocked, be no newer than the record, and hold nothing but empty folders from `names`.
// `folderName` is set along with the folder chosen.
Expected<BeneathRoot> RunRecord::Dead::openFolderItLeft(const BeneathRoot& destination, const QString& folderPrefix,
                                                        const QStringList& names, const QStringList& named,
                                                        QString& folderName) const
{
    const auto top = destination.entryNames();
    if (!top)
        return unexpected(top.error());
    // True for equal times as well: a folder stamped the same as the record still qualifies, and
    // of two folders with equal stamps the first one met is kept.
    const auto before = [](const struct timespec& a, const struct timespec& b) {
        return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec <= b.tv_nsec);
    };
    // Of all that qualify, the one made last before the record: the run
    // makes its folder and at once its record.
    std::optional<BeneathRoot> chosen;
    struct timespec chosenMade {};
    for (const QString& name : *top) {
        // A name taken from the cut line narrows the search to that one folder; with no name, each
        // folder of the right form is tried.
        if (!isPrivateFolderName(name, folderPrefix) || named.contains(name)
            || (!m_folderName.isEmpty() && name != m_folderName))
            continue;
        const auto status = destination.statusOf(name);
        if (!status || status->kind != BeneathRoot::Kind::Folder || status->owner != ::geteuid())
            continue;
        auto folder = destination.openFolder(name);
        if (!folder || !folder->tryLock())
            continue;
        struct stat made {};
        // With the record stamped 13, folders stamped 10, 12 and 14 end in the choice of 12: 14 is
        // later than the record, and 12 replaces 10.
        if (::stat(QFile::encodeName(folder->heldPath()).constData(), &made) != 0 || !before(made.st_ctim, m_recordMade)
            || (chosen && before(made.st_ctim, chosenMade)))
            continue;
        const auto inside = folder->entryNames();
        // A folder with no entries qualifies too, since all_of holds for an empty list. One that
        // cannot be listed does not.
        const bool empty = inside && std::all_of(inside->begin(), inside->end(), [&](const QString& inner) {
            if (!names.contains(inner) || folder->kindOf(inner) != BeneathRoot::Kind::Folder)
                return false;
            const auto innerFolder = folder->openFolder(inner);
            const auto held = innerFolder ? innerFolder->entryNames() : Expected<QStringList>(unexpected(innerFolder.error()));
            return held && held->isEmpty();
        });
        if (!empty)
            continue;
        chosen = std::move(*folder);
        chosenMade = made.st_ctim;
        folderName = name;
    }
    if (!chosen)
        return unexpected(QStringLiteral("it records nothing whole, as a run killed as it began leaves it, and no folder "
                                         "such a run leaves is in %1")
                              .arg(destination.path()));
    return std::move(*chosen);
}

// The rule every record is read by: a record is acted on only when every
// line of it holds its seal under this user's key (a line the kill cut short
// is left out; the lines before it were written whole), its first line names
// its own token and this destination, and it names a private folder of its
// kind's form at the destination's top. A record whose seal fails, that
// names its run wrongly or another kind of place, is left as it is and named
// in one line; it is never acted on. A live run's (locked) is passed over.
std::vector<RunRecord::Dead> RunRecord::deadRunsInto(const QString& kind, const BeneathRoot& destination,
                                                     const QString& folderPrefix, QStringList& refused,
                                                     std::vector<Dead>* recordingNothing)
{
    std::vector<Dead> dead;
    const QString shown = recordsShown(kind);
    // Nothing is made for a look: no record folder means no record.
    if (!QFileInfo::exists(shown))
        return dead;
    const auto records = system::openRecordFolder(kind);
    if (!records) {
        refused << records.error() + QStringLiteral("; what interrupted runs left is not looked at");
        return dead;
    }
    const std::vector<QByteArray> names = recordNamesIn(*records);
    std::optional<system::RecordSeal> seal;
    // The key is needed only to check records, so a folder without any does not ask for it. The
    // loop below runs only when there are names, and then `seal` is set.
    if (!names.empty()) {
        auto opened = system::RecordSeal::open();
        if (!opened) {
            refused << opened.error() + QStringLiteral("; what interrupted runs left is not looked at");
            ::close(*records);
            return dead;
        }
        seal = std::move(*opened);
    }
    for (const QByteArray& name : names) {
        const QString record = shown + QLatin1Char('/') + QString::fromLatin1(name);
        const auto leftAlone = [&](const QString& why) { refused << record + QStringLiteral(": ") + why + QStringLiteral("; left as it is"); };
        auto own = system::openOwnFile(*records, name, O_RDWR);
        // Passed over without a message: the run may have ended and removed its record since the
        // names were listed.
        if (!own && own.error().why == system::NotOwnFile::Why::NotOpened)
            continue;
        if (!own) {
            leftAlone(QStringLiteral("it is not a record of this user's own"));
            continue;
        }
        const struct stat status = own->status;
        // Released from its owner, so each path below must close the descriptor or hand it to a
        // Dead.
        const int fd = own->descriptor.release();
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd); // a live run's
            continue;
        }
        // Read only under the lock, when no live run can be halfway through a line.
        const QByteArray bytes = readAll(fd);
        const system::RecordSeal::Lines opened = seal->openedLines(sealKindOf(kind), bytes);
        // Nothing at all, or one line a kill cut short: a run killed at its
        // first line, which named nothing it could be held to.
        if (opened.whole && opened.lines.isEmpty()) {
            // A caller that gives no list for such runs gets them as refusals, so they are still
            // reported.
            if (!recordingNothing) {
                leftAlone(QStringLiteral("it records nothing whole, as a run killed as it began leaves it"));
                ::close(fd);
                continue;
            }
            // What the cut line says is unsealed: it only narrows the search
            // to the destination and folder it began to name.
            const QList<QByteArray> begun = bytes.split(' ');
            if (begun.size() >= 4 && begun[0] == "run" && begun[1] == name
                && !(identityFrom(begun[2], begun[3]) == destination.identity())) {
                ::close(fd); // another destination's
                continue;
            }
            // This run goes to `recordingNothing`, not into the returned list: it has no folder
            // identity, and openFolder could not check it. The record's change time stands in as
            // the limit for openFolderItLeft.
            Dead run(*records, fd, name, record);
            run.m_recordsNothing = true;
            run.m_recordMade = status.st_ctim;
            // Six fields mean that a space followed the fifth, so the name was written whole. With
            // five, as in "run T 16 512 .run-a1", it may be cut short and is not used.
            if (begun.size() >= 6 && begun[0] == "run" && begun[1] == name)
                run.m_folderName = QString::fromUtf8(QByteArray::fromPercentEncoding(begun[4]));
            recordingNothing->push_back(std::move(run));
            continue;
        }
        // One line that fails its seal rules out the whole record, the good lines before it
        // included.
        if (!opened.whole) {
            leftAlone(QStringLiteral("its seal does not hold: no run of this user's wrote it as it stands"));
            ::close(fd);
            continue;
        }
        // There is at least one line here: a whole record without lines was dealt with above.
        const QList<QByteArray> first = opened.lines.first().split(' ');
        // The seven fields begin() writes. The token inside must equal the file's name, so a
        // record copied under another name is refused.
        if (first.size() != 7 || first[0] != "run" || first[1] != name) {
            leftAlone(QStringLiteral("it does not name its own run"));
            ::close(fd);
            continue;
        }
        if (!(identityFrom(first[2], first[3]) == destination.identity())) {
            ::close(fd); // another destination's
            continue;
        }
        const QString folderName = QString::fromUtf8(QByteArray::fromPercentEncoding(first[4]));
        // Checked after decoding, so that an encoded slash or ".." after the prefix is seen and
        // refused.
        if (!isPrivateFolderName(folderName, folderPrefix)) {
            leftAlone(QStringLiteral("it names %1, which no run of its kind makes").arg(destination.path() + QLatin1Char('/') + folderName));
            ::close(fd);
            continue;
        }
        Dead run(*records, fd, name, record);
        run.m_folderName = folderName;
        run.m_folder = identityFrom(first[5], first[6]);
        // Only the lines after the first are kept; openFolder takes an empty list to mean that the
        // run recorded nothing beyond its start.
        run.m_lines = opened.lines.sliced(1);
        dead.push_back(std::move(run));
    }
    ::close(*records);
    return dead;
}

// Tests the write bits of group and others: 0755 gives false, 0775 gives true. A folder whose mode
// cannot be read counts as writable by others, the cautious answer.
bool RunRecord::othersMayWrite(const BeneathRoot& folder)
{
    struct stat status {};
    return ::stat(QFile::encodeName(folder.heldPath()).constData(), &status) != 0 || (status.st_mode & 022) != 0;
}

} // namespace kx::archive
