// A property-list array that changes in place. Every change is announced
// first through an event: a subclass that answers true refuses it, and then
// nothing changes. There is no event after a change, nor for the copies and
// the constructors. A failure raised by an event ends the change with nothing
// changed and travels on to the caller.
//
// A nil object, and indices at or beyond count(), raise kx::ns::Exception as
// the platform does; callers pass existing objects and check count() first.
#pragma once

#include "shared/kit/NSArray.h"

#include <QStringList>

namespace Foundation {

class NSDictionary;

class NSMutableArray : public NSArray {
public:
    explicit NSMutableArray(kx::ns::Object* handle = nullptr, bool retain = true);

    // Elements converted by NSMutableDictionary::toRadoValue: mutable
    // containers come back as mutable wrappers of the same objects.
    kx::Variant objectAtIndex(std::int64_t index) const override;
    virtual void removeObjectAtIndex(std::uint64_t index);
    // A new wrapper of an immutable shallow copy.
    virtual std::shared_ptr<NSArray> copy() const;
    virtual void addObject(kx::ns::Object* object);
    virtual void replaceObjectAtIndex(std::uint64_t index, kx::ns::Object* object);

    static std::shared_ptr<NSMutableArray> createWithCapacity(std::uint64_t capacity);
    // An array read from a property-list file, mutable at every depth, or null
    // with `error` emptied. A none file raises kx::NilObjectException.
    static std::shared_ptr<NSMutableArray> createWithFile(const kx::FileItem& file, QString& error);

    // The mutable array wrapper a converted value holds, or null.
    static std::shared_ptr<NSMutableArray> fromVariant(const kx::Variant& value);

    // Whether this object's class handles the named event ("cancelAdd", …).
    bool IsEventImplemented(const QString& eventName) const;

protected:
    // Events; true refuses the change.
    virtual bool cancelRemove(std::uint64_t index);
    virtual bool cancelAdd(kx::ns::Object* object);
    virtual bool cancelReplace(std::uint64_t index, kx::ns::Object* object);
    // The events a subclass handles, by name; it lists those it overrides.
    virtual QStringList implementedEvents() const { return {}; }
};

} // namespace Foundation
