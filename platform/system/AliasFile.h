// Alias files of our own: a small file that points at another item and still
// finds it after the item was moved. Both programs read and write the format.
//
// The file is one line of magic followed by a JSON object:
//
//   kestrix-alias 1
//   {"path":"/Users/me/Doc.kx4","device":2049,"inode":1234,"folder":true,
//    "handleType":1,"handle":"<base64>","mount":"/"}
//
// Resolution tries, in order:
//   1. the kernel file handle (open_by_handle_at), which follows the item
//      anywhere on its file system but needs CAP_DAC_READ_SEARCH (root);
//   2. the recorded path, when something exists there;
//   3. the recorded folder, searched for an entry with the recorded inode,
//      which finds the item after a rename inside the same folder.
// An unprivileged process therefore follows only renames within one folder;
// an item moved to another folder is found by root only.
#pragma once

#include "platform/core/Expected.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace kx::system {

struct AliasRecord {
    QString path;              // the target's path when the alias was made
    std::uint64_t device = 0;  // st_dev of the target
    std::uint64_t inode = 0;   // st_ino of the target
    bool folder = false;
    int handleType = 0;        // file handle of the target; empty when the file
    QByteArray handle;         // system gave none
    QString mount;             // mount point of the target's volume
};

class AliasFile {
public:
    // The bytes of an alias to the existing item at `targetPath` (a symbolic
    // link as target is recorded itself), for the writer that puts it beneath
    // a held folder (Tarnkit::createAliasIn) or one of its own (a sealed alias).
    static Expected<QByteArray> contentsFor(const QString& targetPath);

    // True when `path` is a regular file in our alias format (not following links).
    static bool isAlias(const QString& path);

    static Expected<AliasRecord> read(const QString& aliasPath);

    // The record in the bytes of an alias file, magic line included.
    static Expected<AliasRecord> parse(const QByteArray& contents);

    // The target's present path, or why it cannot be found.
    static Expected<QString> resolve(const QString& aliasPath);
    static Expected<QString> resolve(const AliasRecord& record);

    static constexpr const char* kMagic = "kestrix-alias 1\n";
};

} // namespace kx::system
