/*
 * Serves byte ranges from memory or from a file, cut to what exists. File reads go through a
 * window kept between calls, so even a const read may change the window and the file's position.
 */
#include "platform/macho/MachOSource.h"

#include "platform/core/CLocale.h"

#include <cerrno>
#include <cstring>

namespace kx::macho {

QByteArray MemorySource::readAt(quint64 position, quint64 count) const
{
    const quint64 size = quint64(m_bytes.size());
    if (position >= size || count == 0)
        return {};
    // Position is below size here, so the subtraction cannot wrap: size 100, position 90, count 20
    // gives 10.
    count = std::min(count, size - position);
    return m_bytes.sliced(qsizetype(position), qsizetype(count)).toByteArray();
}

Expected<std::unique_ptr<FileSource>> FileSource::open(const QString& path)
{
    std::unique_ptr<FileSource> source(new FileSource);
    source->m_file.setFileName(path);
    // Cleared so that an earlier call's leftover code is not reported.
    errno = 0;
    if (!source->m_file.open(QIODevice::ReadOnly)) {
        const int code = errno;
        return unexpected(kx::systemErrorText(code ? code : ENOENT));
    }
    source->m_length = quint64(source->m_file.size());
    return source;
}

QByteArray FileSource::readAt(quint64 position, quint64 count) const
{
    return readThroughWindow(m_window, m_windowStart, m_length, position, count, [this](quint64 at, quint64 n) {
        if (!m_file.seek(qint64(at)))
            return QByteArray();
        return m_file.read(qint64(n));
    });
}

} // namespace kx::macho
