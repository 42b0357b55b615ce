#include "platform/core/MemoryBlock.h"

#include "platform/core/RuntimeException.h"

#include <QtEndian>

#include <bit>
#include <cstring>

namespace kx {

namespace {

template <typename T>
T load(const QByteArray& bytes, qsizetype offset, bool little)
{
    T value;
    std::memcpy(&value, bytes.constData() + offset, sizeof(T));
    return little ? qFromLittleEndian(value) : qFromBigEndian(value);
}

template <typename T>
void store(QByteArray& bytes, qsizetype offset, T value, bool little)
{
    value = little ? qToLittleEndian(value) : qToBigEndian(value);
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

} // namespace

MemoryBlock::MemoryBlock(qsizetype size) : m_data(std::make_shared<MemoryBlockData>())
{
    m_data->bytes = QByteArray(std::max<qsizetype>(0, size), '\0');
}

MemoryBlock MemoryBlock::fromBytes(const QByteArray& bytes)
{
    MemoryBlock block;
    block.m_data->bytes = bytes;
    return block;
}

MemoryBlockData& MemoryBlock::d() const
{
    if (!m_data)
        throw NilObjectException(QStringLiteral("MemoryBlock is nil"));
    return *m_data;
}

void MemoryBlock::check(qsizetype offset, qsizetype length) const
{
    const qsizetype size = d().bytes.size();
    if (offset < 0 || length < 0 || offset > size || length > size - offset)
        throw OutOfBoundsException(
            QStringLiteral("MemoryBlock access of %1 bytes at %2 outside its %3 bytes").arg(length).arg(offset).arg(size));
}

qsizetype MemoryBlock::size() const { return d().bytes.size(); }

void MemoryBlock::setSize(qsizetype size)
{
    const qsizetype old = d().bytes.size();
    d().bytes.resize(std::max<qsizetype>(0, size));
    if (size > old)
        std::memset(d().bytes.data() + old, 0, size_t(size - old));
}

bool MemoryBlock::littleEndian() const { return d().littleEndian; }
void MemoryBlock::setLittleEndian(bool little) { d().littleEndian = little; }

quint8 MemoryBlock::uint8(qsizetype offset) const
{
    check(offset, 1);
    return quint8(d().bytes.at(offset));
}

void MemoryBlock::setUInt8(qsizetype offset, quint8 value)
{
    check(offset, 1);
    d().bytes[offset] = char(value);
}

#define KX_MEMORYBLOCK_NUMBER(Type, getter, setter)                    \
    Type MemoryBlock::getter(qsizetype offset) const                   \
    {                                                                  \
        check(offset, sizeof(Type));                                   \
        return load<Type>(d().bytes, offset, d().littleEndian);        \
    }                                                                  \
    void MemoryBlock::setter(qsizetype offset, Type value)             \
    {                                                                  \
        check(offset, sizeof(Type));                                   \
        store<Type>(d().bytes, offset, value, d().littleEndian);       \
    }

KX_MEMORYBLOCK_NUMBER(quint16, uint16, setUInt16)
KX_MEMORYBLOCK_NUMBER(quint32, uint32, setUInt32)
KX_MEMORYBLOCK_NUMBER(quint64, uint64, setUInt64)
#undef KX_MEMORYBLOCK_NUMBER

// Floating-point numbers travel as the integers of their bits.
float MemoryBlock::singleValue(qsizetype offset) const { return std::bit_cast<float>(uint32(offset)); }
void MemoryBlock::setSingleValue(qsizetype offset, float value) { setUInt32(offset, std::bit_cast<quint32>(value)); }
double MemoryBlock::doubleValue(qsizetype offset) const { return std::bit_cast<double>(uint64(offset)); }
void MemoryBlock::setDoubleValue(qsizetype offset, double value) { setUInt64(offset, std::bit_cast<quint64>(value)); }

QByteArray MemoryBlock::bytes(qsizetype offset, qsizetype length) const
{
    check(offset, length);
    return d().bytes.mid(offset, length);
}

void MemoryBlock::setBytes(qsizetype offset, const QByteArray& bytes)
{
    check(offset, bytes.size());
    std::memcpy(d().bytes.data() + offset, bytes.constData(), size_t(bytes.size()));
}

QString MemoryBlock::stringValue(qsizetype offset, qsizetype length) const
{
    return QString::fromUtf8(bytes(offset, length));
}

QByteArray MemoryBlock::toByteArray() const
{
    return d().bytes;
}

} // namespace kx
