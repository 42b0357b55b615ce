// Numbers and bytes read and written in sequence, over a memory block (which
// grows as it is written past its end) or a file. The byte order is the
// stream's own: little endian unless set otherwise.
//
// Reading past the end gives what is there, zero-filled, and sets atEnd(); a
// file that cannot be opened or written raises IOException.
#pragma once

#include "platform/core/FileItem.h"
#include "platform/core/MemoryBlock.h"

#include <QByteArray>

#include <memory>

class QFile;

namespace kx {

class BinaryStream {
public:
    // Over the block itself: writes change the caller's block.
    explicit BinaryStream(const MemoryBlock& block);
    // For reading.
    static BinaryStream open(const FileItem& file);
    // Over a file the caller opened (beneath a held folder, say).
    static BinaryStream over(std::unique_ptr<QFile> file);

    BinaryStream(BinaryStream&&) noexcept;
    BinaryStream& operator=(BinaryStream&&) noexcept;
    ~BinaryStream();

    bool littleEndian() const { return m_little; }
    void setLittleEndian(bool little) { m_little = little; }

    qint64 position() const { return m_position; }
    void setPosition(qint64 position) { m_position = std::max<qint64>(0, position); }
    qint64 length() const;
    bool atEnd() const { return m_position >= length(); }

    QByteArray read(qint64 count);
    QString readText(qint64 count) { return QString::fromUtf8(read(count)); }
    quint8 readUInt8();
    qint8 readInt8() { return qint8(readUInt8()); }
    quint16 readUInt16();
    qint16 readInt16() { return qint16(readUInt16()); }
    quint32 readUInt32();
    qint32 readInt32() { return qint32(readUInt32()); }
    quint64 readUInt64();
    qint64 readInt64() { return qint64(readUInt64()); }
    float readSingle();
    double readDouble();

    void write(const QByteArray& bytes);
    void writeText(const QString& text) { write(text.toUtf8()); }
    void writeUInt8(quint8 value);
    void writeInt8(qint8 value) { writeUInt8(quint8(value)); }
    void writeUInt16(quint16 value);
    void writeInt16(qint16 value) { writeUInt16(quint16(value)); }
    void writeUInt32(quint32 value);
    void writeInt32(qint32 value) { writeUInt32(quint32(value)); }
    void writeUInt64(quint64 value);
    void writeInt64(qint64 value) { writeUInt64(quint64(value)); }
    void writeSingle(float value);
    void writeDouble(double value);

    void flush();
    void close();

private:
    BinaryStream(std::unique_ptr<QFile> file, QString path);
    template <typename T>
    T readNumber();
    template <typename T>
    void writeNumber(T value);

    MemoryBlock m_block{nullptr};
    std::unique_ptr<QFile> m_file;
    QString m_path;
    qint64 m_position = 0;
    bool m_little = true;
};

} // namespace kx
