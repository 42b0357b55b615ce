// The program's own state folders (RecordSeal.h: its records and the key
// that seals them), known by their identity, so that no entry of an archive,
// a package or an image lands in one, whatever name or way leads there: the
// key is only as private as the folders that hold it, and a record planted
// beside it would be read back.
#pragma once

#include "platform/core/BeneathRoot.h"

#include <QList>
#include <QString>

namespace kx::archive {

class StateFolderGuard {
public:
    // The state folders as they stand now, each by its device and inode.
    static StateFolderGuard find();

    // The state folder `folder` is, or empty.
    QString which(const BeneathRoot::Identity& folder) const;
    // The state place the entry `name` of the folder `folder` would be, when
    // a place is kept by its name there (a file, or a folder whose standing
    // means something), whether anything stands at that name or not; or empty.
    QString whichEntry(const BeneathRoot::Identity& folder, const QString& name) const;
    // The state folder `root` is or lies in, found by walking up through
    // ".." by descriptor; empty when none.
    QString around(const BeneathRoot& root) const;
    // The state folder met walking down from `root` along the folders of
    // `name` by descriptor (`name` itself too, when it is a folder); empty
    // when none, or when the way ends before one (nothing stands there yet,
    // or a link or file does).
    QString onTheWay(const BeneathRoot& root, const QString& name) const;

    // The state folder a copy to `destination` (a path, reached as the copy
    // reaches it, through links) would land in or beneath, or empty. What
    // the program's own copies fill, as the rows say (StatePlaces.h, Filled),
    // is let through: within a staging folder in the temporary items (not
    // their records), a document in the data folder (not its aliases).
    QString aroundCopyTo(const QString& destination) const;

    // The reason an entry is refused for landing in `folder`.
    static QString refusal(const QString& folder);

private:
    struct Known {
        BeneathRoot::Identity identity;
        QString path;
    };
    QList<Known> m_folders;
    struct KnownEntry {
        BeneathRoot::Identity folder;
        QString name;
        QString path;
    };
    QList<KnownEntry> m_entries;
};

} // namespace kx::archive
