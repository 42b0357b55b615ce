// NSFont: a QFont with the platform's name for it, sized in pixels as every
// font of the look is (a point is a logical pixel). System fonts are the
// theme's family ("System" 13 points, "SmallSystem" 11; a size of 0 is the
// standard 13); a system font of a weight is named "<family>-<Weight>"
// (UltraLight … Black, the weight constants' names without "NSFontWeight"),
// its equal-width-digit form takes the fixed-pitch family (Qt has no font
// features to ask for tabular digits). fontWithName:size: resolves those
// names and installed families; anything else is nil.
#pragma once

#include "platform/foundation/NativeObject.h"
#include "platform/ui/art/Theme.h"

#include <QFont>

namespace kx::ui::appkit {

class NSFont : public kx::ns::NativeObject {
public:
    static const kx::ns::Class* objectClass();
    static constexpr double kSystemSize = 13;
    static constexpr double kSmallSystemSize = 11;

    static kx::ns::Ref<NSFont> system(double size, double weight = 0, bool monospacedDigits = false);
    static kx::ns::Ref<NSFont> boldSystem(double size);
    // Nil when the name is neither a system font name nor an installed family.
    static kx::ns::Ref<NSFont> named(const QString& name, double size);
    // The font of a role at `size` (0: the role's own size).
    static kx::ns::Ref<NSFont> ofRole(FontRole role, double size);
    // The font of a text style ("NSFontTextStyleBody"); nil for other names.
    static kx::ns::Ref<NSFont> preferredForTextStyle(const QString& style);
    // The role's name as styled text keeps it ("menuFont"); text styles
    // answer their style name.
    static QString roleName(FontRole role);

    // The weight's name: "Regular" for 0, "Medium" for 0.23, … (nearest).
    static QString weightName(double weight);
    static QString fixedPitchFamily();

    QString fontName() const { return m_name; }
    const QFont& font() const { return m_font; }
    // The size asked for; the QFont holds it in pixels, whole.
    double pointSize() const { return m_pointSize; }
    // The role the font was asked for by, empty for other fonts.
    QString role() const { return m_role; }

private:
    NSFont(QString name, QFont font, double pointSize);
    QString m_name;
    QFont m_font;
    double m_pointSize;
    QString m_role;
};

void installFontMessages();

} // namespace kx::ui::appkit
