/*
 * Builds strings whose class object alone tells mutable from immutable, and throws on a change to
 * an immutable one before its text is touched.
 */
#include "platform/foundation/String.h"

#include "platform/foundation/Exception.h"

namespace kx::ns {

Ref<String> String::make(const QString& text)
{
    return Ref<String>::adopt(new String(Class::NSString(), text));
}

Ref<String> String::makeMutable(const QString& text)
{
    return Ref<String>::adopt(new String(Class::NSMutableString(), text));
}

void String::setString(const QString& text)
{
    if (!isMutable())
        throw Exception::immutable("-[NSString setString:]");
    m_value = text;
}

void String::append(const QString& text)
{
    if (!isMutable())
        throw Exception::immutable("-[NSString appendString:]");
    m_value += text;
}

bool String::isEqual(const Object* other) const
{
    // The cast gives null for null or another type, so both compare unequal. Mutability is not
    // compared.
    const auto* string = dynamic_cast<const String*>(other);
    return string && string->m_value == m_value;
}

Ref<Object> String::copy() const
{
    // A mutable string is copied into a new immutable one, which later appends do not reach.
    return isMutable() ? Ref<Object>(make(m_value)) : Object::copy();
}

} // namespace kx::ns
