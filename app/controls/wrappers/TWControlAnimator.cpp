#include "app/controls/wrappers/TWControlAnimator.h"

#include "app/core/kit/AnimationPreferences.h"
#include "shared/kit/LetterCase.h"
#include "shared/kit/Log.h"

#include "platform/core/Clock.h"
#include "platform/core/Timer.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/controls/ContainerControl.h"
#include "platform/ui/controls/Control.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/appkit/AnimationContext.h"
#include "platform/ui/appkit/NativeView.h"

#include <QEasingCurve>
#include <QWidget>

#include <algorithm>

using kx::ui::appkit::AnimationContext;
using Property = AnimationContext::Property;

QString TWControlAnimator::defaultTimingFunction;
double TWControlAnimator::defaultAnimationDuration = 0.3;
bool TWControlAnimator::debugAnimations = false;

// One ended transaction that changed something.
struct TWControlAnimator::Group {
    struct Item {
        kx::ns::Handle handle = 0;
        QPointer<QWidget> view;
        NSAnimateSettings settings;
    };
    double duration = 0;
    QString timingFunction;
    QString identifier;
    std::vector<Item> items;
    completionHandlerDelegate completionHandler;
};

namespace {

struct Shared {
    std::weak_ptr<TWControlAnimator> currentAnimator;
    // The animator currentAnimator made last, for the end of its transaction
    // to tell whether it is the one (the weak reference has expired by then).
    const TWControlAnimator* currentRaw = nullptr;
    std::vector<std::shared_ptr<void>> queued;
    std::vector<std::shared_ptr<void>> running;
    std::unique_ptr<kx::Timer> timer;
    const kx::Clock* timerClock = nullptr;
    qint64 timerArmedAt = 0;
    // A fired timer cannot be deleted from inside its own action; it is
    // kept here until the next one fires.
    std::unique_ptr<kx::Timer> spentTimer;
};

Shared& shared()
{
    static Shared instance;
    return instance;
}

QEasingCurve resolveTimingFunction(const QString& name)
{
    using kx::ui::appkit::CAMediaTimingFunction;
    if (Tarnkit::sameText(name, QStringLiteral("TWAnimationTimingEaseOutBack"))) {
        // Single-precision control points, as the curve is given: it runs
        // past its end value and settles back.
        return CAMediaTimingFunction::withControlPoints(double(0.34f), double(1.56f), double(0.64f), double(1.0f))->curve();
    }
    if (kx::ns::Ref<CAMediaTimingFunction> function = CAMediaTimingFunction::named(name))
        return function->curve();
    // An unknown name gives no function; the context then uses its default.
    return CAMediaTimingFunction::named(QStringLiteral("default"))->curve();
}

bool sameRect(const QRectF& a, const QRectF& b)
{
    // Exact: any change of a coordinate is a change (QRectF's == is fuzzy).
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

QString groupIdentifier(const QString& identifier)
{
    if (!identifier.trimmed().isEmpty())
        return identifier;
    return QStringLiteral("no-id: ") + QString::number(qint64(kx::Clock::current().ticks()));
}

} // namespace

// ---- construction and properties ----

TWControlAnimator::TWControlAnimator(const QString& identifier_)
{
    if (Tarnkit::animationUse()) {
        AnimationContext::beginGrouping();
        m_createdGroup = true;
    }
    if (defaultTimingFunction.isEmpty())
        defaultTimingFunction = QStringLiteral("default");
    setTimingFunction(defaultTimingFunction);
    setDuration(defaultAnimationDuration);
    identifier = identifier_;
}

TWControlAnimator::~TWControlAnimator()
{
    endTransaction();
}

void TWControlAnimator::setDuration(double seconds)
{
    m_duration = kx::ui::InputState::optionKey() ? seconds * 10 : seconds;
    if (m_duration > 0)
        AnimationContext::setDuration(m_duration);
}

void TWControlAnimator::setTimingFunction(const QString& name)
{
    m_timingFunction = name;
    AnimationContext::setTimingFunction(resolveTimingFunction(name));
}

std::shared_ptr<TWControlAnimator> TWControlAnimator::currentAnimator()
{
    Shared& s = shared();
    if (std::shared_ptr<TWControlAnimator> animator = s.currentAnimator.lock()) {
        animator->debugInfo = QStringLiteral("sharedFromCurrentAnimator");
        return animator;
    }
    auto animator = std::make_shared<TWControlAnimator>(QStringLiteral("TWControlAnimator.currentAnimator.Get"));
    s.currentAnimator = animator;
    s.currentRaw = animator.get();
    animator->debugInfo = QStringLiteral("createdFromCurrentAnimator");
    return animator;
}

int TWControlAnimator::queuedCount()
{
    return int(shared().queued.size());
}

int TWControlAnimator::runningCount()
{
    return int(shared().running.size());
}

// ---- registration ----

void TWControlAnimator::moveRectControl(kx::ui::RectControl* control, int left, int top)
{
    register_(control, 0);
    if (!control)
        return;
    control->setLeft(left);
    control->setTop(top);
}

void TWControlAnimator::resizeRectControl(kx::ui::RectControl* control, int width, int height)
{
    register_(control, 0);
    if (!control)
        return;
    control->setWidth(width);
    control->setHeight(height);
}

void TWControlAnimator::register_(kx::ui::RectControl* control, int forceMask)
{
    if (!control)
        return;
    registerNSView(control->handle(), forceMask);
}

void TWControlAnimator::register_(kx::ui::ContainerControl* container, int forceMask)
{
    if (!container || container->handle() == 0)
        return;
    registerNSView(container->handle(), forceMask);
}

void TWControlAnimator::registerNSView(kx::ns::Handle viewHandle, int forceMask)
{
    using namespace kx::ui::appkit;
    if (viewHandle == 0)
        return;
    // A handle that is no live view would be a message to nothing.
    QWidget* view = viewOfHandle(viewHandle);
    if (!view)
        return;
    Registration registration{viewHandle, view, {}};
    NSAnimateSettings& settings = registration.settings;
    settings.startFrame = viewFrame(view);
    settings.startAlpha = viewAlpha(view);
    settings.startBounds = viewBounds(view);
    settings.flags = std::uint8_t(forceMask & 0xFF);
    if (auto found = m_index.find(viewHandle); found != m_index.end()) {
        m_order[found->second] = std::move(registration);
        return;
    }
    m_index.emplace(viewHandle, m_order.size());
    m_order.push_back(std::move(registration));
    // The caller is about to move many siblings, and the end of the
    // transaction moves them back: the parent repaints once, at the end,
    // instead of gathering a dirty region of every move (which grows with
    // each view).
    QWidget* parent = view->parentWidget();
    if (parent && !view->isWindow() && parent->updatesEnabled()) {
        parent->setUpdatesEnabled(false);
        m_heldParents.emplace_back(parent);
    }
}

// ---- the end of a transaction ----

void TWControlAnimator::endTransaction()
{
    using namespace kx::ui::appkit;
    Shared& s = shared();
    if (m_createdGroup)
        AnimationContext::endGrouping();

    // Animation off (or switched off during the transaction): the views keep
    // the caller's values and are let go.
    if (Tarnkit::animationUse() && !m_order.empty()) {
        auto group = std::make_shared<Group>();
        for (Registration& registration : m_order) {
            QWidget* view = registration.view;
            if (!view)
                continue;
            NSAnimateSettings settings = registration.settings;
            settings.endFrame = viewFrame(view);
            settings.endAlpha = viewAlpha(view);
            settings.endBounds = viewBounds(view);
            if (!sameRect(settings.endFrame, settings.startFrame) || (settings.flags & kFrameMask)) {
                settings.flags |= kFrameMask;
                setViewFrame(view, settings.startFrame);
            }
            if (settings.endAlpha != settings.startAlpha || (settings.flags & kAlphaMask)) {
                settings.flags |= kAlphaMask;
                setViewAlpha(view, settings.startAlpha);
            }
            // Bounds take part only when the registration forced them.
            if (settings.flags & kBoundsMask)
                setViewBounds(view, settings.startBounds);
            if (settings.flags != 0)
                group->items.push_back(Group::Item{registration.handle, registration.view, settings});
        }
        if (group->items.empty()) {
            if (debugAnimations)
                Tarnkit::log(QStringLiteral("TWControlAnimator.skip \"") + groupIdentifier(identifier)
                             + QStringLiteral("\" animation as no items changed"));
        } else {
            group->duration = m_duration;
            group->timingFunction = m_timingFunction;
            group->identifier = groupIdentifier(identifier);
            group->completionHandler = completionHandler;
            s.queued.push_back(std::move(group));
            startTimer();
        }
    }
    m_order.clear();
    m_index.clear();
    for (const QPointer<QWidget>& parent : m_heldParents)
        if (parent)
            parent->setUpdatesEnabled(true);
    m_heldParents.clear();

    if (s.currentRaw == this) {
        s.currentAnimator.reset();
        s.currentRaw = nullptr;
    }
}

void TWControlAnimator::startTimer()
{
    Shared& s = shared();
    // A timer armed on a clock that is no longer in force (a test's manual
    // clock that has gone, perhaps replaced by another at the same address,
    // whose time starts again) would never fire and would hold every later
    // group. A manual clock fires everything due, so an armed timer past its
    // time there is such a one too.
    const kx::Clock& clock = kx::Clock::current();
    const qint64 now = clock.microseconds();
    const bool stale = s.timerClock != &clock || now < s.timerArmedAt
                       || (kx::Clock::isManual() && now > s.timerArmedAt + 1000);
    if (s.timer && stale) {
        s.timer->setMode(kx::Timer::Mode::Off);
        s.timer.reset();
    }
    if (s.timer)
        return; // the armed timer starts this group too
    s.timer = std::make_unique<kx::Timer>();
    s.timerClock = &clock;
    s.timerArmedAt = now;
    s.timer->setPeriod(1);
    s.timer->setAction(&TWControlAnimator::timerFired);
    s.timer->setMode(kx::Timer::Mode::Single);
}

void TWControlAnimator::timerFired()
{
    using namespace kx::ui::appkit;
    Shared& s = shared();
    if (s.timer) {
        s.timer->setAction({});
        s.timer->setMode(kx::Timer::Mode::Off);
        s.spentTimer = std::move(s.timer);
    }
    // Taken first: a transaction that ends while these start queues anew.
    std::vector<std::shared_ptr<void>> queued = std::move(s.queued);
    s.queued.clear();
    for (const std::shared_ptr<void>& entry : queued) {
        auto group = std::static_pointer_cast<Group>(entry);
        AnimationContext::beginGrouping();
        AnimationContext::setDuration(group->duration);
        std::weak_ptr<Group> weak = group;
        AnimationContext::setCompletionHandler([weak] {
            if (std::shared_ptr<Group> ended = weak.lock())
                animationCallBack(ended);
        });
        AnimationContext::setTimingFunction(resolveTimingFunction(group->timingFunction));
        for (const Group::Item& item : group->items) {
            QWidget* view = item.view;
            if (!view)
                continue;
            // What still runs on the view ends; the view starts from the
            // state the transaction put it back to.
            AnimationContext::removeAllAnimations(view);
            const NSAnimateSettings& settings = item.settings;
            if (settings.flags & kFrameMask) {
                setViewFrame(view, settings.startFrame);
                AnimationContext::animate(view, Property::Frame, settings.endFrame);
            }
            if (settings.flags & kAlphaMask) {
                setViewAlpha(view, settings.startAlpha);
                AnimationContext::animate(view, Property::Alpha, std::clamp(settings.endAlpha, 0.0, 1.0));
            }
            if (settings.flags & kBoundsMask) {
                setViewBounds(view, settings.startBounds);
                AnimationContext::animate(view, Property::Bounds, settings.endBounds);
            }
        }
        s.running.push_back(group);
        if (debugAnimations)
            Tarnkit::log(QStringLiteral("TWControlAnimator.start \"") + group->identifier + QStringLiteral("\" ")
                         + group->timingFunction + QLatin1Char(' ') + QString::number(group->items.size())
                         + QStringLiteral(" items"));
        AnimationContext::endGrouping();
    }
}

void TWControlAnimator::animationCallBack(const std::shared_ptr<Group>& group)
{
    auto& running = shared().running;
    const auto found = std::find(running.begin(), running.end(), std::static_pointer_cast<void>(group));
    if (found == running.end())
        return;
    running.erase(found);
    if (debugAnimations)
        Tarnkit::log(QStringLiteral("TWControlAnimator.ended \"") + group->identifier + QStringLiteral("\"."));
    if (group->completionHandler) {
        // As a completion block runs: on its own, from the event loop, so a
        // handler that fails neither stops the other groups nor escapes a
        // transaction's end.
        completionHandlerDelegate handler = group->completionHandler;
        kx::ui::Application::atBoundary(handler);
    }
}
