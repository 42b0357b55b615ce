// NSImageSymbolConfiguration: the point size and font weight a symbol image
// is drawn at. configurationWithPointSize:weight: makes one (the weight is the
// platform's weight value, NSFontWeightBlack 0.62; point size 0 is the system
// font's size); NSImage's imageWithSymbolConfiguration: applies it.
#pragma once

#include "platform/foundation/NativeObject.h"

#include <QVariant>

namespace kx::ui::appkit {

class NSImageSymbolConfiguration : public kx::ns::NativeObject {
public:
    static const kx::ns::Class* objectClass();
    static kx::ns::Ref<NSImageSymbolConfiguration> make(double pointSize, double weight);

    double pointSize() const { return m_pointSize; }
    double weight() const { return m_weight; }

    QString description() const override;

private:
    NSImageSymbolConfiguration(double pointSize, double weight);
    double m_pointSize = 0;
    double m_weight = 0;
};

// A configuration argument: the object or its handle; nil otherwise.
NSImageSymbolConfiguration* symbolConfigurationFromValue(const QVariant& value);

// Registers the class and its messages (once).
void installSymbolConfigurationMessages();

} // namespace kx::ui::appkit
