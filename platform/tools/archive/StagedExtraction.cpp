#include "platform/tools/archive/StagedExtraction.h"
#include "platform/core/CLocale.h"
#include "platform/tools/archive/ExtractionJournal.h"
#include "platform/tools/archive/FolderWhereabouts.h"
#include "platform/tools/archive/InterruptionsHeld.h"

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>

#include <QHash>
#include <QMap>
#include <QStringList>
#include <QStringTokenizer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::archive {

namespace {

using Kind = BeneathRoot::Kind;

QStringList componentsOf(const QString& name)
{
    QStringList parts = name.split(u'/', Qt::SkipEmptyParts);
    parts.removeAll(QStringLiteral("."));
    return parts;
}

QString canonical(const QString& name) { return componentsOf(name).join(u'/'); }

QString systemText(int error) { return kx::systemErrorText(error); }

// The process's umask, read without changing it.
mode_t processUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        while (!status.atEnd()) {
            const QByteArray line = status.readLine();
            if (line.startsWith("Umask:"))
                return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8)) & 0777;
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

bool isPrivateFolderName(const QString& name)
{
    const QString& prefix = StagedExtraction::privateFolderPrefix();
    if (name.size() != prefix.size() + 6 || !name.startsWith(prefix))
        return false;
    return std::all_of(name.begin() + prefix.size(), name.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    });
}

Unexpected<StagedExtraction::Refusal> refuseStaged(const QString& entry, const QString& reason)
{
    return Unexpected<StagedExtraction::Refusal>(StagedExtraction::Refusal{entry, reason});
}

// BeneathRoot's failures begin with the name they were given.
Unexpected<StagedExtraction::Refusal> refuseWith(const QString& entry, const QString& error)
{
    const QString prefix = entry + QStringLiteral(": ");
    return refuseStaged(entry, error.startsWith(prefix) ? error.mid(prefix.size()) : error);
}

constexpr const char* kOutside = "Entry would be written outside the destination";
constexpr const char* kThroughLink = "Refusing to extract through the symbolic link ";

// The private folder holds the entries as they are made, and what the commit
// moves aside until it has succeeded.
const QString kEntries = QStringLiteral("entries");

// A move's failure without the private folder's names, which say nothing
// to the user: "ro/new.txt: Permission denied".
Expected<void, QString> movedForEntry(const BeneathRoot& source, const QString& from, const BeneathRoot& target,
                                      const QString& to, const QString& entry)
{
    auto done = source.moveTo(from, target, to);
    if (done)
        return {};
    const QString said = from + QStringLiteral(": it cannot be moved to ") + to + QStringLiteral(": ");
    return unexpected(entry + QStringLiteral(": ") + (done.error().startsWith(said) ? done.error().mid(said.size()) : done.error()));
}

} // namespace

StagedExtraction::StagedExtraction(BeneathRoot destination, BeneathRoot holder, BeneathRoot staging, Modes modes)
    : m_destination(std::make_unique<BeneathRoot>(std::move(destination))),
      m_holder(std::make_unique<BeneathRoot>(std::move(holder))),
      m_staging(std::make_unique<BeneathRoot>(std::move(staging)))
{
    m_holderIdentity = m_holder->identity();
    m_stagingName = m_holder->path().section(u'/', -1);
    if (modes == Modes::LessUmask)
        m_umask = processUmask();
}

StagedExtraction::StagedExtraction(StagedExtraction&&) noexcept = default;
StagedExtraction& StagedExtraction::operator=(StagedExtraction&&) noexcept = default;

StagedExtraction::~StagedExtraction()
{
    if (m_destination)
        discard();
}

const QString& StagedExtraction::privateFolderPrefix()
{
    static const QString prefix = QStringLiteral(".unpacking-");
    return prefix;
}

mode_t StagedExtraction::made(mode_t mode) const { return mode & ~m_umask; }

// The private folder is emptied through its own descriptor, and its name
// removed only while it leads to that very folder: one that someone moved
// away within the destination is found where it went, and one moved
// elsewhere is left there empty, which the user is told.
Expected<void, StagedExtraction::Refusal> StagedExtraction::discard()
{
    if (!m_holder || m_keep)
        return {};
    m_staging.reset();
    const QString shown = m_destination->path() + QLatin1Char('/') + m_stagingName;
    // The token goes last: a run killed while it empties its folder leaves
    // one the next run still knows as this run's.
    if (const auto names = m_holder->entryNames()) {
        for (const QString& entry : *names)
            if (entry != RunRecord::tokenFileName())
                m_holder->removeAll(entry);
    }
    auto emptied = m_holder->removeContents();
    const FolderWhereabouts now = whereaboutsOf(*m_destination, *m_holder, m_stagingName);
    const QString& name = now.name;
    const QString& elsewhere = now.movedTo;
    m_holder.reset();
    if (!emptied)
        return refuseStaged(shown, emptied.error().mid(emptied.error().indexOf(QStringLiteral(": ")) + 2));
    if (m_journal) {
        m_journal->end();
        m_journal.reset();
    }
    if (name.isEmpty()) {
        note(shown + QStringLiteral(": the private folder was moved to %1 by someone else while the archive was unpacked; "
                                    "it is left there, empty")
                         .arg(elsewhere));
        return {};
    }
    if (auto removed = m_destination->removeFolderIfItIs(name, m_holderIdentity); !removed)
        return refuseStaged(shown, removed.error().mid(name.size() + 2));
    return {};
}

void StagedExtraction::note(const QString& text)
{
    m_notes << text;
    const QByteArray line = (QCoreApplication::applicationName() + QStringLiteral(": ") + text + QLatin1Char('\n')).toUtf8();
    ::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    ::fflush(stderr);
}

Expected<StagedExtraction, StagedExtraction::Refusal> StagedExtraction::begin(const QString& destination, Modes modes)
{
    auto root = BeneathRoot::open(destination);
    if (!root)
        return refuseWith(destination, root.error());
    const QStringList recovered = ExtractionJournal::recover(*root);
    // Locked at once and for as long as the run lives: a later run's
    // recovery knows a live run's folder by it.
    for (int attempt = 0; attempt < 8; ++attempt) {
        auto holder = root->makeUniqueFolder(privateFolderPrefix());
        if (!holder)
            return refuseStaged(destination, holder.error());
        const QString holderName = holder->path().section(u'/', -1);
        const auto named = root->identityOf(holderName);
        if (!holder->tryLock() || !named || !(*named == holder->identity()))
            continue;
        const auto made = holder->makeFolder(kEntries, 0700);
        auto entries = made ? holder->openFolder(kEntries) : Expected<BeneathRoot>(unexpected(made.error()));
        if (!entries) {
            holder->removeContents();
            root->removeFolderIfItIs(holderName, holder->identity());
            return refuseStaged(destination, entries.error());
        }
        // Without a private place for the journal (no home of the user's
        // own), a run killed part-way leaves its folder for the user, never
        // for a later run to take on its name.
        auto journal = ExtractionJournal::begin(*root, *holder, holderName);
        StagedExtraction stage(std::move(*root), std::move(*holder), std::move(*entries), modes);
        stage.m_stateFolders = StateFolderGuard::find();
        stage.m_destinationInState = stage.m_stateFolders.around(*stage.m_destination);
        if (journal)
            stage.m_journal = std::make_unique<ExtractionJournal>(std::move(*journal));
        else
            stage.m_withoutJournal = journal.error();
        for (const QString& text : recovered)
            stage.note(text);
        return stage;
    }
    return refuseStaged(destination, QStringLiteral("no private folder could be kept for the extraction"));
}

// A name whose first component has the private folders' form would meet a
// private folder, or be taken for one: refused whatever it is.
Expected<void, StagedExtraction::Refusal> StagedExtraction::refusePrivateForm(const QString& name) const
{
    const QStringList parts = componentsOf(name);
    if (!parts.isEmpty() && isPrivateFolderName(parts.first()))
        return refuseStaged(name, QStringLiteral("the name has the form of the extractor's own private folders"));
    return {};
}

void StagedExtraction::record(const QString& name, Kind kind)
{
    const QString made = canonical(name);
    if (!m_made.contains(made))
        m_order.append(made);
    m_made.insert(made, kind);
    m_givingWay.remove(made);
}

// The first entry made beneath the folder `name`, else `name`: what would
// land in it.
QString StagedExtraction::entryBeneath(const QString& name) const
{
    for (const QString& made : m_order)
        if (made.startsWith(name + QLatin1Char('/')))
            return made;
    return name;
}

// The first entry made at `name` or beneath it: a folder no entry named is
// refused in the name of the entry that needed it.
QString StagedExtraction::entryAt(const QString& name) const
{
    if (m_made.contains(name))
        return name;
    for (const QString& made : m_order)
        if (made.startsWith(name + QLatin1Char('/')))
            return made;
    return name;
}

// Through the entries folder's own descriptor, wherever its name went.
QString StagedExtraction::stagedPath(const QString& name) const
{
    return m_staging->heldPath() + QLatin1Char('/') + canonical(name);
}

// Names that climb or start at "/", and a link the archive made on the way,
// get the words ditto has always used; anything else BeneathRoot's reason.
// Worked out only once BeneathRoot has refused, so that accepted entries cost
// no more than their own walk.
Unexpected<StagedExtraction::Refusal> StagedExtraction::explain(const QString& name, const QString& error) const
{
    if (name.startsWith(u'/') || componentsOf(name).contains(QStringLiteral("..")))
        return refuseStaged(name, QString::fromLatin1(kOutside));
    if (const QString way = m_staging->linkOnTheWay(name); !way.isEmpty())
        return refuseStaged(name, throughLink(way));
    return refuseWith(name, error);
}

// The clash of a file the archive made with a folder a later entry needs.
QString StagedExtraction::fileInTheWay(const QString& way)
{
    return QStringLiteral("the archive's %1 is a file, not a folder").arg(way);
}

QString StagedExtraction::throughLink(const QString& way) const
{
    return QString::fromLatin1(kThroughLink) + m_destination->path() + QLatin1Char('/') + way;
}

// A later file or link of the same name wins, as it does when unpacking by
// hand; a folder is never replaced. Asked only when a name was taken, so
// that a new name costs one walk.
Expected<void, StagedExtraction::Refusal> StagedExtraction::clearLeaf(const QString& name, const QString& error)
{
    switch (m_staging->kindOf(name)) {
    case Kind::None:
        return explain(name, error);
    case Kind::Folder:
        return refuseStaged(name, systemText(EISDIR));
    default:
        if (auto removed = m_staging->removeAll(name); !removed)
            return explain(name, removed.error());
        return {};
    }
}

// A file the archive made where a later entry needs a folder refuses that
// entry, naming itself, unless it was made to give way: both are the
// archive's own, in the private folder, so a file that gives way takes
// nothing of the destination with it (a file the destination holds there
// refuses the commit). Links stay in the way: a name through one is refused
// for it. The file is found among the names made, so that a deep name costs
// one walk. True when a file was taken away, false when nothing the archive
// made was in the way.
Expected<bool, StagedExtraction::Refusal> StagedExtraction::clearWay(const QString& name)
{
    const QString made = canonical(name);
    for (qsizetype slash = made.indexOf(u'/'); slash >= 0; slash = made.indexOf(u'/', slash + 1)) {
        const QString way = made.left(slash);
        const auto found = m_made.constFind(way);
        if (found == m_made.cend() || *found == Kind::Folder)
            continue;
        if (*found == Kind::File && !m_givingWay.contains(way))
            return refuseStaged(name, fileInTheWay(way));
        if (*found == Kind::Link || m_staging->kindOf(way) != Kind::File || !m_staging->removeAll(way))
            return false;
        forget(way);
        return true;
    }
    return false;
}

void StagedExtraction::forget(const QString& made)
{
    m_made.remove(made);
    m_order.removeAll(made);
    m_givingWay.remove(made);
}

Expected<void, StagedExtraction::Refusal> StagedExtraction::makeFolder(const QString& name, mode_t mode, std::int64_t modified)
{
    if (auto refused = refusePrivateForm(name); !refused)
        return refused;
    switch (m_staging->kindOf(name)) {
    case Kind::Link:
        return refuseStaged(name, throughLink(canonical(name)));
    case Kind::File:
        if (!m_givingWay.contains(canonical(name)))
            return refuseStaged(name, fileInTheWay(canonical(name)));
        if (auto removed = m_staging->removeAll(name); !removed)
            return explain(name, removed.error());
        forget(canonical(name));
        break;
    case Kind::Other:
        return refuseStaged(name, systemText(ENOTDIR));
    default:
        break;
    }
    // Open to its owner while it is filled; its own mode comes at the end.
    auto folder = m_staging->makeFolder(name, 0755);
    if (!folder) {
        const auto cleared = clearWay(name);
        if (!cleared)
            return Unexpected<Refusal>(cleared.error());
        if (*cleared)
            folder = m_staging->makeFolder(name, 0755);
    }
    if (!folder)
        return explain(name, folder.error());
    record(name, Kind::Folder);
    m_folders.append({canonical(name), made(mode), modified});
    return {};
}

Expected<std::unique_ptr<QFile>, StagedExtraction::Refusal> StagedExtraction::createFile(const QString& name, mode_t mode,
                                                                                    InTheWay inTheWay)
{
    if (auto refused = refusePrivateForm(name); !refused)
        return Unexpected<Refusal>(refused.error());
    auto file = m_staging->createFile(name, made(mode));
    if (!file) {
        const auto cleared = clearWay(name);
        if (!cleared)
            return Unexpected<Refusal>(cleared.error());
        if (*cleared)
            file = m_staging->createFile(name, made(mode));
    }
    if (!file) {
        if (auto cleared = clearLeaf(name, file.error()); !cleared)
            return Unexpected<Refusal>(cleared.error());
        file = m_staging->createFile(name, made(mode));
        if (!file)
            return explain(name, file.error());
    }
    record(name, Kind::File);
    if (inTheWay == InTheWay::GivesWay)
        m_givingWay.insert(canonical(name));
    return std::move(*file);
}

Expected<void, StagedExtraction::Refusal> StagedExtraction::makeLink(const QString& name, const QString& target)
{
    if (auto refused = refusePrivateForm(name); !refused)
        return refused;
    auto made = m_staging->makeLink(name, target);
    if (!made) {
        const auto cleared = clearWay(name);
        if (!cleared)
            return Unexpected<Refusal>(cleared.error());
        if (*cleared)
            made = m_staging->makeLink(name, target);
    }
    if (!made) {
        if (auto cleared = clearLeaf(name, made.error()); !cleared)
            return cleared;
        if (made = m_staging->makeLink(name, target); !made)
            return explain(name, made.error());
    }
    record(name, Kind::Link);
    return {};
}

Expected<void, StagedExtraction::Refusal> StagedExtraction::makeHardLink(const QString& name, const QString& existing)
{
    if (auto refused = refusePrivateForm(name); !refused)
        return refused;
    auto made = m_staging->makeHardLink(name, existing);
    if (!made) {
        const auto cleared = clearWay(name);
        if (!cleared)
            return Unexpected<Refusal>(cleared.error());
        if (*cleared)
            made = m_staging->makeHardLink(name, existing);
    }
    if (!made) {
        if (auto cleared = clearLeaf(name, made.error()); !cleared)
            return cleared;
        if (made = m_staging->makeHardLink(name, existing); !made)
            return explain(name, made.error());
    }
    record(name, Kind::File);
    return {};
}

Expected<void, StagedExtraction::Refusal> StagedExtraction::setModified(const QString& name, std::int64_t secondsSince1970)
{
    if (auto set = m_staging->setModified(name, secondsSince1970); !set)
        return explain(name, set.error());
    return {};
}

// Every entry's place in the destination, judged before anything moves: the
// names made form a tree of their components, and the destination is walked
// down it one folder at a time, only where both hold a folder. The steps are
// the highest names the destination does not hold as folders, parents before
// children.
Expected<StagedExtraction::Judged, StagedExtraction::Refusal> StagedExtraction::judgePlaces(Existing existing) const
{
    struct Node {
        Kind kind = Kind::Folder; // a folder no entry named lies on an entry's way
        QMap<QString, qsizetype> children;
    };
    std::vector<Node> nodes(1);
    for (const QString& made : m_order) {
        qsizetype at = 0;
        for (const QStringView part : qTokenize(made, u'/')) {
            const QString key = part.toString();
            const auto found = nodes[size_t(at)].children.constFind(key);
            if (found != nodes[size_t(at)].children.cend()) {
                at = *found;
                continue;
            }
            const auto next = qsizetype(nodes.size());
            nodes[size_t(at)].children.insert(key, next);
            nodes.emplace_back();
            at = next;
        }
        nodes[size_t(at)].kind = m_made.value(made);
    }

    if (!m_destinationInState.isEmpty() && !m_order.isEmpty())
        return refuseStaged(m_order.first(), StateFolderGuard::refusal(m_destinationInState));
    auto opened = m_destination->openFolder(QStringLiteral("."));
    if (!opened)
        return refuseWith(m_destination->path(), opened.error());
    BeneathRoot here = std::move(*opened);
    QList<BeneathRoot::Identity> above; // the folders `here` lies in, the destination first
    QString path;                      // `here`'s name in the destination, empty for the destination
    struct Visit {
        qsizetype node;
        QMap<QString, qsizetype>::const_iterator next;
    };
    std::vector<Visit> visits{{0, nodes.front().children.cbegin()}};
    Judged judged;
    QList<Step>& steps = judged.steps;
    while (!visits.empty()) {
        Visit& visit = visits.back();
        if (visit.next == nodes[size_t(visit.node)].children.cend()) {
            visits.pop_back();
            if (visits.empty())
                break;
            auto parent = here.openParent(above.last());
            if (!parent)
                return refuseWith(path, parent.error());
            above.removeLast();
            here = std::move(*parent);
            path.truncate(std::max<qsizetype>(path.lastIndexOf(u'/'), 0));
            continue;
        }
        const QString& part = visit.next.key();
        const Node& node = nodes[size_t(visit.next.value())];
        const qsizetype child = visit.next.value();
        ++visit.next;
        const QString name = path.isEmpty() ? part : path + QLatin1Char('/') + part;
        if (path.isEmpty() && part == m_stagingName)
            return refuseStaged(name, systemText(EEXIST));
        auto status = here.statusOf(part);
        if (!status) {
            const QString reason = status.error().startsWith(part + QStringLiteral(": "))
                ? status.error().mid(part.size() + 2)
                : status.error();
            return refuseStaged(entryAt(name), name + QStringLiteral(": ") + reason);
        }
        const Kind there = status->kind;
        if (node.kind == Kind::Folder) {
            if (there == Kind::Folder) {
                auto inner = here.openFolder(part);
                if (!inner)
                    return refuseWith(entryAt(name), name + inner.error().mid(part.size()));
                if (const QString state = m_stateFolders.which(inner->identity()); !state.isEmpty())
                    return refuseStaged(entryBeneath(name), StateFolderGuard::refusal(state));
                above.append(here.identity());
                here = std::move(*inner);
                path = name;
                judged.existingFolders.insert(name);
                visits.push_back({child, node.children.cbegin()});
                continue;
            }
            if (there == Kind::Link)
                return refuseStaged(entryAt(name), throughLink(name));
            // What the destination holds is not the archive's to replace.
            if (there != Kind::None)
                return refuseStaged(entryAt(name), QStringLiteral("the destination's %1 is not a folder").arg(name));
        } else if (there == Kind::Folder) {
            return refuseStaged(name, systemText(EISDIR));
        } else if (there != Kind::None && existing == Existing::Refuse) {
            return refuseStaged(name, systemText(EEXIST));
        }
        steps.append({name, there != Kind::None});
    }
    return judged;
}

// Undoes the commit's changes, newest first: folder modes and dates, then
// the moves. Empty when everything was put back, or why not, each failure.
QStringList StagedExtraction::rollBack(const QList<Moved>& moved, const QList<FolderBefore>& folders)
{
    QStringList failures;
    for (auto it = folders.crbegin(); it != folders.crend(); ++it) {
        if (auto mode = m_destination->setMode(it->name, it->status.mode); !mode)
            failures << mode.error();
        if (!it->dated)
            continue;
        if (auto dated = m_destination->setModified(it->name, it->status.modified, it->status.modifiedNanoseconds); !dated)
            failures << dated.error();
    }
    for (auto it = moved.crbegin(); it != moved.crend(); ++it) {
        const auto back = it->number < 0
            ? m_destination->moveTo(it->name, *m_staging, it->name)
            : m_holder->moveTo(kReplacedFolder + QLatin1Char('/') + QString::number(it->number), *m_destination, it->name);
        if (!back)
            failures << back.error();
    }
    return failures;
}

// What the numbered items a failed commit keeps were called, beside them.
void StagedExtraction::listReplaced(const QList<Moved>& moved)
{
    QByteArray list;
    for (const Moved& step : moved) {
        if (step.number >= 0)
            list += QByteArray::number(step.number) + '\t' + step.name.toUtf8().replace('\n', "\\n") + '\n';
    }
    if (!list.isEmpty())
        m_holder->writeFile(kReplacedFolder + QStringLiteral("/names.txt"), list, 0600);
}

// Each judged step's item moved in from the staging folder, what it
// replaces set aside first; the journal notes each move before and after it
// is made, and `moved` gains it once made, for a roll back.
Expected<void, StagedExtraction::Refusal> StagedExtraction::moveStepsIn(const Judged& judged, QList<Moved>& moved)
{
    // Without a journal the steps are still made and put back on a failure;
    // only a kill leaves them for the user.
    ExtractionJournal* const journal = m_journal.get();
    const auto noted = [journal](Expected<void> (ExtractionJournal::*step)(const QString&, const BeneathRoot&),
                                 const QString& name, const BeneathRoot& root) -> Expected<void> {
        return journal ? (journal->*step)(name, root) : Expected<void>();
    };
    // What an entry replaces is moved aside, not deleted, until the end.
    qsizetype aside = 0;
    for (const Step& step : std::as_const(judged.steps)) {
        if (step.replaces) {
            const qsizetype number = aside++;
            if (auto written = journal ? journal->aside(step.name, number) : Expected<void>(); !written)
                return refuseWith(step.name, written.error());
            if (auto away = movedForEntry(*m_destination, step.name, *m_holder,
                                          kReplacedFolder + QLatin1Char('/') + QString::number(number), step.name);
                !away)
                return refuseWith(step.name, away.error());
            moved.append({step.name, number});
        }
        if (auto written = noted(&ExtractionJournal::in, step.name, *m_staging); !written)
            return refuseWith(step.name, written.error());
        if (auto in = movedForEntry(*m_staging, step.name, *m_destination, step.name, step.name); !in)
            return refuseWith(step.name, in.error());
        moved.append({step.name, -1});
        if (auto written = noted(&ExtractionJournal::movedIn, step.name, *m_destination); !written)
            return refuseWith(step.name, written.error());
    }
    return {};
}

// The folders the archive made or merged into given their modes and dates;
// `folders` gains each one changed, for a roll back.
Expected<void, StagedExtraction::Refusal> StagedExtraction::setFolderModesAndDates(const Judged& judged,
                                                                                  QList<FolderBefore>& folders)
{
    // Deepest first, the last entry of a name winning; contents no longer
    // change them. A folder the destination had keeps its mode, and takes
    // the archive's date only when it is the user's own, as unpacking by
    // hand does.
    QMap<QString, FolderTimes> last;
    for (const FolderTimes& folder : std::as_const(m_folders))
        last.insert(folder.name, folder);
    for (auto it = last.constEnd(); it != last.constBegin();) {
        --it;
        auto before = m_destination->statusOf(it->name);
        if (!before)
            return refuseWith(it->name, before.error());
        const bool existed = judged.existingFolders.contains(it->name);
        if (existed && before->owner != ::geteuid())
            continue;
        if (!existed) {
            if (auto set = m_destination->setMode(it->name, it->mode); !set)
                return refuseWith(it->name, set.error());
        }
        folders.append({it->name, *before, false});
        if (auto set = m_destination->setModified(it->name, it->modified); !set)
            return refuseWith(it->name, set.error());
        folders.last().dated = true;
    }
    return {};
}

Expected<void, StagedExtraction::Refusal> StagedExtraction::commit(Existing existing)
{
    // Another folder put at the private folder's name (its own moved away)
    // means someone else writes in the destination: nothing is moved.
    const QString shown = m_destination->path() + QLatin1Char('/') + m_stagingName;
    // Judged and moved while no other commit of this user's moves anything.
    const int commitsHeld = ExtractionJournal::holdCommits();
    const auto letGo = qScopeGuard([commitsHeld] {
        if (commitsHeld >= 0)
            ::close(commitsHeld);
    });
    if (const auto named = m_destination->identityOf(m_stagingName); !named || !(*named == m_holderIdentity))
        return refuseStaged(shown, QStringLiteral("the private folder was moved or replaced while the archive was unpacked"));
    auto judged = judgePlaces(existing);
    if (!judged)
        return Unexpected<Refusal>(judged.error());

    // Without a journal a kill mid-commit would leave what an entry replaced
    // hidden in the private folder, with no record for the next run to put
    // it back by: nothing that stands is replaced then.
    if (!m_journal) {
        for (const Step& step : std::as_const(judged->steps))
            if (step.replaces)
                return refuseWith(step.name, QStringLiteral("it would replace what stands there, and no record of the run "
                                                            "could be kept (%1), so nothing is replaced")
                                                 .arg(m_withoutJournal));
    }

    // A commit, once begun, ends (in place or put back) before an interruption
    // is acted on: a Ctrl-C or SIGTERM mid-commit waits for it.
    const InterruptionsHeld held;
    ExtractionJournal* const journal = m_journal.get();
    QList<Moved> moved;
    QList<FolderBefore> folders;
    const auto failed = [&](Refusal refusal) -> Unexpected<Refusal> {
        if (const QStringList left = rollBack(moved, folders); !left.isEmpty()) {
            // What was replaced is in the private folder still: keep it, and
            // the journal, which the next extraction here undoes again.
            m_keep = true;
            listReplaced(moved);
            refusal.reason += QStringLiteral(" (not everything could be put back: %1; what the archive replaced "
                                             "is kept in %2, its names in %3)")
                                  .arg(left.join(QStringLiteral("; ")), shown + QLatin1Char('/') + kReplacedFolder,
                                       shown + QLatin1Char('/') + kReplacedFolder + QStringLiteral("/names.txt"));
        } else if (journal) {
            journal->ended();
        }
        return Unexpected<Refusal>(std::move(refusal));
    };

    if (auto in = moveStepsIn(*judged, moved); !in)
        return failed(in.error());
    if (auto set = setFolderModesAndDates(*judged, folders); !set)
        return failed(set.error());
    if (journal)
        journal->ended();
    return discard();
}

} // namespace kx::archive
