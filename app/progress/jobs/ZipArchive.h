// A zip archive opened read only by libzip, with its entries arranged as a
// tree of items by their "/"-separated paths, and the one search for the
// main application's Info.plist inside it that both the archive inspector
// and the stapling step use.
//
// The tree: folders are implied by paths too (zips made by some tools carry
// no folder entries), children keep the order in which they first appear in
// the archive, and names are compared exactly. Entries that could lead out
// of an unpacking folder (absolute paths, ".." components) and the resource
// fork copies under "__MACOSX/" are left out of the tree. Entry names are
// taken as UTF-8.
#pragma once

#include "platform/core/Expected.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <vector>

struct zip;

class ZipArchive {
public:
    struct Item {
        QString name;
        // The entry's path as stored (a folder implied by paths: the path
        // without a trailing "/").
        QString rawPath;
        std::vector<std::unique_ptr<Item>> children;

        bool hasChildren() const { return !children.empty(); }
        bool hasChild(const QString& childName) const { return child(childName) != nullptr; }
        const Item* child(const QString& childName) const;
    };

    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // The archive, or the reader's reason it could not be opened.
    static kx::Expected<std::unique_ptr<ZipArchive>> open(const QString& path);

    const Item& root() const { return m_root; }
    // Whether an entry has exactly this raw path.
    bool contains(const QString& rawPath) const;
    // Whether the entry of this raw path unpacks as a plain file: not a
    // folder entry, nor a link or other special file by its stored mode.
    bool isRegularFile(const QString& rawPath) const;
    // The entry's uncompressed bytes; refused above `limit` bytes (by the
    // size the archive states, and by what is read), or when it cannot be read.
    kx::Expected<QByteArray> extract(const QString& rawPath, qint64 limit) const;
    // The stated uncompressed size of an entry; -1 when there is no such entry.
    qint64 entrySize(const QString& rawPath) const;

    // The raw path of the main application's Contents/Info.plist: the
    // application nearest the top, found below plain folders only (nothing
    // below a name with a "." is searched), whose Info.plist is a plain file
    // entry (a folder or link of that name is no Info.plist); the first one
    // listed among those at one depth. Empty, with `error` set to "No valid macOS apps found in
    // the zip file", when there is none; `error` untouched otherwise.
    static QString mainBundleInfoPlistPath(const ZipArchive& archive, QString& error);

    static const char* const kNoApplication;

    // Why the zip archive at `made` does not keep every file entry of the
    // one at `old` (the resource fork copies under "__MACOSX/" aside), as the
    // entries are named; empty when it keeps them all.
    static QString entryLost(const QString& old, const QString& made);

private:
    ZipArchive() = default;
    void add(const QString& rawPath, qint64 index);

    zip* m_zip = nullptr;
    Item m_root;
    std::map<QString, qint64> m_index;
};
