/*
 * Moves bytes and numbers between a caller and either a file or a memory block, the file being
 * used whenever there is one. One position, kept here rather than in the file, serves reads and
 * writes alike: read() and write() start at it and advance it by the bytes moved. The typed calls
 * go through readNumber() and writeNumber(), which convert the byte order and rest on read() and
 * write().
 */
#include "platform/core/BinaryStream.h"

#include "platform/core/FileOpen.h"

#include <QtEndian>

#include <bit>
#include <cerrno>
#include <cstring>

namespace kx {

BinaryStream::BinaryStream(const MemoryBlock& block) : m_block(block) {}
BinaryStream::BinaryStream(std::unique_ptr<QFile> file, QString path) : m_file(std::move(file)), m_path(std::move(path)) {}
BinaryStream::BinaryStream(BinaryStream&&) noexcept = default;
BinaryStream& BinaryStream::operator=(BinaryStream&&) noexcept = default;

BinaryStream::~BinaryStream()
{
    // Null for a stream over a block and for one that was moved from.
    if (m_file)
        m_file->close();
}

BinaryStream BinaryStream::open(const FileItem& file)
{
    return BinaryStream(openFileToRead(file), file.nativePath());
}

BinaryStream BinaryStream::over(std::unique_ptr<QFile> file)
{
    // The name must be taken before the pointer is moved into the new stream.
    QString path = file ? file->fileName() : QString();
    return BinaryStream(std::move(file), std::move(path));
}

qint64 BinaryStream::length() const
{
    if (m_file)
        return m_file->size();
    return m_block ? m_block.size() : 0;
}

QByteArray BinaryStream::read(qint64 count)
{
    if (count <= 0)
        return {};
    QByteArray bytes;
    if (m_file) {
        if (!m_file->seek(m_position))
            return {};
        bytes = m_file->read(count);
    } else if (m_block) {
        // The position may lie past the end. With 10 bytes, position 8 and count 4 give the last
        // 2; position 12 gives none, its start held at 10.
        const qint64 available = std::max<qint64>(0, m_block.size() - m_position);
        bytes = m_block.bytes(std::min(m_position, m_block.size()), std::min(count, available));
    }
    m_position += bytes.size();
    return bytes;
}

void BinaryStream::write(const QByteArray& bytes)
{
    if (m_file) {
        if (!m_file->isOpen())
            raiseIOError(EBADF, m_path);
        // A short write counts as a failure too, and the position advances only after success.
        if (!m_file->seek(m_position) || m_file->write(bytes) != bytes.size())
            raiseLastIOError(m_path);
    } else {
        // Grows the block, never shrinks it: 4 bytes at position 6 of an 8-byte block make it 10.
        if (m_block.size() < m_position + bytes.size())
            m_block.setSize(m_position + bytes.size());
        m_block.setBytes(m_position, bytes);
    }
    m_position += bytes.size();
}

template <typename T>
T BinaryStream::readNumber()
{
    QByteArray bytes = read(sizeof(T));
    // Missing bytes become zeros at the end, before the order is applied: 34 12 read as a quint32
    // is 0x1234 in little endian, 0x34120000 in big endian.
    bytes.append(QByteArray(qsizetype(sizeof(T)) - bytes.size(), '\0'));
    T value;
    std::memcpy(&value, bytes.constData(), sizeof(T));
    return m_little ? qFromLittleEndian(value) : qFromBigEndian(value);
}

template <typename T>
void BinaryStream::writeNumber(T value)
{
    value = m_little ? qToLittleEndian(value) : qToBigEndian(value);
    write(QByteArray(reinterpret_cast<const char*>(&value), sizeof(T)));
}

quint8 BinaryStream::readUInt8() { return readNumber<quint8>(); }
quint16 BinaryStream::readUInt16() { return readNumber<quint16>(); }
quint32 BinaryStream::readUInt32() { return readNumber<quint32>(); }
quint64 BinaryStream::readUInt64() { return readNumber<quint64>(); }

// Floating-point numbers travel as the integers of their bits.
float BinaryStream::readSingle() { return std::bit_cast<float>(readUInt32()); }
double BinaryStream::readDouble() { return std::bit_cast<double>(readUInt64()); }

void BinaryStream::writeUInt8(quint8 value) { writeNumber(value); }
void BinaryStream::writeUInt16(quint16 value) { writeNumber(value); }
void BinaryStream::writeUInt32(quint32 value) { writeNumber(value); }
void BinaryStream::writeUInt64(quint64 value) { writeNumber(value); }

void BinaryStream::writeSingle(float value) { writeUInt32(std::bit_cast<quint32>(value)); }
void BinaryStream::writeDouble(double value) { writeUInt64(std::bit_cast<quint64>(value)); }

void BinaryStream::flush()
{
    // The pointer is null when the stream is over a block.
    flushFile(m_file.get(), m_path);
}

void BinaryStream::close()
{
    closeFile(m_file, m_path);
}

} // namespace kx
