#include "platform/tools/file/MagicDatabase.h"

#include <QFile>

#include <magic.h>

namespace kx::tools::filekind {

MagicDatabase::MagicDatabase(bool followLinks)
{
    // The same flags the file tool passes the library for -b and -h / -L, and its
    // default database, so the texts match the tool's.
    m_magic = magic_open(followLinks ? MAGIC_SYMLINK : MAGIC_NONE);
    if (m_magic && magic_load(m_magic, nullptr) != 0) {
        magic_close(m_magic);
        m_magic = nullptr;
    }
}

MagicDatabase::~MagicDatabase()
{
    if (m_magic)
        magic_close(m_magic);
}

std::optional<QString> MagicDatabase::describe(const QString& path)
{
    if (!m_magic)
        return std::nullopt;
    const char* text = magic_file(m_magic, QFile::encodeName(path).constData());
    if (!text)
        return std::nullopt;
    return QString::fromUtf8(text);
}

} // namespace kx::tools::filekind
