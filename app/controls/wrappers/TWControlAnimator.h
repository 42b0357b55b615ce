// Moving, resizing and fading native views as one transaction.
//
// Layout code obtains an animator, registers each control (or native view)
// before it changes it, changes the controls directly and lets the animator
// go. When the last holder lets go the animator compares every registered
// view with the snapshot taken at registration, puts each changed view back
// at its registered frame and alpha, and queues one animation group; a 1 ms
// single-shot timer starts the queued groups on the next pass of the event
// loop, each in its own animation-context group with the duration and timing
// curve the animator had when it ended. A control's stored Left, Top, Width
// and Height keep the caller's values all along: only its widget animates.
//
// Holding a view is a QPointer here: a view that goes before its animation
// starts is skipped, never touched.
//
// Each group's completion calls its own handler: the animation context tells
// us which group ended, so a short group started after a long one no longer
// runs the long group's handler before the long group has finished.
#pragma once

#include "platform/foundation/Runtime.h"

#include <QPointer>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QWidget;

namespace kx::ui {
class Control;
class ContainerControl;
using RectControl = Control;
} // namespace kx::ui

class TWControlAnimator {
public:
    using completionHandlerDelegate = std::function<void()>;

    // The snapshot of one registered view; fields not yet written are zero.
    struct NSAnimateSettings {
        QRectF startFrame;
        QRectF endFrame;
        double startAlpha = 0;
        double endAlpha = 0;
        QRectF startBounds;
        QRectF endBounds;
        std::uint8_t flags = 0;
    };
    // Which properties a group animates.
    static constexpr std::uint8_t kFrameMask = 1;
    static constexpr std::uint8_t kAlphaMask = 2;
    static constexpr std::uint8_t kBoundsMask = 4;

    explicit TWControlAnimator(const QString& identifier);
    // Ends the transaction: changed views go back to their registered state
    // and their group is queued (see above).
    virtual ~TWControlAnimator();
    TWControlAnimator(const TWControlAnimator&) = delete;
    TWControlAnimator& operator=(const TWControlAnimator&) = delete;

    [[deprecated("register the control and set its Left and Top")]]
    virtual void moveRectControl(kx::ui::RectControl* control, int left, int top);
    [[deprecated("register the control and set its Width and Height")]]
    virtual void resizeRectControl(kx::ui::RectControl* control, int width, int height);
    // A nil control, or one that is not placed, is ignored.
    virtual void register_(kx::ui::RectControl* control, int forceMask);
    virtual void register_(kx::ui::ContainerControl* container, int forceMask);
    // forceMask puts properties into the group even when they do not change
    // (kFrameMask, kAlphaMask, kBoundsMask; low 8 bits). A handle of 0, or of
    // no live view, is ignored; a second registration replaces the snapshot.
    virtual void registerNSView(kx::ns::Handle viewHandle, int forceMask);

    // Ten times the value while Option is held at the moment of the call.
    // Both setters also apply to the animation context that is current now.
    double duration() const { return m_duration; }
    void setDuration(double seconds);
    QString timingFunction() const { return m_timingFunction; }
    void setTimingFunction(const QString& name);

    QString identifier;
    QString debugInfo;
    completionHandlerDelegate completionHandler;

    // The animator some caller still holds, or a new one: nested layout code
    // joins the outermost caller's transaction.
    static std::shared_ptr<TWControlAnimator> currentAnimator();

    static QString defaultTimingFunction;
    static double defaultAnimationDuration;
    static bool debugAnimations;

    // Registered views of this transaction (tests).
    int registeredCount() const { return int(m_order.size()); }
    // Groups waiting for the start timer and groups running (tests, benchmarks).
    static int queuedCount();
    static int runningCount();

private:
    struct Registration {
        kx::ns::Handle handle = 0;
        QPointer<QWidget> view;
        NSAnimateSettings settings;
    };
    struct Group;

    void endTransaction();
    static void startTimer();
    static void timerFired();
    static void animationCallBack(const std::shared_ptr<Group>& group);

    double m_duration = 0.3;
    QString m_timingFunction;
    // The registry in registration order, with an index for the replacement of a snapshot.
    std::vector<Registration> m_order;
    std::unordered_map<kx::ns::Handle, std::size_t> m_index;
    // Parents whose repaints wait for the end of the transaction.
    std::vector<QPointer<QWidget>> m_heldParents;
    bool m_createdGroup = false;
};
