// The framework's memory block: bytes with a byte order for the numbers read
// and written at offsets. A reference: copies (and the binary streams made on
// it) share one block. Reads and writes outside the block raise
// OutOfBoundsException. A default-constructed block is a new empty one;
// MemoryBlock(nullptr) is none.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace kx {

struct MemoryBlockData;

class MemoryBlock {
public:
    explicit MemoryBlock(qsizetype size = 0);
    MemoryBlock(std::nullptr_t) {}
    explicit MemoryBlock(std::shared_ptr<MemoryBlockData> data) : m_data(std::move(data)) {}
    static MemoryBlock fromBytes(const QByteArray& bytes);

    bool isNull() const { return !m_data; }
    explicit operator bool() const { return bool(m_data); }

    qsizetype size() const;
    void setSize(qsizetype size);   // new bytes are zero

    // Little endian unless set otherwise.
    bool littleEndian() const;
    void setLittleEndian(bool little);

    quint8 uint8(qsizetype offset) const;
    void setUInt8(qsizetype offset, quint8 value);
    qint8 int8(qsizetype offset) const { return qint8(uint8(offset)); }
    void setInt8(qsizetype offset, qint8 value) { setUInt8(offset, quint8(value)); }
    quint16 uint16(qsizetype offset) const;
    void setUInt16(qsizetype offset, quint16 value);
    qint16 int16(qsizetype offset) const { return qint16(uint16(offset)); }
    void setInt16(qsizetype offset, qint16 value) { setUInt16(offset, quint16(value)); }
    quint32 uint32(qsizetype offset) const;
    void setUInt32(qsizetype offset, quint32 value);
    qint32 int32(qsizetype offset) const { return qint32(uint32(offset)); }
    void setInt32(qsizetype offset, qint32 value) { setUInt32(offset, quint32(value)); }
    quint64 uint64(qsizetype offset) const;
    void setUInt64(qsizetype offset, quint64 value);
    qint64 int64(qsizetype offset) const { return qint64(uint64(offset)); }
    void setInt64(qsizetype offset, qint64 value) { setUInt64(offset, quint64(value)); }
    float singleValue(qsizetype offset) const;
    void setSingleValue(qsizetype offset, float value);
    double doubleValue(qsizetype offset) const;
    void setDoubleValue(qsizetype offset, double value);

    QByteArray bytes(qsizetype offset, qsizetype length) const;
    void setBytes(qsizetype offset, const QByteArray& bytes);
    // UTF-8 text of `length` bytes at `offset`.
    QString stringValue(qsizetype offset, qsizetype length) const;

    QByteArray toByteArray() const;

    friend bool operator==(const MemoryBlock& a, const MemoryBlock& b) { return a.m_data == b.m_data; }
    const std::shared_ptr<MemoryBlockData>& data() const { return m_data; }

private:
    MemoryBlockData& d() const;
    void check(qsizetype offset, qsizetype length) const;
    std::shared_ptr<MemoryBlockData> m_data;
};

struct MemoryBlockData {
    QByteArray bytes;
    bool littleEndian = true;
};

} // namespace kx
