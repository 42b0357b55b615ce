// A weak reference to a program object, made once per registration: it
// yields the object while the object lives and none afterwards, and never
// keeps it alive. Two references made for one object are two references
// (compared as objects), yet they yield the same object (compared by
// identity through value()).
//
// The object is held through its lifetime token (a std::weak_ptr, as windows'
// and controls' guard() give) or, for a QObject, a QPointer. The reference
// remembers the type it was made for, so valueAs<T>() answers none for any
// other type instead of a wrong cast.
#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <typeindex>
#include <typeinfo>

class RadoWeakRef {
public:
    template <typename T>
    static std::shared_ptr<RadoWeakRef> to(const std::weak_ptr<T>& object)
    {
        auto ref = std::shared_ptr<RadoWeakRef>(new RadoWeakRef(typeid(T)));
        if (auto alive = object.lock())
            ref->m_object = std::shared_ptr<void>(alive, const_cast<void*>(static_cast<const void*>(alive.get())));
        return ref;
    }
    template <typename T>
    static std::shared_ptr<RadoWeakRef> to(const std::shared_ptr<T>& object)
    {
        return to(std::weak_ptr<T>(object));
    }
    static std::shared_ptr<RadoWeakRef> to(QObject* object)
    {
        auto ref = std::shared_ptr<RadoWeakRef>(new RadoWeakRef(typeid(QObject)));
        ref->m_qobject = object;
        ref->m_isQObject = true;
        return ref;
    }

    // The object while it lives, else nullptr; compared by identity.
    const void* value() const
    {
        if (m_isQObject)
            return static_cast<const void*>(m_qobject.data());
        return m_object.lock().get();
    }
    bool isAlive() const { return value() != nullptr; }

    // The object as the type the reference was made for; none for another type.
    template <typename T>
    T* valueAs() const
    {
        if (std::type_index(typeid(T)) != m_type)
            return nullptr;
        return static_cast<T*>(const_cast<void*>(value()));
    }

private:
    explicit RadoWeakRef(const std::type_info& type) : m_type(type) {}

    std::type_index m_type;
    std::weak_ptr<void> m_object;
    QPointer<QObject> m_qobject;
    bool m_isQObject = false;
};
