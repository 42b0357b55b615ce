#include "platform/foundation/Array.h"

#include "platform/foundation/Exception.h"

namespace kx::ns {

Array::Array(const Class* cls, QList<Ref<Object>> objects) : Object(cls), m_objects(std::move(objects))
{
    for (const auto& object : m_objects) {
        if (!object)
            throw Exception::nilArgument("-[NSArray initWithObjects:]");
    }
}

Ref<Array> Array::make(QList<Ref<Object>> objects)
{
    return Ref<Array>::adopt(new Array(Class::NSArray(), std::move(objects)));
}

Ref<Array> Array::makeMutable(QList<Ref<Object>> objects)
{
    return Ref<Array>::adopt(new Array(Class::NSMutableArray(), std::move(objects)));
}

void Array::requireMutable(const char* method) const
{
    if (!isMutable())
        throw Exception::immutable(method);
}

Ref<Object> Array::objectAtIndex(std::uint64_t index) const
{
    if (index >= count())
        throw Exception::range("-[NSArray objectAtIndex:]", index, count());
    return m_objects.at(static_cast<qsizetype>(index));
}

std::uint64_t Array::indexOfObject(const Object* object) const
{
    if (!object)
        return kNotFound;
    for (qsizetype i = 0; i < m_objects.size(); ++i) {
        if (m_objects.at(i).get() == object || m_objects.at(i)->isEqual(object))
            return static_cast<std::uint64_t>(i);
    }
    return kNotFound;
}

std::uint64_t Array::indexOfObjectIdenticalTo(const Object* object) const
{
    for (qsizetype i = 0; i < m_objects.size(); ++i) {
        if (m_objects.at(i).get() == object)
            return static_cast<std::uint64_t>(i);
    }
    return kNotFound;
}

void Array::addObject(const Ref<Object>& object)
{
    requireMutable("-[NSArray addObject:]");
    if (!object)
        throw Exception::nilArgument("-[NSMutableArray addObject:]");
    m_objects.append(object);
}

void Array::insertObject(const Ref<Object>& object, std::uint64_t index)
{
    requireMutable("-[NSArray insertObject:atIndex:]");
    if (!object)
        throw Exception::nilArgument("-[NSMutableArray insertObject:atIndex:]");
    if (index > count())
        throw Exception::range("-[NSMutableArray insertObject:atIndex:]", index, count());
    m_objects.insert(static_cast<qsizetype>(index), object);
}

void Array::removeObjectAtIndex(std::uint64_t index)
{
    requireMutable("-[NSArray removeObjectAtIndex:]");
    if (index >= count())
        throw Exception::range("-[NSMutableArray removeObjectAtIndex:]", index, count());
    m_objects.removeAt(static_cast<qsizetype>(index));
}

void Array::replaceObjectAtIndex(std::uint64_t index, const Ref<Object>& object)
{
    requireMutable("-[NSArray replaceObjectAtIndex:withObject:]");
    if (!object)
        throw Exception::nilArgument("-[NSMutableArray replaceObjectAtIndex:withObject:]");
    if (index >= count())
        throw Exception::range("-[NSMutableArray replaceObjectAtIndex:withObject:]", index, count());
    m_objects[static_cast<qsizetype>(index)] = object;
}

void Array::removeAllObjects()
{
    requireMutable("-[NSArray removeAllObjects]");
    m_objects.clear();
}

bool Array::isEqual(const Object* other) const
{
    if (other == this)
        return true;
    const auto* array = dynamic_cast<const Array*>(other);
    if (!array || array->m_objects.size() != m_objects.size())
        return false;
    for (qsizetype i = 0; i < m_objects.size(); ++i) {
        if (!m_objects.at(i)->isEqual(array->m_objects.at(i).get()))
            return false;
    }
    return true;
}

QString Array::description() const
{
    QStringList parts;
    for (const auto& object : m_objects)
        parts.append(object->description());
    return QStringLiteral("(") + parts.join(QStringLiteral(", ")) + QStringLiteral(")");
}

Ref<Object> Array::copy() const
{
    return isMutable() ? Ref<Object>(make(m_objects)) : Object::copy();
}

} // namespace kx::ns
