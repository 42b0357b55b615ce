// Expected<T>: a value or one reason it could not be made, shaped like
// std::expected so it can become an alias once the compiler ships it.
// Readers of outside data return it; a Boolean-and-reason boundary is built on top.
#pragma once

#include <QString>

#include <cassert>
#include <utility>
#include <variant>

namespace kx {

template <typename E>
class Unexpected {
public:
    explicit Unexpected(E error) : m_error(std::move(error)) {}
    const E& error() const& { return m_error; }
    E&& error() && { return std::move(m_error); }

private:
    E m_error;
};

template <typename E>
Unexpected(E) -> Unexpected<E>;

// The common case: a readable reason.
inline Unexpected<QString> unexpected(QString reason) { return Unexpected<QString>(std::move(reason)); }

template <typename T, typename E = QString>
class Expected {
public:
    Expected(const T& value) : m_state(std::in_place_index<0>, value) {}
    Expected(T&& value) : m_state(std::in_place_index<0>, std::move(value)) {}
    template <typename G>
    Expected(const Unexpected<G>& failure) : m_state(std::in_place_index<1>, failure.error()) {}
    template <typename G>
    Expected(Unexpected<G>&& failure) : m_state(std::in_place_index<1>, std::move(failure).error()) {}

    bool has_value() const { return m_state.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& value() & { assert(has_value()); return std::get<0>(m_state); }
    const T& value() const& { assert(has_value()); return std::get<0>(m_state); }
    T&& value() && { assert(has_value()); return std::get<0>(std::move(m_state)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const E& error() const { assert(!has_value()); return std::get<1>(m_state); }

    template <typename U>
    T value_or(U&& fallback) const& { return has_value() ? value() : T(std::forward<U>(fallback)); }

private:
    std::variant<T, E> m_state;
};

// For operations that produce nothing but can fail.
template <typename E>
class Expected<void, E> {
public:
    Expected() = default;
    template <typename G>
    Expected(const Unexpected<G>& failure) : m_error(failure.error()), m_failed(true) {}

    bool has_value() const { return !m_failed; }
    explicit operator bool() const { return has_value(); }
    const E& error() const { assert(m_failed); return m_error; }

private:
    E m_error{};
    bool m_failed = false;
};

} // namespace kx
