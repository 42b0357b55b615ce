// The registry that turns a native object handle, as a run-time method gets
// it, back into the program object that registered for it. Program objects
// are held weakly, so a callback that comes after its object has gone finds
// none. Entries stay in registration order; the search is a plain scan with
// a one-entry cache (lastItem) for bursts of callbacks about one handle.
//
// Removing the entry that lastItem holds clears lastItem, so a removed
// registration is never answered from the cache.
#pragma once

#include "app/core/appkit/RadoWeakRef.h"

#include <QList>

#include <cstdint>
#include <memory>
#include <optional>

class NSObjectToRadoMap {
public:
    struct Entry {
        std::int64_t handle = 0;
        // None when the registering caller passed none.
        std::shared_ptr<RadoWeakRef> reference;
    };

    NSObjectToRadoMap() = default;
    virtual ~NSObjectToRadoMap() = default;

    virtual void register_(std::int64_t handle, std::shared_ptr<RadoWeakRef> reference);
    virtual void unregister(std::int64_t handle);
    // The first entry's reference for the handle (whether or not its object
    // still lives), or none.
    virtual std::shared_ptr<RadoWeakRef> lookup(std::int64_t handle);
    // The handle of the first entry whose object is this one, 0 when none.
    virtual std::int64_t reverseLookup(const void* object);
    // Removes every entry of the reference's object, and every entry whose
    // object has gone. The reference must not be none.
    virtual void unregisterViaWeakRef(const std::shared_ptr<RadoWeakRef>& reference);

    const QList<Entry>& map() const { return m_map; }
    // The entry most recently found by a scan; clients may test it themselves.
    const std::optional<Entry>& lastItem() const { return m_lastItem; }

    // What a callback does to find its object: lastItem when it matches and
    // lives, else lookup; none when no live object is registered.
    std::shared_ptr<RadoWeakRef> find(std::int64_t handle);

private:
    void removeAt(qsizetype index);

    QList<Entry> m_map;
    std::optional<Entry> m_lastItem;
};
