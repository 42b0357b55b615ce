// NSAppearance: one object per known appearance name ("NSAppearanceNameAqua",
// "NSAppearanceNameDarkAqua", the two vibrant ones). currentAppearance is
// the drawing appearance (the system's unless drawing code set another);
// currentDrawingAppearance answers the same where the system has it.
// bestMatchFromAppearancesWithNames: picks the first name of the same
// darkness as the receiver.
#pragma once

#include "platform/foundation/NativeObject.h"

namespace kx::ui::appkit {

class NSAppearance : public kx::ns::NativeObject {
public:
    static const kx::ns::Class* objectClass();
    // Nil for a name that is no appearance.
    static NSAppearance* named(const QString& name);
    static NSAppearance* current();
    QString name() const { return m_name; }
    bool isDark() const;

private:
    explicit NSAppearance(QString name);
    QString m_name;
};

void installAppearanceMessages();

} // namespace kx::ui::appkit
