// The value animator: one instance carries one named value of one target from
// a start value to an end value over a duration (after an optional delay,
// optionally repeated and bounced back) and hands the target the eased
// progress on every frame; the target computes and shows its own value.
//
// Every running animator shares one repeating frame timer, which exists only
// while an animation is pending. The lists of pending animators hold them, so
// a caller need not keep the one it creates; the target is held weakly, so an
// animation never keeps a closed window or control alive. Main thread only.
#pragma once

#include "platform/core/Variant.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace kx {
class Timer;
}

class TWAnimator;

class TWAnimatableObject {
public:
    virtual ~TWAnimatableObject() = default;
    // `value` is the eased progress, 0 to 1; exactly 1 at the end of every run.
    virtual void animationUpdate(const QString& identifier, double value, const kx::Variant& startValue,
                                 const kx::Variant& endValue, TWAnimator& animator) = 0;
    virtual void animationCompleted(const QString& identifier, TWAnimator& animator) = 0;
};

class TWAnimator : public std::enable_shared_from_this<TWAnimator> {
public:
    enum class timingOptions : qint64 { linear = 0, easeInQuad = 1, easeOutQuad = 2 };

    // A weak reference to a target: its address, and what tells whether it
    // still lives (a weak pointer to it or to its lifetime, or a QPointer).
    class TargetReference {
    public:
        TargetReference() = default;
        static TargetReference to(const std::shared_ptr<TWAnimatableObject>& target);
        template <typename T>
        static TargetReference to(TWAnimatableObject* target, const std::weak_ptr<T>& lifetime)
        {
            TargetReference reference;
            reference.m_address = target;
            reference.m_lifetime = std::weak_ptr<const void>(lifetime);
            return reference;
        }
        static TargetReference to(TWAnimatableObject* target, QObject* object);
        // Windows and controls: anything with guard() and the target interface.
        template <typename T, typename = decltype(std::declval<const T&>().guard())>
        static TargetReference to(T* target)
        {
            return to(static_cast<TWAnimatableObject*>(target), target->guard());
        }

        // The address, whether or not the target still lives.
        const TWAnimatableObject* address() const { return m_address; }
        // The target while it lives, else nullptr.
        TWAnimatableObject* get() const;

    private:
        TWAnimatableObject* m_address = nullptr;
        std::weak_ptr<const void> m_lifetime;
        QPointer<QObject> m_object;
        bool m_isObject = false;
    };

    // Creates the animation and starts it at once (durations and the delay in
    // seconds). Set repeat, timing, repeatBounce and tag on the result right
    // away: the first tick reads them. A nil target gives an animator that is
    // never listed and calls nothing.
    static std::shared_ptr<TWAnimator> create(const TargetReference& target, const QString& identifier, double duration,
                                              const kx::Variant& startValue, const kx::Variant& endValue,
                                              double delay = 0);

    // The target while it lives; nullptr when none was set or it has gone.
    TWAnimatableObject* target() const { return mTarget.get(); }
    void setTarget(const TargetReference& target) { mTarget = target; }

    kx::Variant startValue;
    // The microsecond clock's reading at which the current run began.
    double startTime = 0;
    // One run, in microseconds.
    double duration = 0;
    kx::Variant endValue;
    QString identifier;
    // Further runs after the current one: 0 none, n > 0 that many, negative without end.
    qint64 repeat = 0;
    timingOptions timing = timingOptions::linear;
    // On each repeat, start and end swap and the curve is mirrored.
    bool repeatBounce = false;
    // The caller's; never read here.
    kx::Variant tag;

    // ---- class-wide ----
    static double globalFramesPerSecond();
    static void globalFramesPerSecond(double framesPerSecond);
    // Creates the frame timer when there is none (the tick is attached once).
    static void startAllAnimations();
    // Stops and releases the frame timer; the lists stay.
    static void pauseAllAnimations();
    // Removes the target's animations (identifiers compared ignoring letter case).
    static void removeAnimation(const TWAnimatableObject* target, const QString& identifier);
    static void removeAllAnimations(const TWAnimatableObject* target);
    // When true, globalFramesPerSecond refuses changes.
    static bool lockFPS;
    // "radoAnimator.disableAnimations" in the standard user defaults.
    static bool disableAnimations();
    static void disableAnimations(bool disabled);

    // One frame (the timer's action).
    static void timerAction();
    // Applies the curve to the progress and calls the target's animationUpdate.
    void updateAnimation(double progress);

    // State, for tests and diagnostics.
    static kx::Timer* frameTimer();
    static int delayedCount();
    static int currentCount();
    // Drops every animation and the timer, and puts the rate back (tests).
    static void resetForTesting();

    TWAnimator(const TWAnimator&) = delete;
    TWAnimator& operator=(const TWAnimator&) = delete;

private:
    TWAnimator() = default;

    TargetReference mTarget;
    // In the running list; cleared by a removal, so a tick under way skips it.
    bool m_running = false;
    // Noted by the tick under way for removal after its loop.
    bool m_noted = false;
};
