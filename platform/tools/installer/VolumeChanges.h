// The changes an installation makes to its volume, each recorded so that it
// can be undone: a folder made on the way to an item, an item that stood in
// the way set aside, an item moved in from the staging folder. What is set
// aside is kept in the staging folder, not removed, until the installation
// has ended: a step that fails puts back exactly what the earlier steps
// changed, the last change first.
//
// Every operation goes through the volume's BeneathRoot, so no change follows
// a link standing in the volume.
#pragma once

#include "platform/core/BeneathRoot.h"
#include "platform/core/Expected.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kx::tools::installer {

class VolumeChanges {
public:
    // `staging` is the installation's own folder on the volume, held by its
    // descriptor: what is set aside goes into it and what is moved in comes
    // from it through that descriptor, whatever its name in the volume is now.
    VolumeChanges(BeneathRoot& volume, BeneathRoot& staging);
    VolumeChanges(const VolumeChanges&) = delete;
    VolumeChanges& operator=(const VolumeChanges&) = delete;

    // Each missing folder on the way to `name` (not `name` itself), mode 0755.
    Expected<void> makeFoldersOnTheWay(const QString& name);
    // The item `name` moved into the aside folder.
    Expected<void> setAside(const QString& name);
    // The staged item `from` (beneath the staging folder) moved to `to`,
    // where nothing stands.
    Expected<void> moveIn(const QString& from, const QString& to);

    // Undoes every change, the last first; what could not be undone, each
    // with its reason (empty when everything was put back).
    QStringList undo();

    bool isEmpty() const { return m_changes.isEmpty(); }

private:
    enum class Kind { MadeFolder, SetAside, MovedIn };
    struct Change {
        Kind kind;
        QString name;    // in the volume
        QString other;   // where it went (set aside) or came from (moved in), beneath the staging folder
    };

    BeneathRoot& m_volume;
    BeneathRoot& m_staging;
    QList<Change> m_changes;
    int m_setAside = 0;
};

} // namespace kx::tools::installer
