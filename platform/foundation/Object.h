// The base of every Foundation object: a class object, an atomic reference
// count that tests can read, content equality and copying. Objects are made
// by their classes' factories and live as long as someone holds a reference.
#pragma once

#include "platform/foundation/Class.h"
#include "platform/foundation/Ref.h"

#include <QString>

#include <atomic>
#include <cstdint>

namespace kx::ns {

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    void retain() const { m_references.fetch_add(1, std::memory_order_relaxed); }
    void release() const
    {
        if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int retainCount() const { return m_references.load(std::memory_order_relaxed); }

    const Class* objectClass() const { return m_class; }
    QString className() const { return m_class->name(); }
    bool isKindOfClass(const Class* cls) const { return m_class->isSubclassOf(cls); }
    bool isMemberOfClass(const Class* cls) const { return m_class == cls; }
    // Mutable strings, data, arrays and dictionaries answer true.
    bool isMutable() const;

    // Content equality (NSObject's is identity).
    virtual bool isEqual(const Object* other) const { return other == this; }
    virtual QString description() const;
    // An immutable object answers itself; a mutable one an immutable shallow copy.
    virtual Ref<Object> copy() const;
    // A shallow mutable copy; nil for objects that have no mutable kind.
    virtual Ref<Object> mutableCopy() const { return nullptr; }

    static Ref<Object> make() { return Ref<Object>::adopt(new Object(Class::NSObject())); }

protected:
    explicit Object(const Class* cls) : m_class(cls) {}
    virtual ~Object() = default;

private:
    const Class* m_class;
    mutable std::atomic<int> m_references{1};
};

// Native handles: an object pointer carried as a 64-bit integer, 0 for nil.
inline std::uint64_t handleOf(const Object* object) { return reinterpret_cast<std::uintptr_t>(object); }
inline Object* objectOfHandle(std::uint64_t handle) { return reinterpret_cast<Object*>(static_cast<std::uintptr_t>(handle)); }

} // namespace kx::ns
