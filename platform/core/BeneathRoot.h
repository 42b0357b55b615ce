// The one way to a file: every file or folder the programs create, write,
// append to, replace, rename or remove is reached through this layer (the
// operations beneath a held folder here, and platform/system's held folders):
// a folder held by a descriptor checked once and a single name beneath it,
// never a path handed to a call that follows links. A file of the program's
// own (a log, a record, a dump, a cache) is never written through a name that
// is a link, another user's file or a file with other names: a new file is
// made beside it with O_CREAT | O_EXCL | O_NOFOLLOW and renamed over it, or
// the name is passed over and the run says which file it wrote
// (platform/system/OwnWrite.h). tests/layers/check_raw_writes.py refuses any
// other way to write outside this layer, each exception listed with its reason.
//
// A folder that names from outside are written beneath: an archive's entries,
// a package's payload, a disk image's files. Every operation walks its name one
// component at a time by descriptor and refuses a component that is a symbolic
// link, "..", or a name that starts at "/", so no entry, whatever the entries
// before it made, creates, writes, links or changes anything outside the folder.
// Links are made as the archive says; their targets are never followed here.
//
// Names are '/'-separated and relative to the root; empty and "." components
// are passed over, so "./a//b" names "a/b". Every failure begins with the name
// it was given, so a refused archive can say which entry was refused.
#pragma once

#include "platform/core/Expected.h"

#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace kx {

class BeneathRoot {
public:
    enum class Kind { None, Folder, File, Link, Other };

    // The folder `root` itself is the caller's choice and may be reached
    // through links; it must exist.
    static Expected<BeneathRoot> open(const QString& root);

    BeneathRoot(BeneathRoot&& other) noexcept;
    BeneathRoot& operator=(BeneathRoot&& other) noexcept;
    BeneathRoot(const BeneathRoot&) = delete;
    BeneathRoot& operator=(const BeneathRoot&) = delete;
    ~BeneathRoot();

    const QString& path() const { return m_path; }

    // Why `name` can never name an entry beneath a root ("", an absolute
    // name, a ".." component), or empty when it can.
    static QString refusalOf(const QString& name);

    // Missing folders on the way are made with mode 0755. Set-user-ID and
    // set-group-ID bits are never set by any operation.
    // The folder and any missing parents; an existing folder is kept and gets `mode`.
    Expected<void> makeFolder(const QString& name, mode_t mode = 0755);
    // A new file, open for writing; a name that exists already is refused.
    Expected<std::unique_ptr<QFile>> createFile(const QString& name, mode_t mode = 0644);
    Expected<void> writeFile(const QString& name, QByteArrayView bytes, mode_t mode = 0644);
    // `bytes` added at the end of the file `name` in one write, the file made
    // (`mode`) when missing: for a record that several programs add lines to
    // at once. A link at the name, or anything but a file, is refused.
    Expected<void> appendTo(const QString& name, QByteArrayView bytes, mode_t mode = 0600);
    // A file that exists, open for writing where it stands (the second name
    // of a hard link whose bytes come last); anything but a file is refused.
    Expected<std::unique_ptr<QFile>> openFile(const QString& name);
    Expected<void> makeLink(const QString& name, const QString& target);
    // A second name for the entry `existing`, which must lie beneath the root
    // too (a link there is linked as the link, never as what it points to).
    Expected<void> makeHardLink(const QString& name, const QString& existing);

    // The folder `name`, reached without links and not a link itself, as a
    // root of its own ("." is this root again).
    Expected<BeneathRoot> openFolder(const QString& name) const;

    // Kind::None also for a place that cannot be looked at.
    Kind kindOf(const QString& name) const;
    // What stands at `name`, as its own status tells it (links are not
    // followed). Nothing there, or a folder on its way missing, is Kind::None;
    // a place that cannot be looked at (no search right, a link or a file on
    // the way) is refused with the reason.
    struct Status {
        Kind kind = Kind::None;
        mode_t mode = 0; // the permission bits
        std::int64_t modified = 0;
        long modifiedNanoseconds = 0;
        uid_t owner = 0;
    };
    Expected<Status> statusOf(const QString& name) const;
    // The first folder on the way to `name` that is a link, found in one walk
    // ("a/b" for "a/b/c/d" when "a/b" is a link); empty when the way holds no
    // link before its first missing or unreachable folder.
    QString linkOnTheWay(const QString& name) const;
    // Links keep their own mode.
    Expected<void> setMode(const QString& name, mode_t mode);
    Expected<void> setModified(const QString& name, std::int64_t secondsSince1970, long nanoseconds = 0);
    // Never replaces: a `to` that exists is refused.
    Expected<void> move(const QString& from, const QString& to);
    // The same, to `to` beneath `target`, another root on the same volume:
    // each side is reached from its own root's descriptor, so a folder held
    // that someone renamed or swapped meanwhile is still the one moved from
    // or into.
    Expected<void> moveTo(const QString& from, const BeneathRoot& target, const QString& to) const;
    // The entry and, for a folder, everything in it; nothing for a name that
    // does not exist. Links are removed, never followed. However deep the
    // tree, the walk holds one descriptor of its own at a time; what cannot
    // be removed is passed over and the rest removed, and the first reason
    // is reported.
    Expected<void> removeAll(const QString& name);

    // The device and inode of the root's folder.
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const Identity&) const = default;
    };
    Identity identity() const;
    // The device and inode of what stands at `name` itself (a link as the
    // link); a zero identity when nothing stands there.
    Expected<Identity> identityOf(const QString& name) const;
    // Removes everything in the root's folder through its own descriptor,
    // whatever its name is now; the folder itself stays.
    Expected<void> removeContents();
    // Removes the empty folder `name` when it is the folder `expected`, so
    // that a folder put in place of one held is never taken for it.
    Expected<void> removeFolderIfItIs(const QString& name, const Identity& expected);
    // The names in the root's folder, "." and ".." left out.
    Expected<QStringList> entryNames() const;
    // Takes an exclusive lock (flock) on the root's own descriptor without
    // waiting: held for as long as this object lives, and let go however the
    // process ends. False when another descriptor holds it.
    bool tryLock() const;
    // A path that reaches the root's folder itself whatever its name is now,
    // for calls that take a path (extended attributes): valid while the
    // object lives.
    QString heldPath() const;
    // The folder that holds this root, reached by "..", when it is the folder
    // `expected`: a walk down one folder at a time that comes back up this way
    // holds one descriptor, not one for each level. Anything else (the folder
    // was moved meanwhile) is refused.
    Expected<BeneathRoot> openParent(const Identity& expected) const;

    // A new folder at the root's top that nothing held before, mode 0700,
    // named `prefix` and six random letters or digits, opened as a root of its
    // own: a private place to unpack into before anything is moved in.
    Expected<BeneathRoot> makeUniqueFolder(const QString& prefix);

    // For writes into a tree that holds links of its own (a bundle): `name`
    // with every link on its way, and the last component too when
    // `followLast`, replaced by where it leads, as long as that stays beneath
    // the root. A link that leads out (an absolute target elsewhere, or ".."
    // past the root) is refused with the link's name and its target, so a
    // write by the answer never lands outside. From a folder missing on the
    // way on, the rest is answered as given.
    Expected<QString> nameWithin(const QString& name, bool followLast) const;
    // The file `name`, open for reading and writing where it stands (an edit
    // in place); anything but a file, a link included, is refused.
    Expected<std::unique_ptr<QFile>> openFileToEdit(const QString& name);
    // `bytes` in place of `name` in one rename from a new file beside it, so
    // no reader sees half of them: a file there keeps its mode, a link there
    // is replaced as the link (what it leads to is untouched), a folder there
    // is refused. `sync` flushes the new file to disk before the rename.
    Expected<void> replaceFile(const QString& name, QByteArrayView bytes, mode_t mode = 0644, bool sync = true);
    // The same for the entry `name` (one component) of the folder held by
    // `folder`, with `mode` as given; the reason alone on failure.
    static Expected<void> replaceFileIn(int folder, const QString& name, QByteArrayView bytes, mode_t mode = 0644,
                                        bool sync = true);
    // The same as replaceFile(), the bytes given piece by piece: `fill` gets
    // a writer that adds a piece to the new file, and the new file takes the
    // name's place only when `fill` succeeds and every piece was written; it
    // is removed otherwise. A failure of `fill` is returned as it is.
    using PieceWriter = std::function<void(QByteArrayView piece)>;
    Expected<void> replaceFileWith(const QString& name, const std::function<Expected<void>(const PieceWriter&)>& fill,
                                   mode_t mode = 0644, bool sync = true);

private:
    Expected<std::unique_ptr<QFile>> openExisting(const QString& name, bool reading);
    // replaceFileIn() with its bytes from `fill`; `filled` false when the
    // failure is fill's own.
    static Expected<void> replaceFileFilled(int folder, const QString& name,
                                            const std::function<Expected<void>(const PieceWriter&)>& fill, mode_t mode,
                                            bool sync, bool& filled);
    BeneathRoot(int descriptor, QString path) : m_descriptor(descriptor), m_path(std::move(path)) {}

    int m_descriptor = -1;
    QString m_path;
};

} // namespace kx
