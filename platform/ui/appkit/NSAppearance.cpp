/*
 * Keeps one lasting object for each known appearance name and answers questions about darkness and
 * vibrancy by asking the theme with that name. The current appearance is not stored here:
 * setCurrentAppearance: passes on a name, and reading it turns the name back into the shared
 * object. Views get their effectiveAppearance message from the same installer, again by way of a
 * name from the theme.
 */
#include "platform/ui/appkit/NSAppearance.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/String.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/appkit/NativeView.h"

#include <QHash>

namespace kx::ui::appkit {

using kx::ns::Handle;
using Args = const QVariantList&;

namespace {

// Null becomes an empty value, so a failed lookup travels as nil.
QVariant appearanceValue(kx::ns::Object* object)
{
    return object ? kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(object)) : QVariant();
}

// Accepts the shapes a list of names may arrive in: a QStringList, an Array object or a list of
// plain values. Array elements that are not strings are skipped, and an empty argument yields no
// names.
QStringList namesOf(const QVariant& argument)
{
    if (argument.typeId() == QMetaType::QStringList)
        return argument.toStringList();
    QStringList names;
    if (auto* array = dynamic_cast<kx::ns::Array*>(kx::ns::objectFromValue(argument))) {
        for (std::uint64_t i = 0; i < array->count(); ++i)
            if (auto* text = dynamic_cast<kx::ns::String*>(array->objectAtIndex(i).get()))
                names << text->value();
        return names;
    }
    for (const QVariant& item : argument.toList())
        names << item.toString();
    return names;
}

} // namespace

NSAppearance::NSAppearance(QString name) : NativeObject(objectClass()), m_name(std::move(name)) {}

const kx::ns::Class* NSAppearance::objectClass()
{
    static const kx::ns::Class* const cls = kx::ns::Class::registerClass(QStringLiteral("NSAppearance"), kx::ns::Class::NSObject());
    return cls;
}

NSAppearance* NSAppearance::named(const QString& name)
{
    // Tested before the cache is touched, since cache[name] adds an entry for whatever name it is
    // asked.
    if (!Theme::isKnownAppearance(name))
        return nullptr;
    static QHash<QString, NSAppearance*> cache; // kept for the run
    // A reference into the hash, so the assignment below stores the new object. With one object
    // per name, comparing pointers is as good as comparing names.
    NSAppearance*& slot = cache[name];
    if (!slot)
        slot = new NSAppearance(name);
    return slot;
}

NSAppearance* NSAppearance::current()
{
    // An empty name means no drawing appearance is set. After setCurrentAppearance: with the
    // NSAppearanceNameDarkAqua object this gives that object; after nil it gives the system's
    // again.
    const QString drawing = currentDrawingAppearanceName();
    return named(drawing.isEmpty() ? Theme::instance().systemAppearance() : drawing);
}

bool NSAppearance::isDark() const
{
    return Theme::isDarkAppearance(m_name);
}

void installAppearanceMessages()
{
    static const bool installed = [] {
        const kx::ns::Class* cls = NSAppearance::objectClass();
        const kx::ns::Class* meta = cls->metaclass();
        meta->addMethod("appearanceNamed:", [](Handle, const QByteArray&, Args a) {
            return appearanceValue(NSAppearance::named(a.value(0).toString()));
        }, "@@:@");
        // One implementation serves both selectors. The availability table lists
        // currentDrawingAppearance from 11.0, so with that table installed an emulated 10.15
        // denies it to respondsToSelector: although it is registered here.
        const kx::ns::Implementation current = [](Handle, const QByteArray&, Args) { return appearanceValue(NSAppearance::current()); };
        meta->addMethod("currentAppearance", current, "@@:");
        meta->addMethod("currentDrawingAppearance", current, "@@:");
        meta->addMethod("setCurrentAppearance:", [](Handle, const QByteArray&, Args a) -> QVariant {
            auto* appearance = dynamic_cast<NSAppearance*>(kx::ns::objectFromValue(a.value(0)));
            // An argument that is not an appearance, nil included, clears the name.
            setCurrentDrawingAppearanceName(appearance ? appearance->name() : QString());
            return {};
        }, "v@:@");
        cls->addMethod("name", [](Handle, const QByteArray&, Args) -> QVariant {
            auto* appearance = dynamic_cast<NSAppearance*>(kx::ns::currentReceiverObject());
            return appearance ? QVariant(appearance->name()) : QVariant();
        }, "@@:");
        cls->addMethod("allowsVibrancy", [](Handle, const QByteArray&, Args) -> QVariant {
            auto* appearance = dynamic_cast<NSAppearance*>(kx::ns::currentReceiverObject());
            return appearance ? QVariant(Theme::isVibrantAppearance(appearance->name())) : QVariant();
        }, "c@:");
        // The appearance a view draws in: its own, else its ancestors', else the system's.
        native::registerClasses();
        native::viewClass()->addMethod("effectiveAppearance", [](Handle receiver, const QByteArray&, Args) -> QVariant {
            QWidget* view = viewOfHandle(receiver);
            return view ? appearanceValue(NSAppearance::named(Theme::instance().effectiveAppearance(view))) : QVariant();
        }, "@@:");
        cls->addMethod("bestMatchFromAppearancesWithNames:", [](Handle, const QByteArray&, Args a) -> QVariant {
            auto* appearance = dynamic_cast<NSAppearance*>(kx::ns::currentReceiverObject());
            if (!appearance)
                return {};
            // The caller's order decides. A dark receiver offered NSAppearanceNameAqua and then
            // NSAppearanceNameDarkAqua passes over the first and returns the second; offered only
            // the first, it answers nil. The answer is a name, not an appearance object.
            for (const QString& name : namesOf(a.value(0)))
                if (Theme::isDarkAppearance(name) == appearance->isDark())
                    return name;
            return {};
        }, "@@:@");
        return true;
    }();
    (void)installed;
}

} // namespace kx::ui::appkit
