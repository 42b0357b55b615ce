/*
 * Teaches the class registered as NSWindow to answer geometry, focus, opacity and activation
 * messages with the state of the Qt window behind the handle. Each handler is a small lambda
 * wrapped by one adapter, which turns the receiver into a widget and lets the body run only for a
 * top-level window. Frame and opacity setters cancel a running animation of the same property
 * before they write. Conversions pass through Qt's global coordinates, where y runs down, before
 * they reach the platform's.
 */
#include "platform/ui/appkit/NativeWindow.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/windows/Screens.h"
#include "platform/ui/appkit/AnimationContext.h"
#include "platform/ui/appkit/NativeView.h"

#include <QApplication>
#include <QMainWindow>
#include <QWidget>

namespace kx::ui::appkit {

using kx::ns::Handle;
using Args = const QVariantList&;

namespace {

// The body may use its window pointer without a check: a handle with no widget, or one whose
// widget is not a window, gets an invalid QVariant instead.
template <typename Body>
kx::ns::Implementation onWindow(Body body)
{
    return [body](Handle receiver, const QByteArray&, Args arguments) -> QVariant {
        QWidget* window = viewOfHandle(receiver);
        return window && window->isWindow() ? body(window, arguments) : QVariant();
    };
}

double scaleOf(const QWidget* window)
{
    const QRect global(window->mapToGlobal(QPoint(0, 0)), window->size());
    // The screen is chosen from the window's global rectangle; a scale of zero or less falls back
    // to 1.0, so callers can divide by the result.
    const double scale = Screens::at(Screens::indexFor(global)).scaleFactor;
    return scale > 0 ? scale : 1.0;
}

// Window coordinates (y up from the window's bottom) to the screen's (y up
// from the main screen's bottom).
QPointF toScreen(const QWidget* window, const QPointF& point)
{
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    // For a window at global (100, 50) and 400 high, the point (10, 30) becomes (110, 50 + 400 -
    // 30) = (110, 420), still with y down.
    const QPointF global(origin.x() + point.x(), origin.y() + window->height() - point.y());
    // The rectangle has no size, so flipping it moves only the point and no height shifts the
    // result.
    return Screens::toPlatformRect(QRectF(global, QSizeF(0, 0))).topLeft();
}

} // namespace

void installWindowMessages()
{
    static const bool installed = [] {
        native::registerClasses();
        const kx::ns::Class* cls = kx::ns::Class::named(QStringLiteral("NSWindow"));
        cls->addMethod("frame", onWindow([](QWidget* window, Args) { return QVariant(viewFrame(window)); }), "{CGRect=}@:");
        // Both selectors share this handler. The form without animate: passes no third argument,
        // so a.value(2) is invalid, reads as false and the frame is set at once.
        const kx::ns::Implementation setFrame = onWindow([](QWidget* window, Args a) {
            AnimationContext::cancel(window, AnimationContext::Property::Frame);
            if (a.value(2).toBool())
                AnimationContext::animate(window, AnimationContext::Property::Frame, a.value(0).toRectF());
            else
                setViewFrame(window, a.value(0).toRectF());
            return QVariant();
        });
        cls->addMethod("setFrame:display:", setFrame, "v@:{CGRect=}c");
        cls->addMethod("setFrame:display:animate:", setFrame, "v@:{CGRect=}cc");
        cls->addMethod("contentView", onWindow([](QWidget* window, Args) -> QVariant {
            auto* main = qobject_cast<QMainWindow*>(window);
            // A main window without a central widget answers nothing; a window of another kind is
            // its own content view.
            QWidget* content = main ? main->centralWidget() : window;
            return content ? kx::ns::handleValue(handleOfView(content)) : QVariant();
        }), "@@:");
        // The view holding the keyboard focus; the window itself when none does.
        cls->addMethod("firstResponder", onWindow([](QWidget* window, Args) -> QVariant {
            QWidget* focus = window->focusWidget();
            if (!focus || focus == window)
                return kx::ns::handleValue(kx::ns::Handle(quintptr(window)));
            return kx::ns::handleValue(handleOfView(focus));
        }), "@@:");
        cls->addMethod("alphaValue", onWindow([](QWidget* window, Args) { return QVariant(viewAlpha(window)); }), "d@:");
        cls->addMethod("setAlphaValue:", onWindow([](QWidget* window, Args a) {
            AnimationContext::cancel(window, AnimationContext::Property::Alpha);
            setViewAlpha(window, a.value(0).toDouble());
            return QVariant();
        }), "v@:d");
        cls->addMethod("animator", onWindow([](QWidget* window, Args) { return AnimationContext::animatorOf(window); }), "@@:");
        cls->addMethod("convertPointToScreen:", onWindow([](QWidget* window, Args a) {
            return QVariant(toScreen(window, a.value(0).toPointF()));
        }), "{CGPoint=}@:{CGPoint=}");
        cls->addMethod("convertRectToScreen:", onWindow([](QWidget* window, Args a) {
            const QRectF rect = a.value(0).toRectF();
            // With y up, topLeft() holds the smallest y, which is the rectangle's lower corner.
            // Converting that corner and keeping the size is enough.
            return QVariant(QRectF(toScreen(window, rect.topLeft()), rect.size()));
        }), "{CGRect=}@:{CGRect=}");
        cls->addMethod("backingScaleFactor", onWindow([](QWidget* window, Args) { return QVariant(scaleOf(window)); }), "d@:");
        cls->addMethod("isKeyWindow", onWindow([](QWidget* window, Args) { return QVariant(window->isActiveWindow()); }), "c@:");
        cls->addMethod("isMainWindow", onWindow([](QWidget* window, Args) { return QVariant(window->isActiveWindow()); }), "c@:");
        return true;
    }();
    (void)installed;
}

} // namespace kx::ui::appkit
