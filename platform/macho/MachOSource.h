// Where the Mach-O reader takes its bytes from: a buffer in memory or a file.
// The reader only ever asks for a range; what lies past the end comes back
// short or empty, never as an error, so every check is made on what was
// actually read.
#pragma once

#include "platform/core/Expected.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

namespace kx::macho {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // The bytes at `position`, as many of `count` as there are (none past the end).
    virtual QByteArray readAt(quint64 position, quint64 count) const = 0;
    virtual quint64 length() const = 0;
};

// Bytes the caller keeps alive for as long as the source is used.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(QByteArrayView bytes) : m_bytes(bytes) {}
    QByteArray readAt(quint64 position, quint64 count) const override;
    quint64 length() const override { return quint64(m_bytes.size()); }

private:
    QByteArrayView m_bytes;
};

// A file read through a window: headers and load commands lie close together,
// and reading them field by field from the file would cost a seek and a read
// each, so one read takes in kReadAhead bytes and later reads inside it are
// served from memory.
class FileSource final : public ByteSource {
public:
    static constexpr quint64 kReadAhead = 64 * 1024;

    // The file opened for reading, or the system's reason (errno text).
    static Expected<std::unique_ptr<FileSource>> open(const QString& path);

    QByteArray readAt(quint64 position, quint64 count) const override;
    quint64 length() const override { return m_length; }

private:
    FileSource() = default;

    mutable QFile m_file;
    mutable QByteArray m_window;
    mutable quint64 m_windowStart = 0;
    quint64 m_length = 0;
};

// The window logic on its own, for containers that own their stream: `fill`
// reads `count` bytes at a position from the file itself.
template <typename Fill>
QByteArray readThroughWindow(QByteArray& window, quint64& windowStart, quint64 length, quint64 position,
                             quint64 count, Fill fill)
{
    if (position >= length || count == 0)
        return {};
    count = std::min(count, length - position);
    if (count > FileSource::kReadAhead)
        return fill(position, count);
    const quint64 windowEnd = windowStart + quint64(window.size());
    if (window.isEmpty() || position < windowStart || position + count > windowEnd) {
        window = fill(position, std::min(FileSource::kReadAhead, length - position));
        windowStart = position;
    }
    return window.mid(qsizetype(position - windowStart), qsizetype(count));
}

} // namespace kx::macho
