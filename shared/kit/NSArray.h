// A property-list array held through OSObject: indexed reads, conversion of
// its elements and loading from a property-list file. NSMutableArray adds the
// changes.
//
// Indices at or beyond count() raise kx::ns::Exception (NSRangeException), as
// the platform does; callers check count() first.
#pragma once

#include "shared/bridge/OSObject.h"

#include "platform/core/FileItem.h"
#include "platform/core/Variant.h"
#include "platform/foundation/Array.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace Foundation {

class NSMutableArray;

class NSArray : public OSObject {
public:
    explicit NSArray(kx::ns::Object* handle = nullptr, bool retain = true);

    virtual std::uint64_t count() const;
    // The element's text; empty for an element that is not a string.
    virtual QString stringAtIndex(std::int64_t index) const;
    // Dictionaries and arrays (of either kind) as NSDictionary and NSArray
    // wrappers of the same objects, other elements as the program's values.
    virtual kx::Variant objectAtIndex(std::int64_t index) const;
    // A shallow mutable copy: the elements are shared.
    virtual std::shared_ptr<NSMutableArray> mutableCopy() const;
    // The first element equal to `object`, or kx::ns::kNotFound.
    virtual std::uint64_t indexOfObject(const kx::ns::Object* object) const;
    // The first string element equal to `text` ignoring letter case, or -1.
    virtual std::int64_t indexOfString(const QString& text) const;

    // An immutable array read from a property-list file, or null with `error`
    // emptied (the reader gives no reason). A none file raises kx::NilObjectException.
    static std::shared_ptr<NSArray> createWithFile(const kx::FileItem& file, QString& error);

    // The array wrapper a converted value holds (of either class), or null.
    static std::shared_ptr<NSArray> fromVariant(const kx::Variant& value);

    // The native array; nil when the wrapper is empty or holds something else.
    kx::ns::Array* nativeArray() const;

protected:
    // The element itself; raises for a bad index.
    kx::ns::Object* element(std::int64_t index) const;
};

} // namespace Foundation
