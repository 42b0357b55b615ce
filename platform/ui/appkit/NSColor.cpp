/*
 * Holds colours that are either fixed values or references to the theme, and exposes them as
 * runtime messages. A reference stores just a name, or a list name and an index, and resolved()
 * looks its value up in the current drawing appearance, so the answer depends on the name last
 * given to setCurrentDrawingAppearanceName(). Messages that compute a new colour from a reference
 * give a fixed one, cut off from later theme changes. Named colours are shared and kept, the
 * others are made on request. installColorMessages() builds the class messages for system colours
 * from the names the theme offers.
 */
#include "platform/ui/appkit/NSColor.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/appkit/NSGraphicsContext.h"
#include "platform/ui/appkit/NSImage.h"

#include <QHash>
#include <QMutex>

namespace kx::ui::appkit {

using kx::ns::Handle;
using Args = const QVariantList&;

namespace {

// One name for the whole program: code that changes it for a while must put the old one back, as
// NSBoxWidget::resolvedIn() does.
QString& drawingAppearance()
{
    static QString name;
    return name;
}

NSColor* colorReceiver()
{
    return dynamic_cast<NSColor*>(kx::ns::currentReceiverObject());
}

// Wraps a message body so that it gets the receiving colour as a reference. If the receiver is no
// NSColor, the body is skipped and the answer is empty.
template <typename Body>
kx::ns::Implementation onColor(Body body)
{
    return [body](Handle, const QByteArray&, Args arguments) -> QVariant {
        NSColor* color = colorReceiver();
        return color ? body(*color, arguments) : QVariant();
    };
}

// A new colour handed out autoreleased, as the class's factories do.
QVariant autoreleased(kx::ns::Ref<NSColor> color)
{
    NSColor* raw = color.get();
    kx::ns::autorelease(color.leak());
    return kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(raw));
}

// For objects that something else keeps alive, so no autorelease is needed; null, as from named()
// for a name the theme lacks, becomes an empty value.
QVariant shared(kx::ns::Object* object)
{
    return object ? kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(object)) : QVariant();
}

double component(Args arguments, int index, double fallback = 0)
{
    bool ok = false;
    const double value = arguments.value(index).toDouble(&ok);
    return ok ? value : fallback;
}

// Only the number of elements is fixed now; their values are looked up when used. If the list is
// shorter in a later appearance, the surplus elements resolve to black.
QVariant colorList(const QString& listName)
{
    QList<kx::ns::Ref<kx::ns::Object>> items;
    // As the system's: each element takes its value in the appearance it is drawn in.
    const qsizetype count = Theme::instance().colors(listName, currentDrawingAppearanceName()).size();
    for (qsizetype i = 0; i < count; ++i)
        items.append(NSColor::listElement(listName, int(i)));
    kx::ns::Ref<kx::ns::Array> array = kx::ns::Array::make(items);
    kx::ns::Array* raw = array.get();
    kx::ns::autorelease(array.leak());
    return kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(raw));
}

struct Fixed {
    const char* selector;
    QColor color;
};

const Fixed kFixed[] = {
    {"blackColor", QColor(0, 0, 0)},
    {"whiteColor", QColor(255, 255, 255)},
    {"clearColor", QColor(0, 0, 0, 0)},
    {"redColor", QColor(255, 0, 0)},
    {"greenColor", QColor(0, 255, 0)},
    {"blueColor", QColor(0, 0, 255)},
    {"yellowColor", QColor(255, 255, 0)},
    {"orangeColor", QColor(255, 128, 0)},
    {"grayColor", QColor(128, 128, 128)},
    {"lightGrayColor", QColor(170, 170, 170)},
    {"darkGrayColor", QColor(85, 85, 85)},
};

} // namespace

// The filled fields decide the kind of colour: a name, a pattern image or, with both empty, the
// plain value. List elements get their two fields afterwards, in listElement().
NSColor::NSColor(const QColor& color, QString name, QImage pattern)
    : NativeObject(objectClass()), m_color(color), m_name(std::move(name)), m_pattern(std::move(pattern))
{
}

const kx::ns::Class* NSColor::objectClass()
{
    static const kx::ns::Class* const cls = kx::ns::Class::registerClass(QStringLiteral("NSColor"), kx::ns::Class::NSObject());
    return cls;
}

// Values outside 0 to 1 are clamped, so 1.2 counts as 1 and -0.1 as 0.
kx::ns::Ref<NSColor> NSColor::rgb(double red, double green, double blue, double alpha)
{
    return fromQColor(QColor::fromRgbF(float(std::clamp(red, 0.0, 1.0)), float(std::clamp(green, 0.0, 1.0)),
                                       float(std::clamp(blue, 0.0, 1.0)), float(std::clamp(alpha, 0.0, 1.0))));
}

// Converted to RGB first, so a colour given in HSV or another model is stored in the form that
// isEqual() and the component messages compare and read.
kx::ns::Ref<NSColor> NSColor::fromQColor(const QColor& color)
{
    return kx::ns::Ref<NSColor>::adopt(new NSColor(color.toRgb()));
}

NSColor* NSColor::named(const QString& name)
{
    if (!Theme::instance().color(name))
        return nullptr;
    // The lock spans lookup and creation, so two threads cannot make two objects for one name.
    // Callers get a pointer they do not own. No value is stored in the object, as resolved() asks
    // the theme each time.
    static QMutex mutex;
    static QHash<QString, NSColor*> cache; // kept for the run, as the system's are
    QMutexLocker lock(&mutex);
    NSColor*& slot = cache[name];
    if (!slot)
        slot = new NSColor(QColor(), name);
    return slot;
}

kx::ns::Ref<NSColor> NSColor::pattern(const QImage& image)
{
    const QColor first = image.isNull() ? QColor(0, 0, 0, 0) : image.pixelColor(0, 0);
    // A null image is replaced by one of 1 x 1, since a null m_pattern would make isPattern()
    // false and the colour would count as a fixed one.
    return kx::ns::Ref<NSColor>::adopt(new NSColor(first, {}, image.isNull() ? QImage(1, 1, QImage::Format_ARGB32) : image));
}

kx::ns::Ref<NSColor> NSColor::listElement(const QString& listName, int index)
{
    kx::ns::Ref<NSColor> made = kx::ns::Ref<NSColor>::adopt(new NSColor(QColor()));
    made->m_listName = listName;
    made->m_listIndex = index;
    return made;
}

QColor NSColor::resolved() const
{
    if (!m_listName.isEmpty()) {
        const QList<kx::Color> colors = Theme::instance().colors(m_listName, currentDrawingAppearanceName());
        // The index is tested at each read, as listElement() takes it unchecked: with two colours
        // in the list, 0 and 1 are found and 2 gives black.
        return m_listIndex >= 0 && m_listIndex < colors.size() ? toQColor(colors[m_listIndex]) : QColor(0, 0, 0);
    }
    if (!m_name.isEmpty()) {
        if (const std::optional<kx::Color> color = Theme::instance().color(m_name, currentDrawingAppearanceName()))
            return toQColor(*color);
        return QColor(0, 0, 0);
    }
    return m_color;
}

std::optional<QColor> NSColor::usingRGB() const
{
    if (isPattern())
        return std::nullopt;
    return resolved();
}

bool NSColor::isEqual(const kx::ns::Object* other) const
{
    const auto* color = dynamic_cast<const NSColor*>(other);
    if (!color)
        return false;
    // Identity comes first because it is the one way a pattern colour can be equal: two patterns
    // with the same image still differ below.
    if (color == this)
        return true;
    // A named colour equals only a colour of the same name, not a fixed one that looks alike now,
    // since the two may part when the theme changes.
    if (!m_name.isEmpty() || !color->m_name.isEmpty())
        return m_name == color->m_name;
    if (!m_listName.isEmpty() || !color->m_listName.isEmpty())
        return m_listName == color->m_listName && m_listIndex == color->m_listIndex;
    if (isPattern() || color->isPattern())
        return false;
    // Compares 8 bits per channel, so 0.5 and 0.501, both 128 of 255, are equal.
    return m_color.rgba() == color->m_color.rgba();
}

QString NSColor::description() const
{
    if (!m_name.isEmpty())
        return QStringLiteral("Catalog color: System %1").arg(m_name);
    if (!m_listName.isEmpty())
        return QStringLiteral("Catalog color: System %1[%2]").arg(m_listName).arg(m_listIndex);
    if (isPattern())
        return QStringLiteral("Pattern color %1x%2").arg(m_pattern.width()).arg(m_pattern.height());
    return QStringLiteral("sRGB IEEE RGB colorspace %1 %2 %3 %4")
        .arg(m_color.redF()).arg(m_color.greenF()).arg(m_color.blueF()).arg(m_color.alphaF());
}

// Other objects give null, which NSBoxWidget::setFill() and setBorder() take as no colour.
NSColor* colorFromValue(const QVariant& value)
{
    return dynamic_cast<NSColor*>(kx::ns::objectFromValue(value));
}

QString currentDrawingAppearanceName()
{
    return drawingAppearance();
}

void setCurrentDrawingAppearanceName(const QString& name)
{
    drawingAppearance() = name;
}

void installColorMessages()
{
    static const bool installed = [] {
        // Colour spaces: RGB colours convert into any of them alike.
        const kx::ns::Class* space = kx::ns::Class::registerClass(QStringLiteral("NSColorSpace"), kx::ns::Class::NSObject());
        // One object is kept for the run and answers all three selectors, so code that compares
        // the spaces finds them the same.
        static kx::ns::NativeObject* const rgbSpace = kx::ns::NativeObject::make(space).leak();
        for (const char* selector : {"genericRGBColorSpace", "sRGBColorSpace", "deviceRGBColorSpace"})
            space->metaclass()->addMethod(selector, [](Handle, const QByteArray&, Args) { return shared(rgbSpace); }, "@@:");
        const kx::ns::Class* cls = NSColor::objectClass();
        const kx::ns::Class* meta = cls->metaclass();
        for (const QString& name : Theme::colorNames()) {
            const QByteArray selector = name.toLatin1();
            // Whether a name is a list is asked once, here, and decides what its selector answers
            // from then on: an array of elements or one shared colour.
            if (!Theme::instance().colors(name).isEmpty()) {
                meta->addMethod(selector, [name](Handle, const QByteArray&, Args) { return colorList(name); }, "@@:");
                continue;
            }
            meta->addMethod(selector, [name](Handle, const QByteArray&, Args) { return shared(NSColor::named(name)); }, "@@:");
        }
        for (const Fixed& fixed : kFixed) {
            const QColor color = fixed.color;
            // Each call makes a new object, so two results of blackColor are equal by isEqual: but
            // not by pointer.
            meta->addMethod(fixed.selector, [color](Handle, const QByteArray&, Args) {
                return autoreleased(NSColor::fromQColor(color));
            }, "@@:");
        }
        // The four forms differ in name only: no conversion between colour spaces takes place. A
        // missing alpha means opaque.
        const kx::ns::Implementation withRGBA = [](Handle, const QByteArray&, Args a) {
            return autoreleased(NSColor::rgb(component(a, 0), component(a, 1), component(a, 2), component(a, 3, 1.0)));
        };
        for (const char* selector : {"colorWithRed:green:blue:alpha:", "colorWithSRGBRed:green:blue:alpha:",
                                     "colorWithCalibratedRed:green:blue:alpha:", "colorWithDeviceRed:green:blue:alpha:"})
            meta->addMethod(selector, withRGBA, "@@:dddd");
        // The one value goes into red, green and blue: white 0.5 gives the grey 128, 128, 128.
        const kx::ns::Implementation withWhite = [](Handle, const QByteArray&, Args a) {
            const double white = component(a, 0);
            return autoreleased(NSColor::rgb(white, white, white, component(a, 1, 1.0)));
        };
        for (const char* selector : {"colorWithWhite:alpha:", "colorWithCalibratedWhite:alpha:", "colorWithDeviceWhite:alpha:"})
            meta->addMethod(selector, withWhite, "@@:dd");
        meta->addMethod("colorWithPatternImage:", [](Handle, const QByteArray&, Args a) -> QVariant {
            const QImage image = imageOfValue(a.value(0));
            return autoreleased(NSColor::pattern(image));
        }, "@@:@");

        const kx::ns::Implementation set = onColor([](NSColor& color, Args) {
            NSGraphicsContext::setFillColor(&color);
            NSGraphicsContext::setStrokeColor(&color);
            return QVariant();
        });
        cls->addMethod("set", set, "v@:");
        cls->addMethod("setFill", onColor([](NSColor& color, Args) {
            NSGraphicsContext::setFillColor(&color);
            return QVariant();
        }), "v@:");
        cls->addMethod("setStroke", onColor([](NSColor& color, Args) {
            NSGraphicsContext::setStrokeColor(&color);
            return QVariant();
        }), "v@:");
        cls->addMethod("colorUsingColorSpace:", onColor([](NSColor& color, Args) -> QVariant {
            // The requested space is ignored. A system colour is frozen at its value in the
            // current drawing appearance, and a pattern colour answers an empty value.
            const std::optional<QColor> rgb = color.usingRGB();
            return rgb ? autoreleased(NSColor::fromQColor(*rgb)) : QVariant();
        }), "@@:@");
        cls->addMethod("colorUsingColorSpaceName:", onColor([](NSColor& color, Args) -> QVariant {
            const std::optional<QColor> rgb = color.usingRGB();
            return rgb ? autoreleased(NSColor::fromQColor(*rgb)) : QVariant();
        }), "@@:@");
        cls->addMethod("getRed:green:blue:alpha:", onColor([](NSColor& color, Args) -> QVariant {
            // Resolved once, so the four components belong to the same value.
            const QColor value = color.resolved();
            return QVariantList{value.redF(), value.greenF(), value.blueF(), value.alphaF()};
        }), "v@:^d^d^d^d");
        cls->addMethod("redComponent", onColor([](NSColor& color, Args) { return QVariant(color.resolved().redF()); }), "d@:");
        cls->addMethod("greenComponent", onColor([](NSColor& color, Args) { return QVariant(color.resolved().greenF()); }), "d@:");
        cls->addMethod("blueComponent", onColor([](NSColor& color, Args) { return QVariant(color.resolved().blueF()); }), "d@:");
        cls->addMethod("alphaComponent", onColor([](NSColor& color, Args) { return QVariant(color.resolved().alphaF()); }), "d@:");
        cls->addMethod("colorWithAlphaComponent:", onColor([](NSColor& color, Args a) {
            QColor value = color.resolved();
            // Replaces the alpha rather than multiplying it: a colour at 0.5 given 0.5 stays at
            // 0.5, not 0.25. A missing argument means opaque.
            value.setAlphaF(float(std::clamp(component(a, 0, 1.0), 0.0, 1.0)));
            return autoreleased(NSColor::fromQColor(value));
        }), "@@:d");
        // The pressed (1) and deep-pressed (2) effects darken the colour as
        // it is now by 15 % and 30 %, the rollover (4) effect lightens it by
        // 18 %; no effect, and effects not drawn here, answer the colour itself.
        cls->addMethod("colorWithSystemEffect:", onColor([](NSColor& color, Args a) -> QVariant {
            const int effect = a.value(0).toInt();
            // lighter() raises the brightness in HSV; a colour already at full brightness loses
            // saturation instead, so pure red turns towards pink.
            if (effect == 4)
                return autoreleased(NSColor::fromQColor(color.resolved().lighter(118)));
            const double keep = effect == 1 ? 0.85 : effect == 2 ? 0.70 : 1.0;
            // The exact comparison works because keep is one of three literals, not a computed
            // value. The same object goes back, so a system colour still follows the theme.
            if (keep == 1.0)
                return shared(&color);
            const QColor value = color.resolved();
            // With effect 1 a red of 200 becomes 170; alpha is left as it was.
            return autoreleased(NSColor::rgb(value.redF() * keep, value.greenF() * keep, value.blueF() * keep, value.alphaF()));
        }), "@@:q");
        cls->addMethod("colorSpaceName", onColor([](NSColor& color, Args) {
            // A list element has no name and no pattern image, so it passes both tests and answers
            // NSDeviceRGBColorSpace.
            if (!color.name().isEmpty())
                return QVariant(QStringLiteral("NSNamedColorSpace"));
            if (color.isPattern())
                return QVariant(QStringLiteral("NSPatternColorSpace"));
            return QVariant(QStringLiteral("NSDeviceRGBColorSpace"));
        }), "@@:");
        cls->addMethod("patternImage", onColor([](NSColor& color, Args) -> QVariant {
            return color.isPattern() ? imageValue(color.patternImage()) : QVariant();
        }), "@@:");
        // Layers take this colour as their own; the colour object stands in for it.
        cls->addMethod("CGColor", [](Handle receiver, const QByteArray&, Args) { return kx::ns::handleValue(receiver); }, "^{CGColor=}@:");
        cls->addMethod("isEqual:", onColor([](NSColor& color, Args a) {
            // An argument of another class, or none, compares as unequal.
            return QVariant(color.isEqual(kx::ns::objectFromValue(a.value(0))));
        }), "c@:@");
        return true;
    }();
    (void)installed;
}

} // namespace kx::ui::appkit
