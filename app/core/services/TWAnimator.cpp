/*
 * Drives timed value changes from one shared frame timer. Creating an animator puts it in the
 * delayed or the running list and makes the timer if there is none; each tick moves due animators
 * from the first list to the second, works out progress from the clock and calls the targets.
 * Finished animators and those whose target has gone leave after the loop, and the timer goes once
 * both lists are empty. Targets may create and remove animations from inside their callbacks, so
 * the tick walks a copy of the running list and checks each animator's running flag. The lists
 * have no lock.
 */
#include "app/core/services/TWAnimator.h"

#include "platform/core/Clock.h"
#include "platform/core/Timer.h"
#include "platform/foundation/UserDefaults.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/Log.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString kDisableAnimationsKey = QStringLiteral("radoAnimator.disableAnimations");
constexpr double kDefaultFramesPerSecond = 24;

// `startTime` is the clock reading at which the delay ends. `animator` is empty only between
// promotion and the erase in the same tick, before a callback can run, so other code may
// dereference it.
struct DelayedAnimation {
    double startTime;
    std::shared_ptr<TWAnimator> animator;
};

// `maTimer` is null exactly while no frame timer is in use; that null is what lets a new animation
// start one.
struct AnimatorState {
    double mfps = kDefaultFramesPerSecond;
    kx::Timer* maTimer = nullptr;
    std::vector<DelayedAnimation> delayedAnimations;
    std::vector<std::shared_ptr<TWAnimator>> currentAnimations;
};

AnimatorState& state()
{
    static AnimatorState animators;
    return animators;
}

// Microseconds as a double, which is exact for whole numbers up to 2^53, so differences between
// readings lose nothing below that.
double now()
{
    return double(kx::Clock::current().microseconds());
}

// trunc(1000 / rate) milliseconds; a rate of 0 or less (which no caller
// sets) gives the longest period a timer takes instead of an undefined cast.
int periodFor(double framesPerSecond)
{
    // A rate of 24 gives 41 ms and 60 gives 16 ms; a rate above 1000 truncates to 0.
    const double period = std::trunc(1000.0 / framesPerSecond);
    if (!(framesPerSecond > 0) || !(period < double(std::numeric_limits<int>::max())))
        return std::numeric_limits<int>::max();
    return std::max(0, int(period));
}

// At p = 0.5 the ease-in curve gives 0.25 and the ease-out curve 0.75. Both keep 0 at 0 and 1 at
// 1, so the end of a run is still exactly 1. A value outside the enum counts as linear.
double eased(TWAnimator::timingOptions timing, double p)
{
    switch (timing) {
    case TWAnimator::timingOptions::easeInQuad:
        return p * p;
    case TWAnimator::timingOptions::easeOutQuad:
        return p * (2 - p);
    case TWAnimator::timingOptions::linear:
        break;
    }
    return p;
}

// Makes the way back retrace the way out: an ease-in run stands at 0.25 at half time, and the
// swapped ease-out run has covered 0.75 from the other end, which is the same point.
TWAnimator::timingOptions mirrored(TWAnimator::timingOptions timing)
{
    switch (timing) {
    case TWAnimator::timingOptions::easeInQuad:
        return TWAnimator::timingOptions::easeOutQuad;
    case TWAnimator::timingOptions::easeOutQuad:
        return TWAnimator::timingOptions::easeInQuad;
    case TWAnimator::timingOptions::linear:
        break;
    }
    return timing;
}

} // namespace

bool TWAnimator::lockFPS = false;

// ---- target references ----

TWAnimator::TargetReference TWAnimator::TargetReference::to(const std::shared_ptr<TWAnimatableObject>& target)
{
    TargetReference reference;
    reference.m_address = target.get();
    reference.m_lifetime = std::weak_ptr<const void>(target);
    return reference;
}

// Here the QPointer tells whether the target lives, so `object` has to be destroyed together with
// `target`; a null `object` reads as a target that has gone.
TWAnimator::TargetReference TWAnimator::TargetReference::to(TWAnimatableObject* target, QObject* object)
{
    TargetReference reference;
    reference.m_address = target;
    reference.m_object = object;
    reference.m_isObject = true;
    return reference;
}

// The result is a plain pointer that keeps nothing alive. Fetch it again after any callback, since
// the callback may have destroyed the target.
TWAnimatableObject* TWAnimator::TargetReference::get() const
{
    if (!m_address)
        return nullptr;
    if (m_isObject)
        return m_object ? m_address : nullptr;
    return m_lifetime.expired() ? nullptr : m_address;
}

// ---- construction ----

std::shared_ptr<TWAnimator> TWAnimator::create(const TargetReference& target, const QString& identifier, double duration,
                                               const kx::Variant& startValue, const kx::Variant& endValue, double delay)
{
    std::shared_ptr<TWAnimator> self(new TWAnimator());
    TWAnimatableObject* object = target.get();
    // The animator returned here keeps its default fields, an empty identifier included.
    if (!object)
        return self;
    self->mTarget = target;
    self->identifier = identifier;
    self->startTime = now();
    self->startValue = startValue;
    self->duration = duration * 1'000'000;
    self->endValue = endValue;

    // With animations disabled both callbacks run before create returns, delay or not, so what the
    // caller sets on the result afterwards has no effect on them.
    if (disableAnimations()) {
        object->animationUpdate(identifier, 1.0, self->startValue, self->endValue, *self);
        if (TWAnimatableObject* still = self->target())
            still->animationCompleted(identifier, *self);
        return self;
    }
    AnimatorState& animators = state();
    if (delay > 0) {
        // The target shows the start value while the delay runs.
        object->animationUpdate(identifier, 0.0, self->startValue, self->endValue, *self);
        // A delay of 0.5 is due 500,000 microseconds after creation.
        animators.delayedAnimations.push_back({self->startTime + delay * 1'000'000, self});
    } else {
        self->m_running = true;
        animators.currentAnimations.push_back(self);
    }
    if (!animators.maTimer)
        startAllAnimations();
    return self;
}

// ---- frame rate and timer ----

double TWAnimator::globalFramesPerSecond()
{
    return state().mfps;
}

void TWAnimator::globalFramesPerSecond(double framesPerSecond)
{
    AnimatorState& animators = state();
    // Compared before the lock is looked at, so setting the current rate again logs nothing.
    if (framesPerSecond == animators.mfps)
        return;
    if (lockFPS) {
        Tarnkit::log(QStringLiteral("TWAnimator.globalFramesPerSecond changing of FPS denied:")
                     + kx::Variant(framesPerSecond).toString() + QStringLiteral(" keptAt:")
                     + kx::Variant(animators.mfps).toString());
        return;
    }
    animators.mfps = framesPerSecond;
    if (animators.maTimer) {
        animators.maTimer->setPeriod(periodFor(framesPerSecond));
        animators.maTimer->reset();
    }
}

void TWAnimator::startAllAnimations()
{
    AnimatorState& animators = state();
    if (animators.maTimer)
        return;
    auto* timer = new kx::Timer();
    timer->setPeriod(periodFor(animators.mfps));
    // The timer is also the connection's context object, so the connection ends with it.
    QObject::connect(timer, &kx::Timer::action, timer, [] { TWAnimator::timerAction(); });
    timer->setMode(kx::Timer::Mode::Multiple);
    animators.maTimer = timer;
}

void TWAnimator::pauseAllAnimations()
{
    AnimatorState& animators = state();
    // The shared pointer is cleared first, so an animation created from here on gets a timer of
    // its own.
    kx::Timer* timer = std::exchange(animators.maTimer, nullptr);
    if (!timer)
        return;
    timer->disconnect();
    timer->setMode(kx::Timer::Mode::Off);
    // The tick may be running inside this timer's own action.
    timer->deleteLater();
}

// Read only when an animation is created; those already listed run on when the setting changes.
bool TWAnimator::disableAnimations()
{
    return kx::ns::UserDefaults::standard().boolForKey(kDisableAnimationsKey);
}

void TWAnimator::disableAnimations(bool disabled)
{
    (void)kx::ns::UserDefaults::standard().setBool(disabled, kDisableAnimationsKey);
}

// ---- one frame ----

void TWAnimator::updateAnimation(double progress)
{
    if (TWAnimatableObject* object = target())
        object->animationUpdate(identifier, eased(timing, progress), startValue, endValue, *this);
}

void TWAnimator::timerAction()
{
    AnimatorState& animators = state();
    const double time = now();

    // Promote the delayed animations that are due; they run in this same tick.
    auto& delayed = animators.delayedAnimations;
    const std::size_t delayedCount = delayed.size();
    bool promoted = false;
    for (std::size_t i = 0; i < delayedCount; ++i) {
        if (time >= delayed[i].startTime) {
            TWAnimator& animator = *delayed[i].animator;
            // The run counts from this tick and not from the due time, so a late tick doesn't skip
            // the beginning.
            animator.startTime = time;
            animator.m_running = true;
            animators.currentAnimations.push_back(delayed[i].animator);
            delayed[i].animator.reset();
            promoted = true;
        }
    }
    // Erased after the loop, because erasing inside it would shift the indices.
    if (promoted)
        std::erase_if(delayed, [](const DelayedAnimation& entry) { return !entry.animator; });

    // Animations that callbacks add wait for the next tick; those a callback
    // removes are skipped. Removal goes by identity, so neither shifts the loop.
    const std::vector<std::shared_ptr<TWAnimator>> running = animators.currentAnimations;
    bool noted = false;
    const auto applyNoted = [&animators, &noted] {
        if (!noted)
            return;
        std::erase_if(animators.currentAnimations, [](const std::shared_ptr<TWAnimator>& animator) {
            if (!animator->m_noted)
                return false;
            animator->m_noted = false;
            animator->m_running = false;
            return true;
        });
        noted = false;
    };

    for (const std::shared_ptr<TWAnimator>& animator : running) {
        if (!animator->m_running)
            continue;
        try {
            if (!animator->target()) {
                animator->m_noted = noted = true;
                continue;
            }
            // With a duration of 500,000, 125,000 elapsed gives 0.25 and a late 600,000 is capped
            // at 1. A zero duration finishes on its first tick without a division.
            const double progress = animator->duration == 0 ? 1.0 : std::min((time - animator->startTime) / animator->duration, 1.0);
            animator->updateAnimation(progress);
            if (progress < 1.0)
                continue;
            // Asked for again, because the update just made may have destroyed the target.
            TWAnimatableObject* object = animator->target();
            if (!object) {
                animator->m_noted = noted = true;
                continue;
            }
            object->animationCompleted(animator->identifier, *animator);
            if (!animator->m_running)
                continue; // removed by its own callback
            // Tested after the completion call, so a repeat of 2 gives three runs and three
            // completions. A negative count is never lowered and so never reaches 0.
            if (animator->repeat == 0) {
                animator->m_noted = noted = true;
                continue;
            }
            animator->startTime = time;
            if (animator->repeat > 0)
                --animator->repeat;
            if (animator->repeatBounce) {
                std::swap(animator->startValue, animator->endValue);
                animator->timing = mirrored(animator->timing);
            }
        } catch (...) {
            // A raising target would otherwise raise again at every frame, and
            // a completed animation would complete again at the next tick.
            if (animator->m_running)
                animator->m_noted = noted = true;
            // Clears the marks before the exception leaves. The remaining animators miss this
            // frame, and stopping an idle timer is left to the next tick.
            applyNoted();
            throw;
        }
    }
    applyNoted();

    if (animators.currentAnimations.empty() && animators.delayedAnimations.empty())
        pauseAllAnimations();
}

// ---- removal ----

void TWAnimator::removeAnimation(const TWAnimatableObject* target, const QString& identifier)
{
    AnimatorState& animators = state();
    const auto matches = [target, &identifier](const TWAnimator& animator) {
        // Only living targets compare equal to a given address; a null `target` matches the
        // animators whose target has gone.
        return animator.target() == target && Tarnkit::sameText(animator.identifier, identifier);
    };
    std::erase_if(animators.delayedAnimations, [&](const DelayedAnimation& entry) { return matches(*entry.animator); });
    std::erase_if(animators.currentAnimations, [&](const std::shared_ptr<TWAnimator>& animator) {
        if (!matches(*animator))
            return false;
        // Clearing the flag matters as much as the erase: a tick under way still holds this
        // animator in its copy.
        animator->m_running = false;
        return true;
    });
}

void TWAnimator::removeAllAnimations(const TWAnimatableObject* target)
{
    AnimatorState& animators = state();
    std::erase_if(animators.delayedAnimations,
                  [target](const DelayedAnimation& entry) { return entry.animator->target() == target; });
    std::erase_if(animators.currentAnimations, [target](const std::shared_ptr<TWAnimator>& animator) {
        if (animator->target() != target)
            return false;
        animator->m_running = false;
        return true;
    });
}

// ---- state ----

kx::Timer* TWAnimator::frameTimer()
{
    // Null while no timer is in use. Don't keep the pointer, as pausing schedules the timer's
    // deletion.
    return state().maTimer;
}

int TWAnimator::delayedCount()
{
    return int(state().delayedAnimations.size());
}

int TWAnimator::currentCount()
{
    return int(state().currentAnimations.size());
}

// Leaves the stored disable setting as it is.
void TWAnimator::resetForTesting()
{
    pauseAllAnimations();
    AnimatorState& animators = state();
    for (const auto& animator : animators.currentAnimations)
        animator->m_running = false;
    animators.currentAnimations.clear();
    animators.delayedAnimations.clear();
    animators.mfps = kDefaultFramesPerSecond;
    lockFPS = false;
}
