// The animation context: nested groups, each with a duration (0.25 s unless
// set), a timing function and a completion handler. Changes made through a
// view's or window's animator proxy (frame, frame origin and size, alpha,
// bounds) inside a group are collected and start together when the group
// ends, each from the value the view has then; outside any group a change
// starts at once with the default duration. A group's completion runs once,
// when every animation started in it (and in groups nested in it) has
// finished, been replaced or been removed; a group that started none
// completes as it ends.
//
// Frames come at 60 Hz from a kx::Timer, so a ManualClock drives them; each
// frame sets the value the timing curve gives for the time elapsed. A new
// animation of a view's property replaces the one running; setting the
// property directly stops it where it is; a layer's removeAllAnimations puts
// the view at the animations' end values. Calls made from the frame timer
// run at the framework's event boundary.
//
// Timing functions by name ("default" is the curve through the control points
// 0.25, 0.1, 0.25, 1; "linear", "easeIn", "easeOut", "easeInEaseOut") or by
// control points, as QEasingCurve bezier splines.
#pragma once

#include "platform/foundation/NativeObject.h"

#include <QEasingCurve>
#include <QRectF>
#include <QVariant>

#include <functional>

class QWidget;

namespace kx::ui::appkit {

class CAMediaTimingFunction : public kx::ns::NativeObject {
public:
    static const kx::ns::Class* objectClass();
    // Nil for a name that is none of the five.
    static kx::ns::Ref<CAMediaTimingFunction> named(const QString& name);
    static kx::ns::Ref<CAMediaTimingFunction> withControlPoints(double x1, double y1, double x2, double y2);
    const QEasingCurve& curve() const { return m_curve; }

private:
    explicit CAMediaTimingFunction(QEasingCurve curve);
    QEasingCurve m_curve;
};

class AnimationContext {
public:
    // BackgroundColor: a layer's presented background, a QColor.
    enum class Property { Frame, Alpha, Bounds, BackgroundColor };
    using Completion = std::function<void()>;

    static constexpr double kDefaultDuration = 0.25;
    static constexpr int kFrameMilliseconds = 16; // 60 frames a second

    static void beginGrouping();
    // Ends the innermost group; without one it does nothing.
    static void endGrouping();
    static int groupDepth();

    // The innermost group's settings; outside a group they set nothing and
    // read the defaults.
    static double duration();
    static void setDuration(double seconds);
    static QEasingCurve timingFunction();
    static void setTimingFunction(const QEasingCurve& curve);
    static void setCompletionHandler(Completion completion);

    // A change through the animator: frame and bounds are QRectF (platform
    // geometry), alpha a double.
    static void animate(QWidget* view, Property property, const QVariant& target);
    // Stops a running (or collected) animation of the property where it is.
    static void cancel(QWidget* view, Property property);
    // Ends every animation of the view at its end value.
    static void removeAllAnimations(QWidget* view);
    static bool isAnimating(const QWidget* view, Property property);
    static int runningCount();

    // The animator proxy of a view or window (one per view, gone with it).
    static QVariant animatorOf(QWidget* view);

    // The NSAnimationContext and CAMediaTimingFunction classes and the
    // animator's messages.
    static void installMessages();
};

} // namespace kx::ui::appkit

Q_DECLARE_METATYPE(kx::ui::appkit::AnimationContext::Completion)
