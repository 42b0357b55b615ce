// ditto's copy: folders are merged into the destination (existing files are
// replaced, others left alone), symbolic links stay links, modes and times are
// kept (owners too when run as root), extended attributes and ACLs follow the
// options, and universal Mach-O files are thinned to the --arch list.
#pragma once

#include "platform/tools/ditto/DittoOptions.h"

#include <QSet>
#include <QString>

#include <sys/stat.h>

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
    // folders still to fill and finish.
    bool walk(const QStringList& sources, const QString& destination);
    // Copies the listed files, several at once.
    void copyFiles();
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
    std::vector<File> m_files;
    std::size_t m_copied = 0;        // m_files before this index are copied
    QSet<QString> m_queued;          // destinations of the files not yet copied
    std::vector<Folder> m_folders;   // children before their parent
    Failure m_walkFailure;
};

} // namespace kx::tools
