// ditto's copy: folders are merged into the destination (existing files are
// replaced, others left alone), symbolic links stay links, modes and times are
// kept (owners too when run as root), extended attributes and ACLs follow the
// options, and universal Mach-O files are thinned to the --arch list.
#pragma once

#include "platform/tools/ditto/DittoOptions.h"

#include <sys/stat.h>

namespace kx::tools {

class Copier {
public:
    explicit Copier(const DittoOptions& options) : m_options(options) {}

    // ditto <sources>… <destination>. Stops at the first failure, which it reports.
    bool run(const QStringList& sources, const QString& destination);

private:
    bool copyItem(const QString& source, const QString& destination);
    bool copyFolder(const QString& source, const QString& destination, const struct stat& info);
    bool copyFile(const QString& source, const QString& destination, const struct stat& info);
    bool copyLink(const QString& source, const QString& destination);
    bool makeRoom(const QString& destination);
    bool copyAttributes(const QString& source, const QString& destination);
    bool finish(const QString& destination, const struct stat& info, int fd = -1);
    bool wantsAttribute(const QString& name) const;

    const DittoOptions& m_options;
};

} // namespace kx::tools
