#include "platform/tools/archive/StagedExtraction.h"
#include "platform/core/CLocale.h"
#include "platform/core/CreationMask.h"
#include "platform/tools/archive/ExtractionJournal.h"
#include "platform/tools/archive/FolderWhereabouts.h"
#include "platform/tools/archive/RunRecord.h"
#include "platform/tools/archive/StagedExtractionRefusal.h"

#include <QCoreApplication>
#include <QFile>

#include <QStringList>

#include <algorithm>
#include <cerrno>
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

constexpr const char* kOutside = "Entry would be written outside the destination";
constexpr const char* kThroughLink = "Refusing to extract through the symbolic link ";

// The private folder holds the entries as they are made, and what the commit
// moves aside until it has succeeded.
const QString kEntries = QStringLiteral("entries");

} // namespace

StagedExtraction::StagedExtraction(BeneathRoot destination, BeneathRoot holder, BeneathRoot staging, Modes modes)
    : m_destination(std::make_unique<BeneathRoot>(std::move(destination))),
      m_holder(std::make_unique<BeneathRoot>(std::move(holder))),
      m_staging(std::make_unique<BeneathRoot>(std::move(staging)))
{
    m_holderIdentity = m_holder->identity();
    m_stagingName = m_holder->path().section(u'/', -1);
    if (modes == Modes::LessUmask)
        m_umask = creationMask();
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
    if (!parts.isEmpty() && isPrivateFolderName(parts.first(), StagedExtraction::privateFolderPrefix()))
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
        return refuseStaged(name, kx::systemErrorText(EISDIR));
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
        return refuseStaged(name, kx::systemErrorText(ENOTDIR));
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

} // namespace kx::archive
