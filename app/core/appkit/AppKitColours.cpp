/*
 * Fetches system colours, fonts and appearances by sending messages to the AppKit classes, so one
 * program can run where a selector is missing. The colour getters and NSAppearance_current go
 * through performChosen, which remembers the selector the class answers to. Colours are turned
 * into data and back with the keyed archiver first and the older one as a second try.
 * setTextNSColor rebuilds a label's look as an attributed string, and the isVibrant overloads
 * share one question to the view's appearance.
 */
#include "app/core/appkit/AppKitColours.h"

#include "app/core/appkit/AppKitModule.h"

#include "shared/bridge/Foundation.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/RadoValue.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/ContainerControl.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/appkit/Availability.h"

namespace AppKit {

namespace {

// A newer selector and the older one that stands in for it. An empty chosen means the class has
// not been asked yet.
struct ChosenSelector {
    QByteArray preferred;
    QByteArray fallback;
    QByteArray chosen;
};

ChosenSelector gAlternating{"alternatingContentBackgroundColors", "controlAlternatingRowBackgroundColors", {}};
ChosenSelector gSelected{"selectedContentBackgroundColor", "alternateSelectedControlColor", {}};
ChosenSelector gUnemphasized{"unemphasizedSelectedContentBackgroundColor", "secondarySelectedControlColor", {}};
ChosenSelector gAccent{"controlAccentColor", "selectedMenuItemColor", {}};
ChosenSelector gAppearance{"currentDrawingAppearance", "currentAppearance", {}};

// Asks the class once per run which of the two it answers, then sends that.
kx::ns::Object* performChosen(const kx::ns::Class* cls, ChosenSelector& selector)
{
    // The fallback is taken without asking whether the class answers it. On a system without
    // controlAccentColor, for example, gAccent settles on selectedMenuItemColor and keeps it until
    // forgetChosenColourSelectors clears it.
    if (selector.chosen.isEmpty())
        selector.chosen = kx::ns::respondsToSelector(cls, selector.preferred) ? selector.preferred : selector.fallback;
    // Only the selector is remembered, never the result, so each call gets the current colour or
    // appearance.
    return kx::ns::objectFromValue(kx::ns::sendMessage(cls, "performSelector:", {selector.chosen}));
}

QString descriptionOf(const kx::ns::Ref<kx::ns::Object>& error)
{
    // A null error, or an object that is not an Error, fails the cast and gives an empty text.
    if (const auto* nsError = dynamic_cast<const kx::ns::Error*>(error.get()))
        return nsError->localizedDescription();
    return {};
}

bool allowsVibrancy(kx::ns::Handle view)
{
    // The effective appearance also counts what the view inherits from its superviews and window,
    // not just one set on the view itself.
    const QVariant appearance = kx::ns::sendMessage(view, "effectiveAppearance");
    return kx::ns::sendMessage(kx::ns::objectFromValue(appearance), "allowsVibrancy").toBool();
}

} // namespace

// Gives an array of colours for alternating rows, not a single colour like its neighbours.
kx::ns::Object* NSColor_alternatingContentBackgroundColors()
{
    return performChosen(NSColorClass(), gAlternating);
}

kx::ns::Object* NSColor_selectedContentBackgroundColor()
{
    return performChosen(NSColorClass(), gSelected);
}

kx::ns::Object* NSColor_unemphasizedSelectedContentBackgroundColor()
{
    return performChosen(NSColorClass(), gUnemphasized);
}

kx::ns::Object* NSColor_controlAccentColor()
{
    return performChosen(NSColorClass(), gAccent);
}

kx::ns::Object* NSColor_destructiveLabelDarkVariant()
{
    // A fixed light red, 255, 140, 129 on the 0 to 255 scale, or about 1.0, 0.549, 0.506 as sent.
    // Systems before Big Sur get the system red.
    if (Tarnkit::operatingSystemisAtLeastBigSur)
        return kx::ns::objectFromValue(kx::ns::sendMessage(NSColorClass(), "colorWithCalibratedRed:green:blue:alpha:",
                                                           {1.0, 140.0 / 255.0, 129.0 / 255.0, 1.0}));
    return kx::ns::objectFromValue(kx::ns::sendMessage(NSColorClass(), "systemRedColor"));
}

// The returned reference tells success, not the error text: when the keyed archiver fails and the
// older one succeeds, data comes back while error still holds the first failure. A null colour
// gives null and leaves error alone.
kx::ns::Ref<kx::ns::Object> NSColor_data(kx::ns::Object* color, QString& error)
{
    if (!color)
        return nullptr;
    const kx::ns::Class* keyed = Foundation::NSKeyedArchiverClass();
    if (keyed && kx::ns::respondsToSelector(keyed, "archivedDataWithRootObject:requiringSecureCoding:error:")) {
        kx::ns::Ref<kx::ns::Object> failure;
        const QVariant data = kx::ns::sendMessage(keyed, "archivedDataWithRootObject:requiringSecureCoding:error:",
            {kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(color)), false, QVariant::fromValue<kx::ns::ErrorOut>(&failure)});
        if (failure)
            error = descriptionOf(failure);
        if (kx::ns::Object* archived = kx::ns::objectFromValue(data))
            return kx::ns::Ref<kx::ns::Object>(archived);
    }
    // Looked up by name at run time, so a system without this deprecated class skips the step.
    const kx::ns::Class* archiver = kx::ui::appkit::NSClassFromString(QStringLiteral("NSArchiver"));
    if (archiver && kx::ns::respondsToSelector(archiver, "archivedDataWithRootObject:")) {
        kx::ns::Object* archived = kx::ns::objectFromValue(
            kx::ns::sendMessage(archiver, "archivedDataWithRootObject:", {kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(color))}));
        if (!archived)
            error = QStringLiteral("NSArchiver failed to create NSData from ") + color->className();
        return kx::ns::Ref<kx::ns::Object>(archived);
    }
    return nullptr;
}

kx::ns::Ref<kx::ns::Object> NSColor_withNSData(kx::ns::Object* data, QString& error)
{
    const kx::ns::Class* keyed = Foundation::NSKeyedUnarchiverClass();
    // The keyed unarchiver accepts only an NSColor here; data holding another class counts as a
    // failure.
    if (keyed && kx::ns::respondsToSelector(keyed, "unarchivedObjectOfClass:fromData:error:")) {
        kx::ns::Ref<kx::ns::Object> failure;
        const QVariant color = kx::ns::sendMessage(keyed, "unarchivedObjectOfClass:fromData:error:",
            {kx::ns::classValue(NSColorClass()), kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(data)),
             QVariant::fromValue<kx::ns::ErrorOut>(&failure)});
        if (kx::ns::Object* unarchived = kx::ns::objectFromValue(color))
            return kx::ns::Ref<kx::ns::Object>(unarchived);
        // Not yet final: the older unarchiver below may still read the data, as the two archivers
        // write different formats. If it fails too, its message replaces this one.
        error = descriptionOf(failure);
    }
    const kx::ns::Class* unarchiver = kx::ui::appkit::NSClassFromString(QStringLiteral("NSUnarchiver"));
    if (unarchiver && kx::ns::respondsToSelector(unarchiver, "unarchiveObjectWithData:")) {
        kx::ns::Object* unarchived = kx::ns::objectFromValue(
            kx::ns::sendMessage(unarchiver, "unarchiveObjectWithData:", {kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(data))}));
        if (unarchived)
            return kx::ns::Ref<kx::ns::Object>(unarchived);
        error = QStringLiteral("NSUnarchiver failed to recreate the object");
    }
    return nullptr;
}

// An attributed string brings its own font, alignment and underline, so these are read from the
// label and written into it along with the colour. It is a snapshot: a later change to the label's
// properties does not alter this string.
void setTextNSColor(kx::ui::Label& label, kx::ns::Object* color)
{
    const kx::ns::Class* fontClass = NSFontClass();
    const QString fontName = label.fontName();
    QVariant font;
    if (fontName != QLatin1String("System") && fontName != QLatin1String("SmallSystem"))
        font = kx::ns::sendMessage(fontClass, "fontWithName:size:", {fontName, label.fontSize()});
    // Reached with no font for the two system names, which are not real font names, and for a
    // named font that is not installed.
    if (!kx::ns::objectFromValue(font)) {
        double size = label.fontSize();
        // Size 0 means the default size to AppKit, which is the regular system size; SmallSystem
        // therefore has to ask for its own.
        if (size == 0 && fontName == QLatin1String("SmallSystem"))
            size = kx::ns::sendMessage(fontClass, "smallSystemFontSize").toDouble();
        font = kx::ns::sendMessage(fontClass, label.bold() ? "boldSystemFontOfSize:" : "systemFontOfSize:", {size});
    }

    kx::ns::Ref<kx::ns::Dictionary> attributes = kx::ns::Dictionary::makeMutable();
    attributes->setObject(kx::ns::Ref<kx::ns::Object>(kx::ns::objectFromValue(font)), QStringLiteral("NSFont"));
    attributes->setObject(kx::ns::Ref<kx::ns::Object>(color), QStringLiteral("NSColor"));
    // Alignment 1 adds no paragraph style. Of the others, 2 and 3 take the values of the two
    // functions below, and the rest, such as 0, keep 4, AppKit's natural alignment.
    if (label.textAlign() != 1) {
        const QVariant standard = kx::ns::sendMessage(kx::ns::Class::named(QStringLiteral("NSParagraphStyle")), "defaultParagraphStyle");
        // The default style is shared and immutable, so the alignment is set on a mutable copy.
        const QVariant copy = kx::ns::sendMessage(kx::ns::objectFromValue(standard), "mutableCopy");
        kx::ns::Object* style = kx::ns::objectFromValue(copy);
        std::int64_t alignment = 4;
        if (label.textAlign() == 2)
            alignment = NSTextAlignment_center();
        else if (label.textAlign() == 3)
            alignment = NSTextAlignment_right();
        kx::ns::sendMessage(style, "setAlignment:", {qint64(alignment)});
        attributes->setObject(kx::ns::Ref<kx::ns::Object>(style), QStringLiteral("NSParagraphStyle"));
        if (style)
            style->release(); // the copy was ours; the dictionary holds it now
    }
    if (label.underline())
        attributes->setObject(kx::ns::Number::withInteger(1), QStringLiteral("NSUnderline"));

    // Text is Unicode throughout here, so the string never needs the UTF-8 retry.
    const QString text = kx::ui::Label::displayText(label.text());
    const QVariant made = kx::ns::sendMessage(kx::ns::Class::named(QStringLiteral("NSAttributedString")), "alloc");
    kx::ns::Object* string = kx::ns::objectFromValue(made);
    kx::ns::sendMessage(string, "initWithString:attributes:", {text, kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(attributes))});
    kx::ns::autorelease(string);
    const kx::ns::Handle cell = kx::ns::handleFromValue(kx::ns::sendMessage(label.handle(), "cell"));
    kx::ns::sendMessage(cell, "setAttributedStringValue:", {kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(string))});
}

// Only the font's name is returned. The weight is given by the name of its constant, which
// CGFloatConstant turns into a number.
QString NSFont_systemFontName(const QString& weightName, float size, bool monospacedDigits)
{
    const kx::ns::Class* fontClass = NSFontClass();
    QVariant font;
    // This one check covers both weighted selectors, which AppKit gained in the same release.
    // Without them weight, size and digit style are all ignored, and the plain system font at its
    // standard size gives the name.
    if (kx::ns::respondsToSelector(fontClass, "monospacedDigitSystemFontOfSize:weight:")) {
        const double weight = Tarnkit::CGFloatConstant(weightName);
        font = kx::ns::sendMessage(fontClass, monospacedDigits ? "monospacedDigitSystemFontOfSize:weight:" : "systemFontOfSize:weight:",
                                   {double(size), weight});
    } else {
        font = kx::ns::sendMessage(fontClass, "systemFontOfSize:", {kx::ns::sendMessage(fontClass, "systemFontSize")});
    }
    return kx::ns::sendMessage(kx::ns::objectFromValue(font), "fontName").toString();
}

double NSFont_weight(const QString& weightName)
{
    return Tarnkit::CGFloatConstant(weightName);
}

// Before Mojave the answer is false without asking the view; the container overload has no such
// check and always asks.
bool isVibrant(kx::ui::Control& control)
{
    if (!Tarnkit::operatingSystemisAtLeastMojave)
        return false;
    return allowsVibrancy(control.handle());
}

bool isVibrant(kx::ui::ContainerControl& container)
{
    return allowsVibrancy(container.handle());
}

kx::ns::Object* NSAppearance_current()
{
    return performChosen(NSAppearanceClass(), gAppearance);
}

// Matches by name, so the dark variants count as well, the vibrant and high-contrast ones
// included. The match is case-sensitive.
bool NSAppearance_isDark(kx::ns::Object* appearance)
{
    return kx::ns::sendMessage(appearance, "name").toString().contains(QLatin1String("Dark"));
}

std::int64_t NSTextAlignment_center()
{
    return 2;
}

std::int64_t NSTextAlignment_right()
{
    return 1;
}

// Makes the next call of each getter ask its class again. A new ChosenSelector must be added to
// this list, or its old choice survives.
void forgetChosenColourSelectors()
{
    for (ChosenSelector* selector : {&gAlternating, &gSelected, &gUnemphasized, &gAccent, &gAppearance})
        selector->chosen.clear();
}

} // namespace AppKit
