#include "shared/bridge/gui/NSAppleEventDescriptor.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"

namespace Foundation {

std::unique_ptr<NSAppleEventDescriptor> NSAppleEventDescriptor::descriptorAtIndex(std::int64_t index) const
{
    const auto* list = kx::ns::objectCast<const kx::ns::Array>(Handle());
    if (!list || index < 1 || std::uint64_t(index) > list->count())
        return std::make_unique<NSAppleEventDescriptor>();
    return std::make_unique<NSAppleEventDescriptor>(list->objectAtIndex(std::uint64_t(index - 1)).get(), true);
}

QString NSAppleEventDescriptor::stringValue() const
{
    if (const auto* text = kx::ns::objectCast<const kx::ns::String>(Handle()))
        return text->value();
    if (const auto* number = kx::ns::objectCast<const kx::ns::Number>(Handle()))
        return number->isBoolean() ? (number->boolValue() ? QStringLiteral("true") : QStringLiteral("false"))
                                   : number->description();
    return {};
}

QString NSAppleEventDescriptor::descriptorType() const
{
    const kx::ns::Object* value = Handle();
    if (!value)
        return QStringLiteral("null");
    if (kx::ns::objectCast<const kx::ns::String>(value))
        return QStringLiteral("utxt");
    if (kx::ns::objectCast<const kx::ns::Array>(value))
        return QStringLiteral("list");
    if (const auto* number = kx::ns::objectCast<const kx::ns::Number>(value)) {
        if (number->isBoolean())
            return QStringLiteral("bool");
        return number->isFloatingPoint() ? QStringLiteral("doub") : QStringLiteral("long");
    }
    return QStringLiteral("null");
}

bool NSAppleEventDescriptor::booleanValue() const
{
    if (const auto* number = kx::ns::objectCast<const kx::ns::Number>(Handle()))
        return number->boolValue();
    if (const auto* text = kx::ns::objectCast<const kx::ns::String>(Handle()))
        return text->value() == QLatin1String("true");
    return false;
}

std::int32_t NSAppleEventDescriptor::int32Value() const
{
    if (const auto* number = kx::ns::objectCast<const kx::ns::Number>(Handle()))
        return number->intValue();
    if (const auto* text = kx::ns::objectCast<const kx::ns::String>(Handle()))
        return text->value().trimmed().toInt();
    return 0;
}

std::int64_t NSAppleEventDescriptor::numberOfItems() const
{
    if (const auto* list = kx::ns::objectCast<const kx::ns::Array>(Handle()))
        return std::int64_t(list->count());
    return Handle() ? 1 : 0;
}

} // namespace Foundation
