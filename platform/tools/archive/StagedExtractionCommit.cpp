// The commit: the staged entries judged against what stands in the
// destination, moved in with what they replace set aside, and every step
// put back when one fails.
#include "platform/tools/archive/StagedExtraction.h"
#include "platform/tools/archive/ExtractionJournal.h"
#include "platform/tools/archive/InterruptionsHeld.h"
#include "platform/tools/archive/StagedExtractionRefusal.h"

#include <QHash>
#include <QMap>
#include <QScopeGuard>
#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace kx::archive {

namespace {

using Kind = BeneathRoot::Kind;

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
            return refuseStaged(name, kx::systemErrorText(EEXIST));
        auto status = here.statusOf(part);
        if (!status) {
            const QString reason = status.error().startsWith(part + QStringLiteral(": "))
                ? status.error().mid(part.size() + 2)
                : status.error();
            return refuseStaged(entryAt(name), name + QStringLiteral(": ") + reason);
        }
        if (const QString state = m_stateFolders.whichEntry(here.identity(), part); !state.isEmpty())
            return refuseStaged(entryAt(name), StateFolderGuard::refusal(state));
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
            return refuseStaged(name, kx::systemErrorText(EISDIR));
        } else if (there != Kind::None && existing == Existing::Refuse) {
            return refuseStaged(name, kx::systemErrorText(EEXIST));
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
