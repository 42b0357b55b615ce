/*
 * Builds byte buffers whose class object, chosen at creation, decides whether they may change:
 * both writers check this before touching the bytes and throw otherwise. Equality compares the
 * bytes alone, so mutable and immutable data with the same contents are equal.
 */
#include "platform/foundation/Data.h"

#include "platform/foundation/Exception.h"

namespace kx::ns {

Ref<Data> Data::make(const QByteArray& bytes)
{
    return Ref<Data>::adopt(new Data(Class::NSData(), bytes));
}

Ref<Data> Data::makeMutable(const QByteArray& bytes)
{
    return Ref<Data>::adopt(new Data(Class::NSMutableData(), bytes));
}

void Data::setData(const QByteArray& bytes)
{
    if (!isMutable())
        throw Exception::immutable("-[NSData setData:]");
    m_bytes = bytes;
}

void Data::append(const QByteArray& bytes)
{
    if (!isMutable())
        throw Exception::immutable("-[NSData appendData:]");
    m_bytes += bytes;
}

bool Data::isEqual(const Object* other) const
{
    const auto* data = dynamic_cast<const Data*>(other);
    return data && data->m_bytes == m_bytes;
}

QString Data::description() const
{
    // At most 32 bytes are shown, but the length is the full one: bytes 01 02 ff give {length = 3,
    // bytes = 0x0102ff}.
    return QStringLiteral("{length = %1, bytes = 0x%2}").arg(m_bytes.size()).arg(QString::fromLatin1(m_bytes.left(32).toHex()));
}

Ref<Object> Data::copy() const
{
    return isMutable() ? Ref<Object>(make(m_bytes)) : Object::copy();
}

} // namespace kx::ns
