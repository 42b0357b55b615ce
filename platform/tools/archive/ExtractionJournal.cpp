#include "platform/tools/archive/ExtractionJournal.h"
#include "platform/tools/archive/StagedExtraction.h"
#include "platform/core/FileDescriptor.h"
#include "platform/system/RecordSeal.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QList>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kx::archive {

namespace {

const QString kKind = QStringLiteral("extractions");
const QString kEntriesFolder = QStringLiteral("entries");

QByteArray encoded(const QString& name) { return name.toUtf8().toPercentEncoding(); }

QString decoded(const QByteArray& field) { return QString::fromUtf8(QByteArray::fromPercentEncoding(field)); }

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// What a journal knows an item by.
struct ItemState {
    struct stat status {};
    QByteArray tree; // a folder's: what it holds, as treeOf tells it
};

std::vector<QByteArray> namesIn(int folder)
{
    std::vector<QByteArray> names;
    const int listed = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (listed < 0)
        return names;
    DIR* listing = ::fdopendir(listed);
    if (!listing) {
        ::close(listed);
        return names;
    }
    ::rewinddir(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(listing);
    std::sort(names.begin(), names.end());
    return names;
}

// A digest of everything a folder holds, however deep: each item's place
// within it, kind and inode, and for all but folders its size and change
// time. A folder that gained, lost or renamed anything, or a file written to
// or whose mode changed, gives another. Folders' own times are left out: the
// commit sets them last. The walk holds one descriptor of its own at a time,
// coming back up through "..", checked by identity.
QByteArray treeOf(int top)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    struct Level {
        std::vector<QByteArray> names;
        size_t next = 0;
        dev_t device = 0;
        ino_t inode = 0;
    };
    FileDescriptor here(::fcntl(top, F_DUPFD_CLOEXEC, 0));
    struct stat topStatus {};
    if (here.get() < 0 || ::fstat(here.get(), &topStatus) != 0)
        return "?";
    std::vector<Level> levels;
    levels.push_back({namesIn(here.get()), 0, topStatus.st_dev, topStatus.st_ino});
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.names.size()) {
            levels.pop_back();
            if (levels.empty())
                break;
            FileDescriptor up(::openat(here.get(), "..", kFolderFlags));
            struct stat status {};
            if (up.get() < 0 || ::fstat(up.get(), &status) != 0 || status.st_dev != levels.back().device
                || status.st_ino != levels.back().inode)
                return "?";
            here = std::move(up);
            continue;
        }
        // Each item by its depth and name: walked in order, these tell the
        // tree's shape without a path that grows with the depth.
        const QByteArray name = level.names[level.next++];
        const QByteArray path = QByteArray::number(qulonglong(levels.size())) + ' ' + name.toPercentEncoding();
        struct stat status {};
        if (::fstatat(here.get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            hash.addData(path + " ?\n");
            continue;
        }
        QByteArray line = path + ' ' + QByteArray::number(uint(status.st_mode & S_IFMT), 8) + ' '
            + QByteArray::number(quint64(status.st_ino));
        if (!S_ISDIR(status.st_mode)) {
            line += ' ' + QByteArray::number(qint64(status.st_size)) + ' ' + QByteArray::number(qint64(status.st_ctim.tv_sec))
                + '.' + QByteArray::number(qint64(status.st_ctim.tv_nsec));
        }
        hash.addData(line + '\n');
        if (!S_ISDIR(status.st_mode))
            continue;
        FileDescriptor down(::openat(here.get(), name.constData(), kFolderFlags));
        if (down.get() < 0) {
            hash.addData(path + " unreadable\n");
            continue;
        }
        std::vector<QByteArray> inner = namesIn(down.get());
        here = std::move(down);
        levels.push_back({std::move(inner), 0, status.st_dev, status.st_ino});
    }
    return hash.result().toHex();
}

// The state of `name` beneath `root`, reached without links; with `tree`,
// a folder's tree too.
std::optional<ItemState> stateOf(const BeneathRoot& root, const QString& name, bool tree)
{
    const QString parentName = name.contains(u'/') ? name.section(u'/', 0, -2) : QStringLiteral(".");
    const QByteArray leaf = QFile::encodeName(name.section(u'/', -1));
    auto parent = root.openFolder(parentName);
    if (!parent)
        return std::nullopt;
    const FileDescriptor folder(::open(QFile::encodeName(parent->heldPath()).constData(), kFolderFlags & ~O_NOFOLLOW));
    ItemState state;
    if (folder.get() < 0 || ::fstatat(folder.get(), leaf.constData(), &state.status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    if (tree && S_ISDIR(state.status.st_mode)) {
        const FileDescriptor item(::openat(folder.get(), leaf.constData(), kFolderFlags));
        state.tree = item.get() < 0 ? QByteArray("?") : treeOf(item.get());
    }
    return state;
}

QByteArray changeTime(const struct stat& status)
{
    return QByteArray::number(qint64(status.st_ctim.tv_sec)) + ' ' + QByteArray::number(qint64(status.st_ctim.tv_nsec));
}

// The parent folders of `name` beneath `root`, made as the private folder's
// own are (0700).
Expected<void> makeParents(BeneathRoot& root, const QString& name)
{
    if (!name.contains(u'/'))
        return {};
    return root.makeFolder(name.section(u'/', 0, -2), 0700);
}

// What recovery says of the items of one dead run, each of one kind.
enum class ItemFate { Changed, TakenOut, KeptAside, Other };
struct ItemNote {
    ItemFate fate;
    QString name;
    QString line;
};

// A few items of a fate are named one line each; more (a commit killed
// among hundreds of files) in one line with their count and the first few
// names, where the first of them stood.
constexpr qsizetype kItemsNamedEach = 3;

QStringList summarised(const QList<ItemNote>& said, const std::function<QString(ItemFate, qsizetype, const QString&)>& many)
{
    QHash<ItemFate, QStringList> names;
    for (const ItemNote& note : said)
        names[note.fate] << note.name;
    QStringList lines;
    QSet<ItemFate> summed;
    for (const ItemNote& note : said) {
        const QStringList& ofFate = names[note.fate];
        if (note.fate == ItemFate::Other || ofFate.size() <= kItemsNamedEach) {
            lines << note.line;
            continue;
        }
        if (summed.contains(note.fate))
            continue;
        summed.insert(note.fate);
        lines << many(note.fate, ofFate.size(), ofFate.first(kItemsNamedEach).join(QStringLiteral(", ")) + QStringLiteral(", …"));
    }
    return lines;
}

// The last name a dead run's record moves that no extraction moves (outside
// the destination, or into one of its private folders); empty when none.
QString nameOutsideAnExtraction(const RunRecord::Dead& run)
{
    QString outside;
    for (const QByteArray& line : run.lines()) {
        const QList<QByteArray> step = line.split(' ');
        if (step.size() < 2 || (step[0] != "in" && step[0] != "aside" && step[0] != "at"))
            continue;
        const QString name = decoded(step[1]);
        if (!BeneathRoot::refusalOf(name).isEmpty() || name.section(u'/', 0, 0).startsWith(StagedExtraction::privateFolderPrefix()))
            outside = name;
    }
    return outside;
}

// What a dead run's commit did, as its record tells it.
struct RecordedCommit {
    QList<QList<QByteArray>> steps;
    bool ended = false;
    // What a file moved in looked like once in place.
    QHash<QString, QByteArray> placed;
};

RecordedCommit recordedCommitOf(const RunRecord::Dead& run)
{
    RecordedCommit commit;
    for (const QByteArray& line : run.lines()) {
        if (line == "ended")
            commit.ended = true;
        commit.steps.append(line.split(' '));
    }
    for (const QList<QByteArray>& step : std::as_const(commit.steps)) {
        if (step.size() == 4 && step[0] == "at")
            commit.placed.insert(decoded(step[1]), step[2] + ' ' + step[3]);
    }
    return commit;
}

// Where one dead run's undo stands: the destination, the run's private
// folder and how the user is shown both.
struct UndoPlace {
    BeneathRoot& destination;
    BeneathRoot& holder;
    QString shown; // the destination
    QString kept;  // the run's private folder
};

// The item an "in" step moved in, taken out again into the run's folder
// while it is as the run left it; nothing when it is not the run's (not moved
// in yet, or replaced since).
std::optional<ItemNote> takenOutAgain(UndoPlace& place, const QList<QByteArray>& step, const RecordedCommit& commit)
{
    const QString name = decoded(step[1]);
    const auto there = stateOf(place.destination, name, true);
    if (!there || quint64(there->status.st_dev) != step[2].toULongLong() || quint64(there->status.st_ino) != step[3].toULongLong())
        return std::nullopt;
    const bool folder = S_ISDIR(there->status.st_mode);
    const bool unchanged = folder ? there->tree == step[5]
                                  : qint64(there->status.st_size) == step[4].toLongLong()
                                        && commit.placed.value(name) == changeTime(there->status);
    const QString item = place.shown + QLatin1Char('/') + name;
    if (!unchanged)
        return ItemNote{ItemFate::Changed, name,
                        item + QStringLiteral(": left as it is: it changed after an interrupted extraction moved it in")};
    const QString out = kTakenOutFolder + QLatin1Char('/') + name;
    auto made = makeParents(place.holder, out);
    if (made)
        made = place.destination.moveTo(name, place.holder, out);
    if (!made)
        return ItemNote{ItemFate::Other, name,
                        item + QStringLiteral(": left as it is: an interrupted extraction moved it in, and it cannot "
                                              "be taken out: ") + made.error()};
    return ItemNote{ItemFate::TakenOut, name,
                    item + QStringLiteral(": taken out again, as an interrupted extraction moved it in; kept in ") + place.kept
                        + QLatin1Char('/') + out};
}

// What an "aside" step set aside, put back at its name while that is free;
// else kept in the run's folder, its name added to `keptAside` ("n\tname").
std::optional<ItemNote> putBack(UndoPlace& place, const QList<QByteArray>& step, QStringList& keptAside)
{
    const QString name = decoded(step[1]);
    const QString aside = kReplacedFolder + QLatin1Char('/') + QString::fromLatin1(step[2]);
    if (place.holder.kindOf(aside) == BeneathRoot::Kind::None)
        return std::nullopt;
    if (place.destination.kindOf(name) == BeneathRoot::Kind::None && place.destination.statusOf(name)
        && place.holder.moveTo(aside, place.destination, name))
        return std::nullopt;
    keptAside << QString::fromLatin1(step[2]) + QLatin1Char('\t') + name;
    return ItemNote{ItemFate::KeptAside, name,
                    place.shown + QLatin1Char('/') + name + QStringLiteral(": what an interrupted extraction replaced here "
                                                                           "cannot be put back, its name being taken; kept in ")
                        + place.kept + QLatin1Char('/') + aside};
}

QStringList undoNotes(const QList<ItemNote>& said, const UndoPlace& place)
{
    const QString& shown = place.shown;
    const QString& kept = place.kept;
    return summarised(said, [&](ItemFate fate, qsizetype count, const QString& first) {
        switch (fate) {
        case ItemFate::Changed:
            return shown + QStringLiteral(": %1 items an interrupted extraction moved in are left as they are: they "
                                          "changed since (%2)").arg(count).arg(first);
        case ItemFate::TakenOut:
            return shown + QStringLiteral(": %1 items an interrupted extraction moved in are taken out again (%2); "
                                          "kept in %3").arg(count).arg(first, kept + QLatin1Char('/') + kTakenOutFolder);
        default:
            return shown + QStringLiteral(": what an interrupted extraction replaced here cannot be put back for %1 "
                                          "items, their names being taken (%2); kept in %3, their names in %4")
                .arg(count)
                .arg(first, kept + QLatin1Char('/') + kReplacedFolder,
                     kept + QLatin1Char('/') + kReplacedFolder + QStringLiteral("/names.txt"));
        }
    });
}

// Undoes, last step first, what a dead run's unfinished commit moved in and
// set aside; what the user is told. Then the run's folder is emptied of what
// is the run's alone, and goes when nothing in it is kept.
QStringList undoneCommit(BeneathRoot& destination, const RunRecord::Dead& run, BeneathRoot& holder)
{
    const QString shown = destination.path();
    UndoPlace place{destination, holder, shown, shown + QLatin1Char('/') + run.folderName()};
    const RecordedCommit commit = recordedCommitOf(run);
    QStringList keptAside; // "n\tname" of what stays in replaced/
    QList<ItemNote> said;
    for (auto it = commit.steps.crbegin(); !commit.ended && it != commit.steps.crend(); ++it) {
        const QList<QByteArray>& step = *it;
        std::optional<ItemNote> note;
        if (step.size() == 6 && step[0] == "in")
            note = takenOutAgain(place, step, commit);
        else if (step.size() == 3 && step[0] == "aside")
            note = putBack(place, step, keptAside);
        if (note)
            said.append(*note);
    }
    const QStringList notes = undoNotes(said, place);
    // What the run staged and never moved in is the archive's, made by
    // the run in its own folder: it goes, with the token. What the
    // commit replaced goes only when the commit had ended, as the run
    // would have removed it; anything kept stays, with its names.
    holder.removeAll(kEntriesFolder);
    holder.removeAll(RunRecord::tokenFileName());
    if (commit.ended || keptAside.isEmpty())
        holder.removeAll(kReplacedFolder);
    if (holder.kindOf(kTakenOutFolder) == BeneathRoot::Kind::None && keptAside.isEmpty()) {
        destination.removeFolderIfItIs(run.folderName(), holder.identity());
    } else if (!keptAside.isEmpty()) {
        holder.removeAll(kReplacedFolder + QStringLiteral("/names.txt"));
        holder.writeFile(kReplacedFolder + QStringLiteral("/names.txt"), (keptAside.join(u'\n') + u'\n').toUtf8(), 0600);
    }
    return notes;
}

// A run killed at its record's first line had made its folder and the
// empty folders in it, and nothing else: such a folder harms nothing
// when removed (RunRecord.h). `named` holds the folders other records
// name, and gains each one taken here.
QStringList removedFoldersOfRunsKilledAsTheyBegan(BeneathRoot& destination, std::vector<RunRecord::Dead>& begun, QStringList& named)
{
    QStringList notes;
    const QString shown = destination.path();
    for (RunRecord::Dead& run : begun) {
        QString name;
        auto left = run.openFolderItLeft(destination, StagedExtraction::privateFolderPrefix(),
                                         {kEntriesFolder, kReplacedFolder}, named, name);
        if (!left) {
            notes << run.recordShown() + QStringLiteral(": ") + left.error() + QStringLiteral("; left as it is");
            continue;
        }
        named << name;
        const QString shownFolder = shown + QLatin1Char('/') + name;
        Expected<void> removed;
        for (const QString& inner : left->entryNames().value_or(QStringList())) {
            const auto identity = left->identityOf(inner);
            removed = identity ? left->removeFolderIfItIs(inner, *identity) : Expected<void>(unexpected(identity.error()));
            if (!removed)
                break;
        }
        if (removed)
            removed = destination.removeFolderIfItIs(name, left->identity());
        if (!removed) {
            notes << shownFolder + QStringLiteral(": an interrupted extraction made it and was killed as it began; it "
                                                  "cannot be removed: ") + removed.error() + QStringLiteral("; left as it is");
            continue;
        }
        notes << shownFolder + QStringLiteral(": removed, with its record %1: an interrupted extraction made it and was "
                                              "killed as it began, with nothing in it").arg(run.recordShown());
        run.forget();
    }
    return notes;
}

} // namespace

Expected<ExtractionJournal> ExtractionJournal::begin(const BeneathRoot& destination, BeneathRoot& holder, const QString& name)
{
    auto record = RunRecord::begin(kKind, destination, holder, name);
    if (!record)
        return unexpected(record.error());
    return ExtractionJournal(std::move(*record));
}

Expected<void> ExtractionJournal::aside(const QString& name, qsizetype number)
{
    return m_record.write("aside " + encoded(name) + ' ' + QByteArray::number(number));
}

Expected<void> ExtractionJournal::in(const QString& name, const BeneathRoot& staging)
{
    const auto state = stateOf(staging, name, true);
    if (!state)
        return unexpected(QStringLiteral("%1: the staged item cannot be looked at").arg(name));
    const bool folder = S_ISDIR(state->status.st_mode);
    return m_record.write("in " + encoded(name) + ' ' + QByteArray::number(quint64(state->status.st_dev)) + ' '
                          + QByteArray::number(quint64(state->status.st_ino)) + ' '
                          + QByteArray::number(folder ? 0 : qint64(state->status.st_size)) + ' '
                          + (folder ? state->tree : QByteArray("-")));
}

Expected<void> ExtractionJournal::movedIn(const QString& name, const BeneathRoot& destination)
{
    const auto state = stateOf(destination, name, false);
    if (!state)
        return unexpected(QStringLiteral("%1: the item moved in cannot be looked at").arg(name));
    // A folder is known by its tree, which the move does not change.
    if (S_ISDIR(state->status.st_mode))
        return {};
    return m_record.write("at " + encoded(name) + ' ' + changeTime(state->status));
}

Expected<void> ExtractionJournal::ended() { return m_record.write("ended"); }

void ExtractionJournal::end() { m_record.end(); }

int ExtractionJournal::holdCommits()
{
    const auto records = system::openRecordFolder(kKind);
    if (!records)
        return -1;
    const int lock = ::openat(*records, "commits.lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    ::close(*records);
    if (lock < 0)
        return -1;
    while (::flock(lock, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(lock);
            return -1;
        }
    }
    return lock;
}

QStringList ExtractionJournal::recover(BeneathRoot& destination)
{
    // Only records that hold their seal and name this destination and a
    // private folder at its top come back (RunRecord.h): the rest are named.
    QStringList notes;
    std::vector<RunRecord::Dead> begun; // killed at their first line
    std::vector<RunRecord::Dead> dead =
        RunRecord::deadRunsInto(kKind, destination, StagedExtraction::privateFolderPrefix(), notes, &begun);
    if (dead.empty() && begun.empty())
        return notes;
    const QString shown = destination.path();
    // Where others may write, a folder or item at a name may be one of the
    // user's that someone moved there: nothing is proven, nothing is done,
    // and the records stay for a later look.
    if (RunRecord::othersMayWrite(destination))
        return notes << shown + QStringLiteral(": what an interrupted extraction left in this folder is passed over: "
                                               "others may write in it");
    QStringList named; // the folders the records name, dealt with by them
    for (const RunRecord::Dead& run : dead)
        named << run.folderName();
    for (RunRecord::Dead& run : dead) {
        // An extraction only ever moves names beneath the destination, none
        // of them its private folders': a record naming any other place is
        // not acted on.
        if (const QString outside = nameOutsideAnExtraction(run); !outside.isEmpty()) {
            notes << shown + QLatin1Char('/') + run.folderName() + QStringLiteral(": its record names %1, outside what an "
                                                                              "extraction moves; left as it is").arg(outside);
            continue;
        }
        auto holder = run.openFolder(destination, {kEntriesFolder, kReplacedFolder});
        if (!holder) {
            // Nothing of the run's can be told from what stands there now.
            if (!holder.error().endsWith(QStringLiteral(": it is gone")))
                notes << shown + QLatin1Char('/') + holder.error() + QStringLiteral("; left as it is");
            run.forget();
            continue;
        }
        notes << undoneCommit(destination, run, *holder);
        run.forget();
    }
    notes << removedFoldersOfRunsKilledAsTheyBegan(destination, begun, named);
    return notes;
}

} // namespace kx::archive
