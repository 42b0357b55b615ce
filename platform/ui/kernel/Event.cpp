/*
 * Registers event slots with their owner and finds them again by name. A slot adds itself to the
 * owner's list when it is built; a lookup walks that list in order and returns the first slot
 * whose lower-cased name equals the wanted name or its alias.
 */
#include "platform/ui/kernel/Event.h"

#include <QHash>

namespace kx::ui {

namespace {

// Names the framework gave the same event over time; both find one slot.
const QHash<QString, QString>& aliases()
{
    // Built once, on first use. Keys and values are all lower case, so a name must be lower-cased
    // before it is looked up.
    static const QHash<QString, QString> table = [] {
        const std::pair<const char*, const char*> pairs[] = {
            {"opening", "open"},          {"closing", "close"},           {"pressed", "action"},
            {"textchanged", "textchange"}, {"selectionchanged", "change"},
        };
        QHash<QString, QString> map;
        for (const auto& [a, b] : pairs) {
            map.insert(QString::fromLatin1(a), QString::fromLatin1(b));
            map.insert(QString::fromLatin1(b), QString::fromLatin1(a));
        }
        return map;
    }();
    return table;
}

} // namespace

EventSlot::EventSlot(EventSource* owner, const char* name) : m_name(QString::fromLatin1(name))
{
    // The list holds plain pointers and does not own the slots. Without an owner the slot works
    // but cannot be found by name.
    if (owner)
        owner->m_events.append(this);
}

QString EventSlot::aliasOf(const QString& name)
{
    return aliases().value(name.toLower());
}

void EventSlot::checkAttachable() const
{
    if (m_sealed)
        throw EventHandlerException(QStringLiteral("The event %1 is handled by its class and cannot take a handler").arg(m_name));
    if (isAttached())
        throw EventHandlerException(QStringLiteral("The event %1 already has a handler").arg(m_name));
}

EventSlot* EventSource::eventNamed(const QString& name) const
{
    const QString wanted = name.toLower();
    const QString other = EventSlot::aliasOf(wanted);
    for (EventSlot* slot : m_events) {
        const QString own = slot->name().toLower();
        if (own == wanted || (!other.isEmpty() && own == other))
            return slot;
    }
    return nullptr;
}

bool EventSource::isEventImplemented(const QString& name) const
{
    const EventSlot* slot = eventNamed(name);
    return slot && slot->isImplemented();
}

} // namespace kx::ui
