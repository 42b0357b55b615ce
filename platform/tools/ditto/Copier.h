// ditto's copy: folders are merged into the destination (existing files are
// replaced, others left alone), symbolic links stay links, modes and times are
// kept (owners too when run as root), extended attributes and ACLs follow the
// options, and universal Mach-O files are thinned to the --arch list.
#pragma once

#include "platform/tools/ditto/DittoOptions.h"

#include <QSet>
#include <QString>

#include <sys/stat.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace kx::tools {

class Copier {
public:
    explicit Copier(const DittoOptions& options);

    // ditto <sources>… <destination>. Stops at the first failure, which it reports.
    bool run(const QStringList& sources, const QString& destination);

    struct Failure {
        QString path;
        QString reason;
    };

private:
    struct File {
        QString source;
        QString destination;
        struct stat info;
        Failure failure;
        bool inNewFolder = false; // its folder was made by this run, so nothing is in the way
    };
    struct Folder {
        QString source;
        QString destination;
        struct stat info;
    };

    // Makes folders, links and pipes in walk order and lists the files and
    // folders still to fill and finish; the files listed are copied by the
    // copiers meanwhile.
    bool walk(const QStringList& sources, const QString& destination);
    // Copiers take the listed files in turn while the walk lists more, so the
    // copying of the first files overlaps the walk of the rest.
    void startCopiers();
    void copyListedFiles();          // one copier's loop, until the walk has ended and no file is left
    void copyNextFile(std::unique_lock<std::mutex>& guard);   // takes and copies the next listed file, the lock held on entry and exit
    void waitForListedFiles();       // until every file listed so far is copied
    void stopCopiers();              // the walk has ended: the copiers finish the list and stop
    bool copyBytes(int in, int out, const QString& source, const QString& destination);
    bool copyItem(const QString& source, const QString& destination, bool inNewFolder = false);
    bool copyFolder(const QString& source, const QString& destination, const struct stat& info);
    bool copyFile(const File& file);
    bool copyLink(const QString& source, const QString& destination);
    bool makeRoom(const QString& destination);
    bool copyAttributes(const QString& source, const QString& destination);
    bool finish(const QString& destination, const struct stat& info, int fd = -1);
    bool wantsAttribute(const QString& name) const;

    const DittoOptions& m_options;
    const bool m_asRoot;             // owners are kept only then
    bool m_severalSources = false;   // only then can two files have one destination
    std::deque<File> m_files;        // grows at its end only: a copier's file stays where it is
    std::mutex m_lock;               // guards the counts and the flag below, and m_files' growth
    std::condition_variable m_changed;
    std::size_t m_taken = 0;         // m_files before this index are taken by a copier
    std::size_t m_done = 0;          // files copied
    bool m_walkEnded = false;
    std::vector<std::thread> m_copiers;
    QSet<QString> m_queued;          // destinations of the files not yet copied (several sources)
    std::vector<Folder> m_folders;   // children before their parent
    Failure m_walkFailure;
};

} // namespace kx::tools
