/*
 * Sets up the AppKit layer once per process. install() runs the other installers in a fixed order,
 * then adds the workspace and array messages defined here, and last connects the theme's signals
 * to notifications. From then on, workspace queries read the theme when they are sent, while theme
 * changes reach observers through the notification centres.
 */
#include "platform/ui/appkit/AppKitRuntime.h"
#include "platform/ui/appkit/NSBezierPath.h"

#include "platform/ui/menus/SearchToolbarItem.h"
#include "platform/ui/appkit/NSPopover.h"
#include "platform/ui/appkit/WindowChrome.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/appkit/AnimationContext.h"
#include "platform/ui/appkit/AppKitObjects.h"
#include "platform/ui/appkit/NSDocument.h"
#include "platform/ui/appkit/NSWindowController.h"
#include "platform/ui/appkit/Availability.h"
#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/appkit/NSColorCoding.h"
#include "platform/ui/appkit/NSParagraphStyle.h"
#include "platform/ui/appkit/NativeTextField.h"
#include "platform/ui/appkit/NSGraphicsContext.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/appkit/NativeImageView.h"
#include "platform/ui/appkit/NativeView.h"
#include "platform/ui/appkit/NativeWindow.h"

#include <QObject>

namespace kx::ui::appkit {

namespace {

using kx::ns::Handle;
using Args = const QVariantList&;

// The workspace answers its accessibility display options from the theme and
// hands out its own notification centre.
void installWorkspaceMessages()
{
    const kx::ns::Class* workspace = kx::ns::Class::registerClass(QStringLiteral("NSWorkspace"), kx::ns::Class::NSObject());
    workspace->addMethod("notificationCenter", [](Handle, const QByteArray&, Args) -> QVariant {
        // This is the centre connectTheme() posts accessibility changes to, so an observer has to
        // register here and not with the default centre to hear of them.
        return kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(kx::ns::NotificationCenter::workspaceCenter()));
    }, "@@:");
    workspace->addMethod("accessibilityDisplayShouldReduceMotion", [](Handle, const QByteArray&, Args) {
        // Read from the theme at each send, so the answer follows a settings change without a new
        // install. The encoding "c@:" declares a char result, the receiver and the selector.
        return QVariant(Theme::instance().reduceMotion());
    }, "c@:");
    workspace->addMethod("accessibilityDisplayShouldIncreaseContrast", [](Handle, const QByteArray&, Args) {
        return QVariant(Theme::instance().increaseContrast());
    }, "c@:");
    workspace->addMethod("accessibilityDisplayShouldDifferentiateWithoutColor", [](Handle, const QByteArray&, Args) {
        return QVariant(Theme::instance().differentiateWithoutColor());
    }, "c@:");
}

// The list messages drawing code sends to the colour lists it is given.
void installArrayMessages()
{
    // NSArray exists already and only gains methods here, whereas NSWorkspace above is registered
    // as a new class.
    const kx::ns::Class* array = kx::ns::Class::NSArray();
    array->addMethod("count", [](Handle, const QByteArray&, Args) -> QVariant {
        auto* list = dynamic_cast<kx::ns::Array*>(kx::ns::currentReceiverObject());
        // A receiver that is not a kx::ns::Array gives an invalid QVariant, not a count of 0.
        return list ? QVariant(qulonglong(list->count())) : QVariant();
    }, "Q@:");
    array->addMethod("objectAtIndex:", [](Handle, const QByteArray&, Args a) -> QVariant {
        auto* list = dynamic_cast<kx::ns::Array*>(kx::ns::currentReceiverObject());
        if (!list)
            return {};
        // Out of range raises, as the platform's does.
        return kx::ns::objectValue(list->objectAtIndex(a.value(0).toULongLong()));
    }, "@@:Q");
}

void connectTheme()
{
    // The theme is also the context object of both connections, so they end with it.
    Theme& theme = Theme::instance();
    // Observers run at the event boundary: the theme signals from Qt's loop
    // when the settings files change.
    QObject::connect(&theme, &Theme::accessibilityDisplayOptionsChanged, &theme, [] {
        Application::atBoundary([] {
            kx::ns::NotificationCenter::workspaceCenter()->post(QStringLiteral("NSWorkspaceAccessibilityDisplayOptionsDidChangeNotification"));
        });
    });
    // Scroller style goes to the default centre, unlike the accessibility options above.
    QObject::connect(&theme, &Theme::scrollBarVisibilityChanged, &theme, [] {
        Application::atBoundary([] {
            kx::ns::NotificationCenter::defaultCenter()->post(QStringLiteral("NSPreferredScrollerStyleDidChangeNotification"));
        });
    });
}

} // namespace

void install()
{
    // The initialiser of a local static runs once, even with several threads calling, and later
    // calls skip it. Running it twice would connect the theme twice and post each notification
    // twice. No installer may call install() itself, since re-entering the initialiser is
    // undefined behaviour.
    static const bool installed = [] {
        kx::ns::NotificationCenter::objectClass();
        installAvailability();
        installViewMessages();
        installWindowMessages();
        installColorMessages();
        installColorCoding();
        installParagraphStyleMessages();
        installTextFieldMessages();
        installImageMessages();
        installImageViewMessages();
        installGraphicsContextMessages();
        installBezierPathMessages();
        AnimationContext::installMessages();
        installObjectMessages();
        installDocumentMessages();
        installWindowControllerMessages();
        installWindowChromeMessages();
        installPopoverMessages();
        // The returned class is dropped; the call is made for its side effects, as with
        // objectClass() at the top of the list.
        kx::ui::SearchToolbarItem::nativeClass();
        installWorkspaceMessages();
        installArrayMessages();
        // Comes last, so no theme change is forwarded to observers before the messages are in
        // place.
        connectTheme();
        return true;
    }();
    (void)installed;
}

} // namespace kx::ui::appkit
