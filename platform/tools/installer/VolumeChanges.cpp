/*
 * Each step first acts on the volume and is appended to one list only once it has succeeded, so
 * the list holds exactly what changed. An item's parent folders must exist and its name must be
 * free before it is moved in, which gives the order: make folders, set aside, move in. After a
 * failed step the list still holds the earlier ones, and undo takes them from its end.
 */
#include "platform/tools/installer/VolumeChanges.h"

#include <utility>

namespace kx::tools::installer {

VolumeChanges::VolumeChanges(BeneathRoot& volume, BeneathRoot& staging)
    : m_volume(volume), m_staging(staging)
{
}

Expected<void> VolumeChanges::makeFoldersOnTheWay(const QString& name)
{
    const QStringList parts = name.split(u'/', Qt::SkipEmptyParts);
    QString way;
    // The last part is left out: for "a/b/c" the loop visits "a" and "a/b", and a name of one part
    // needs no folder.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        way += (way.isEmpty() ? QString() : QStringLiteral("/")) + parts[i];
        switch (m_volume.kindOf(way)) {
        case BeneathRoot::Kind::Folder:
            continue;
        case BeneathRoot::Kind::None:
            if (auto made = m_volume.makeFolder(way, 0755); !made)
                return made;
            // Only folders made here are recorded, so undo never removes one that already stood
            // there.
            m_changes.append({Kind::MadeFolder, way, {}});
            continue;
        case BeneathRoot::Kind::Link:
            return unexpected(QStringLiteral("%1: the link %2 lies on its way").arg(name, way));
        case BeneathRoot::Kind::File:
        case BeneathRoot::Kind::Other:
            return unexpected(QStringLiteral("%1: %2 is not a folder").arg(name, way));
        }
    }
    return {};
}

Expected<void> VolumeChanges::setAside(const QString& name)
{
    const QString aside = QStringLiteral("replaced-") + QString::number(m_setAside++);
    if (auto moved = m_volume.moveTo(name, m_staging, aside); !moved)
        return moved;
    m_changes.append({Kind::SetAside, name, aside});
    return {};
}

Expected<void> VolumeChanges::moveIn(const QString& from, const QString& to)
{
    if (auto moved = m_staging.moveTo(from, m_volume, to); !moved)
        return moved;
    m_changes.append({Kind::MovedIn, to, from});
    return {};
}

QStringList VolumeChanges::undo()
{
    QStringList failures;
    while (!m_changes.isEmpty()) {
        // Taken off before the attempt, so a failure is reported once and the loop goes on to the
        // older changes.
        const Change change = m_changes.takeLast();
        Expected<void> undone;
        switch (change.kind) {
        case Kind::MadeFolder:
            // Everything moved into it has been moved out again by now.
            undone = m_volume.removeAll(change.name);
            break;
        case Kind::SetAside:
            undone = m_staging.moveTo(change.other, m_volume, change.name);
            break;
        case Kind::MovedIn:
            undone = m_volume.moveTo(change.name, m_staging, change.other);
            break;
        }
        if (!undone)
            failures << undone.error();
    }
    return failures;
}

} // namespace kx::tools::installer
