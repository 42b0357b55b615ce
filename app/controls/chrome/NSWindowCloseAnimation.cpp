/*
 * Fades the window's alpha to zero over 0.3 seconds and closes the window from the completion
 * handler. The animated flag links the two halves: animatinoComplete sets it before calling Close,
 * so the close request that follows finds shouldAnimate false and isn't turned into another fade.
 */
#include "app/controls/chrome/NSWindowCloseAnimation.h"

#include "app/core/appkit/AppKitModule.h"
#include "app/core/kit/AnimationPreferences.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/AnimationContext.h"

NSWindowCloseAnimation::NSWindowCloseAnimation()
{
    kx::ui::Control::Open.seal();
}

bool NSWindowCloseAnimation::shouldAnimate() const
{
    const kx::ui::Window* host = window();
    if (!host || !host->visible() || animated)
        return false;
    return Tarnkit::animationUse();
}

void NSWindowCloseAnimation::animate()
{
    kx::ui::Window* host = window();
    if (!host)
        return;
    // Duration, timing and completion handler go onto the group's context before the alpha
    // changes, because an animator takes up the settings in force when its property is set.
    AppKit::NSAnimationContext_beginGrouping();
    const kx::ns::Handle context = kx::ns::handleFromValue(kx::ns::sendMessage(AppKit::NSAnimationContextClass(), "currentContext"));
    kx::ns::sendMessage(context, "setDuration:", {0.3});
    const QVariant timing = kx::ns::sendMessage(CoreAnimation::CAMediaTimingFunctionClass(), "functionWithName:", {QStringLiteral("default")});
    kx::ns::sendMessage(context, "setTimingFunction:", {timing});
    // The window may have closed by the time the fade ends (a second close
    // request starts a second fade): the completion then does nothing.
    kx::ui::appkit::AnimationContext::Completion done = [alive = guard()] {
        // The handler holds just a weak guard, so lock() yields null once the control is gone.
        if (auto* self = static_cast<NSWindowCloseAnimation*>(alive.lock().get()))
            self->animatinoComplete();
    };
    kx::ns::sendMessage(context, "setCompletionHandler:", {QVariant::fromValue(done)});
    const kx::ns::Handle animator = kx::ns::handleFromValue(kx::ns::sendMessage(host->handle(), "animator"));
    kx::ns::sendMessage(animator, "setAlphaValue:", {0.0});
    AppKit::NSAnimationContext_endGrouping();
}

void NSWindowCloseAnimation::animatinoComplete()
{
    kx::ui::Window* host = window();
    if (!host || host->isClosed())
        return;
    animated = true;
    host->Close();
}
