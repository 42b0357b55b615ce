/*
 * Supplies the defaults that subclasses inherit: mutability judged by the class chain, a
 * description of class name and hexadecimal address, and a copy that is the object itself.
 */
#include "platform/foundation/Object.h"

namespace kx::ns {

bool Object::isMutable() const
{
    return isKindOfClass(Class::NSMutableString()) || isKindOfClass(Class::NSMutableData())
        || isKindOfClass(Class::NSMutableArray()) || isKindOfClass(Class::NSMutableDictionary());
}

QString Object::description() const
{
    return QStringLiteral("<%1: 0x%2>").arg(className()).arg(handleOf(this), 0, 16);
}

Ref<Object> Object::copy() const
{
    return Ref<Object>(const_cast<Object*>(this));
}

} // namespace kx::ns
