/*
 * Keeps a list of handle and weak-reference pairs and searches it in both directions, from handle
 * to object and back. A scan that hits copies its entry into m_lastItem, which later searches try
 * first, and removals go through removeAt so that this copy does not outlive its entry. Nothing
 * here locks, and even a lookup writes the cache, so callers must keep concurrent calls apart
 * themselves.
 */
#include "app/core/appkit/NSObjectToRadoMap.h"

#include "shared/kit/Log.h"

void NSObjectToRadoMap::register_(std::int64_t handle, std::shared_ptr<RadoWeakRef> reference)
{
    if (handle == 0) {
        Tarnkit::log(QStringLiteral("NSObjectToRadoMap.register failed to register delegate for object as it's ID is nil"));
        return;
    }
    // Duplicates are appended, not merged: with A and then B under one handle, an uncached lookup
    // finds A, while unregister removes B first.
    m_map.append(Entry{handle, std::move(reference)});
}

void NSObjectToRadoMap::unregister(std::int64_t handle)
{
    for (qsizetype i = m_map.size() - 1; i >= 0; --i) {
        if (m_map[i].handle == handle) {
            removeAt(i);
            return;
        }
    }
    Tarnkit::log(QStringLiteral("NSObjectToRadoMap.unregister No RadoObject was found for NSObject(") + QString::number(handle)
                 + QLatin1Char(')'));
}

std::shared_ptr<RadoWeakRef> NSObjectToRadoMap::lookup(std::int64_t handle)
{
    if (m_lastItem && m_lastItem->handle == handle && m_lastItem->reference && m_lastItem->reference->isAlive())
        return m_lastItem->reference;
    for (const Entry& entry : m_map) {
        if (entry.handle == handle) {
            m_lastItem = entry;
            return entry.reference;
        }
    }
    return nullptr;
}

std::int64_t NSObjectToRadoMap::reverseLookup(const void* object)
{
    if (object) {
        if (m_lastItem && m_lastItem->reference && m_lastItem->reference->value() == object)
            return m_lastItem->handle;
        for (const Entry& entry : m_map) {
            if (entry.reference && entry.reference->value() == object) {
                m_lastItem = entry;
                return entry.handle;
            }
        }
    }
    Tarnkit::log(QStringLiteral("NSObjectToRadoMap.reverseLookup No NSObject was found for RadoObject"));
    return 0;
}

void NSObjectToRadoMap::unregisterViaWeakRef(const std::shared_ptr<RadoWeakRef>& reference)
{
    // When this is null, the last comparison below is skipped, so just dead entries and those
    // sharing this very reference go.
    const void* object = reference ? reference->value() : nullptr;
    // Backwards, so that removing index i does not shift entries still to be visited.
    for (qsizetype i = m_map.size() - 1; i >= 0; --i) {
        const std::shared_ptr<RadoWeakRef>& held = m_map[i].reference;
        const bool gone = !held || !held->isAlive();
        if (gone || held == reference || (object && held->value() == object))
            removeAt(i);
    }
}

std::shared_ptr<RadoWeakRef> NSObjectToRadoMap::find(std::int64_t handle)
{
    std::shared_ptr<RadoWeakRef> reference;
    if (m_lastItem && m_lastItem->handle == handle)
        reference = m_lastItem->reference;
    if (!reference || !reference->isAlive())
        reference = lookup(handle);
    // Tested again because lookup may return an entry whose object has gone.
    if (!reference || !reference->isAlive())
        return nullptr;
    return reference;
}

void NSObjectToRadoMap::removeAt(qsizetype index)
{
    // This refers into the list, so the cache must be compared before the list entry is removed.
    const Entry& entry = m_map[index];
    // The cache must not answer for a registration that is gone.
    if (m_lastItem && m_lastItem->handle == entry.handle && m_lastItem->reference == entry.reference)
        m_lastItem.reset();
    m_map.removeAt(index);
}
