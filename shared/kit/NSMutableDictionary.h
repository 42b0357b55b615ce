// A property-list dictionary that changes in place. Every change is announced
// first through an event: a subclass that answers true refuses it, and then
// nothing changes. There is no event after a change, nor for the copies and
// the constructors. A failure raised by an event ends the change with nothing
// changed and travels on to the caller.
//
// Nested containers are shared, not copied: objectForKey hands out the object
// in the tree, so a wrapper built on it (retained) changes the tree itself.
#pragma once

#include "shared/kit/NSDictionary.h"

#include <QStringList>

namespace Foundation {

class NSMutableDictionary : public NSDictionary {
public:
    explicit NSMutableDictionary(kx::ns::Object* handle = nullptr, bool retain = true);

    kx::Variant value(const QString& key) const override;
    // Stores `object` (retained by the dictionary) under `key`. A nil object
    // changes nothing and raises no event.
    virtual void value(const QString& key, kx::ns::Object* object);
    virtual void remove(const QString& key);
    // A new wrapper of an immutable shallow copy.
    virtual std::shared_ptr<NSDictionary> copy() const;
    // A deep copy through the XML property-list form: every nested container
    // and leaf is new and mutable. Null with `error` set when the dictionary
    // holds something a property list cannot.
    virtual std::shared_ptr<NSMutableDictionary> clone(QString& error) const;
    // Entries of `other` replace equal keys. No other raises kx::NilObjectException.
    virtual void mergeIn(const NSDictionary* other);
    virtual void removeAll();

    static std::shared_ptr<NSMutableDictionary> createWithCapacity(std::uint64_t capacity);
    // A dictionary read from a property-list file, mutable at every depth, or
    // null (no reason is given). A none file raises kx::NilObjectException.
    static std::shared_ptr<NSMutableDictionary> createWithFile(const kx::FileItem& file);
    // As above; on failure `reason` holds the reader's reason (the parse
    // error with its place, or the system's word on the file).
    static std::shared_ptr<NSMutableDictionary> createWithFile(const kx::FileItem& file, QString& reason);

    // A native object as a value for reading: dictionaries and arrays become
    // wrappers of the very same objects (mutable wrappers for mutable ones),
    // other objects the program's values (Tarnkit::RadoValue), and what has no
    // value a plain OSObject wrapper. Nil gives nil.
    static kx::Variant toRadoValue(kx::ns::Object* object);

    // The mutable dictionary wrapper a converted value holds, or null.
    static std::shared_ptr<NSMutableDictionary> fromVariant(const kx::Variant& value);

    // Whether this object's class handles the named event ("cancelRemove", …).
    bool IsEventImplemented(const QString& eventName) const;

protected:
    // Events; true refuses the change. `cancelRemove` gets an empty key from removeAll.
    virtual bool cancelRemove(const QString& key);
    virtual bool cancelValueSet(const QString& key, kx::ns::Object* value);
    virtual bool cancelMergeIn(const NSDictionary& other);
    // The events a subclass handles, by name; it lists those it overrides.
    virtual QStringList implementedEvents() const { return {}; }
};

} // namespace Foundation
