// A reference that does not keep its object alive: value() is the object while
// something else owns it, and none once it is gone. Back-links from an owned
// object to its owner use it, so no ownership cycle forms.
#pragma once

#include <memory>

namespace kx {

template <typename T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(const std::shared_ptr<T>& object) : m_object(object) {}

    std::shared_ptr<T> value() const { return m_object.lock(); }
    bool isAlive() const { return !m_object.expired(); }

private:
    std::weak_ptr<T> m_object;
};

} // namespace kx
