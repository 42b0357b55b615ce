// NSArray and NSMutableArray: an ordered list of objects held by reference.
// Elements are shared, never copied: adding an array to another puts that very
// array inside, so a change made through either handle is seen through both.
#pragma once

#include "platform/foundation/Object.h"

#include <QList>

#include <cstdint>
#include <limits>

namespace kx::ns {

// What indexOfObject answers when nothing matches (larger than any index).
inline constexpr std::uint64_t kNotFound = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

class Array : public Object {
public:
    static Ref<Array> make(QList<Ref<Object>> objects = {});
    static Ref<Array> makeMutable(QList<Ref<Object>> objects = {});

    std::uint64_t count() const { return static_cast<std::uint64_t>(m_objects.size()); }
    // Raises NSRangeException beyond the end.
    Ref<Object> objectAtIndex(std::uint64_t index) const;
    Ref<Object> firstObject() const { return m_objects.isEmpty() ? nullptr : m_objects.first(); }
    Ref<Object> lastObject() const { return m_objects.isEmpty() ? nullptr : m_objects.last(); }
    const QList<Ref<Object>>& objects() const { return m_objects; }
    // First element equal by content, or kNotFound.
    std::uint64_t indexOfObject(const Object* object) const;
    // First element that is this very object, or kNotFound.
    std::uint64_t indexOfObjectIdenticalTo(const Object* object) const;
    bool containsObject(const Object* object) const { return indexOfObject(object) != kNotFound; }

    // Mutable arrays only; nil objects and bad indices raise, as Foundation does.
    void addObject(const Ref<Object>& object);
    void insertObject(const Ref<Object>& object, std::uint64_t index);
    void removeObjectAtIndex(std::uint64_t index);
    void replaceObjectAtIndex(std::uint64_t index, const Ref<Object>& object);
    void removeAllObjects();

    bool isEqual(const Object* other) const override;
    QString description() const override;
    Ref<Object> copy() const override;
    Ref<Object> mutableCopy() const override { return makeMutable(m_objects); }

private:
    Array(const Class* cls, QList<Ref<Object>> objects);
    void requireMutable(const char* method) const;

    QList<Ref<Object>> m_objects;
};

} // namespace kx::ns
