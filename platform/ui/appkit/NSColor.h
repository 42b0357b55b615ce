// NSColor: a fixed colour (device RGB with alpha), a system colour by name
// or an element of one of the system's colour lists (the alternating rows),
// either of which takes its value from the theme in the current drawing
// appearance each time it is read, or a pattern colour (an image), which no
// RGB colour space can convert and which fills by tiling its image.
//
// Class messages: every system colour name of the theme (one shared object
// per name), the two alternating-row lists (NSArrays), the fixed colours
// (blackColor, whiteColor, clearColor, redColor, …), colorWithRed:green:blue:alpha:
// and its sRGB, calibrated and device forms, colorWithWhite:alpha:,
// colorWithPatternImage:. Instance messages: set, setFill, setStroke,
// colorUsingColorSpace:, getRed:green:blue:alpha: (the four components as a
// list, the out-parameters' values), the component getters,
// colorWithAlphaComponent:, colorWithSystemEffect: (pressed and deep pressed),
// colorSpaceName, CGColor, isEqual:.
#pragma once

#include "platform/foundation/NativeObject.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QVariant>

#include <optional>

namespace kx::ui::appkit {

class NSColor : public kx::ns::NativeObject {
public:
    static const kx::ns::Class* objectClass();

    static kx::ns::Ref<NSColor> rgb(double red, double green, double blue, double alpha = 1.0);
    static kx::ns::Ref<NSColor> fromQColor(const QColor& color);
    // The shared object of a system colour name; nil for names the theme lacks.
    static NSColor* named(const QString& name);
    static kx::ns::Ref<NSColor> pattern(const QImage& image);
    // Element `index` of the theme's colour list `listName`.
    static kx::ns::Ref<NSColor> listElement(const QString& listName, int index);

    // The system colour name, empty for fixed and pattern colours.
    QString name() const { return m_name; }
    bool isPattern() const { return !m_pattern.isNull(); }
    // Whether the value depends on the appearance (a system colour).
    bool isDynamic() const { return !m_name.isEmpty() || !m_listName.isEmpty(); }
    const QImage& patternImage() const { return m_pattern; }
    // The value now: a system colour in the current drawing appearance; a
    // pattern's is its first pixel.
    QColor resolved() const;
    // The RGB form (colorUsingColorSpace:): none for a pattern colour.
    std::optional<QColor> usingRGB() const;

    bool isEqual(const kx::ns::Object* other) const override;
    QString description() const override;

private:
    explicit NSColor(const QColor& color, QString name = {}, QImage pattern = {});
    QColor m_color;
    QString m_name;
    QImage m_pattern;
    QString m_listName;
    int m_listIndex = -1;
};

// A colour argument: an NSColor object or handle; none otherwise.
NSColor* colorFromValue(const QVariant& value);

// The drawing appearance by name ("NSAppearanceNameAqua", …): what system
// colours resolve in. Empty: the system's. Drawing a widget sets its own.
QString currentDrawingAppearanceName();
void setCurrentDrawingAppearanceName(const QString& name);

// Registers the class and its messages (once).
void installColorMessages();

} // namespace kx::ui::appkit
