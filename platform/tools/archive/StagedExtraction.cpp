#include "platform/tools/archive/StagedExtraction.h"
#include "platform/core/CLocale.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <utility>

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

} // namespace

StagedExtraction::StagedExtraction(BeneathRoot destination, BeneathRoot staging)
    : m_destination(std::make_unique<BeneathRoot>(std::move(destination))),
      m_staging(std::make_unique<BeneathRoot>(std::move(staging)))
{
    m_stagingName = m_staging->path().section(u'/', -1);
}

StagedExtraction::StagedExtraction(StagedExtraction&&) noexcept = default;
StagedExtraction& StagedExtraction::operator=(StagedExtraction&&) noexcept = default;

StagedExtraction::~StagedExtraction()
{
    if (!m_staging)
        return;
    m_staging.reset();
    m_destination->removeAll(m_stagingName);
}

Expected<StagedExtraction, StagedExtraction::Refusal> StagedExtraction::begin(const QString& destination)
{
    auto root = BeneathRoot::open(destination);
    if (!root)
        return refuseWith(destination, root.error());
    auto staging = root->makeUniqueFolder(QStringLiteral(".unpacking-"));
    if (!staging)
        return refuseStaged(destination, staging.error());
    return StagedExtraction(std::move(*root), std::move(*staging));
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
    const QStringList parts = componentsOf(name);
    if (name.startsWith(u'/') || parts.contains(QStringLiteral("..")))
        return refuseStaged(name, QString::fromLatin1(kOutside));
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString way = parts.mid(0, i).join(u'/');
        const Kind kind = m_staging->kindOf(way);
        if (kind == Kind::Link)
            return refuseStaged(name, throughLink(way));
        if (kind != Kind::Folder)
            break;
    }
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

Expected<void, StagedExtraction::Refusal> StagedExtraction::commit(Existing existing)
{
    // Every name made and the folders on their way, parents before children.
    QHash<QString, Kind> all = m_made;
    for (auto it = m_made.cbegin(); it != m_made.cend(); ++it) {
        for (qsizetype slash = it.key().indexOf(u'/'); slash > 0; slash = it.key().indexOf(u'/', slash + 1))
            all.insert(it.key().left(slash), Kind::Folder);
    }
    QStringList names = all.keys();
    names.sort();

    // First every entry's place is judged, so that a refusal moves nothing.
    struct Step {
        QString name;
        bool replaces;
    };
    QList<Step> steps;
    QSet<QString> movedWhole;
    const auto insideMoved = [&](const QString& name) {
        for (qsizetype slash = name.indexOf(u'/'); slash > 0; slash = name.indexOf(u'/', slash + 1))
            if (movedWhole.contains(name.left(slash)))
                return true;
        return false;
    };
    for (const QString& name : std::as_const(names)) {
        if (insideMoved(name))
            continue;
        if (name.section(u'/', 0, 0) == m_stagingName)
            return refuseStaged(name, systemText(EEXIST));
        const Kind staged = all.value(name);
        const Kind here = m_destination->kindOf(name);
        if (staged == Kind::Folder) {
            if (here == Kind::Folder)
                continue;
            if (here == Kind::Link)
                return refuseStaged(entryAt(name), throughLink(name));
            if (here != Kind::None)
                return refuseStaged(entryAt(name), systemText(ENOTDIR));
        } else if (here == Kind::Folder) {
            return refuseStaged(name, systemText(EISDIR));
        } else if (here != Kind::None && existing == Existing::Refuse) {
            return refuseStaged(name, systemText(EEXIST));
        }
        steps.append({name, here != Kind::None});
        movedWhole.insert(name);
    }

    for (const Step& step : std::as_const(steps)) {
        if (step.replaces) {
            if (auto removed = m_destination->removeAll(step.name); !removed)
                return refuseWith(step.name, removed.error());
        }
        if (auto moved = m_destination->move(m_stagingName + QLatin1Char('/') + step.name, step.name); !moved)
            return refuseWith(step.name, moved.error());
    }
    // Deepest first, the last entry of a name winning; contents no longer change them.
    QMap<QString, FolderTimes> folders;
    for (const FolderTimes& folder : std::as_const(m_folders))
        folders.insert(folder.name, folder);
    for (auto it = folders.constEnd(); it != folders.constBegin();) {
        --it;
        if (auto set = m_destination->setMode(it->name, it->mode); !set)
            return refuseWith(it->name, set.error());
        if (auto set = m_destination->setModified(it->name, it->modified); !set)
            return refuseWith(it->name, set.error());
    }
    m_staging.reset();
    if (auto removed = m_destination->removeAll(m_stagingName); !removed)
        return refuseWith(m_stagingName, removed.error());
    return {};
}

} // namespace kx::archive
