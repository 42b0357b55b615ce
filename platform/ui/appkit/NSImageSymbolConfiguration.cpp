/*
 * Gives the message runtime a class whose objects carry a symbol's point size and weight.
 * Installing registers the class on first use through objectClass() and adds the factory message
 * to its metaclass. The objects have no setters, so one configuration can serve several images
 * unchanged.
 */
#include "platform/ui/appkit/NSImageSymbolConfiguration.h"

#include "platform/foundation/Runtime.h"

namespace kx::ui::appkit {

NSImageSymbolConfiguration::NSImageSymbolConfiguration(double pointSize, double weight)
    : NativeObject(objectClass()), m_pointSize(pointSize), m_weight(weight)
{
}

const kx::ns::Class* NSImageSymbolConfiguration::objectClass()
{
    static const kx::ns::Class* const cls =
        kx::ns::Class::registerClass(QStringLiteral("NSImageSymbolConfiguration"), kx::ns::Class::NSObject());
    return cls;
}

kx::ns::Ref<NSImageSymbolConfiguration> NSImageSymbolConfiguration::make(double pointSize, double weight)
{
    return kx::ns::Ref<NSImageSymbolConfiguration>::adopt(new NSImageSymbolConfiguration(pointSize, weight));
}

QString NSImageSymbolConfiguration::description() const
{
    return QStringLiteral("<NSImageSymbolConfiguration pointSize=%1 weight=%2>").arg(m_pointSize).arg(m_weight);
}

NSImageSymbolConfiguration* symbolConfigurationFromValue(const QVariant& value)
{
    return dynamic_cast<NSImageSymbolConfiguration*>(kx::ns::objectFromValue(value));
}

void installSymbolConfigurationMessages()
{
    static const bool installed = [] {
        const kx::ns::Class* meta = NSImageSymbolConfiguration::objectClass()->metaclass();
        meta->addMethod("configurationWithPointSize:weight:", [](kx::ns::Handle, const QByteArray&, const QVariantList& a) -> QVariant {
            // leak() keeps the count that make() adopted and autorelease() drops it later, so the
            // caller has nothing to release.
            NSImageSymbolConfiguration* raw = NSImageSymbolConfiguration::make(a.value(0).toDouble(), a.value(1).toDouble()).leak();
            kx::ns::autorelease(raw);
            return kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(raw));
        }, "@@:dd");
        return true;
    }();
    (void)installed;
}

} // namespace kx::ui::appkit
