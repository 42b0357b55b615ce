// A folder swapped for a link while the code under test is inside it: the
// fault hook that, the first time `operation` is asked for an item inside
// `folder`, moves the folder to `movedTo` and puts a link to `victim` at its
// name. `swapped` tells that both steps were done. All three paths lie in
// the test's own scratch folder.
#pragma once

#include "platform/core/FileItem.h"

#include <QDir>
#include <QFile>

namespace kxtest {

inline kx::FileItem::FaultHook swapForLinkOnFirst(const QString& operation, const QString& folder,
                                                   const QString& movedTo, const QString& victim, bool& swapped)
{
    return [=, &swapped](const QString& asked, const QString& path) {
        if (!swapped && asked == operation && path.startsWith(folder + u'/'))
            swapped = QDir().rename(folder, movedTo) && QFile::link(victim, folder);
        return 0;
    };
}

// The three places of such a test beneath `root`: "Chosen", the folder the
// code under test holds, made; "Aside", where it goes; and "Victim", where
// the link put at its name leads, made, holding the file `name` with `bytes`
// when a name is given.
struct SwapPlaces {
    QString folder;
    QString aside;
    QString victim;
    bool swapped = false;

    kx::FileItem::FaultHook onFirst(const QString& operation)
    {
        return swapForLinkOnFirst(operation, folder, aside, victim, swapped);
    }
};

inline SwapPlaces swapPlacesIn(const QString& root, const QString& name = {}, const QByteArray& bytes = {})
{
    const QString clean = QDir::cleanPath(root);
    SwapPlaces places{clean + QStringLiteral("/Chosen"), clean + QStringLiteral("/Aside"), clean + QStringLiteral("/Victim")};
    QDir().mkpath(places.folder);
    QDir().mkpath(places.victim);
    if (!name.isEmpty()) {
        QFile file(places.victim + u'/' + name);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }
    return places;
}

} // namespace kxtest
