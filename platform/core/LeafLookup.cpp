/*
 * Splits a path into folder and last name and keeps the latest folder open, so consecutive calls
 * for the same folder share one descriptor.
 */
#include "platform/core/LeafLookup.h"

#include <fcntl.h>
#include <unistd.h>

namespace kx {

LeafLookup::~LeafLookup()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

int LeafLookup::folderOf(const QByteArray& path, QByteArray& leaf)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash <= 0 || slash == path.size() - 1)
        return -1;
    leaf = path.mid(slash + 1);
    if (leaf == "." || leaf == "..")
        return -1;
    const QByteArrayView folder(path.constData(), slash);
    // A failed open is remembered too, as -1, and is not retried until another folder is asked
    // for. The object keeps ownership of the descriptor, which a change of folder closes.
    if (!m_held || folder != m_folder) {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_folder = folder.toByteArray();
        m_descriptor = ::open(m_folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        m_held = true;
    }
    return m_descriptor;
}

} // namespace kx
