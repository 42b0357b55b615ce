// A file of the program's own — a log, a dump, a recording — written on the
// user's Desktop or in another folder the user named, held by descriptor: the
// name is judged without following a link at it, and a name that is a link,
// another user's, not a plain file, or a file with other names is never
// written through. Such a name is passed over for the next free one
// ("<name> 2.log", "<name> 3.log", …), so a link planted at the name leaves
// what it leads to as it was, and the caller says which file it wrote.
#pragma once

#include "platform/core/Expected.h"
#include "platform/core/FileDescriptor.h"
#include "platform/system/HeldFolder.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace kx::system {

struct OwnWriteFile {
    FileDescriptor descriptor; // open for writing; empty after writeOwnFile
    QString name;              // the name it has beneath the folder
    // "<name>: <why>" for each name passed over before it.
    QStringList passedOver;
};

// `name` (one component) beneath the open `folder`, open to append to: an
// existing file only when it is this user's own regular file with one name
// (opened without following a link and checked on its descriptor); a missing
// one is made with O_CREAT | O_EXCL | O_NOFOLLOW.
Expected<OwnWriteFile> openOwnFileToAppend(int folder, const QString& name, mode_t mode = 0644);

// A new file at `name` beneath `folder` holding `bytes`: made beside it with
// O_CREAT | O_EXCL | O_NOFOLLOW, written whole, and renamed into the name,
// replacing only an earlier file of this user's own with one name. With
// `keepOpen` the descriptor stays open for writing after its end.
Expected<OwnWriteFile> writeOwnFile(int folder, const QString& name, QByteArrayView bytes, mode_t mode = 0644,
                                    bool keepOpen = false);

// A new file at `name` (one component) beneath `folder`, open for writing,
// for a file written as it arrives (a download): what stood at the name, a
// file or a link, goes first as itself (never what a link leads to), a folder
// there is refused, and the file is made with O_CREAT | O_EXCL | O_NOFOLLOW,
// so what is written is always the file this call made.
Expected<FileDescriptor> createFreshFileIn(int folder, const QString& name, mode_t mode = 0644);

// A new file at `name` (one component) beneath `folder`, open for writing and
// made with O_CREAT | O_EXCL | O_NOFOLLOW: anything at the name, a link
// included, refuses it, so what is written is only ever the file this call
// made. For a record written under a draft name of its own and then named
// (renameOwnName), or a file under a fresh random name.
Expected<FileDescriptor> createNewFileIn(int folder, const QString& name, mode_t mode = 0600);

// The file standing at `name` (one component) beneath `folder`, open for
// writing where it stands, other names and all, for a rewrite in place that
// keeps them: opened without following a link at the name, and making or
// emptying nothing. The system's reason otherwise (a link at the name: "Too
// many levels of symbolic links").
Expected<FileDescriptor> openStandingFileIn(int folder, const QString& name);

// `bytes` as a new file at `name` (one component) beneath `folder`, written
// whole and made durable under a draft name of its own beside it, then given
// the name only where nothing stands yet: two runs that place one at once
// agree on whichever was named first, and a half-written file never has the
// name. 0, or the errno (EEXIST: something stands at the name).
int placeNewFile(int folder, const QString& name, QByteArrayView bytes, mode_t mode = 0600);

// `from` renamed to `to`, both one component beneath `folder`. Nothing at
// `to`: one rename that never replaces. `to` the item `from` itself (a change
// of case on a volume that ignores case): renamed in place. Anything else at
// `to` is replaced as the name itself (never what a link there leads to) only
// with `replaceFile` and when it is no folder; otherwise refused with EEXIST.
// 0, or the errno.
int renameOwnName(int folder, const QString& from, const QString& to, bool replaceFile);

// `name` (one component) beneath `folder` gone as the item it is: a file, or
// a link as the link, never what it leads to; a folder is refused. Nothing
// there is no fault. With `expected` (the device and inode of a file this
// program made), only while that file still stands there: an item put at the
// name meanwhile stays, and the reason says so.
struct OwnItem {
    dev_t device = 0;
    ino_t inode = 0;
};
Expected<void> removeOwnName(int folder, const QString& name, const OwnItem* expected = nullptr);

// The makers of a linked copy's items (shared/kit/FileLinks.h), each at
// `name` (one component) beneath `folder` and never over anything that
// stands there: 0, or the errno (EEXIST: something stands at the name;
// EINVAL: no one name).
// A new folder of `mode` (less the umask).
int makeFolderIn(int folder, const QString& name, mode_t mode);
// A second name for the item at `existing`, reached as the caller names it;
// a link at its end is linked as the link, never what it leads to.
int makeHardLinkIn(int folder, const QString& name, const QString& existing);
// A symbolic link holding `target` exactly as given.
int makeSymbolicLinkIn(int folder, const QString& name, const QString& target);

// The user's Desktop folder, held: the home as HOME names it, then
// "Desktop" beneath it reached without following a link. A link there (an
// unpacked archive can leave one), an item that is no folder or another
// user's folder is refused in one line naming "~/Desktop" and saying that
// nothing was written there. The functions below hold the Desktop this way
// whenever the folder of the path they are given is it.
Expected<HeldFolder> openDesktop();

// The temporary folder (TMPDIR, else /tmp), held. A folder that is missing,
// no folder or not usable is refused in one line naming it: the framework
// gives an empty path for a missing one, and a name joined to that would
// land at the top of the file system.
Expected<HeldFolder> openTemporaryFolder();
// Its name as the environment gives it, made absolute: for a message or a
// location nothing is written at, never to act on.
QString temporaryFolderName();

// The folder that holds `path`, held (the Desktop as openDesktop holds it
// when it is that folder), with `path`'s name in it set in `name`: for a file
// named by path, held where it is named.
Expected<HeldFolder> openFolderOf(const QString& path, QString& name);
// "wrote <folder>/<name> (passed over <why>; …)" when `file` took the place
// of names passed over; empty when the name itself was written.
QString passedOverNote(const QString& folderPath, const OwnWriteFile& file);

} // namespace kx::system
