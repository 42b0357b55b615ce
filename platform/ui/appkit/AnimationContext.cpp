/*
 * Runs timed changes of a view's frame, bounds, alpha and background colour. Inside a group
 * animate only collects changes, and endGrouping starts them together; outside a group a change
 * starts at once with the default duration and curve. One timer drives tick, which sets the
 * in-between values and settles the trackers that call the completion handlers. installMessages
 * offers the same functions as selectors. The open groups and running animations sit in one static
 * State without a lock, so all calls belong on one thread.
 */
#include "platform/ui/appkit/AnimationContext.h"

#include "platform/core/Clock.h"
#include "platform/core/Timer.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/appkit/NativeView.h"
#include "platform/ui/art/QtColor.h"

#include <QColor>

#include <QPointer>
#include <QWidget>

#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kx::ui::appkit {

using kx::ns::Handle;
using Args = const QVariantList&;
using Property = AnimationContext::Property;

namespace {

QEasingCurve bezier(double x1, double y1, double x2, double y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The curve starts at (0, 0) by itself; the third point is its end, so progress 1 gives value
    // 1.
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

QEasingCurve defaultCurve()
{
    return bezier(0.25, 0.1, 0.25, 1);
}

// Waits for the animations of a group (and of the groups inside it).
struct Tracker {
    // Counts the running animations of this group and of the groups nested in it.
    int pending = 0;
    // Set once endGrouping has started all changes. Until then a count of 0 means nothing, as more
    // animations may still be added.
    bool ended = false;
    bool fired = false;
    AnimationContext::Completion completion;
    // Shared ownership keeps an outer group's tracker alive until the animations of its inner
    // groups are over, even when the outer group itself has been closed.
    std::shared_ptr<Tracker> parent;

    void add()
    {
        // Counts in the whole chain: an animation in a group inside another raises both counts, so
        // the outer completion waits for it too.
        for (Tracker* t = this; t; t = t->parent.get())
            ++t->pending;
    }
    // One animation is over; every tracker it counted in may be done.
    static void settle(const std::shared_ptr<Tracker>& tracker, bool fromTimer)
    {
        // The counterpart of add: each animation that was added must be settled exactly once,
        // whether it finishes, is replaced, is cancelled or loses its view. A missed call would
        // keep the completion from ever running.
        for (std::shared_ptr<Tracker> t = tracker; t; t = t->parent) {
            --t->pending;
            t->maybeFire(fromTimer);
        }
    }
    // Runs the completion once the group is closed and its count is 0. With two animations,
    // endGrouping finds 2 and leaves, the first settle brings 1, and the second brings 0 and
    // fires.
    void maybeFire(bool fromTimer)
    {
        if (fired || !ended || pending > 0)
            return;
        // Marked and moved out before the call, so a handler that starts or closes groups cannot
        // make this tracker fire a second time.
        fired = true;
        if (!completion)
            return;
        AnimationContext::Completion done = std::move(completion);
        if (fromTimer)
            Application::atBoundary(done);
        else
            done();
    }
};

// A view's property, by the view's address: lookups stay constant however
// many views animate at once. The entries keep a QPointer too, so an entry of
// a view that is gone never answers for a new view at the same address.
struct Key {
    const QWidget* view = nullptr;
    Property property = Property::Frame;
    friend bool operator==(const Key&, const Key&) = default;
};

struct KeyHash {
    std::size_t operator()(const Key& key) const noexcept
    {
        return std::hash<const void*>()(key.view) * 3 + std::size_t(key.property);
    }
};

// Holds only the target; the starting value is read from the view when the group is closed.
struct Change {
    QPointer<QWidget> view;
    Property property;
    QVariant target;
};

struct Group {
    double duration = AnimationContext::kDefaultDuration;
    QEasingCurve curve = defaultCurve();
    // Outlives the group itself, since each animation started from the group holds it too.
    std::shared_ptr<Tracker> tracker;
    std::vector<Change> changes;
    // Maps a view's property to its place in changes, so entries of that vector must not be erased
    // or moved while the group is open.
    std::unordered_map<Key, std::size_t, KeyHash> changeIndex;
};

struct Animation {
    // The plain address is kept beside the QPointer because the index entry must still be found
    // after the view is gone and the QPointer has become null. It is compared, never dereferenced.
    const QWidget* key = nullptr;
    QPointer<QWidget> view;
    Property property;
    QVariant from;
    QVariant to;
    // Start and duration are in microseconds, the unit of the clock reading they are compared
    // with.
    qint64 start = 0;
    qint64 duration = 0;
    QEasingCurve curve;
    std::shared_ptr<Tracker> tracker;
};

struct State {
    // Used as a stack: the last one is the innermost open group, which the getters and setters
    // work on.
    std::vector<Group> groups;
    // In start order (frames set values and completions run in that order).
    std::list<Animation> running;
    // Storing iterators works because a std::list keeps them valid while other entries are added
    // or erased.
    std::unordered_map<Key, std::list<Animation>::iterator, KeyHash> runningIndex;
    std::unique_ptr<kx::Timer> timer;
    const kx::Clock* timerClock = nullptr;
    quint64 timerInstall = 0;
};

State& state()
{
    static State instance;
    return instance;
}

using Completion = AnimationContext::Completion;

QVariant currentValue(QWidget* view, Property property)
{
    switch (property) {
    case Property::Frame: return viewFrame(view);
    case Property::Bounds: return viewBounds(view);
    case Property::Alpha: return viewAlpha(view);
    case Property::BackgroundColor: {
        const std::optional<kx::Color> color = presentedLayerBackground(view);
        // No background reads as fully transparent black, so a fade from none to a colour has two
        // colours to mix.
        return color ? toQColor(*color) : QColor(0, 0, 0, 0);
    }
    }
    return {};
}

void setValue(QWidget* view, Property property, const QVariant& value)
{
    switch (property) {
    case Property::Frame: setViewFrame(view, value.toRectF()); break;
    case Property::Bounds: setViewBounds(view, value.toRectF()); break;
    case Property::Alpha: setViewAlpha(view, value.toDouble()); break;
    case Property::BackgroundColor: setPresentedLayerBackground(view, fromQColor(value.value<QColor>())); break;
    }
}

// The type of the start value picks the way of mixing, so start and target must be of the same
// kind. Anything but a colour or a rectangle is taken as a number: from 10 to 30 at 0.25 gives 15.
QVariant interpolate(const QVariant& from, const QVariant& to, double t)
{
    if (from.typeId() == QMetaType::QColor) {
        const QColor a = from.value<QColor>(), b = to.value<QColor>();
        auto mix = [t](double x, double y) { return x + (y - x) * t; };
        return QColor::fromRgbF(float(mix(a.redF(), b.redF())), float(mix(a.greenF(), b.greenF())),
                                float(mix(a.blueF(), b.blueF())), float(mix(a.alphaF(), b.alphaF())));
    }
    if (from.typeId() == QMetaType::QRectF) {
        const QRectF a = from.toRectF(), b = to.toRectF();
        return QRectF(a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t,
                      a.width() + (b.width() - a.width()) * t, a.height() + (b.height() - a.height()) * t);
    }
    return from.toDouble() + (to.toDouble() - from.toDouble()) * t;
}

void tick();

void ensureTimer()
{
    State& s = state();
    // A timer armed on another clock (a test's manual clock that is gone,
    // even when a new one took its address) would never fire: frames follow
    // the clock in force.
    if (s.timer && (s.timerClock != &kx::Clock::current() || s.timerInstall != kx::Clock::installCount()))
        s.timer.reset();
    if (!s.timer) {
        s.timerClock = &kx::Clock::current();
        s.timerInstall = kx::Clock::installCount();
        s.timer = std::make_unique<kx::Timer>();
        s.timer->setPeriod(AnimationContext::kFrameMilliseconds);
        s.timer->setAction([] { Application::atBoundary(tick); });
    }
    // tick switches the timer off when nothing is left to run, so each start has to make sure it
    // is on again.
    if (!s.timer->isRunning())
        s.timer->setMode(kx::Timer::Mode::Multiple);
}

// Takes the running animation out of the list and the index.
std::list<Animation>::iterator eraseRunning(std::list<Animation>::iterator it)
{
    State& s = state();
    // The index entry goes first, because its key is read from the list entry that the next line
    // destroys.
    s.runningIndex.erase(Key{it->key, it->property});
    return s.running.erase(it);
}

// Takes the running animation of a view's property out; answers it.
std::optional<Animation> takeRunning(const QWidget* view, Property property)
{
    // Answers nothing both when no animation runs and when the one found belonged to a view that
    // is gone. For an animation that is returned, the caller takes over the duty to settle its
    // tracker.
    State& s = state();
    const auto found = s.runningIndex.find(Key{view, property});
    if (found == s.runningIndex.end())
        return std::nullopt;
    // Moving the entry out leaves its plain address and property readable, which eraseRunning
    // still needs.
    Animation taken = std::move(*found->second);
    eraseRunning(found->second);
    if (!taken.view) {
        // The view it animated is gone: that animation is over.
        if (taken.tracker)
            Tracker::settle(taken.tracker, false);
        return std::nullopt;
    }
    return taken;
}

// Animations of views that are gone end here.
void endAnimationsOfGoneViews()
{
    State& s = state();
    // Trackers are collected and settled after the walk, since a completion may start animations
    // and so change the list being walked.
    std::vector<std::shared_ptr<Tracker>> gone;
    for (auto it = s.running.begin(); it != s.running.end();) {
        if (it->view) {
            ++it;
            continue;
        }
        gone.push_back(it->tracker);
        it = eraseRunning(it);
    }
    for (const auto& tracker : gone)
        if (tracker)
            Tracker::settle(tracker, false);
}

void start(QWidget* view, Property property, const QVariant& target, double seconds, const QEasingCurve& curve,
           const std::shared_ptr<Tracker>& tracker)
{
    if (!view)
        return;
    // The animation running on the property gives way to this one.
    if (std::optional<Animation> replaced = takeRunning(view, property); replaced && replaced->tracker)
        Tracker::settle(replaced->tracker, false);
    // 0.25 seconds are 250000 microseconds. Zero, or less than one microsecond, sets the target at
    // once; such a change is never counted in the tracker, so it holds up no completion.
    const qint64 micros = qint64(seconds * 1'000'000);
    if (micros <= 0) {
        setValue(view, property, target);
        return;
    }
    // The start value is what the view shows now. When an animation was replaced halfway, the new
    // one goes on from that point without a jump.
    Animation animation{view, view, property, currentValue(view, property), target,
                        kx::Clock::current().microseconds(), micros, curve, tracker};
    // An animation started outside a group has no tracker and so no completion.
    if (tracker)
        tracker->add();
    State& s = state();
    s.running.push_back(std::move(animation));
    s.runningIndex[Key{view, property}] = std::prev(s.running.end());
    ensureTimer();
}

void tick()
{
    State& s = state();
    // Read once, so that all animations of this frame use the same moment and those started
    // together stay in step.
    const qint64 now = kx::Clock::current().microseconds();
    std::vector<std::shared_ptr<Tracker>> finished;
    for (auto it = s.running.begin(); it != s.running.end();) {
        if (!it->view) {
            finished.push_back(it->tracker);
            it = eraseRunning(it);
            continue;
        }
        // Time never runs back on one clock: an animation that starts later
        // than now began on another clock (a test's manual clock that is
        // gone), so it ends at once instead of waiting for that moment.
        const double elapsed = now < it->start ? 1.0 : double(now - it->start) / double(it->duration);
        if (elapsed >= 1.0) {
            // Sets the target itself rather than a computed value, so the view ends exactly on it
            // whatever the curve or rounding gives.
            setValue(it->view, it->property, it->to);
            finished.push_back(it->tracker);
            it = eraseRunning(it);
            continue;
        }
        // An animation of 250000 microseconds that began at 1000000 is at 0.4 when the clock reads
        // 1100000. The curve turns this share of time into the share of the way.
        setValue(it->view, it->property, interpolate(it->from, it->to, it->curve.valueForProgress(std::max(0.0, elapsed))));
        ++it;
    }
    // Nothing is left to drive. A completion below that starts a new animation switches the timer
    // on again through ensureTimer.
    if (s.running.empty() && s.timer)
        s.timer->setMode(kx::Timer::Mode::Off);
    // Completions last: one may start new animations.
    for (const auto& tracker : finished)
        if (tracker)
            Tracker::settle(tracker, false);
}

// ---- the animator proxy ----

class Animator : public kx::ns::NativeObject {
public:
    static const kx::ns::Class* objectClass()
    {
        static const kx::ns::Class* const cls = kx::ns::Class::registerClass(QStringLiteral("NSViewAnimator"), kx::ns::Class::NSObject());
        return cls;
    }
    explicit Animator(QWidget* view) : NativeObject(objectClass()), m_view(view) {}
    QWidget* view() const { return m_view; }

private:
    // The proxy can outlive its view; this then turns null and onAnimator ignores the message.
    QPointer<QWidget> m_view;
};

// Wraps a body that needs only the view and the arguments into a method of the run-time. The view
// comes from the object receiving the message, and the answer is an empty value in every case.
template <typename Body>
kx::ns::Implementation onAnimator(Body body)
{
    return [body](Handle, const QByteArray&, Args arguments) -> QVariant {
        auto* animator = dynamic_cast<Animator*>(kx::ns::currentReceiverObject());
        QWidget* view = animator ? animator->view() : nullptr;
        if (view)
            body(view, arguments);
        return {};
    };
}

// NSAnimationContext's current context: one object standing for the innermost group.
class ContextObject : public kx::ns::NativeObject {
public:
    static const kx::ns::Class* objectClass()
    {
        static const kx::ns::Class* const cls = kx::ns::Class::registerClass(QStringLiteral("NSAnimationContext"), kx::ns::Class::NSObject());
        return cls;
    }
    static ContextObject* shared()
    {
        // Made on first use and never deleted. It holds no settings of its own: its methods look
        // up the innermost group when they are called, so a context kept from an earlier group
        // acts on whichever is innermost by then.
        static ContextObject* const object = new ContextObject();
        return object;
    }

private:
    ContextObject() : NativeObject(objectClass()) {}
};

QVariant objectValue(kx::ns::Object* object)
{
    return object ? kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(object)) : QVariant();
}

} // namespace

// ---- timing functions ----

CAMediaTimingFunction::CAMediaTimingFunction(QEasingCurve curve) : NativeObject(objectClass()), m_curve(std::move(curve)) {}

const kx::ns::Class* CAMediaTimingFunction::objectClass()
{
    static const kx::ns::Class* const cls = kx::ns::Class::registerClass(QStringLiteral("CAMediaTimingFunction"), kx::ns::Class::NSObject());
    return cls;
}

// An unknown name answers null, which functionWithName: passes on as an empty value.
kx::ns::Ref<CAMediaTimingFunction> CAMediaTimingFunction::named(const QString& name)
{
    QEasingCurve curve;
    if (name == QLatin1String("default"))
        curve = defaultCurve();
    else if (name == QLatin1String("linear"))
        curve = QEasingCurve(QEasingCurve::Linear);
    else if (name == QLatin1String("easeIn"))
        curve = bezier(0.42, 0, 1, 1);
    else if (name == QLatin1String("easeOut"))
        curve = bezier(0, 0, 0.58, 1);
    else if (name == QLatin1String("easeInEaseOut"))
        curve = bezier(0.42, 0, 0.58, 1);
    else
        return nullptr;
    return kx::ns::Ref<CAMediaTimingFunction>::adopt(new CAMediaTimingFunction(curve));
}

kx::ns::Ref<CAMediaTimingFunction> CAMediaTimingFunction::withControlPoints(double x1, double y1, double x2, double y2)
{
    return kx::ns::Ref<CAMediaTimingFunction>::adopt(new CAMediaTimingFunction(bezier(x1, y1, x2, y2)));
}

// ---- groups ----

void AnimationContext::beginGrouping()
{
    State& s = state();
    // A new group starts with the default duration and curve, also inside a group that has set
    // others.
    Group group;
    group.tracker = std::make_shared<Tracker>();
    if (!s.groups.empty())
        group.tracker->parent = s.groups.back().tracker;
    s.groups.push_back(std::move(group));
}

void AnimationContext::endGrouping()
{
    State& s = state();
    // A call without an open group does nothing.
    if (s.groups.empty())
        return;
    // Taken off the stack before anything starts, so a completion that runs during the starts
    // finds the enclosing group as the current one.
    Group group = std::move(s.groups.back());
    s.groups.pop_back();
    endAnimationsOfGoneViews();
    // Together: every change starts from the values the views have now.
    for (const Change& change : group.changes)
        if (change.view)
            start(change.view, change.property, change.target, group.duration, group.curve, group.tracker);
    // Only now may the tracker fire. A group that left nothing running, because it was empty or
    // its duration was 0, runs its completion on the next line, before this function returns.
    group.tracker->ended = true;
    group.tracker->maybeFire(false);
}

int AnimationContext::groupDepth()
{
    return int(state().groups.size());
}

double AnimationContext::duration()
{
    const State& s = state();
    return s.groups.empty() ? kDefaultDuration : s.groups.back().duration;
}

// Ignored outside a group. The value is read when the group is closed, so it also applies to
// changes collected before this call. Negative values become 0, which sets the targets at once.
void AnimationContext::setDuration(double seconds)
{
    State& s = state();
    if (!s.groups.empty())
        s.groups.back().duration = std::max(0.0, seconds);
}

QEasingCurve AnimationContext::timingFunction()
{
    const State& s = state();
    return s.groups.empty() ? defaultCurve() : s.groups.back().curve;
}

void AnimationContext::setTimingFunction(const QEasingCurve& curve)
{
    State& s = state();
    // As with the duration, the last curve set before the group closes applies to all its changes.
    if (!s.groups.empty())
        s.groups.back().curve = curve;
}

void AnimationContext::setCompletionHandler(Completion completion)
{
    State& s = state();
    // A later handler replaces an earlier one of the same group; without a group the handler is
    // dropped.
    if (!s.groups.empty())
        s.groups.back().tracker->completion = std::move(completion);
}

void AnimationContext::animate(QWidget* view, Property property, const QVariant& target)
{
    if (!view)
        return;
    State& s = state();
    if (s.groups.empty()) {
        endAnimationsOfGoneViews();
        start(view, property, target, kDefaultDuration, defaultCurve(), nullptr);
        return;
    }
    Group& group = s.groups.back();
    // Offers the next free place as the index. With two changes collected a new property gets 2; a
    // property already there keeps its place and only takes the new target, so one animation runs,
    // to the last target given.
    const auto [found, added] = group.changeIndex.try_emplace(Key{view, property}, group.changes.size());
    if (!added) {
        Change& change = group.changes[found->second];
        if (change.view == view) {
            change.target = target;
            return;
        }
        // An earlier view at the same address has gone: the new one takes its place.
        change = Change{view, property, target};
        return;
    }
    group.changes.push_back(Change{view, property, target});
}

// Drops the change from every open group and stops the running animation where it is: the property
// keeps the value of the last frame, unlike removeAllAnimations, which moves it to the target.
void AnimationContext::cancel(QWidget* view, Property property)
{
    for (Group& group : state().groups) {
        const auto found = group.changeIndex.find(Key{view, property});
        if (found == group.changeIndex.end())
            continue;
        // Emptied in place: the other changes keep their places in the index.
        group.changes[found->second].view = nullptr;
        // With the entry gone, a later animate for this property appends a new change instead of
        // finding the emptied one.
        group.changeIndex.erase(found);
    }
    if (std::optional<Animation> stopped = takeRunning(view, property); stopped && stopped->tracker)
        Tracker::settle(stopped->tracker, false);
}

void AnimationContext::removeAllAnimations(QWidget* view)
{
    // Touches running animations only, not changes waiting in open groups. A property added to the
    // enum needs a place in this list too, as well as in currentValue and setValue.
    for (Property property : {Property::Frame, Property::Bounds, Property::Alpha, Property::BackgroundColor}) {
        if (std::optional<Animation> removed = takeRunning(view, property)) {
            setValue(view, property, removed->to);
            if (removed->tracker)
                Tracker::settle(removed->tracker, false);
        }
    }
}

bool AnimationContext::isAnimating(const QWidget* view, Property property)
{
    const State& s = state();
    const auto found = s.runningIndex.find(Key{view, property});
    // The address alone is not enough: the entry may belong to a view that is gone, whose QPointer
    // is null and so differs from a new view at the same address.
    return found != s.runningIndex.end() && found->second->view == view;
}

int AnimationContext::runningCount()
{
    return int(state().running.size());
}

QVariant AnimationContext::animatorOf(QWidget* view)
{
    if (!view)
        return {};
    const Handle handle = handleOfView(view);
    // The proxy is stored with the view's handle, so repeated calls answer the same object instead
    // of making one each time.
    QVariant animator = kx::ns::associatedObject(handle, "kx.appkit.animator");
    if (!animator.isValid()) {
        animator = kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>::adopt(new Animator(view)));
        kx::ns::setAssociatedObject(handle, "kx.appkit.animator", animator);
    }
    return animator;
}

void AnimationContext::installMessages()
{
    // The initialiser of a static runs once, so calling this function again adds no method twice.
    static const bool installed = [] {
        const kx::ns::Class* animator = Animator::objectClass();
        animator->addMethod("setFrame:", onAnimator([](QWidget* view, Args a) {
            animate(view, Property::Frame, a.value(0).toRectF());
        }), "v@:{CGRect=}");
        animator->addMethod("setFrame:display:", onAnimator([](QWidget* view, Args a) {
            animate(view, Property::Frame, a.value(0).toRectF());
        }), "v@:{CGRect=}c");
        animator->addMethod("setFrameOrigin:", onAnimator([](QWidget* view, Args a) {
            // A frame is animated as a whole, so the missing half is filled in with the size the
            // view has at the time of the call; setFrameSize: does the same with the origin.
            animate(view, Property::Frame, QRectF(a.value(0).toPointF(), viewFrame(view).size()));
        }), "v@:{CGPoint=}");
        animator->addMethod("setFrameSize:", onAnimator([](QWidget* view, Args a) {
            animate(view, Property::Frame, QRectF(viewFrame(view).topLeft(), a.value(0).toSizeF()));
        }), "v@:{CGSize=}");
        animator->addMethod("setAlphaValue:", onAnimator([](QWidget* view, Args a) {
            animate(view, Property::Alpha, std::clamp(a.value(0).toDouble(), 0.0, 1.0));
        }), "v@:d");
        animator->addMethod("setBounds:", onAnimator([](QWidget* view, Args a) {
            animate(view, Property::Bounds, a.value(0).toRectF());
        }), "v@:{CGRect=}");
        animator->addMethod("setBoundsOrigin:", onAnimator([](QWidget* view, Args a) {
            animate(view, Property::Bounds, QRectF(a.value(0).toPointF(), viewBounds(view).size()));
        }), "v@:{CGPoint=}");

        const kx::ns::Class* context = ContextObject::objectClass();
        // Class methods such as beginGrouping go on the metaclass; the settings below are methods
        // of the context object itself.
        const kx::ns::Class* meta = context->metaclass();
        meta->addMethod("beginGrouping", [](Handle, const QByteArray&, Args) -> QVariant {
            beginGrouping();
            return {};
        }, "v@:");
        meta->addMethod("endGrouping", [](Handle, const QByteArray&, Args) -> QVariant {
            endGrouping();
            return {};
        }, "v@:");
        meta->addMethod("currentContext", [](Handle, const QByteArray&, Args) -> QVariant {
            return objectValue(ContextObject::shared());
        }, "@@:");
        // The block gets the context; the completion runs when its animations end.
        meta->addMethod("runAnimationGroup:completionHandler:", [](Handle, const QByteArray&, Args a) -> QVariant {
            // An argument that holds no such function gives an empty one. The group is then opened
            // and closed without changes, and its completion still runs.
            const auto changes = a.value(0).value<std::function<void(Handle)>>();
            beginGrouping();
            // Set before the block runs, so the block can still replace it through
            // setCompletionHandler:.
            if (a.value(1).canConvert<Completion>())
                setCompletionHandler(a.value(1).value<Completion>());
            if (changes)
                changes(ContextObject::shared()->handle());
            // The collected changes start here, after the block has returned, with the duration
            // and curve it left behind.
            endGrouping();
            return {};
        }, "v@:@?@?");
        context->addMethod("duration", [](Handle, const QByteArray&, Args) { return QVariant(duration()); }, "d@:");
        context->addMethod("setDuration:", [](Handle, const QByteArray&, Args a) -> QVariant {
            setDuration(a.value(0).toDouble());
            return {};
        }, "v@:d");
        context->addMethod("setTimingFunction:", [](Handle, const QByteArray&, Args a) -> QVariant {
            // Anything that is not a timing function, an empty value included, puts the default
            // curve back.
            if (auto* function = dynamic_cast<CAMediaTimingFunction*>(kx::ns::objectFromValue(a.value(0))))
                setTimingFunction(function->curve());
            else
                setTimingFunction(defaultCurve());
            return {};
        }, "v@:@");
        context->addMethod("setCompletionHandler:", [](Handle, const QByteArray&, Args a) -> QVariant {
            setCompletionHandler(a.value(0).value<Completion>());
            return {};
        }, "v@:@?");
        // Accepted without effect, so callers can send it; only changes made through animate are
        // animated here.
        context->addMethod("setAllowsImplicitAnimation:", [](Handle, const QByteArray&, Args) { return QVariant(); }, "v@:c");

        const kx::ns::Class* timing = CAMediaTimingFunction::objectClass();
        timing->metaclass()->addMethod("functionWithName:", [](Handle, const QByteArray&, Args a) -> QVariant {
            kx::ns::Ref<CAMediaTimingFunction> function = CAMediaTimingFunction::named(a.value(0).toString());
            if (!function)
                return {};
            kx::ns::autorelease(function.get());
            // The local Ref gives up its reference at the end of the scope and the autorelease
            // gives up another later; this retain makes up for the second one.
            function->retain();
            return objectValue(function.get());
        }, "@@:@");
        timing->metaclass()->addMethod("functionWithControlPoints::::", [](Handle, const QByteArray&, Args a) -> QVariant {
            kx::ns::Ref<CAMediaTimingFunction> function = CAMediaTimingFunction::withControlPoints(
                a.value(0).toDouble(), a.value(1).toDouble(), a.value(2).toDouble(), a.value(3).toDouble());
            kx::ns::autorelease(function.get());
            function->retain();
            return objectValue(function.get());
        }, "@@:ffff");
        return true;
    }();
    (void)installed;
}

} // namespace kx::ui::appkit
