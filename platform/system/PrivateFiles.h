// Folders and files that other local users can neither swap nor read: the
// place for files that are checked once and used later (downloaded archives),
// where a name that anyone could change in between would let the check pass
// for one file and the use take another.
#pragma once

#include "platform/core/Expected.h"
#include "platform/system/StatePlaces.h"

#include <QString>
#include <QStringList>

#include <sys/types.h>
#include <unistd.h>

namespace kx::system {

// Makes `path` (mode 0700; missing parents get the usual mode) when nothing is
// there, and accepts it only when it is a folder itself, not a link to one,
// that belongs to `owner`. A folder of that owner that others may enter, read
// or write is made 0700 again. The reason otherwise, naming the folder.
Expected<void> preparePrivateFolder(const QString& path, uid_t owner = ::geteuid());

// The folder `path` opened by descriptor (the caller closes it), for a place
// whose contents are trusted as they are found (a registry, a socket's
// folder): made 0700 first when missing and `make` holds (missing parents get
// the usual mode), and accepted only when it is a folder itself, not a link
// to one, that belongs to `owner` and that nobody else may enter, read or
// write. Unlike preparePrivateFolder, a folder open to others is refused, not
// repaired: what others put in it meanwhile would stay. The reason
// otherwise, naming the folder.
Expected<int> openPrivateFolder(const QString& path, bool make = true, uid_t owner = ::geteuid());

// The first of `folders` that is missing or this user's own folder that
// nobody else may enter (as openPrivateFolder accepts it): for a place that
// several programs must agree on without trusting a folder another user made
// first at a shared place. Such a folder is passed over, never used, and the
// next one taken, so every program taking the same rule meets at the same
// one. With `make` the chosen folder is made (0700) when missing and opened;
// without, a missing one is chosen as it is (no descriptor). `passedOver`
// receives why each folder before the chosen one was passed over; every
// reason when none could be chosen (the error joins them).
struct ChosenFolder {
    QString path;
    int descriptor = -1; // the caller closes it; -1 when missing and not made
};
Expected<ChosenFolder> choosePrivateFolder(const QStringList& folders, bool make, QStringList* passedOver = nullptr);
// The same over `folders`, then the state place `place` as the state root
// hands it out (StateRoot.h): held beneath the user's checked Library, made
// there (0700) when missing and `make` holds, refused as its row says. The
// descriptor is the held folder's own, so what was checked is what is used.
// A refusal of the place, which the root says once itself, is in the error
// but not in `passedOver`.
Expected<ChosenFolder> choosePrivateFolder(const QStringList& folders, StatePlace place, bool make,
                                           QStringList* passedOver = nullptr);

// A new file at `path`, open for writing (the descriptor; the caller closes
// it). What stood at that name before, a file or a link, is removed first,
// never written through; a folder there is refused. The file is made with
// O_EXCL | O_NOFOLLOW, so it is always the one this call made.
Expected<int> createFreshFile(const QString& path, mode_t mode = 0644);

// A program that holds a password in memory writes no core dump of it and
// lets no other process of the user read its memory: it is made
// non-dumpable (its /proc entries other than its own folder become root's,
// so other processes no longer read its memory, environment, descriptors or
// executable; it still reaches its own /proc/self/fd, which the held folders
// use), and its core file size limit is 0 for a core pattern that would
// still write one. The hard limit stays, so a program it starts may raise it.
void keepOutOfCoreDumps();

} // namespace kx::system
