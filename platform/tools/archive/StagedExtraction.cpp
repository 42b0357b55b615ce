#include "platform/tools/archive/StagedExtraction.h"
#include "platform/core/CLocale.h"

#include <QHash>
#include <QMap>
#include <QStringList>
#include <QStringTokenizer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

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
const QString kReplaced = QStringLiteral("replaced");

} // namespace

StagedExtraction::StagedExtraction(BeneathRoot destination, BeneathRoot staging)
    : m_destination(std::make_unique<BeneathRoot>(std::move(destination))),
      m_staging(std::make_unique<BeneathRoot>(std::move(staging)))
{
    m_stagingName = m_staging->path().section(u'/', -2, -2);
    m_entriesName = m_stagingName + QLatin1Char('/') + kEntries;
}

StagedExtraction::StagedExtraction(StagedExtraction&&) noexcept = default;
StagedExtraction& StagedExtraction::operator=(StagedExtraction&&) noexcept = default;

StagedExtraction::~StagedExtraction()
{
    if (m_destination)
        discard();
}

Expected<void, StagedExtraction::Refusal> StagedExtraction::discard()
{
    if (!m_staging || m_keep)
        return {};
    m_staging.reset();
    if (auto removed = m_destination->removeAll(m_stagingName); !removed)
        return refuseStaged(m_destination->path() + QLatin1Char('/') + m_stagingName,
                            removed.error().mid(m_stagingName.size() + 2));
    return {};
}

Expected<StagedExtraction, StagedExtraction::Refusal> StagedExtraction::begin(const QString& destination)
{
    auto root = BeneathRoot::open(destination);
    if (!root)
        return refuseWith(destination, root.error());
    auto holder = root->makeUniqueFolder(QStringLiteral(".unpacking-"));
    if (!holder)
        return refuseStaged(destination, holder.error());
    const QString holderName = holder->path().section(u'/', -1);
    const auto made = holder->makeFolder(kEntries, 0700);
    auto entries = made ? holder->openFolder(kEntries) : Expected<BeneathRoot>(unexpected(made.error()));
    if (!entries) {
        root->removeAll(holderName);
        return refuseStaged(destination, entries.error());
    }
    return StagedExtraction(std::move(*root), std::move(*entries));
}

void StagedExtraction::record(const QString& name, Kind kind)
{
    const QString made = canonical(name);
    if (!m_made.contains(made))
        m_order.append(made);
    m_made.insert(made, kind);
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

QString StagedExtraction::stagedPath(const QString& name) const
{
    return m_staging->path() + QLatin1Char('/') + canonical(name);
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

Expected<void, StagedExtraction::Refusal> StagedExtraction::makeFolder(const QString& name, mode_t mode, std::int64_t modified)
{
    switch (m_staging->kindOf(name)) {
    case Kind::Link:
        return refuseStaged(name, throughLink(canonical(name)));
    case Kind::File:
    case Kind::Other:
        return refuseStaged(name, systemText(ENOTDIR));
    default:
        break;
    }
    // Open to its owner while it is filled; its own mode comes at the end.
    if (auto made = m_staging->makeFolder(name, 0755); !made)
        return explain(name, made.error());
    record(name, Kind::Folder);
    m_folders.append({canonical(name), mode, modified});
    return {};
}

Expected<std::unique_ptr<QFile>, StagedExtraction::Refusal> StagedExtraction::createFile(const QString& name, mode_t mode)
{
    auto file = m_staging->createFile(name, mode);
    if (!file) {
        if (auto cleared = clearLeaf(name, file.error()); !cleared)
            return Unexpected<Refusal>(cleared.error());
        file = m_staging->createFile(name, mode);
        if (!file)
            return explain(name, file.error());
    }
    record(name, Kind::File);
    return std::move(*file);
}

Expected<void, StagedExtraction::Refusal> StagedExtraction::makeLink(const QString& name, const QString& target)
{
    auto made = m_staging->makeLink(name, target);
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
    auto made = m_staging->makeHardLink(name, existing);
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
Expected<QList<StagedExtraction::Step>, StagedExtraction::Refusal> StagedExtraction::judgePlaces(Existing existing) const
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
    QList<Step> steps;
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
                above.append(here.identity());
                here = std::move(*inner);
                path = name;
                visits.push_back({child, node.children.cbegin()});
                continue;
            }
            if (there == Kind::Link)
                return refuseStaged(entryAt(name), throughLink(name));
            if (there != Kind::None)
                return refuseStaged(entryAt(name), systemText(ENOTDIR));
        } else if (there == Kind::Folder) {
            return refuseStaged(name, systemText(EISDIR));
        } else if (there != Kind::None && existing == Existing::Refuse) {
            return refuseStaged(name, systemText(EEXIST));
        }
        steps.append({name, there != Kind::None});
    }
    return steps;
}

// Undoes the commit's changes, newest first: folder modes and dates, then
// the moves. Empty when everything was put back, or why not.
QString StagedExtraction::rollBack(const QList<Moved>& moved, const QList<FolderBefore>& folders)
{
    QString failure;
    for (auto it = folders.crbegin(); it != folders.crend(); ++it) {
        auto mode = m_destination->setMode(it->name, it->status.mode);
        if (failure.isEmpty() && !mode)
            failure = mode.error();
        if (!it->dated)
            continue;
        auto dated = m_destination->setModified(it->name, it->status.modified, it->status.modifiedNanoseconds);
        if (failure.isEmpty() && !dated)
            failure = dated.error();
    }
    for (auto it = moved.crbegin(); it != moved.crend(); ++it) {
        if (auto back = m_destination->move(it->to, it->from); !back && failure.isEmpty())
            failure = back.error();
    }
    return failure;
}

Expected<void, StagedExtraction::Refusal> StagedExtraction::commit(Existing existing)
{
    auto judged = judgePlaces(existing);
    if (!judged)
        return Unexpected<Refusal>(judged.error());

    QList<Moved> moved;
    QList<FolderBefore> folders;
    const auto failed = [&](const QString& entry, const QString& error) -> Unexpected<Refusal> {
        Refusal refusal = refuseWith(entry, error).error();
        if (const QString left = rollBack(moved, folders); !left.isEmpty()) {
            // What was replaced is in the private folder still: keep it.
            m_keep = true;
            refusal.reason += QStringLiteral(" (not everything could be put back: %1; what the archive replaced "
                                             "is kept in %2)")
                                  .arg(left, m_destination->path() + QLatin1Char('/') + m_stagingName + QLatin1Char('/') + kReplaced);
        }
        return Unexpected<Refusal>(std::move(refusal));
    };

    // A move's failure without the private folder's names, which say nothing
    // to the user: "ro/new.txt: Permission denied".
    const auto move = [this](const QString& from, const QString& to, const QString& entry) -> Expected<void, QString> {
        auto done = m_destination->move(from, to);
        if (done)
            return {};
        const QString said = from + QStringLiteral(": it cannot be moved to ") + to + QStringLiteral(": ");
        return unexpected(entry + QStringLiteral(": ") + (done.error().startsWith(said) ? done.error().mid(said.size()) : done.error()));
    };
    // What an entry replaces is moved aside, not deleted, until the end.
    qsizetype aside = 0;
    for (const Step& step : std::as_const(*judged)) {
        if (step.replaces) {
            const QString kept = m_stagingName + QLatin1Char('/') + kReplaced + QLatin1Char('/') + QString::number(aside++);
            if (auto away = move(step.name, kept, step.name); !away)
                return failed(step.name, away.error());
            moved.append({step.name, kept});
        }
        const QString staged = m_entriesName + QLatin1Char('/') + step.name;
        if (auto in = move(staged, step.name, step.name); !in)
            return failed(step.name, in.error());
        moved.append({staged, step.name});
    }
    // Deepest first, the last entry of a name winning; contents no longer change them.
    QMap<QString, FolderTimes> last;
    for (const FolderTimes& folder : std::as_const(m_folders))
        last.insert(folder.name, folder);
    for (auto it = last.constEnd(); it != last.constBegin();) {
        --it;
        auto before = m_destination->statusOf(it->name);
        if (!before)
            return failed(it->name, before.error());
        if (auto set = m_destination->setMode(it->name, it->mode); !set)
            return failed(it->name, set.error());
        folders.append({it->name, *before, false});
        if (auto set = m_destination->setModified(it->name, it->modified); !set)
            return failed(it->name, set.error());
        folders.last().dated = true;
    }
    return discard();
}

} // namespace kx::archive
