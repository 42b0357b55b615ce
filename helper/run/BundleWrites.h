// The writes of a run into the application it works on, each made beneath the
// application's folder as held by descriptor when the run opened it. The model
// of the application names its places by path, and those paths may have come
// through links (a Contents or MacOS folder that is a link, an alias to the
// executable): here each is taken back to a name beneath the held folder and
// walked one component at a time, so a link on the way is followed only while
// it stays inside, and a write that would land outside is refused.
#pragma once

#include "platform/core/BeneathRoot.h"
#include "platform/core/BinaryStream.h"
#include "platform/core/Expected.h"
#include "platform/core/FileItem.h"

#include <QByteArray>
#include <QDir>
#include <QString>

#include <memory>

namespace kxhelper {

class BundleWrites {
public:
    // Holds the folder `root`: a bundle, a folder holding an executable, or
    // the folder that holds a single executable.
    static kx::Expected<std::shared_ptr<BundleWrites>> hold(const QString& root);

    const QString& rootPath() const { return m_root.path(); }

    // The link, if any, among Contents, Contents/MacOS and the main
    // executable `executable` of a bundle that leads out of it: its name
    // beneath the bundle and where it leads, or an empty name.
    struct LinkOut {
        QString name;
        QString target;
    };
    LinkOut mainPlaceLeadingOut(const QString& executable) const;

    // A held folder that nobody reads before the run publishes it, and that
    // the run syncs to disk as a whole first (the deploy copy in its staging
    // folder): its files are not flushed one by one. Any other folder's are,
    // since each write is published as it is made.
    void holdUnpublished() { m_syncEachWrite = false; }
    bool syncsEachWrite() const { return m_syncEachWrite; }

    // `bytes` in place of the file `file` (a link there is replaced as the
    // link; its target is untouched).
    kx::Expected<void> replaceFile(const kx::FileItem& file, const QByteArray& bytes);
    // The file `file` open for an edit in place, followed through links that
    // stay inside.
    kx::Expected<kx::BinaryStream> openToEdit(const kx::FileItem& file);
    // The item `item` and everything in it, links removed as links and never
    // followed; nothing for an item that is not there. The held folder
    // itself is refused.
    kx::Expected<void> remove(const kx::FileItem& item);
    // `from` renamed to `to`, both beneath the held folder; a `to` that
    // exists is refused, never replaced.
    kx::Expected<void> rename(const kx::FileItem& from, const kx::FileItem& to);
    // The folder `folder` and its missing parents.
    kx::Expected<void> makeFolder(const kx::FileItem& folder);
    // A symbolic link at `link` holding `target` (its text is not followed).
    kx::Expected<void> makeLink(const kx::FileItem& link, const QString& target);
    // A hard-linked copy of `existing` at `copy` (Tarnkit::createHardLinkIn),
    // made through the descriptor of the folder that holds it, which is
    // reached with every link on its way leading inside.
    kx::Expected<void> makeHardLinkCopy(const kx::FileItem& copy, const kx::FileItem& existing);
    // For a tool that takes a path: `item` by a path with every link on its
    // way, and the last one too when `followLast`, replaced by where it leads
    // inside, so the tool meets no link on the way; refused where one leads
    // out.
    kx::Expected<QString> pathWithin(const kx::FileItem& item, bool followLast) const;
    // pathWithin(item, false) for each of `paths`, in order, with each folder
    // holding them walked once for the whole call (on several threads): the
    // items of one call mostly share their folders, and what is looked for is
    // a link on the way, the last name being given as it is. A refused item
    // gets the words its own pathWithin gives.
    QList<kx::Expected<QString>> pathsWithin(const QStringList& paths) const;

    // The name beneath the held folder of a path the model gave, which may
    // start with the folder's path as given or as it resolves now ("." for
    // the folder itself).
    kx::Expected<QString> nameOf(const kx::FileItem& file) const;

private:
    // The name beneath the held folder, links on the way taken inside.
    kx::Expected<QString> within(const kx::FileItem& file, bool followLast) const;
    BundleWrites(kx::BeneathRoot root, QString canonical)
        : m_root(std::move(root)), m_cleanRoot(QDir::cleanPath(m_root.path())), m_canonical(std::move(canonical))
    {
    }

    kx::BeneathRoot m_root;
    QString m_cleanRoot;   // the held folder's path as given, cleaned
    QString m_canonical;
    bool m_syncEachWrite = true;
};

} // namespace kxhelper
