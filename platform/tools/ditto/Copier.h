// ditto's copy: folders are merged into the destination (existing files are
// replaced, others left alone), symbolic links stay links, modes and times are
// kept (owners too when run as root), extended attributes and ACLs follow the
// options, and universal Mach-O files are thinned to the --arch list. Nothing
// is copied into the program's own state folders (StateFolderGuard), neither
// to a destination in or beneath one nor by a merge that meets one.
#pragma once

#include "platform/tools/archive/StateFolderGuard.h"
#include "platform/tools/ditto/DittoOptions.h"

#include <QSet>
#include <QString>

#include <sys/stat.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kx::tools {

class Copier {
public:
    explicit Copier(const DittoOptions& options);

    // ditto <sources>… <destination>. Stops at the first failure, which it reports.
    bool run(const QStringList& sources, const QString& destination);

    // Test hook: called once the checks before the walk are done and before
    // anything is written, as a source that changes meanwhile; empty: none.
    static void setBeforeWalkHook(std::function<void()> hook);
    // Test hook: called with a file's source path once the walk has listed
    // it and before it is opened, as a source that changes meanwhile.
    static void setBeforeFileHook(std::function<void(const QString&)> hook);

    struct Failure {
        QString path;
        QString reason;
    };

private:
    struct File {
        QString source;
        QString destination;
        QByteArray name;       // the leaf name, opened beside its folder's descriptors
        struct stat info;         // what the listing said; only the type until statted
        Failure failure;
        bool inNewFolder = false; // its folder was made by this run, so nothing is in the way
        bool statted = true;      // false: the copier asks the open file for the rest of info
        std::size_t order = 0;    // its place among the files in walk order
    };
    struct Folder {
        QString source;
        QString destination;
        struct stat info;
    };
    // Files of one folder, in walk order, that one copier copies together:
    // two threads creating files in one folder at once wait on each other in
    // the kernel, so copiers keep to different folders where they can.
    struct Batch {
        std::vector<std::unique_ptr<File>> files;   // let go as soon as they are copied
        std::size_t folder = 0;         // the destination folder's number in this run
        QString sourceFolder;           // empty: the files are opened by their whole paths
        QString destinationFolder;
        // The destination folder was made by this run and gives what is made
        // in it nothing of its own: no default ACL, and (as root) the
        // process's group.
        bool plain = false;
        bool taken = false;
    };
    // One entry of a source folder and what lstat said of it. A regular
    // file's status is left to the copier, which asks the file it opens:
    // the listing gives only its type.
    struct Entry {
        QString name;
        struct stat info;
        int error = 0;
        bool statted = true;
    };

    // Makes folders, links and pipes in walk order and lists the files and
    // folders still to fill and finish; the files listed are copied by the
    // copiers meanwhile.
    bool walk(const QStringList& sources, const QString& destination);
    // The state folder a merge of `source` into `destination` would enter
    // (where, in `met`), or empty.
    QString stateFolderMergedInto(const QString& source, const QString& destination, QString& met) const;
    // Copiers take the listed batches while the walk lists more, so the
    // copying of the first files overlaps the walk of the rest.
    void startCopiers();
    void copyListedFiles();          // one copier's loop, until the walk has ended and no batch is left
    void copyNextBatch(std::unique_lock<std::mutex>& guard);   // takes and copies a listed batch, the lock held on entry and exit
    void list(File file);            // into the batch of the folder the walk is in
    void publish(Batch& batch);      // hands the batch's files to the copiers
    void waitForListedFiles();       // until every file listed so far is copied
    void stopCopiers();              // the walk has ended: the copiers finish the list and stop
    // `size`: what the file's status said it holds; -1: unknown.
    bool copyBytes(int in, int out, const QString& source, const QString& destination, off_t size = -1);
    // `folder`: what lstat said of the destination's folder, which a folder's
    // items share; nullptr: it is asked.
    bool copyItem(const QString& source, const QString& destination, bool inNewFolder = false, const Entry* entry = nullptr,
                  const struct stat* folder = nullptr);
    bool copyFolder(const QString& source, const QString& destination, const struct stat& info);
    // Sets the listed folders' attributes, modes and times, children first.
    bool finishFolders();
    bool copyFile(const File& file, int sourceFolder, int destinationFolder, bool plainFolder = false);
    // Whether a folder this run made is plain (see Batch::plain).
    bool plainMadeFolder(const QByteArray& path) const;
    bool copyLink(const QString& source, const QString& destination, const struct stat* info = nullptr);
    bool makeRoom(const QString& destination);
    bool copyAttributes(const QString& source, const QString& destination);
    // `asMade`: the open file `fd` was made with the owner and mode it is to
    // have, so only its times are left.
    bool finish(const QString& destination, const struct stat& info, int fd = -1, bool asMade = false);
    bool wantsAttribute(const QString& name) const;
    static std::vector<Entry> entries(const QString& folder);

    const DittoOptions& m_options;
    const bool m_asRoot;             // owners are kept only then
    const uid_t m_user;              // what a file made now is owned by
    const gid_t m_group;
    mode_t m_umask = 0;              // the creation mask, read once before the walk
    bool m_severalSources = false;   // only then can two files have one destination
    std::size_t m_filesMet = 0;      // files the walk has listed (the walk's own count)
    std::mutex m_lock;               // guards the batches, the counts, the flag and the failure below
    std::condition_variable m_listed; // a batch was listed, or the walk ended
    std::condition_variable m_copied; // a batch was copied
    std::deque<Batch> m_batches;     // in the order listed; grows at its end only
    std::size_t m_firstUntaken = 0;  // m_batches before this index are all taken
    std::vector<unsigned> m_busy;    // per destination folder: the copiers copying into it now
    std::size_t m_listedFiles = 0;   // files handed to the copiers
    std::size_t m_done = 0;          // files copied
    bool m_walkEnded = false;
    // The failure of the first file in walk order that failed, and its place.
    std::optional<std::pair<std::size_t, Failure>> m_firstFileFailure;
    std::vector<std::thread> m_copiers;
    std::vector<Batch> m_open;       // per folder of the walk's path: its files not yet handed over
    std::size_t m_foldersSeen = 0;
    QSet<QString> m_queued;          // destinations of the files not yet copied (several sources)
    std::vector<Folder> m_folders;   // children before their parent
    archive::StateFolderGuard m_stateFolders;
    Failure m_walkFailure;
};

} // namespace kx::tools
