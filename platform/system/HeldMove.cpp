#include "platform/system/HeldMove.h"

#include "platform/core/BeneathRoot.h"
#include "platform/core/CLocale.h"
#include "platform/core/FileDescriptor.h"
#include "platform/core/SystemLog.h"
#include "platform/core/WriteFully.h"
#include "platform/system/AtomicReplace.h"
#include "platform/system/AtomicReplaceParts.h"
#include "platform/system/ExclusiveRename.h"
#include "platform/system/ItemHandle.h"
#include "platform/system/MoveJournal.h"
#include "platform/system/Trash.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kx::system {

namespace {

// Exchanges the item at `fromLeaf` beneath `from` with `replaced` at `toLeaf`
// beneath `to` in one step; the live handles of the replaced item follow it
// to `newPlace`. 0, or the system's errno.
int exchangeRepointing(const HeldFolder& from, const QByteArray& fromLeaf, const HeldFolder& to, const QByteArray& toLeaf,
                       const struct stat& replaced, const QString& target, const QString& newPlace)
{
    HandleRepointing repointing;
    if (::renameat2(from.descriptor(), fromLeaf.constData(), to.descriptor(), toLeaf.constData(), RENAME_EXCHANGE) != 0)
        return errno;
    repointing.replaced(replaced.st_dev, replaced.st_ino, target, newPlace);
    return 0;
}

QString quotedItem(const QString& path)
{
    return u'"' + path + u'"';
}

QString moveFailure(const QString& path, int error)
{
    return quotedItem(path) + QStringLiteral(": ") + kx::systemErrorText(error);
}

ItemIdentity identityOfItem(const struct stat& status)
{
    return {status.st_dev, status.st_ino};
}

// The move is journaled before its first rename, so that a start after a
// kill finishes it (MoveJournal): without the line, the clean-up would take
// the earlier release for part of the run's staging folder.
Expected<JournaledMove> journalMove(const HeldFolder& from, const QString& name, const HeldFolder& to,
                                    const struct stat& replaced, const QString& aside, bool& recorded)
{
    JournaledMove move;
    quint32 words[2];
    QRandomGenerator::system()->fillRange(words);
    move.id = QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
    move.fromPath = from.path();
    move.toPath = to.path();
    move.from = from.identity();
    move.to = to.identity();
    move.earlier = identityOfItem(replaced);
    struct stat replacement {};
    if (::fstatat(from.descriptor(), QFile::encodeName(name).constData(), &replacement, AT_SYMLINK_NOFOLLOW) != 0)
        return unexpected(moveFailure(from.path() + u'/' + name, errno));
    move.replacement = identityOfItem(replacement);
    move.name = name;
    move.aside = aside;
    const StagingJournal journal = journalStagingStep(move.line());
    if (journal == StagingJournal::Failed)
        return unexpected(quotedItem(to.path() + u'/' + name)
                          + QStringLiteral(" is not replaced: the move could not be recorded in the run's staging record, "
                                           "so a start after a kill could not finish it."));
    recorded = journal == StagingJournal::Recorded;
    return move;
}

void settle(const JournaledMove& move)
{
    journalStagingStep(JournaledMove::settledLine(move.id));
}

// `name` in `from` renamed into `to` as "<base> (replaced)<extension>", or
// the first free "(replaced 2)", …; never over anything. What an earlier run
// kept there stays too: each is a release the person had, and only the
// person removes one.
Expected<QString> keepBeside(const HeldFolder& from, const QString& item, const HeldFolder& to, const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    const QByteArray leaf = QFile::encodeName(item);
    for (int number = 1; number < 100; ++number) {
        const QString kept = base + (number == 1 ? QStringLiteral(" (replaced)") : QStringLiteral(" (replaced %1)").arg(number)) + extension;
        const QByteArray keptLeaf = QFile::encodeName(kept);
        if (::renameat2(from.descriptor(), leaf.constData(), to.descriptor(), keptLeaf.constData(), RENAME_NOREPLACE) == 0)
            return to.path() + u'/' + kept;
        if (errno != EEXIST)
            return unexpected(moveFailure(to.path() + u'/' + kept, errno));
    }
    return unexpected(quotedItem(to.path()) + QStringLiteral(": no free name to keep the replaced item by"));
}

// The move of moveInto where the file system cannot exchange and the run
// keeps no record a later start could finish it from: the earlier item is
// first kept beside in `to` under a name of its own, in sight, so a kill
// before the new one is in leaves it there rather than hidden in the run's
// staging folder. Then it goes to the Trash under its own name, or stays
// beside, as moveInto says.
Expected<void> moveInBesideTheEarlier(const HeldFolder& from, const QString& name, const HeldFolder& to,
                                      const struct stat& replaced, QString* trashed, QString* trashError)
{
    const QByteArray leaf = QFile::encodeName(name);
    const QString target = to.path() + u'/' + name;
    const Expected<QString> kept = keepBeside(to, name, to, name);
    if (!kept)
        return unexpected(kept.error());
    const QString keptName = QFileInfo(*kept).fileName();
    const QByteArray keptLeaf = QFile::encodeName(keptName);
    {
        HandleRepointing repointing;
        heldPlaceStep("moved-aside");
        if (const int error = renameWithoutReplacingAt(from.descriptor(), leaf, to.descriptor(), leaf)) {
            renameWithoutReplacingAt(to.descriptor(), keptLeaf, to.descriptor(), leaf);
            return unexpected(moveFailure(target, error));
        }
        repointing.replaced(replaced.st_dev, replaced.st_ino, target, *kept);
    }
    heldPlaceStep("moved-in");
    const Expected<QString> binned = trashFrom(to, keptName, target, name);
    if (binned) {
        if (trashed)
            *trashed = *binned;
        return {};
    }
    if (trashError)
        *trashError = binned.error()
                      + QStringLiteral(" What the new release replaced stays beside it, at %1.").arg(quotedItem(*kept));
    if (trashed)
        *trashed = *kept;
    return {};
}

} // namespace

Expected<void> moveInto(const HeldFolder& from, const QString& name, const HeldFolder& to, QString* trashed,
                        QString* trashError)
{
    const QByteArray leaf = QFile::encodeName(name);
    const QString target = to.path() + u'/' + name;
    struct stat replaced {};
    if (::fstatat(to.descriptor(), leaf.constData(), &replaced, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            return unexpected(moveFailure(target, errno));
        if (::renameat2(from.descriptor(), leaf.constData(), to.descriptor(), leaf.constData(), RENAME_NOREPLACE) == 0)
            return {};
        if (errno != EINVAL && errno != ENOSYS)
            return unexpected(moveFailure(target, errno));
        // Without the exclusive form: the test above leaves only a small race.
        if (::renameat(from.descriptor(), leaf.constData(), to.descriptor(), leaf.constData()) != 0)
            return unexpected(moveFailure(target, errno));
        return {};
    }

    QString replacedName = name;
    const QString aside = name + QStringLiteral("(backup)");
    bool recorded = false;
    const Expected<JournaledMove> journaled = journalMove(from, name, to, replaced, aside, recorded);
    if (!journaled)
        return unexpected(journaled.error());
    const QString newPlace = from.path() + u'/' + name;
    const int exchangeError = exchangeRepointing(from, leaf, to, leaf, replaced, target, newPlace);
    if ((exchangeError == EINVAL || exchangeError == ENOSYS) && !recorded)
        return moveInBesideTheEarlier(from, name, to, replaced, trashed, trashError);
    if (exchangeError == EINVAL || exchangeError == ENOSYS) {
        // No exchange here: the old item goes aside into `from` first, and
        // the new one in where nothing stands now.
        replacedName = aside;
        const QByteArray asideLeaf = QFile::encodeName(replacedName);
        HandleRepointing repointing;
        if (const int error = renameWithoutReplacingAt(to.descriptor(), leaf, from.descriptor(), asideLeaf)) {
            settle(*journaled);
            return unexpected(moveFailure(target, error));
        }
        heldPlaceStep("moved-aside");
        if (const int error = renameWithoutReplacingAt(from.descriptor(), leaf, to.descriptor(), leaf)) {
            if (renameWithoutReplacingAt(from.descriptor(), asideLeaf, to.descriptor(), leaf) == 0)
                settle(*journaled);
            return unexpected(moveFailure(target, error));
        }
        repointing.replaced(replaced.st_dev, replaced.st_ino, target, from.path() + u'/' + replacedName);
    } else if (exchangeError != 0) {
        settle(*journaled);
        return unexpected(moveFailure(target, exchangeError));
    }
    heldPlaceStep("moved-in");
    // The new item is in place; what it replaced stands in `from` now.
    const Expected<QString> binned = trashFrom(from, replacedName, target, name);
    QString keptBeside;
    if (!binned) {
        // A Trash that cannot be used (a link, another user's, open to
        // others): what was replaced stays beside its successor under a
        // name of its own, not in a staging folder a later start clears.
        const Expected<QString> kept = keepBeside(from, replacedName, to, name);
        if (kept)
            keptBeside = *kept;
    }
    settle(*journaled);
    if (binned && trashed)
        *trashed = *binned;
    if (!binned && trashError)
        *trashError = binned.error()
                      + (keptBeside.isEmpty() ? QString()
                                              : QStringLiteral(" What the new release replaced stays beside it, at %1.").arg(quotedItem(keptBeside)));
    if (!binned && trashed)
        *trashed = keptBeside.isEmpty() ? QString() : keptBeside;
    return {};
}

Expected<void> swapIntoPlace(const HeldFolder& from, const QString& name, const HeldFolder& to)
{
    if (name.isEmpty() || name.contains(u'/') || name == QLatin1String(".") || name == QLatin1String(".."))
        return unexpected(quotedItem(name) + QStringLiteral(" names no item of ") + quotedItem(to.path()));
    const QByteArray leaf = QFile::encodeName(name);
    const QString target = to.path() + u'/' + name;
    struct stat replaced {};
    struct stat made {};
    if (::fstatat(from.descriptor(), leaf.constData(), &made, AT_SYMLINK_NOFOLLOW) != 0)
        return unexpected(moveFailure(from.path() + u'/' + name, errno));
    if (::fstatat(to.descriptor(), leaf.constData(), &replaced, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            return unexpected(moveFailure(target, errno));
        if (const int error = renameWithoutReplacingAt(from.descriptor(), leaf, to.descriptor(), leaf))
            return unexpected(moveFailure(target, error));
        return {};
    }
    // Reached through the descriptors, so neither name is looked up again
    // from the top.
    const auto throughDescriptor = [&](const HeldFolder& folder) {
        return QStringLiteral("/proc/self/fd/%1/").arg(folder.descriptor()) + name;
    };
    if (S_ISREG(replaced.st_mode) && S_ISREG(made.st_mode)) {
        if (const QStringList unkept = giveWhatWasThere(throughDescriptor(to), throughDescriptor(from)); !unkept.isEmpty())
            SystemLog::write(QStringLiteral("%1 takes its place without %2").arg(quotedItem(target), unkept.join(QStringLiteral(", "))));
    }
    QString replacedName = name;
    const int exchangeError = exchangeRepointing(from, leaf, to, leaf, replaced, target, from.path() + u'/' + name);
    if (exchangeError == EINVAL || exchangeError == ENOSYS) {
        replacedName = name + QStringLiteral("(backup)");
        const QByteArray asideLeaf = QFile::encodeName(replacedName);
        if (const int error = renameWithoutReplacingAt(to.descriptor(), leaf, from.descriptor(), asideLeaf))
            return unexpected(moveFailure(target, error));
        if (const int error = renameWithoutReplacingAt(from.descriptor(), leaf, to.descriptor(), leaf)) {
            renameWithoutReplacingAt(from.descriptor(), asideLeaf, to.descriptor(), leaf);
            return unexpected(moveFailure(target, error));
        }
    } else if (exchangeError != 0) {
        return unexpected(moveFailure(target, exchangeError));
    }
    if (auto staging = BeneathRoot::open(QStringLiteral("/proc/self/fd/%1").arg(from.descriptor())))
        (void)staging->removeAll(replacedName);
    return {};
}

namespace {

// A path that reaches `name` in the held folder whatever the folder's name
// is now, for the calls that take one (the keeping of what a file had).
QString beneathDescriptor(const HeldFolder& folder, const QString& name)
{
    return QStringLiteral("/proc/self/fd/%1/").arg(folder.descriptor()) + name;
}

bool isOneName(const QString& name)
{
    return !name.isEmpty() && !name.contains(u'/') && name != QLatin1String(".") && name != QLatin1String("..");
}

// Copies all of `from` (from its start) over `to` from its start and cuts `to`
// to that length, made durable: 0 or the errno of the step that failed.
int copyWholeContent(int from, int to)
{
    QByteArray buffer(1 << 16, '\0');
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(from, buffer.data(), size_t(buffer.size()), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            break;
        if (const int error = writeFullyAt(to, QByteArrayView(buffer.constData(), got), offset))
            return error;
        offset += got;
    }
    if (::ftruncate(to, offset) != 0)
        return errno;
    if (::fsync(to) != 0 && errno != EINVAL)
        return errno;
    return 0;
}

} // namespace

Expected<HeldFolder> heldReplacementFolder(const HeldFolder& into, const QString& name)
{
    struct stat volume {};
    if (::fstat(into.descriptor(), &volume) != 0)
        return unexpected(moveFailure(into.path(), errno));
    const Expected<QString> made = itemReplacementFolder(into.path() + u'/' + name);
    if (!made)
        return unexpected(made.error());
    Expected<HeldFolder> held = HeldFolder::open(*made);
    if (!held)
        return held;
    struct stat status {};
    if (!isHeldStagingFolder(held->descriptor()) || ::fstat(held->descriptor(), &status) != 0) {
        return unexpected(quotedItem(*made) + QStringLiteral(" is no longer the staging folder this save made."));
    }
    if (status.st_dev != volume.st_dev) {
        discardBeneath(*held, QString(), true);
        return unexpected(quotedItem(into.path()) + QStringLiteral(" is no longer on the volume of the folder the save holds."));
    }
    return held;
}

Expected<void> replaceBeneath(const HeldFolder& from, const QString& name, const HeldFolder& to, const QString& newName)
{
    const QString staged = newName.isEmpty() ? name : newName;
    if (!isOneName(name) || !isOneName(staged))
        return unexpected(quotedItem(name) + QStringLiteral(" names no item of ") + quotedItem(to.path()));
    const QByteArray leaf = QFile::encodeName(name);
    const QByteArray newLeaf = QFile::encodeName(staged);
    const QString target = to.path() + u'/' + name;
    const QString newPlace = from.path() + u'/' + staged;
    struct stat item {};
    if (::fstatat(from.descriptor(), newLeaf.constData(), &item, AT_SYMLINK_NOFOLLOW) != 0)
        return unexpected(moveFailure(newPlace, errno));
    // The new file's data reaches the disk before its name replaces the old
    // one: a crash right after the swap must not leave an empty or partial
    // file where a whole one stood.
    if (S_ISREG(item.st_mode)) {
        const FileDescriptor made(::openat(from.descriptor(), newLeaf.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (made.get() < 0 || ::fsync(made.get()) != 0)
            return unexpected(quotedItem(newPlace) + QStringLiteral(" could not be written to disk: ") + kx::systemErrorText(errno));
    }
    if (::fstatat(to.descriptor(), leaf.constData(), &item, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            return unexpected(kx::systemErrorText(errno));
        // Nothing to replace; an item that appeared meanwhile is not clobbered.
        if (const int error = renameWithoutReplacingAt(from.descriptor(), newLeaf, to.descriptor(), leaf))
            return unexpected(kx::systemErrorText(error));
        return {};
    }
    struct stat made {};
    if (S_ISREG(item.st_mode) && ::fstatat(from.descriptor(), newLeaf.constData(), &made, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(made.st_mode)) {
        // The user's own attribute that cannot be kept, or a file changed
        // meanwhile, stops the save: the old file keeps its content.
        if (const staging::Kept kept = staging::keepWhatWasThere(beneathDescriptor(to, name), beneathDescriptor(from, staged));
            !kept.failure.isEmpty())
            return unexpected(kept.failure);
    }
    QString replacedName = staged;
    const int exchangeError = exchangeRepointing(from, newLeaf, to, leaf, item, target, newPlace);
    if (exchangeError == EINVAL || exchangeError == ENOSYS) {
        replacedName = backupNameFor(staged);
        const QByteArray asideLeaf = QFile::encodeName(replacedName);
        HandleRepointing repointing;
        if (const int error = renameWithoutReplacingAt(to.descriptor(), leaf, from.descriptor(), asideLeaf))
            return unexpected(kx::systemErrorText(error));
        if (const int error = renameWithoutReplacingAt(from.descriptor(), newLeaf, to.descriptor(), leaf)) {
            renameWithoutReplacingAt(from.descriptor(), asideLeaf, to.descriptor(), leaf);
            return unexpected(kx::systemErrorText(error));
        }
        repointing.replaced(item.st_dev, item.st_ino, target, from.path() + u'/' + replacedName);
    } else if (exchangeError != 0) {
        return unexpected(kx::systemErrorText(exchangeError));
    }
    discardBeneath(from, replacedName, false);
    return {};
}

unsigned long namesOfFileIn(const HeldFolder& folder, const QString& name)
{
    struct stat item {};
    if (!isOneName(name) || ::fstatat(folder.descriptor(), QFile::encodeName(name).constData(), &item, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISREG(item.st_mode))
        return 0;
    return item.st_nlink;
}

QStringList giveWhatWasThereBeneath(const HeldFolder& to, const HeldFolder& from, const QString& name,
                                    const QString& newName)
{
    const QString staged = newName.isEmpty() ? name : newName;
    if (!isOneName(name) || !isOneName(staged))
        return {};
    return giveWhatWasThere(beneathDescriptor(to, name), beneathDescriptor(from, staged));
}

bool mayWriteFileIn(const HeldFolder& folder, const QString& name)
{
    return isOneName(name)
           && ::faccessat(folder.descriptor(), QFile::encodeName(name).constData(), W_OK, 0) == 0;
}

Expected<void> writeIntoBeneath(const HeldFolder& from, const QString& name, const HeldFolder& to, QStringList* notKept,
                                const QString& newName)
{
    const QString staged = newName.isEmpty() ? name : newName;
    if (!isOneName(name) || !isOneName(staged))
        return unexpected(quotedItem(name) + QStringLiteral(" names no item of ") + quotedItem(to.path()));
    const QByteArray leaf = QFile::encodeName(name);
    const FileDescriptor in(::openat(from.descriptor(), QFile::encodeName(staged).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.get() < 0)
        return unexpected(kx::systemErrorText(errno));
    const FileDescriptor out(::openat(to.descriptor(), leaf.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (out.get() < 0)
        return unexpected(kx::systemErrorText(errno));
    struct stat target {};
    if (::fstat(out.get(), &target) != 0)
        return unexpected(kx::systemErrorText(errno));
    if (!S_ISREG(target.st_mode))
        return unexpected(QStringLiteral("it is no longer a plain file"));

    const QString asideName = backupNameFor(name);
    const QByteArray asideLeaf = QFile::encodeName(asideName);
    {
        const FileDescriptor aside(::openat(from.descriptor(), asideLeaf.constData(),
                                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (aside.get() < 0)
            return unexpected(QStringLiteral("no copy of it could be made first: %1").arg(kx::systemErrorText(errno)));
        if (const int failed = copyWholeContent(out.get(), aside.get())) {
            ::unlinkat(from.descriptor(), asideLeaf.constData(), 0);
            return unexpected(QStringLiteral("no copy of it could be made first: %1").arg(kx::systemErrorText(failed)));
        }
        if (const int failed = copyWholeContent(in.get(), out.get())) {
            if (copyWholeContent(aside.get(), out.get()) != 0) {
                const QString kept = keepStagingFolder(from.path(), name + QStringLiteral(" (before the save)"));
                return unexpected(QStringLiteral("%1, and its old content could not be put back: it is kept in \"%2\"")
                                      .arg(kx::systemErrorText(failed), kept + u'/' + asideName));
            }
            ::unlinkat(from.descriptor(), asideLeaf.constData(), 0);
            return unexpected(kx::systemErrorText(failed));
        }
    }
    ::unlinkat(from.descriptor(), asideLeaf.constData(), 0);
    // Written to by this user, the file may have lost its set-id bits to the
    // kernel: they are its owner's to give back, as they were. One not in
    // the file's group cannot give its set-group-id bit back: that is said.
    struct stat written {};
    if (::fstat(out.get(), &written) == 0 && (written.st_mode & 07777) != (target.st_mode & 07777)) {
        ::fchmod(out.get(), target.st_mode & 07777);
        if (::fstat(out.get(), &written) == 0 && (written.st_mode & 06000) != (target.st_mode & 06000) && notKept)
            notKept->append(QStringLiteral("its set-id permissions"));
    }
    return {};
}

void discardBeneath(const HeldFolder& folder, const QString& name, bool removeFolder)
{
    if (isOneName(name))
        if (auto beneath = BeneathRoot::open(QStringLiteral("/proc/self/fd/%1").arg(folder.descriptor())))
            (void)beneath->removeAll(name);
    if (removeFolder && folder.parentDescriptor() >= 0) {
        // Only while the name above still holds this very folder, and only
        // when it is empty (rmdir refuses any other).
        struct stat named {};
        const QByteArray leaf = QFile::encodeName(folder.name());
        if (::fstatat(folder.parentDescriptor(), leaf.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISDIR(named.st_mode) && named.st_dev == folder.identity().device && named.st_ino == folder.identity().inode)
            ::unlinkat(folder.parentDescriptor(), leaf.constData(), AT_REMOVEDIR);
    }
    letGoOfRemovedStagingFolders();
}

Expected<void> renewReleaseFolder(const HeldFolder& above, HeldFolder& release, const HeldFolder& waiting, QString& stayed,
                                  QStringList* keptBeside)
{
    // What the Trash cannot take stays beside under a name of its own.
    const auto binOrKeep = [keptBeside](const HeldFolder& folder, const QString& name, const QString& path) -> Expected<void> {
        const Expected<QString> binned = trashFrom(folder, name, path);
        if (binned)
            return {};
        const Expected<QString> kept = keepBeside(folder, name, folder, name);
        if (!kept)
            return unexpected(binned.error());
        if (keptBeside)
            keptBeside->append(*kept);
        return {};
    };
    struct stat holder {};
    if (::fstat(waiting.parentDescriptor(), &holder) == 0 && identityOfItem(holder) == release.identity()) {
        const Expected<QStringList> names = release.entryNames();
        if (!names) {
            stayed = release.path();
            return unexpected(names.error());
        }
        for (const QString& name : *names) {
            if (name == waiting.name())
                continue;
            const QString path = release.path() + u'/' + name;
            if (name.contains(QStringLiteral(" (replaced")))
                continue; // kept beside by an earlier run whose Trash could not be used
            if (const Expected<void> gone = binOrKeep(release, name, path); !gone) {
                stayed = path;
                return unexpected(gone.error());
            }
        }
        return {};
    }
    const QString name = release.name();
    if (const Expected<void> gone = binOrKeep(above, name, release.path()); !gone) {
        stayed = release.path();
        return unexpected(gone.error());
    }
    heldPlaceStep("release-trashed");
    bool made = false;
    Expected<HeldFolder> renewed = HeldFolder::openSubFolder(above, name, true, &made);
    if (renewed && !made)
        renewed = unexpected(quotedItem(release.path()) + QStringLiteral(" was put in place by someone else after the earlier one went."));
    if (!renewed) {
        stayed = release.path();
        return unexpected(renewed.error());
    }
    release = std::move(*renewed);
    return {};
}

} // namespace kx::system
