// NSData and NSMutableData: a byte buffer.
#pragma once

#include "platform/foundation/Object.h"

#include <QByteArray>

namespace kx::ns {

// Holds the bytes by value; the private constructor leaves make and makeMutable as the way in, and
// they differ only in the class object they pass.
class Data : public Object {
public:
    static Ref<Data> make(const QByteArray& bytes = {});
    static Ref<Data> makeMutable(const QByteArray& bytes = {});

    // Refers to the live buffer, so later setData and append calls show through it.
    const QByteArray& bytes() const { return m_bytes; }
    qsizetype length() const { return m_bytes.size(); }
    // Mutable data only.
    void setData(const QByteArray& bytes);
    void append(const QByteArray& bytes);

    bool isEqual(const Object* other) const override;
    QString description() const override;
    Ref<Object> copy() const override;
    // Makes a separate buffer even when this one is already mutable.
    Ref<Object> mutableCopy() const override { return makeMutable(m_bytes); }

private:
    Data(const Class* cls, QByteArray bytes) : Object(cls), m_bytes(std::move(bytes)) {}
    QByteArray m_bytes;
};

} // namespace kx::ns
