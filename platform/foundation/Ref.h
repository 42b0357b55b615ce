// Ref<T>: an owning handle on a reference-counted Foundation object. Copying a
// Ref shares the object (one more reference), never the contents; this is what
// lets a document section and the loaded settings tree hold one dictionary.
// New objects start with one reference, which their factory adopts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace kx::ns {

template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    // Takes a new reference on a borrowed object.
    Ref(T* object) : m_object(object) { if (m_object) m_object->retain(); }
    Ref(const Ref& other) : Ref(other.m_object) {}
    Ref(Ref&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(Ref<U>&& other) noexcept : m_object(other.leak()) {}
    ~Ref() { if (m_object) m_object->release(); }

    Ref& operator=(Ref other) noexcept { std::swap(m_object, other.m_object); return *this; }

    // Takes over a reference the caller already owns (no retain).
    static Ref adopt(T* object) { Ref ref; ref.m_object = object; return ref; }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    // Gives up the reference without releasing it; the caller now owns it.
    T* leak() { return std::exchange(m_object, nullptr); }

    friend bool operator==(const Ref& a, const Ref& b) { return a.m_object == b.m_object; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.m_object == nullptr; }

private:
    T* m_object = nullptr;
};

// A checked down-cast by C++ type; nil when the object is of another kind.
template <typename T, typename U>
Ref<T> refCast(const Ref<U>& object)
{
    return Ref<T>(dynamic_cast<T*>(object.get()));
}

template <typename T, typename U>
T* objectCast(U* object)
{
    return dynamic_cast<T*>(object);
}

} // namespace kx::ns
