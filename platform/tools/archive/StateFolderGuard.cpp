/*
 * Tells whether a place is one of the program's state folders or lies in one, mostly by comparing
 * device and inode numbers instead of spellings. One pass over the known state places fills two
 * lists: folders guarded whole, and single names guarded within a folder. The walk up through the
 * parents and the walk down along a name both put the folders they open through the same identity
 * lookup. The check on a copy's destination compares resolved paths instead, since nothing may
 * stand at the landing place yet.
 */
#include "platform/tools/archive/StateFolderGuard.h"
#include "platform/system/RecordSeal.h"
#include "platform/system/StateRoot.h"

#include <QDir>
#include <QFileInfo>

#include <QFile>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::archive {

StateFolderGuard StateFolderGuard::find()
{
    StateFolderGuard guard;
    // stat follows links, so a state folder reached through one is known by the folder it ends at.
    // A folder that does not stand has no identity and is left out; one made after this call is
    // unknown to the guard.
    for (const system::StateRoot::Kept& kept : system::stateFolders()) {
        struct stat status {};
        if (::stat(QFile::encodeName(kept.folder).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
            continue;
        // A named place is recorded under its parent's identity and is not looked up itself, so it
        // is guarded before anything stands there.
        if (kept.name.isEmpty())
            guard.m_folders.append({{status.st_dev, status.st_ino}, kept.folder});
        else
            guard.m_entries.append({{status.st_dev, status.st_ino}, kept.name, kept.folder + u'/' + kept.name});
    }
    return guard;
}

QString StateFolderGuard::whichEntry(const BeneathRoot::Identity& folder, const QString& name) const
{
    for (const KnownEntry& known : m_entries) {
        if (known.folder == folder && known.name == name)
            return known.path;
    }
    return {};
}

QString StateFolderGuard::which(const BeneathRoot::Identity& folder) const
{
    for (const Known& known : m_folders) {
        if (known.identity == folder)
            return known.path;
    }
    return {};
}

QString StateFolderGuard::around(const BeneathRoot& root) const
{
    if (m_folders.isEmpty())
        return {};
    int here = ::open(QFile::encodeName(root.heldPath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat status {};
    while (here >= 0 && ::fstat(here, &status) == 0) {
        if (const QString found = which({status.st_dev, status.st_ino}); !found.isEmpty()) {
            ::close(here);
            return found;
        }
        const int up = ::openat(here, "..", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat above {};
        // The root directory is its own parent, so an equal device and inode mark the top; without
        // that test the climb would never end.
        const bool top = up < 0 || ::fstat(up, &above) != 0 || (above.st_dev == status.st_dev && above.st_ino == status.st_ino);
        ::close(here);
        if (top) {
            if (up >= 0)
                ::close(up);
            return {};
        }
        here = up;
    }
    if (here >= 0)
        ::close(here);
    return {};
}

QString StateFolderGuard::onTheWay(const BeneathRoot& root, const QString& name) const
{
    if (m_folders.isEmpty())
        return {};
    auto here = root.openFolder(QStringLiteral("."));
    if (!here)
        return {};
    // `root` itself is not compared, only the folders beneath it; around() answers for `root` and
    // what it lies in.
    for (const QString& part : name.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (here->kindOf(part) != BeneathRoot::Kind::Folder)
            return {};
        auto next = here->openFolder(part);
        if (!next)
            return {};
        if (const QString found = which(next->identity()); !found.isEmpty())
            return found;
        here = std::move(next);
    }
    return {};
}

QString StateFolderGuard::aroundCopyTo(const QString& destination) const
{
    // Where the copy lands, as the kernel will resolve it: the part that
    // stands now followed through its links, and the names still to be made.
    QString existing = QFileInfo(destination).absoluteFilePath();
    QStringList toMake;
    // With /home/u/link leading to /data and nothing at a, "/home/u/link/a/b" leaves `toMake` as
    // a, b and `landing` becomes /data/a/b.
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/")) {
        toMake.prepend(QFileInfo(existing).fileName());
        existing = QFileInfo(existing).path();
    }
    QString landing = QFileInfo(existing).canonicalFilePath();
    if (landing.isEmpty())
        return {};
    for (const QString& part : std::as_const(toMake))
        landing += (landing.endsWith(u'/') ? QString() : QStringLiteral("/")) + part;
    const auto resolved = [](const QString& path) {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
    };
    // The first name beneath `folder` on the way to the landing place, and
    // whether the way goes deeper than it.
    const auto beneath = [&landing](const QString& folder, bool& deeper) {
        if (!landing.startsWith(folder + QLatin1Char('/')))
            return QString();
        const QString rest = landing.mid(folder.size() + 1);
        deeper = rest.contains(u'/');
        return rest.section(u'/', 0, 0);
    };
    // A place the program's own copies fill lets them through, as its row
    // says (StatePlaces.h, Filled), but not into a place of its own within it.
    using system::Filled;
    using system::StateRoot;
    // Runs before the guarded lists are searched, because a place that copies may fill can lie
    // inside a guarded folder and would be refused there.
    for (const system::StatePlaceRow& row : system::kStatePlaces) {
        if (row.filled == Filled::No)
            continue;
        bool deeper = false;
        const QString item = beneath(resolved(StateRoot::pathOf(row.place)), deeper);
        if (item.isEmpty() || (row.filled == Filled::WithinItems && !deeper))
            continue;
        const bool placeOfItsOwn = std::any_of(std::begin(system::kStatePlaces), std::end(system::kStatePlaces),
                                               [&](const system::StatePlaceRow& inside) {
                                                   return inside.parent == row.place && inside.place != row.place
                                                          && StateRoot::nameOf(inside.place) == item;
                                               });
        if (!placeOfItsOwn)
            return {};
    }
    for (const Known& known : m_folders) {
        const QString folder = resolved(known.path);
        if (landing == folder || landing.startsWith(folder + QLatin1Char('/')))
            return known.path;
    }
    // Only the parent is resolved and the name put back as it is: the entry may not stand yet, or
    // may be a link that resolving would follow elsewhere.
    for (const KnownEntry& known : m_entries) {
        const QString entry = resolved(known.path.section(u'/', 0, -2)) + u'/' + known.name;
        if (landing == entry || landing.startsWith(entry + QLatin1Char('/')))
            return known.path;
    }
    return {};
}

QString StateFolderGuard::refusal(const QString& folder)
{
    return QStringLiteral("it would land in %1, where the program keeps its own records").arg(folder);
}

} // namespace kx::archive
