// The Trash, at the places macOS keeps it: "~/.Trash" for items on the volume of
// the home folder, "<volume>/.Trashes/<uid>" for items on other volumes. Items
// are moved, never copied, so trashing stays on the item's volume and keeps its
// attributes. A trashed item keeps its name unless the Trash already holds one
// of that name; then it becomes "name 2.ext", "name 3.ext", …
//
// Beside the trashed items, in the hidden folder ".kx-trashinfo" of the same
// Trash, a small JSON record per item notes where it came from and when, so the
// origin of an item in the Trash can be shown or put back.
//
// The Trash is one of the user's held places (StateRoot.h): it is opened
// without following a link and used only when it is the user's own folder
// that nobody else may enter; items are renamed into it and records written
// beneath its descriptor, so a link at its name or in it is never followed.
#pragma once

#include "platform/core/Expected.h"

#include <QDateTime>
#include <QString>

namespace kx::system {

class HeldFolder;

struct TrashRecord {
    QString originalPath;
    QDateTime deletionDate;
};

class Trash {
public:
    // The Trash folder for an item (created when missing), as above.
    static Expected<QString> folderFor(const QString& path);

    // Moves the item (a symbolic link itself, not its target) into its Trash and
    // returns its path there.
    static Expected<QString> moveToTrash(const QString& path);

    // Moves the item `name` in the folder held by `folderFd` (a link itself,
    // never what it points to) into the Trash of the volume `where` (the
    // item's path as the kernel tells it now) is on; `shownPath` is the
    // origin its record gives. Nothing walks `where` to reach the item.
    // `trashedAs` is the name it takes in the Trash (empty: its own), for an
    // item that stands under a name of the move's making ("…(backup)").
    static Expected<QString> moveToTrashAt(int folderFd, const QString& name, const QString& where, const QString& shownPath,
                                           const QString& trashedAs = {});

    // The origin record of an item in the Trash; nothing when there is none.
    static std::optional<TrashRecord> record(const QString& trashedPath);

    static constexpr const char* kRecordFolder = ".kx-trashinfo";
};

// Moves `name` in the held folder `folder` to the Trash (never following a
// link at that name); `shownPath` is where the Trash's record says it came
// from, and `trashedAs` the name it takes there (empty: its own). Its place
// in the Trash.
Expected<QString> trashFrom(const HeldFolder& folder, const QString& name, const QString& shownPath,
                            const QString& trashedAs = {});

} // namespace kx::system
