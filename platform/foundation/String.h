// NSString and NSMutableString: one C++ class whose class object says which.
#pragma once

#include "platform/foundation/Object.h"

namespace kx::ns {

class String : public Object {
public:
    static Ref<String> make(const QString& text = {});
    static Ref<String> makeMutable(const QString& text = {});

    const QString& value() const { return m_value; }
    qsizetype length() const { return m_value.size(); }
    // Mutable strings only.
    void setString(const QString& text);
    void append(const QString& text);

    bool isEqual(const Object* other) const override;
    QString description() const override { return m_value; }
    Ref<Object> copy() const override;
    Ref<Object> mutableCopy() const override { return makeMutable(m_value); }

private:
    String(const Class* cls, QString value) : Object(cls), m_value(std::move(value)) {}
    QString m_value;
};

} // namespace kx::ns
