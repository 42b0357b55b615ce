/*
 * Gives framework windows their title-bar, style, background and appearance messages by forwarding
 * each one to the kx::ui::Window that belongs to the receiving handle. The handlers go on the
 * superclass of the native window class, so a receiver need not be a framework window, and one
 * without an owner gets an empty answer. Setters convert the runtime value to a plain C++ one
 * before storing it on the window; getters convert back. Tab messages take a separate path and
 * only add to a shared list.
 */
#include "platform/ui/appkit/WindowChrome.h"

#include "platform/foundation/Runtime.h"
#include "platform/foundation/Url.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/NSAppearance.h"
#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/art/Theme.h"

#include <QRectF>

namespace kx::ui::appkit {

using kx::ns::Handle;
using Args = const QVariantList&;

namespace {

// A zero handle stops here and is not looked up.
kx::ui::Window* owner(Handle handle)
{
    return handle ? kx::ui::Window::fromHandle(handle) : nullptr;
}

// Bodies get the window by reference, so the null check is made once here and an ownerless
// receiver yields an invalid QVariant.
template <typename Fn>
kx::ns::Implementation onWindow(Fn fn)
{
    return [fn](Handle self, const QByteArray&, Args a) -> QVariant {
        kx::ui::Window* window = owner(self);
        return window ? fn(*window, a) : QVariant();
    };
}

} // namespace

// Callers get the one shared list itself, not a copy, so they can also clear it. Entries stand in
// the order the messages arrived.
QList<TabMessage>& recordedTabMessages()
{
    static QList<TabMessage> messages;
    return messages;
}

void installWindowChromeMessages()
{
    // The initialiser of a function-local static runs once, so calling this again adds no second
    // set of handlers.
    static const bool installed = [] {
        const kx::ns::Class* cls = kx::ui::native::windowClass()->superclass();
        for (const char* selector : {"selectNextTab:", "selectPreviousTab:", "moveTabToNewWindow:"}) {
            // The lambda captures its own copy of the name, because the loop variable is gone by
            // the time a message arrives.
            const QByteArray name(selector);
            cls->addMethod(selector, [name](Handle self, const QByteArray&, Args a) -> QVariant {
                // The receiver is recorded as it is, without looking up its window, so messages to
                // handles that have no framework window appear in the list too.
                recordedTabMessages().append({self, name, kx::ns::handleFromValue(a.value(0))});
                return {};
            }, "v@:@");
        }
        cls->addMethod("representedURL", onWindow([](kx::ui::Window& w, Args) -> QVariant {
            // An empty path means no file is represented and answers nil, rather than a URL built
            // from an empty string.
            if (w.representedFile().isEmpty())
                return {};
            return kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(kx::ns::Url::fileURLWithPath(w.representedFile())));
        }), "@@:");
        cls->addMethod("setRepresentedURL:", onWindow([](kx::ui::Window& w, Args a) -> QVariant {
            // The cast gives null for nil and for objects that are not URLs. These, and URLs that
            // are not file URLs, store an empty path, which the getter reports as nil.
            const auto* url = dynamic_cast<const kx::ns::Url*>(kx::ns::objectFromValue(a.value(0)));
            w.setRepresentedFile(url && url->isFileURL() ? url->path() : QString());
            return {};
        }), "v@:@");
        cls->addMethod("styleMask", onWindow([](kx::ui::Window& w, Args) -> QVariant { return QVariant(qulonglong(w.styleMask())); }), "Q@:");
        cls->addMethod("setStyleMask:", onWindow([](kx::ui::Window& w, Args a) -> QVariant {
            w.setStyleMask(a.value(0).toULongLong());
            return {};
        }), "v@:Q");
        cls->addMethod("titlebarAppearsTransparent", onWindow([](kx::ui::Window& w, Args) -> QVariant { return w.titlebarAppearsTransparent(); }), "c@:");
        cls->addMethod("setTitlebarAppearsTransparent:", onWindow([](kx::ui::Window& w, Args a) -> QVariant {
            w.setTitlebarAppearsTransparent(a.value(0).toBool());
            return {};
        }), "v@:c");
        cls->addMethod("titleVisibility", onWindow([](kx::ui::Window& w, Args) -> QVariant { return w.titleVisibility(); }), "q@:");
        cls->addMethod("setTitleVisibility:", onWindow([](kx::ui::Window& w, Args a) -> QVariant {
            w.setTitleVisibility(a.value(0).toInt());
            return {};
        }), "v@:q");
        cls->addMethod("toolbarStyle", onWindow([](kx::ui::Window& w, Args) -> QVariant { return w.toolbarStyle(); }), "q@:");
        cls->addMethod("setToolbarStyle:", onWindow([](kx::ui::Window& w, Args a) -> QVariant {
            w.setToolbarStyle(a.value(0).toInt());
            return {};
        }), "v@:q");
        cls->addMethod("isMovable", onWindow([](kx::ui::Window& w, Args) -> QVariant { return w.movable(); }), "c@:");
        cls->addMethod("setMovable:", onWindow([](kx::ui::Window& w, Args a) -> QVariant {
            w.setMovable(a.value(0).toBool());
            return {};
        }), "v@:c");
        cls->replaceMethod("backgroundColor", onWindow([](kx::ui::Window& w, Args) -> QVariant {
            // Without a colour of its own the window answers nil, and nil is also what the setter
            // takes to clear the colour.
            if (!w.backgroundColor())
                return {};
            return kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(NSColor::fromQColor(kx::ui::toQColor(*w.backgroundColor()))));
        }), "@@:");
        // nil gives the window the theme's background again.
        cls->replaceMethod("setBackgroundColor:", onWindow([](kx::ui::Window& w, Args a) -> QVariant {
            NSColor* colour = colorFromValue(a.value(0));
            // The colour is resolved now and stored as a plain kx::Color, so the window keeps no
            // reference to the NSColor object.
            w.setBackgroundColor(colour ? std::optional<kx::Color>(kx::ui::fromQColor(colour->resolved())) : std::nullopt);
            return {};
        }), "v@:@");
        // The area below the title bar and the toolbar, in the window's frame.
        cls->addMethod("contentLayoutRect", onWindow([](kx::ui::Window& w, Args) -> QVariant {
            return QRectF(0, 0, w.width(), w.height());
        }), "{CGRect={CGPoint=dd}{CGSize=dd}}@:");
        // The appearance the window draws in: its own, else the application's.
        const kx::ns::Implementation appearance = [](Handle self, const QByteArray&, Args) -> QVariant {
            kx::ui::Window* w = owner(self);
            NSAppearance* named = w && w->widget() ? NSAppearance::named(kx::ui::Theme::instance().effectiveAppearance(w->widget())) : nullptr;
            return named ? kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(named)) : QVariant();
        };
        cls->addMethod("effectiveAppearance", appearance, "@@:");
        cls->addMethod("appearance", appearance, "@@:");
        cls->addMethod("performWindowDragWithEvent:", onWindow([](kx::ui::Window& w, Args) -> QVariant {
            // The event argument is not read. A window set as not movable ignores the request, so
            // the flag covers drags started by code too.
            if (w.movable())
                w.performWindowDrag();
            return {};
        }), "v@:@");
        return true;
    }();
    (void)installed;
}

} // namespace kx::ui::appkit
