// The framework's file item: a reference to a path on disk, which may or may
// not exist. A value type holding an absolute path (a folder's path has no
// trailing "/"); a default-constructed FileItem is none.
//
// Queries go to the disk each time. Operations that can fail return false and
// leave the framework's error code in lastErrorCode() (100 and up, below) and
// the system's errno in lastErrno(); the error stays until the next operation.
//
// The Finder's lock and hidden-extension flags live in extended attributes
// (kx::xattr); a symbolic link's lock is its own, kept on its folder (Linux
// holds no user attributes on links). A locked item refuses to be written or
// removed, as on macOS.
// "Alias" means a symbolic link, or an alias file that the installed alias
// reader (kx::readAlias) recognises.
#pragma once

#include "platform/core/ByPath.h"
#include "platform/core/DateTime.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kx {

class FileItem {
public:
    // The framework's last-error codes that callers test.
    enum ErrorCode {
        NoError = 0,
        DestinationDoesNotExist = 100,
        FileNotFound = 101,
        AccessDenied = 102,
        NotEnoughMemory = 103,
        FileInUse = 104,
        InvalidName = 105,
        OtherError = 106,
    };

    FileItem() = default;
    // A native (POSIX) path; relative paths are taken from the current folder.
    explicit FileItem(const QString& nativePath);
    // A "file://" URL (percent-encoded).
    static FileItem fromURL(const QString& url);
    // The item, or for an alias the item it points to (the framework's
    // construction with alias resolution on); a broken alias gives none.
    static FileItem resolvingAlias(const QString& nativePath);

    bool isNull() const { return m_path.isEmpty(); }
    explicit operator bool() const { return !isNull(); }

    QString nativePath() const { return m_path; }
    QString name() const;
    // The name as the Finder shows it: without its extension when that is hidden.
    QString displayName() const;
    // "file:///…" with the path percent-encoded; folders end with "/".
    QString urlPath() const;
    // The path with every character a POSIX shell would read escaped, for log
    // lines that show a runnable command (commands themselves run argument lists).
    QString shellPath() const;
    static QString shellEscaped(const QString& text);

    bool exists() const;         // a dangling symbolic link exists
    bool isFolder() const;       // follows links
    bool isAlias() const;
    bool isReadable() const;
    bool isWriteable() const;    // false when locked
    qint64 length() const;       // bytes of a file; 0 for folders and missing items

    bool locked() const;
    bool extensionHidden() const;
    // The Finder's invisible flag in the item's Finder information.
    bool isInvisible() const;

    FileItem parent() const;                      // none for "/"
    FileItem child(const QString& name) const;    // need not exist
    // The child by that exact name when there is one, else the one child whose
    // name equals it ignoring letter case (as the Mac's volumes find it), else
    // child(name) (absent; also when several differ only in case).
    FileItem childIgnoringCase(const QString& name) const;
    int count() const;                            // entries of a folder, hidden ones too
    FileItem childAt(int index) const;            // 0-based, in name order; none when out of range
    QList<FileItem> children() const;             // every entry in name order, the folder read once

    std::optional<DateTime> modificationDate() const;
    std::optional<DateTime> creationDate() const; // birth time where the file system keeps it, else the change time

    // The held forms: they act on this item's name beneath `folder`, the
    // descriptor of its parent folder held open (a HeldFolder, a
    // BeneathRoot, a state place), never on its path, so a folder on the way
    // swapped for a link after the hold, or a link put at the name, is never
    // acted through. The path names the item in the fault hook and the
    // caller's messages; errors are reported as by every operation here.
    //
    // A folder already at the name is no failure; a link there is (EEXIST),
    // even one leading to a folder, so nothing made in it afterwards lands
    // where the link leads.
    bool createFolderIn(int folder);
    // A file, a link as the link or an empty folder; a locked one stays.
    bool removeIn(int folder);
    // On the item through its own descriptor; a link at the name is refused
    // (ELOOP), as its target is not the item named.
    bool setExtensionHiddenIn(int folder, bool hidden);
    // A link's lock is its own, kept on the held folder.
    bool setLockedIn(int folder, bool locked);
    // The date of what stands at the name itself (a link as the link); a
    // locked item refuses it.
    bool setModificationDateIn(int folder, const DateTime& date);

    int lastErrorCode() const { return m_lastError; }
    int lastErrno() const { return m_lastErrno; }

    friend bool operator==(const FileItem& a, const FileItem& b) { return a.m_path == b.m_path; }

    // Test hook: consulted before each access check and change; return an errno
    // to make that step fail as the system would (permission cases that root
    // bypasses), or 0 to go on. Operations: "read", "write", "create", "remove",
    // "setattr".
    // Streams opening a file ask it too ("read", or "write" for any writing).
    using FaultHook = std::function<int(const QString& operation, const QString& path)>;
    static void setFaultHook(FaultHook hook);
    static int injectedFault(const QString& operation, const QString& path);

    static int errorCodeForErrno(int error);

private:
    bool fail(int error) const;
    bool succeed() const;

    QString m_path;
    mutable int m_lastError = NoError;
    mutable int m_lastErrno = 0;
};

} // namespace kx
