// Framework events. An event is a slot owned by the object that raises it
// (a window, control, menu item or the application), named as the framework
// names it. The object's owner attaches one handler at a time; a class that
// handles the event itself seals the slot in its constructor, so a handler
// attached later cannot silently take its place. Raising an event without a
// handler answers R{}.
//
// Every slot registers its name with its owner, which is how the framework
// answers "does this object handle the event called X?" for any class
// (isEventImplemented, letter case ignored). A few events have two names in
// the framework's history (Opening/Open, …); both find the same slot.
#pragma once

#include "platform/core/RuntimeException.h"

#include <QList>
#include <QString>

#include <functional>
#include <utility>

namespace kx::ui {

// Attaching to a sealed or occupied slot, or to a slot that does not exist.
class EventHandlerException : public kx::RuntimeException {
public:
    using RuntimeException::RuntimeException;
    QString className() const override { return QStringLiteral("EventHandlerException"); }
};

class EventSlot;

// The owner side: every object that raises events derives from this.
class EventSource {
public:
    EventSource() = default;
    EventSource(const EventSource&) = delete;
    EventSource& operator=(const EventSource&) = delete;
    virtual ~EventSource() = default;

    // Whether a handler is attached to, or the class itself handles, the event
    // of that name (or of its other name). Letter case is ignored.
    bool isEventImplemented(const QString& name) const;
    // The slot of that name (aliases and letter case as above), or nullptr.
    EventSlot* eventNamed(const QString& name) const;
    const QList<EventSlot*>& events() const { return m_events; }

private:
    friend class EventSlot;
    QList<EventSlot*> m_events;
};

// What every slot has, whatever its signature.
class EventSlot {
public:
    EventSlot(EventSource* owner, const char* name);
    EventSlot(const EventSlot&) = delete;
    EventSlot& operator=(const EventSlot&) = delete;
    virtual ~EventSlot() = default;

    const QString& name() const { return m_name; }
    bool isSealed() const { return m_sealed; }
    virtual bool isAttached() const = 0;
    bool isImplemented() const { return m_sealed || isAttached(); }

    // The class handles the event itself; later attaching throws.
    void seal() { m_sealed = true; }
    // Removes the owner's handler (none attached: nothing happens).
    virtual void detach() = 0;
    // Takes the handler of a slot of the same signature (a new member of a
    // control set gets member 0's); a slot of another signature is ignored.
    virtual void copyHandlerFrom(const EventSlot& other) = 0;

    // The framework's other name of an event ("Opening" for "Open"), or empty.
    static QString aliasOf(const QString& name);

protected:
    // Throws EventHandlerException when the slot is sealed or occupied.
    void checkAttachable() const;

private:
    QString m_name;
    bool m_sealed = false;
};

template <typename Signature>
class Event;

template <typename R, typename... Args>
class Event<R(Args...)> final : public EventSlot {
public:
    using Handler = std::function<R(Args...)>;

    Event(EventSource* owner, const char* name) : EventSlot(owner, name) {}

    void attach(Handler handler)
    {
        checkAttachable();
        m_handler = std::move(handler);
    }
    // A method of the handling object, as owners attach their handlers.
    template <typename Object, typename Method>
    void attach(Object* object, Method method)
    {
        attach([object, method](Args... args) -> R { return (object->*method)(std::forward<Args>(args)...); });
    }
    void detach() override { m_handler = nullptr; }
    void copyHandlerFrom(const EventSlot& other) override
    {
        if (const auto* same = dynamic_cast<const Event*>(&other); same && !isSealed())
            m_handler = same->m_handler;
    }
    bool isAttached() const override { return bool(m_handler); }

    R raise(Args... args) const
    {
        if (!m_handler)
            return R{};
        // A copy, so a handler may detach or replace itself while it runs.
        const Handler handler = m_handler;
        return handler(std::forward<Args>(args)...);
    }
    R operator()(Args... args) const { return raise(std::forward<Args>(args)...); }

private:
    Handler m_handler;
};

} // namespace kx::ui
