// The value a script returns: text, a list of values, a number or Boolean, or
// nothing. Lists count their items from 1, as the platform's descriptors do.
#pragma once

#include "shared/bridge/OSObject.h"

#include <QString>

#include <memory>

namespace Foundation {

class NSAppleEventDescriptor : public OSObject {
public:
    using OSObject::OSObject;

    // Always a wrapper; it holds nothing when the list has no such item.
    std::unique_ptr<NSAppleEventDescriptor> descriptorAtIndex(std::int64_t index) const;
    QString stringValue() const;
    // Four characters: "utxt" text, "list", "bool", "long" integer, "doub" real, "null".
    QString descriptorType() const;
    bool booleanValue() const;
    std::int32_t int32Value() const;
    std::int64_t numberOfItems() const;
};

} // namespace Foundation
