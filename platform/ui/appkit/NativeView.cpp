/*
 * Makes plain Qt widgets answer AppKit's view messages, with frames measured upwards from the
 * superview's bottom edge. A widget's address is its handle, and viewOfHandle and handleOfView
 * translate between the two. What Qt has no place for lives in a ViewState, a child object of the
 * widget that ensure() creates when something must be stored; readers use of() and must cope with
 * null. Layer changes end in applyLayer, which updates palette, mask and border overlay, while the
 * state's event filter drives autoresizing and frame notifications.
 */
#include "platform/ui/appkit/NativeView.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/kernel/NativeEvent.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/windows/Screens.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/appkit/AnimationContext.h"
#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/controls/SegmentedWidget.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWidget>

#include <cmath>

namespace kx::ui::appkit {

using kx::ns::Handle;
using Args = const QVariantList&;

namespace {

constexpr const char* kStateName = "kx.appkit.viewState";
constexpr const char* kOverlayProperty = "kx.appkit.layerOverlay";

// Autoresizing bits with AppKit's values. As y grows upwards, MinY is the margin below the view
// and MaxY the one above. A mask of 18 (2 + 16) stretches both width and height.
enum Mask {
    MinXMargin = 1,
    WidthSizable = 2,
    MaxXMargin = 4,
    MinYMargin = 8,
    HeightSizable = 16,
    MaxYMargin = 32,
};

// Observers run at the framework's event boundary: these posts come from Qt's
// event delivery, which an exception must not cross.
void postFromEvent(const char* name, QWidget* view)
{
    // handleOfView registers a widget that has no handle yet, so observers get a sender they can
    // send messages to.
    const Handle handle = handleOfView(view);
    Application::atBoundary([&] { kx::ns::NotificationCenter::defaultCenter()->post(QLatin1String(name), handle); });
}

// Draws a layer's border over the view's content, passing the mouse through.
class LayerOverlay : public QWidget {
public:
    explicit LayerOverlay(QWidget* view) : QWidget(view)
    {
        // The mark isOverlay looks for, so that this widget is left out of the subviews and of the
        // stacking order between them.
        setProperty(kOverlayProperty, true);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setGeometry(view->rect());
    }
    LayerStyle style;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (style.borderWidth <= 0 || !style.borderColor)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen is centred on its path, so the path moves in by half the border to keep the stroke
        // inside the view. With a width of 4 and a corner radius of 10 the inset is 2 and the
        // path's radius 8, which puts the outer edge of the stroke at 10 again.
        const double inset = style.borderWidth / 2;
        QPen pen(toQColor(*style.borderColor));
        pen.setWidthF(style.borderWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const double radius = std::max(0.0, style.cornerRadius - inset);
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
    }
};

// What a view keeps beyond its widget: set on first need, gone with it.
class ViewState : public QObject {
public:
    explicit ViewState(QWidget* view) : QObject(view), m_view(view)
    {
        // of() finds the state by this name, among direct children only, so the state of a subview
        // is not taken for the view's own.
        setObjectName(QLatin1String(kStateName));
        watchParent();
    }

    static ViewState* of(const QWidget* view) { return view ? view->findChild<ViewState*>(QLatin1String(kStateName), Qt::FindDirectChildrenOnly) : nullptr; }
    static ViewState& ensure(QWidget* view)
    {
        // A new state is owned by the view through QObject parenting, which is why nothing here
        // deletes it.
        ViewState* state = of(view);
        return state ? *state : *new ViewState(view);
    }

    int mask = 0;
    // Tells a mask of 0 that was set from no mask at all; only a view with a mask set follows its
    // superview.
    bool maskSet = false;
    QPointF boundsOrigin;
    std::optional<QRectF> exactFrame; // the fractions of the last frame set
    bool postsFrameChanges = false;
    bool postsBoundsChanges = false;
    bool wantsLayer = false;
    // setHidden: of a view without a superview (a widget without a parent
    // has no visibility of its own until it is placed).
    bool hidden = false;
    LayerStyle layer;
    // What a running background animation shows instead of layer.backgroundColor.
    std::optional<kx::Color> presentedBackground;
    int backgroundAnimation = 0;   // the latest one's number
    // Null until a border first has to be drawn.
    QPointer<LayerOverlay> overlay;
    // The superview's size when last seen; the next resize is measured from it.
    QSize parentSize;

    // The view's own events matter only to what follows its frame or its
    // superview: a filter on every layered view made each move of thousands
    // of them pass through one more call.
    void listen()
    {
        // Has to be run again after any of these four changes. An overlay counts even while it is
        // hidden, since it still has to keep up with the view's size.
        const bool needed = maskSet || postsFrameChanges || overlay || layer.cornerRadius > 0;
        if (needed == m_listening)
            return;
        m_listening = needed;
        if (needed) {
            m_view->installEventFilter(this);
            // The superview may have changed while nothing listened.
            if (m_parent != m_view->parentWidget())
                watchParent();
        } else {
            m_view->removeEventFilter(this);
        }
    }

    void watchParent()
    {
        // The filter comes off the old superview before m_parent is replaced, or that widget would
        // go on sending its events here. m_parent is a QPointer, so a superview already destroyed
        // reads as null.
        if (m_parent)
            m_parent->removeEventFilter(this);
        m_parent = m_view->parentWidget();
        // Only a view that resizes with its superview listens to it: every
        // event of a parent passes through each filter it holds, which with
        // thousands of layered children made each of its paints and moves slow.
        if (m_parent && maskSet) {
            m_parent->installEventFilter(this);
            parentSize = m_parent->size();
        }
    }

    void watchScrolling()
    {
        // Only the viewport of a scroll area has scrolling to follow. For other views this returns
        // without setting the flag, so a later call can still succeed.
        auto* area = m_view->parentWidget() ? qobject_cast<QAbstractScrollArea*>(m_view->parentWidget()) : nullptr;
        if (!area || area->viewport() != m_view || m_scrollWatched)
            return;
        // Keeps the signals from being connected twice when notifications are switched off and on
        // again. The connections stay in place meanwhile; the lambda checks the flag at each
        // change.
        m_scrollWatched = true;
        const auto post = [this] {
            if (postsBoundsChanges)
                postFromEvent("NSViewBoundsDidChangeNotification", m_view);
        };
        QObject::connect(area->horizontalScrollBar(), &QScrollBar::valueChanged, this, post);
        QObject::connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, post);
    }

    void applyLayer()
    {
        const bool border = layer.borderWidth > 0 && layer.borderColor;
        // Made at the first visible border and then reused: setting the width back to 0 hides it.
        if (border && !overlay)
            overlay = new LayerOverlay(m_view);
        if (overlay) {
            overlay->style = layer;
            overlay->setGeometry(m_view->rect());
            overlay->setVisible(border);
            overlay->raise();
            overlay->update();
        }
        // The colour of a running animation wins over the layer's own, which stays stored
        // underneath for when the animation ends.
        if (const std::optional<kx::Color> shown = presentedBackground ? presentedBackground : layer.backgroundColor) {
            QPalette palette = m_view->palette();
            palette.setColor(QPalette::Window, toQColor(*shown));
            m_view->setPalette(palette);
            m_view->setAutoFillBackground(true);
        }
        applyCorners();
        listen();
    }

    void applyCorners()
    {
        if (layer.cornerRadius <= 0) {
            if (!m_view->mask().isEmpty())
                m_view->clearMask();
            return;
        }
        QPainterPath path;
        path.addRoundedRect(QRectF(m_view->rect()), layer.cornerRadius, layer.cornerRadius);
        // The mask is a region in whole pixels made for the view's present size, so it has to be
        // built again whenever the view is resized.
        m_view->setMask(QRegion(path.toFillPolygon().toPolygon()));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_view) {
            switch (event->type()) {
            // The view now has another superview, so the filter has to move from the old one to
            // the new.
            case QEvent::ParentChange:
                watchParent();
                break;
            case QEvent::Resize:
                if (overlay)
                    overlay->setGeometry(m_view->rect());
                if (layer.cornerRadius > 0)
                    applyCorners();
                // A new size is a new frame as well, so a resize goes on to the notification that
                // a move posts.
                [[fallthrough]];
            case QEvent::Move:
                if (postsFrameChanges)
                    postFromEvent("NSViewFrameDidChangeNotification", m_view);
                break;
            // Qt puts a new child on top of its siblings, which would cover the border.
            case QEvent::ChildAdded:
                if (overlay)
                    overlay->raise();
                break;
            default:
                break;
            }
        } else if (watched == m_parent && event->type() == QEvent::Resize) {
            // The old size is needed to share out the difference, so parentSize is replaced only
            // after the view has been laid out. The validity test skips a resize that has no
            // earlier size to compare with.
            const QSize now = m_parent->size();
            if (maskSet && parentSize.isValid() && now != parentSize)
                resizeWithOldSuperviewSize(parentSize, now);
            parentSize = now;
        }
        // The filter only watches; false lets Qt deliver the event as usual.
        return false;
    }

private:
    // One axis: the margins before and after and the size, of which `flexible`
    // share the change.
    static void distribute(double delta, double& before, double& size, double& after, bool flexBefore, bool flexSize, bool flexAfter)
    {
        double total = 0;
        int count = 0;
        if (flexBefore) { total += before; ++count; }
        if (flexSize) { total += size; ++count; }
        if (flexAfter) { total += after; ++count; }
        if (count == 0) {
            after += delta; // nothing flexible: the view keeps its place
            return;
        }
        // Flexible parts share the change in proportion to their present lengths. With a delta of
        // 90, a flexible margin of 50 and a flexible size of 100, the margin gets 30 and the size
        // 60. If the flexible parts add up to 0 there is no proportion to go by, so they share
        // equally: 90 over two parts is 45 each.
        const auto share = [&](double part) { return total > 0 ? delta * part / total : delta / count; };
        const double dBefore = flexBefore ? share(before) : 0;
        const double dSize = flexSize ? share(size) : 0;
        const double dAfter = flexAfter ? share(after) : 0;
        before += dBefore;
        size += dSize;
        after += dAfter;
    }

    void resizeWithOldSuperviewSize(QSize old, QSize now)
    {
        // In the old superview, bottom-up.
        const QRectF frame = viewFrameIn(m_view, old.height());
        // The margins are what the frame leaves free in the old superview. A frame of (20, 10,
        // 100, 30) in a 200 x 100 superview has 80 to its right and 60 above it.
        double left = frame.x(), width = frame.width(), right = old.width() - frame.right();
        double bottom = frame.y(), height = frame.height(), top = old.height() - frame.y() - frame.height();
        // With WidthSizable alone and a superview growing from 200 x 100 to 260 x 150, the frame
        // above becomes 160 wide. Vertically nothing is flexible, so the extra 50 goes to the
        // margin above and the view keeps its 10 from the bottom.
        distribute(now.width() - old.width(), left, width, right, mask & MinXMargin, mask & WidthSizable, mask & MaxXMargin);
        distribute(now.height() - old.height(), bottom, height, top, mask & MinYMargin, mask & HeightSizable, mask & MaxYMargin);
        // A shrinking superview can take more than the size there is, hence the floor of 0. The
        // unrounded result is stored with the frame, so a run of small resizes does not pile up
        // rounding errors.
        setViewFrameIn(m_view, QRectF(left, bottom, std::max(0.0, width), std::max(0.0, height)), now.height());
    }

public:
    // The stored fractions count only while they still round to the widget's real geometry. A
    // frame set with x = 10.4 reads back as 10.4 while the widget is at 10; once something else
    // moves the widget to 12, the stored frame is passed over and the answer is 12.
    static QRectF viewFrameIn(const QWidget* view, int parentHeight)
    {
        const QRect geometry = view->geometry();
        if (ViewState* state = of(view); state && state->exactFrame) {
            const QRectF exact = *state->exactFrame;
            const QRect rounded = qtGeometry(exact, parentHeight);
            if (rounded == geometry)
                return exact;
        }
        return QRectF(geometry.x(), parentHeight - geometry.y() - geometry.height(), geometry.width(), geometry.height());
    }

    static QRect qtGeometry(const QRectF& frame, int parentHeight)
    {
        // Turns the distance from the bottom into Qt's distance from the top: y = 10 and height 30
        // in a superview 100 high give a top of 60. For a parentless view the height is 0 and the
        // top becomes -40, which viewFrameIn turns back into 10 by the same rule.
        const double top = parentHeight - frame.y() - frame.height();
        return QRect(int(std::lround(frame.x())), int(std::lround(top)), int(std::lround(frame.width())), int(std::lround(frame.height())));
    }

    static void setViewFrameIn(QWidget* view, const QRectF& frame, int parentHeight)
    {
        ViewState& state = ensure(view);
        // Stored before the geometry changes, because Qt's resize and move handlers run inside
        // setGeometry and may ask for the frame.
        state.exactFrame = frame;
        // Qt delivers the resize and move at once; what their handlers raise
        // reaches the code that set the frame.
        Application::fromCode([&] { view->setGeometry(qtGeometry(frame, parentHeight)); });
    }

private:
    QWidget* m_view;
    QPointer<QWidget> m_parent;
    bool m_scrollWatched = false;
    bool m_listening = false;
};

// A window's frame is on the screen; a view without a superview keeps its
// frame as given (its widget's place means nothing until it is added).
bool isNativeWindow(const QWidget* view)
{
    const kx::ns::Class* window = native::windowClass()->superclass(); // NSWindow
    const kx::ns::Class* cls = kx::ns::NativeHandles::classOf(Handle(quintptr(view)));
    // Qt calls any parentless widget a window. One registered under a class outside NSWindow is a
    // view waiting for a superview and does not count; one without a registration does.
    return view->isWindow() && (!cls || cls->isSubclassOf(window));
}

int parentHeight(const QWidget* view)
{
    if (const QWidget* parent = view->parentWidget())
        return parent->height();
    // Without a superview the height is 0, so a frame keeps its numbers through the flip and back.
    return 0;
}

bool isOverlay(const QObject* object)
{
    return object->property(kOverlayProperty).toBool();
}

// The widget a scroll area keeps each of its scroll bars in.
bool isScrollBarContainer(const QObject* object)
{
    const QString name = object->objectName();
    return name == QLatin1String("qt_scrollarea_vcontainer") || name == QLatin1String("qt_scrollarea_hcontainer");
}

QVariant viewValue(QWidget* view)
{
    return view ? kx::ns::handleValue(handleOfView(view)) : QVariant();
}

double backingScale(const QWidget* view)
{
    const QWidget* top = view->window();
    const QRect global(top->mapToGlobal(QPoint(0, 0)), top->size());
    const double scale = Screens::at(Screens::indexFor(global)).scaleFactor;
    // convertRectFromBacking: divides by this value, so a screen that gives no positive scale
    // counts as 1.
    return scale > 0 ? scale : 1.0;
}

// A point in a view's platform coordinates (y up) as the top-level
// widget's, through the frames of the views between (their fractions kept).
QPointF toTop(const QWidget* view, QPointF point)
{
    // Adds up the frame origins on the way up. The point (1, 1) in a view at (10, 20), itself in a
    // view at (5, 5), comes out as (16, 26). The top-level widget's own origin is not added, as
    // the loop ends there.
    while (view && view->parentWidget() && !isNativeWindow(view)) {
        const QRectF frame = viewFrame(view);
        point += frame.topLeft();
        view = view->parentWidget();
    }
    return point;
}

QPointF fromTop(const QWidget* view, QPointF point)
{
    // The reverse of toTop: it collects the same views on the way up and takes their origins off
    // again, so going up and down through one view gives back the point.
    QList<const QWidget*> chain;
    for (const QWidget* up = view; up && up->parentWidget() && !isNativeWindow(up); up = up->parentWidget())
        chain.prepend(up);
    for (const QWidget* down : chain)
        point -= viewFrame(down).topLeft();
    return point;
}

// A point from one view's platform coordinates into another's; a nil view is
// the window (the top-level widget, y up from its bottom).
QPointF convertPoint(QWidget* from, QWidget* to, const QPointF& point)
{
    if (!from && !to)
        return point;
    const QPointF inTop = from ? toTop(from, point) : point;
    const QWidget* fromTopLevel = from ? from->window() : nullptr;
    if (!to)
        return inTop;
    // Two windows share no origin, so the point goes through global coordinates with a flip on
    // each side. (10, 50) in a window 400 high at global (100, 100) is global (110, 450). In a
    // window 600 high at global (0, 0) that becomes (110, 150).
    if (fromTopLevel && fromTopLevel != to->window()) {
        // Between windows: through the screen (y down there).
        const QPointF global = QPointF(fromTopLevel->mapToGlobal(QPoint(0, 0))) + QPointF(inTop.x(), fromTopLevel->height() - inTop.y());
        const QWidget* target = to->window();
        const QPointF local = global - QPointF(target->mapToGlobal(QPoint(0, 0)));
        return fromTop(to, QPointF(local.x(), target->height() - local.y()));
    }
    return fromTop(to, inTop);
}

QRectF convertRect(QWidget* from, QWidget* to, const QRectF& rect)
{
    // Two opposite corners are enough, since the conversion shifts points without turning or
    // scaling them.
    const QPointF a = convertPoint(from, to, rect.topLeft());
    const QPointF b = convertPoint(from, to, rect.bottomRight());
    return QRectF(a, b).normalized();
}

// The two kinds come by different ways. Frame changes arrive through the event filter, so listen()
// must decide again whether it is needed. Bounds changes come from the scroll bars' signals or
// straight from setViewBounds, and need no filter.
void postsNotifications(QWidget* view, bool frame, bool on)
{
    ViewState& state = ViewState::ensure(view);
    if (frame) {
        state.postsFrameChanges = on;
        state.listen();
    } else {
        state.postsBoundsChanges = on;
        if (on)
            state.watchScrolling();
    }
}

// The layer object of a view: one per view, gone with it.
class Layer : public kx::ns::NativeObject {
public:
    static const kx::ns::Class* objectClass()
    {
        static const kx::ns::Class* const cls = kx::ns::Class::registerClass(QStringLiteral("CALayer"), kx::ns::Class::NSObject());
        return cls;
    }
    explicit Layer(QWidget* view) : NativeObject(objectClass()), m_view(view) {}
    QWidget* view() const { return m_view; }

private:
    // Code may hold on to the layer for longer than the view lives. The pointer is then null, and
    // onLayer answers an invalid QVariant.
    QPointer<QWidget> m_view;
};

// The layer is kept under the view's handle, so repeated calls give the same object. It carries no
// style itself: its messages read and write the LayerStyle in the view's ViewState.
QVariant layerOf(QWidget* view)
{
    const Handle handle = handleOfView(view);
    QVariant layer = kx::ns::associatedObject(handle, "kx.appkit.layer");
    if (!layer.isValid()) {
        kx::ns::Ref<kx::ns::Object> made = kx::ns::Ref<kx::ns::Object>::adopt(new Layer(view));
        layer = kx::ns::objectValue(made);
        kx::ns::setAssociatedObject(handle, "kx.appkit.layer", layer);
    }
    return layer;
}

template <typename Body>
kx::ns::Implementation onLayer(Body body)
{
    return [body](Handle, const QByteArray&, Args arguments) -> QVariant {
        // The layer is a runtime object and not a widget, so it is taken from the message being
        // handled instead of through viewOfHandle.
        auto* layer = dynamic_cast<Layer*>(kx::ns::currentReceiverObject());
        QWidget* view = layer ? layer->view() : nullptr;
        return view ? body(view, arguments) : QVariant();
    };
}

// Nil, or a value that is no colour, gives nullopt, which the layer takes as having none:
// setBorderColor: with nil hides the border.
std::optional<kx::Color> colorArgument(const QVariant& value)
{
    if (NSColor* color = colorFromValue(value))
        return fromQColor(color->resolved());
    return std::nullopt;
}

QVariant nothing() { return {}; }

// A basic animation of one layer key path, from one value to another; a
// duration of 0 takes the default.
class BasicAnimation : public kx::ns::NativeObject {
public:
    static const kx::ns::Class* objectClass()
    {
        static const kx::ns::Class* const cls = [] {
            const kx::ns::Class* made =
                kx::ns::Class::registerClass(QStringLiteral("CABasicAnimation"), kx::ns::Class::NSObject());
            made->metaclass()->addMethod("animationWithKeyPath:", [](Handle, const QByteArray&, Args a) -> QVariant {
                kx::ns::Ref<kx::ns::Object> animation = kx::ns::Ref<kx::ns::Object>::adopt(new BasicAnimation());
                static_cast<BasicAnimation*>(animation.get())->keyPath = a.value(0).toString();
                return kx::ns::objectValue(animation);
            }, "@@:@");
            auto self = [] { return dynamic_cast<BasicAnimation*>(kx::ns::currentReceiverObject()); };
            made->addMethod("keyPath", [self](Handle, const QByteArray&, Args) -> QVariant {
                return self() ? QVariant(self()->keyPath) : QVariant();
            }, "@@:");
            made->addMethod("setFromValue:", [self](Handle, const QByteArray&, Args a) -> QVariant {
                if (BasicAnimation* animation = self())
                    animation->from = colorArgument(a.value(0));
                return {};
            }, "v@:@");
            made->addMethod("setToValue:", [self](Handle, const QByteArray&, Args a) -> QVariant {
                if (BasicAnimation* animation = self())
                    animation->to = colorArgument(a.value(0));
                return {};
            }, "v@:@");
            made->addMethod("setDuration:", [self](Handle, const QByteArray&, Args a) -> QVariant {
                if (BasicAnimation* animation = self())
                    animation->duration = std::max(0.0, a.value(0).toDouble());
                return {};
            }, "v@:d");
            made->addMethod("duration", [self](Handle, const QByteArray&, Args) -> QVariant {
                return self() ? QVariant(self()->duration) : QVariant();
            }, "d@:");
            return made;
        }();
        return cls;
    }
    BasicAnimation() : NativeObject(objectClass()) {}

    QString keyPath;
    // Empty when not given; animateBackground then chooses the colour itself.
    std::optional<kx::Color> from;
    std::optional<kx::Color> to;
    double duration = 0;
};

// Runs on the animation context's clock; a newer animation of the view's
// background replaces the running one, and only the latest one ends the
// presented colour, so the layer's own colour shows afterwards.
void animateBackground(QWidget* view, const BasicAnimation& animation)
{
    ViewState& state = ViewState::ensure(view);
    // Say animation 2 starts while 1 is running. When 1's completion handler comes, it finds 2
    // stored here and leaves the colour alone; 2's own handler finds its number and clears it.
    const int number = ++state.backgroundAnimation;
    const kx::Color clear{0, 0, 0, 255};
    // Without a start value the animation begins at what is on screen: the presented colour of one
    // still running, so that replacing it makes no jump, else the layer's own colour, else clear.
    const kx::Color from = animation.from ? *animation.from
                           : state.presentedBackground ? *state.presentedBackground
                                                       : state.layer.backgroundColor.value_or(clear);
    const kx::Color to = animation.to ? *animation.to : state.layer.backgroundColor.value_or(clear);
    // animate() is given the end colour alone, so the start colour has to be in place first.
    setPresentedLayerBackground(view, from);
    // The view may be destroyed before the completion handler runs; the QPointer is null by then.
    const QPointer<QWidget> guarded(view);
    AnimationContext::beginGrouping();
    // Set within the group opened above, before the animation is added, so that duration and
    // handler belong to this animation's group.
    AnimationContext::setDuration(animation.duration > 0 ? animation.duration : AnimationContext::kDefaultDuration);
    AnimationContext::setCompletionHandler([guarded, number] {
        ViewState* now = guarded ? ViewState::of(guarded) : nullptr;
        if (now && now->backgroundAnimation == number)
            setPresentedLayerBackground(guarded, std::nullopt);
    });
    AnimationContext::animate(view, AnimationContext::Property::BackgroundColor, toQColor(to));
    AnimationContext::endGrouping();
}

void installLayerMessages()
{
    const kx::ns::Class* cls = Layer::objectClass();
    // Called for its side effect: this registers the class, so that code can ask for it before an
    // animation has been made.
    BasicAnimation::objectClass();
    cls->addMethod("cornerRadius", onLayer([](QWidget* view, Args) { return QVariant(layerStyle(view).cornerRadius); }), "d@:");
    cls->addMethod("setCornerRadius:", onLayer([](QWidget* view, Args a) {
        // layerStyle returns a copy, so a setter changes one field in it and hands the whole style
        // back. Going through setLayerStyle is what makes the change visible.
        LayerStyle style = layerStyle(view);
        // Negative values count as 0, which means no rounding.
        style.cornerRadius = std::max(0.0, a.value(0).toDouble());
        setLayerStyle(view, style);
        return nothing();
    }), "v@:d");
    cls->addMethod("borderWidth", onLayer([](QWidget* view, Args) { return QVariant(layerStyle(view).borderWidth); }), "d@:");
    cls->addMethod("setBorderWidth:", onLayer([](QWidget* view, Args a) {
        LayerStyle style = layerStyle(view);
        style.borderWidth = std::max(0.0, a.value(0).toDouble());
        setLayerStyle(view, style);
        return nothing();
    }), "v@:d");
    cls->addMethod("setBorderColor:", onLayer([](QWidget* view, Args a) {
        LayerStyle style = layerStyle(view);
        style.borderColor = colorArgument(a.value(0));
        setLayerStyle(view, style);
        return nothing();
    }), "v@:^{CGColor=}");
    cls->addMethod("setBackgroundColor:", onLayer([](QWidget* view, Args a) {
        LayerStyle style = layerStyle(view);
        style.backgroundColor = colorArgument(a.value(0));
        setLayerStyle(view, style);
        return nothing();
    }), "v@:^{CGColor=}");
    cls->addMethod("backgroundColor", onLayer([](QWidget* view, Args) -> QVariant {
        const std::optional<kx::Color> color = layerStyle(view).backgroundColor;
        if (!color)
            return {};
        return kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(NSColor::fromQColor(toQColor(*color))));
    }), "^{CGColor=}@:");
    cls->addMethod("addAnimation:forKey:", onLayer([](QWidget* view, Args a) {
        const auto* animation = dynamic_cast<BasicAnimation*>(kx::ns::objectFromValue(a.value(0)));
        // Other key paths, and objects of another type, are ignored. The key in the second
        // argument is not used.
        if (!animation || animation->keyPath != QLatin1String("backgroundColor"))
            return nothing();
        animateBackground(view, *animation);
        return nothing();
    }), "v@:@@");
    cls->addMethod("removeAllAnimations", onLayer([](QWidget* view, Args) {
        AnimationContext::removeAllAnimations(view);
        return nothing();
    }), "v@:");
    // Accepted and kept by the platform's layers; nothing here draws differently.
    for (const char* selector : {"setMasksToBounds:", "setOpacity:", "setShadowOpacity:", "setContentsScale:"})
        cls->addMethod(selector, [](Handle, const QByteArray&, Args) { return nothing(); }, "v@:d");
}

} // namespace

QWidget* viewOfHandle(Handle handle)
{
    const kx::ns::Class* cls = kx::ns::NativeHandles::classOf(handle);
    // The cast at the end relies on the handle being a widget's address. A handle that is not
    // registered, one with a runtime object behind it, and one whose class is neither a view nor a
    // window all give null before it is reached.
    if (!cls || kx::ns::NativeHandles::objectOf(handle))
        return nullptr;
    const kx::ns::Class* window = native::windowClass()->superclass(); // NSWindow
    if (!cls->isSubclassOf(native::viewClass()) && !cls->isSubclassOf(window))
        return nullptr;
    return reinterpret_cast<QWidget*>(static_cast<std::uintptr_t>(handle));
}

Handle handleOfView(QWidget* widget)
{
    if (!widget)
        return 0;
    const Handle handle = Handle(quintptr(widget));
    // A widget registered earlier keeps its class, so one made by alloc of a subclass does not
    // turn into a plain view. Others are registered on first use. The entry has to go with the
    // widget, because a later one may be given the same address.
    if (!kx::ns::NativeHandles::classOf(handle)) {
        kx::ns::NativeHandles::add(handle, native::viewClass());
        QObject::connect(widget, &QObject::destroyed, [handle] { kx::ns::NativeHandles::remove(handle); });
    }
    return handle;
}

QRectF viewFrame(const QWidget* view)
{
    if (!view)
        return {};
    if (isNativeWindow(view))
        return Screens::toPlatformRect(QRectF(view->geometry()));
    return ViewState::viewFrameIn(view, parentHeight(view));
}

void setViewFrame(QWidget* view, const QRectF& frame)
{
    if (!view)
        return;
    if (isNativeWindow(view)) {
        view->setGeometry(Screens::fromPlatformRect(frame).toRect());
        return;
    }
    ViewState::setViewFrameIn(view, frame, parentHeight(view));
}

QRectF viewBounds(const QWidget* view)
{
    if (!view)
        return {};
    QPointF origin;
    // For a scroll area's viewport the origin is the scroll position and not the stored one. A 200
    // x 100 viewport scrolled down by 120 has the bounds (0, 120, 200, 100).
    if (auto* area = view->parentWidget() ? qobject_cast<QAbstractScrollArea*>(view->parentWidget()) : nullptr;
        area && area->viewport() == view)
        origin = QPointF(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
    else if (ViewState* state = ViewState::of(view))
        origin = state->boundsOrigin;
    const QRectF frame = viewFrame(view);
    return QRectF(origin, frame.size());
}

void setViewBounds(QWidget* view, const QRectF& bounds)
{
    if (!view)
        return;
    ViewState& state = ViewState::ensure(view);
    const bool moved = state.boundsOrigin != bounds.topLeft();
    state.boundsOrigin = bounds.topLeft();
    // Bounds do not scale the content here, so a new size becomes the size of the frame: 50 x 50
    // bounds on a 100 x 100 view shrink the view. The notification in the other branch belongs to
    // a change of origin alone.
    if (bounds.size() != viewFrame(view).size()) {
        QRectF frame = viewFrame(view);
        frame.setSize(bounds.size());
        setViewFrame(view, frame);
    } else if (moved && state.postsBoundsChanges) {
        kx::ns::NotificationCenter::defaultCenter()->post(QStringLiteral("NSViewBoundsDidChangeNotification"), handleOfView(view));
    }
    view->update();
}

double viewAlpha(const QWidget* view)
{
    if (!view)
        return 1.0;
    if (isNativeWindow(view))
        return view->windowOpacity();
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect()))
        return effect->opacity();
    return 1.0;
}

// Qt's window opacity works for top-level widgets only, so other views get a graphics effect,
// which the widget owns. Values outside 0 to 1 are brought back to the nearer end.
void setViewAlpha(QWidget* view, double alpha)
{
    if (!view)
        return;
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (isNativeWindow(view)) {
        view->setWindowOpacity(alpha);
        return;
    }
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
    if (alpha >= 1.0) {
        // An effect that carries more than the opacity (a shadow) stays.
        if (effect && effect->metaObject() == &QGraphicsOpacityEffect::staticMetaObject)
            view->setGraphicsEffect(nullptr);
        else if (effect)
            effect->setOpacity(1.0);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(view);
        view->setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha);
}

int autoresizingMask(const QWidget* view)
{
    ViewState* state = ViewState::of(view);
    return state ? state->mask : 0;
}

void setAutoresizingMask(QWidget* view, int mask)
{
    if (!view)
        return;
    ViewState& state = ViewState::ensure(view);
    // 63 is the sum of the six mask bits; anything above them is dropped.
    state.mask = mask & 63;
    // maskSet has to be true before the two calls, as both test it. This happens for a mask of 0
    // too: such a view keeps its distance from the bottom, so in Qt's top-down geometry it has to
    // move when its superview changes height.
    if (!state.maskSet) {
        state.maskSet = true;
        state.watchParent();
        state.listen();
    }
    // Measures the next resize from the superview's size at this moment.
    if (QWidget* parent = view->parentWidget())
        state.parentSize = parent->size();
}

LayerStyle layerStyle(const QWidget* view)
{
    ViewState* state = ViewState::of(view);
    return state ? state->layer : LayerStyle{};
}

void setLayerStyle(QWidget* view, const LayerStyle& style)
{
    if (!view)
        return;
    ViewState& state = ViewState::ensure(view);
    state.layer = style;
    state.applyLayer();
}

// While an animation runs this is the colour on screen; otherwise it is the layer's own, or
// nothing.
std::optional<kx::Color> presentedLayerBackground(const QWidget* view)
{
    ViewState* state = ViewState::of(view);
    if (!state)
        return std::nullopt;
    return state->presentedBackground ? state->presentedBackground : state->layer.backgroundColor;
}

void setPresentedLayerBackground(QWidget* view, const std::optional<kx::Color>& color)
{
    if (!view)
        return;
    ViewState& state = ViewState::ensure(view);
    // nullopt ends the presentation, and applyLayer falls back to the layer's own colour.
    state.presentedBackground = color;
    state.applyLayer();
}

namespace {

// The frame, the bounds and how the view follows its superview's size.
void addGeometryMessages(const kx::ns::Class* cls)
{
    cls->addMethod("frame", onView([](QWidget* view, Args) { return QVariant(viewFrame(view)); }), "{CGRect=}@:");
    cls->addMethod("setFrame:", onView([](QWidget* view, Args a) {
        setViewFrame(view, a.value(0).toRectF());
        return nothing();
    }), "v@:{CGRect=}");
    cls->addMethod("setFrameOrigin:", onView([](QWidget* view, Args a) {
        setViewFrame(view, QRectF(a.value(0).toPointF(), viewFrame(view).size()));
        return nothing();
    }), "v@:{CGPoint=}");
    cls->addMethod("setFrameSize:", onView([](QWidget* view, Args a) {
        setViewFrame(view, QRectF(viewFrame(view).topLeft(), a.value(0).toSizeF()));
        return nothing();
    }), "v@:{CGSize=}");
    cls->addMethod("bounds", onView([](QWidget* view, Args) { return QVariant(viewBounds(view)); }), "{CGRect=}@:");
    cls->addMethod("setBounds:", onView([](QWidget* view, Args a) {
        setViewBounds(view, a.value(0).toRectF());
        return nothing();
    }), "v@:{CGRect=}");
    cls->addMethod("setBoundsOrigin:", onView([](QWidget* view, Args a) {
        setViewBounds(view, QRectF(a.value(0).toPointF(), viewBounds(view).size()));
        return nothing();
    }), "v@:{CGPoint=}");
    // Has to agree with viewFrame and the conversions, which count y upwards.
    cls->addMethod("isFlipped", [](Handle, const QByteArray&, Args) { return QVariant(false); }, "c@:");
    cls->addMethod("autoresizingMask", onView([](QWidget* view, Args) { return QVariant(autoresizingMask(view)); }), "Q@:");
    cls->addMethod("setAutoresizingMask:", onView([](QWidget* view, Args a) {
        setAutoresizingMask(view, a.value(0).toInt());
        return nothing();
    }), "v@:Q");
}

// The view tree: subviews, superview, the responder chain and the window.
void addTreeMessages(const kx::ns::Class* cls)
{
    cls->addMethod("subviews", onView([](QWidget* view, Args) {
        QVariantList subviews;
        for (QObject* child : view->children()) { // back to front, as Qt stacks them
            auto* widget = qobject_cast<QWidget*>(child);
            // Child windows and the border overlay are children to Qt but not subviews. Children
            // that are no widgets, such as the ViewState, drop out by the cast.
            if (!widget || widget->isWindow() || isOverlay(widget))
                continue;
            if (isScrollBarContainer(widget)) {
                // A scroll view's scrollers are its own subviews; Qt's
                // holder around each is nothing of the platform's.
                for (QObject* inner : widget->children())
                    if (auto* bar = qobject_cast<QScrollBar*>(inner))
                        subviews.append(viewValue(bar));
                continue;
            }
            subviews.append(viewValue(widget));
        }
        return QVariant(subviews);
    }), "@@:");
    cls->addMethod("isDescendantOf:", onView([](QWidget* view, Args a) {
        QWidget* other = viewOfHandle(kx::ns::handleFromValue(a.value(0)));
        // A view counts as its own descendant; a handle that is no view gives false.
        return QVariant(other && (other == view || other->isAncestorOf(view)));
    }), "c@:@");
    cls->addMethod("superview", onView([](QWidget* view, Args) {
        return isNativeWindow(view) ? QVariant() : viewValue(view->parentWidget());
    }), "@@:");
    // The responder chain of views: a view's next responder is its
    // superview; a window's content ends the chain here.
    cls->addMethod("nextResponder", onView([](QWidget* view, Args) {
        return isNativeWindow(view) ? QVariant() : viewValue(view->parentWidget());
    }), "@@:");
    // A contextual click handed to this view (a label passes its right
    // click on to the views behind it): the view gets the contextual-menu
    // request at the event's place; a view that takes none passes it up
    // its superviews, as the platform's default does.
    cls->addMethod("rightMouseDown:", onView([](QWidget* view, Args a) {
        const auto* event = dynamic_cast<const kx::ui::NativeEvent*>(kx::ns::objectFromValue(a.value(0)));
        // Without an event the request goes to the middle of the view, with no modifiers.
        QPoint local = view->rect().center();
        Qt::KeyboardModifiers modifiers;
        if (event) {
            const QPoint global = view->window()->mapToGlobal(event->fields().locationInWindow.toPoint());
            local = view->mapFromGlobal(global);
            modifiers = kx::ui::InputState::modifiersFromFlags(event->modifierFlags());
        }
        QContextMenuEvent request(QContextMenuEvent::Mouse, local, view->mapToGlobal(local), modifiers);
        // sendEvent returns after delivery, so the event can live on the stack.
        QApplication::sendEvent(view, &request);
        return nothing();
    }), "v@:@");
    cls->addMethod("window", onView([](QWidget* view, Args) -> QVariant {
        const Handle top = Handle(quintptr(view->window()));
        const kx::ns::Class* cls = kx::ns::NativeHandles::classOf(top);
        // A view not placed in a window has itself or a loose superview at the top. That is no
        // NSWindow, so the answer is nil.
        return cls && cls->isSubclassOf(native::windowClass()->superclass()) ? kx::ns::handleValue(top) : QVariant();
    }), "@@:");
}

// A view put into the tree, in its place among its siblings, or taken out.
void addSubviewMessages(const kx::ns::Class* cls)
{
    const kx::ns::Implementation addSubview = onView([](QWidget* view, Args a) {
        QWidget* child = viewOfHandle(kx::ns::handleFromValue(a.value(0)));
        // A view put into itself or into one of its own descendants would close a loop in the
        // tree, and a window cannot be a subview.
        if (!child || child == view || child->isAncestorOf(view) || isNativeWindow(child))
            return nothing();
        // Read before the move, while it is still measured against the old superview's height, and
        // set again after it. A frame with y = 10 and height 30 has its Qt top at -40 without a
        // superview and at 160 in one 200 high.
        const QRectF frame = viewFrame(child);
        const ViewState* childState = ViewState::of(child);
        // setParent hides a widget, so whether it was hidden has to be read first. A view without
        // a superview has this in its state instead.
        const bool wasHidden = child->parentWidget() ? child->isHidden() : (childState && childState->hidden);
        child->setParent(view);
        setViewFrame(child, frame);
        child->setVisible(!wasHidden);
        // addSubview: passes a single argument and so gets 1, above the others.
        const int place = a.size() > 1 ? a.value(1).toInt() : 1;
        QWidget* sibling = a.size() > 2 ? viewOfHandle(kx::ns::handleFromValue(a.value(2))) : nullptr;
        // A view that is not a subview here cannot serve as the reference; the child then goes
        // above or below all its siblings.
        if (sibling && sibling->parentWidget() != view)
            sibling = nullptr;
        if (place < 0) {
            // NSWindowBelow: under the sibling, or under every subview.
            if (sibling)
                child->stackUnder(sibling);
            else
                child->lower();
        } else if (sibling) {
            // NSWindowAbove a sibling: under whatever lies just above it.
            child->raise();
            // Children are listed back to front. With A, B, C and the sibling A, raising gives A,
            // B, C, child; the first widget above A is B, and going under it gives A, child, B, C.
            // If nothing lies above the sibling, the raise was enough.
            const QObjectList children = view->children();
            const qsizetype at = children.indexOf(sibling);
            for (qsizetype i = at + 1; i < children.size(); ++i) {
                auto* above = qobject_cast<QWidget*>(children[i]);
                if (above && above != child && !isOverlay(above)) {
                    child->stackUnder(above);
                    break;
                }
            }
        } else {
            child->raise();
        }
        // The child may have just been raised above the border, so the overlay goes back on top
        // last.
        if (ViewState* state = ViewState::of(view); state && state->overlay)
            state->overlay->raise();
        return nothing();
    });
    cls->addMethod("addSubview:", addSubview, "v@:@");
    cls->addMethod("addSubview:positioned:relativeTo:", addSubview, "v@:@q@");
    cls->addMethod("removeFromSuperview", onView([](QWidget* view, Args) {
        if (!isNativeWindow(view)) {
            // Kept: code that removes a view often adds it again elsewhere.
            ViewState::ensure(view).hidden = view->isHidden();
            // So is its frame, which without a superview is as given.
            const QRectF frame = viewFrame(view);
            view->hide();
            // From here on the old superview no longer deletes the view along with itself.
            view->setParent(nullptr);
            // Set again now that there is no superview, so the geometry follows a height of 0 and
            // the frame reads back with the same numbers.
            setViewFrame(view, frame);
        }
        return nothing();
    }), "v@:");
}

// Hidden, alpha, the focus ring and the segment style.
void addAppearanceMessages(const kx::ns::Class* cls)
{
    cls->addMethod("isHidden", onView([](QWidget* view, Args) {
        if (view->parentWidget() || isNativeWindow(view))
            return QVariant(view->isHidden());
        const ViewState* state = ViewState::of(view);
        return QVariant(state && state->hidden);
    }), "c@:");
    cls->addMethod("setHidden:", onView([](QWidget* view, Args a) {
        // Showing a parentless widget would make Qt open it as a window of its own. For such a
        // view the wish is only stored, and addSubview: applies it once there is a superview.
        const bool hidden = a.value(0).toBool();
        if (view->parentWidget() || isNativeWindow(view))
            view->setVisible(!hidden);
        else
            ViewState::ensure(view).hidden = hidden;
        return nothing();
    }), "v@:c");
    cls->addMethod("alphaValue", onView([](QWidget* view, Args) { return QVariant(viewAlpha(view)); }), "d@:");
    cls->addMethod("setAlphaValue:", onView([](QWidget* view, Args a) {
        // The animation goes first, or its next step would overwrite the value set here.
        AnimationContext::cancel(view, AnimationContext::Property::Alpha);
        setViewAlpha(view, a.value(0).toDouble());
        return nothing();
    }), "v@:d");
    cls->addMethod("animator", onView([](QWidget* view, Args) { return AnimationContext::animatorOf(view); }), "@@:");
    // NSFocusRingType (0 default, 1 none, 2 exterior): kept on the view;
    // the widgets draw Qt's own focus frame whatever it says.
    cls->addMethod("focusRingType", onView([](QWidget* view, Args) {
        return QVariant(view->property("NSFocusRingType").toInt());
    }), "q@:");
    cls->addMethod("setFocusRingType:", onView([](QWidget* view, Args a) {
        view->setProperty("NSFocusRingType", a.value(0).toInt());
        return nothing();
    }), "v@:q");
    // NSSegmentedControl's segment style (8 separated); other views
    // answer 0 and keep nothing.
    cls->addMethod("segmentStyle", onView([](QWidget* view, Args) {
        auto* segmented = dynamic_cast<SegmentedWidget*>(view);
        return QVariant(segmented ? segmented->segmentStyle() : 0);
    }), "q@:");
    cls->addMethod("setSegmentStyle:", onView([](QWidget* view, Args a) {
        if (auto* segmented = dynamic_cast<SegmentedWidget*>(view))
            segmented->setSegmentStyle(a.value(0).toInt());
        return nothing();
    }), "v@:q");
}

// Whether the view wants a layer, and the layer.
void addLayerHostMessages(const kx::ns::Class* cls)
{
    cls->addMethod("wantsLayer", onView([](QWidget* view, Args) {
        ViewState* state = ViewState::of(view);
        return QVariant(state && state->wantsLayer);
    }), "c@:");
    cls->addMethod("setWantsLayer:", onView([](QWidget* view, Args a) {
        ViewState::ensure(view).wantsLayer = a.value(0).toBool();
        return nothing();
    }), "v@:c");
    // Nil unless the view wants a layer. Switching that off withholds the layer object but leaves
    // the style stored and drawn.
    cls->addMethod("layer", onView([](QWidget* view, Args) -> QVariant {
        ViewState* state = ViewState::of(view);
        return state && state->wantsLayer ? layerOf(view) : QVariant();
    }), "@@:");
    for (const char* selector : {"updateLayer", "setCanDrawSubviewsIntoLayer:", "setAllowsVibrancy:", "setLayerContentsRedrawPolicy:"})
        cls->addMethod(selector, [](Handle, const QByteArray&, Args) { return nothing(); }, "v@:");
}

// Points and rectangles between views and the backing store; redisplay.
void addCoordinateMessages(const kx::ns::Class* cls)
{
    const auto otherView = [](const QVariant& value) { return viewOfHandle(kx::ns::handleFromValue(value)); };
    cls->addMethod("convertPoint:toView:", onView([otherView](QWidget* view, Args a) {
        return QVariant(convertPoint(view, otherView(a.value(1)), a.value(0).toPointF()));
    }), "{CGPoint=}@:{CGPoint=}@");
    cls->addMethod("convertPoint:fromView:", onView([otherView](QWidget* view, Args a) {
        QWidget* other = otherView(a.value(1));
        return QVariant(convertPoint(other ? other : view->window(), view, a.value(0).toPointF()));
    }), "{CGPoint=}@:{CGPoint=}@");
    cls->addMethod("convertRect:toView:", onView([otherView](QWidget* view, Args a) {
        return QVariant(convertRect(view, otherView(a.value(1)), a.value(0).toRectF()));
    }), "{CGRect=}@:{CGRect=}@");
    cls->addMethod("convertRect:fromView:", onView([otherView](QWidget* view, Args a) {
        QWidget* other = otherView(a.value(1));
        return QVariant(convertRect(other ? other : view->window(), view, a.value(0).toRectF()));
    }), "{CGRect=}@:{CGRect=}@");
    cls->addMethod("convertRectFromBacking:", onView([](QWidget* view, Args a) {
        const QRectF rect = a.value(0).toRectF();
        const double scale = backingScale(view);
        // At a scale of 2, the backing rectangle (10, 10, 100, 40) is (5, 5, 50, 20) in the view.
        return QVariant(QRectF(rect.x() / scale, rect.y() / scale, rect.width() / scale, rect.height() / scale));
    }), "{CGRect=}@:{CGRect=}");
    cls->addMethod("convertRectToBacking:", onView([](QWidget* view, Args a) {
        const QRectF rect = a.value(0).toRectF();
        const double scale = backingScale(view);
        return QVariant(QRectF(rect.x() * scale, rect.y() * scale, rect.width() * scale, rect.height() * scale));
    }), "{CGRect=}@:{CGRect=}");
    cls->addMethod("setNeedsDisplay:", onView([](QWidget* view, Args a) {
        if (a.value(0).toBool())
            view->update();
        return nothing();
    }), "v@:c");
    cls->addMethod("setNeedsDisplayInRect:", onView([](QWidget* view, Args a) {
        const QRectF rect = a.value(0).toRectF();
        // Flips the rectangle into Qt's coordinates and rounds it outwards, so that partly covered
        // pixels are repainted too. In a view 100 high, y = 10 with height 20.5 covers 69.5 to 90
        // from the top and repaints from 69.
        view->update(QRectF(rect.x(), view->height() - rect.bottom(), rect.width(), rect.height()).toAlignedRect());
        return nothing();
    }), "v@:{CGRect=}");
}

// The frame and bounds change notifications, and a scroll view's clip view.
void addNotificationMessages(const kx::ns::Class* cls)
{
    cls->addMethod("postsFrameChangedNotifications", onView([](QWidget* view, Args) {
        ViewState* state = ViewState::of(view);
        return QVariant(state && state->postsFrameChanges);
    }), "c@:");
    cls->addMethod("setPostsFrameChangedNotifications:", onView([](QWidget* view, Args a) {
        postsNotifications(view, true, a.value(0).toBool());
        return nothing();
    }), "v@:c");
    cls->addMethod("postsBoundsChangedNotifications", onView([](QWidget* view, Args) {
        ViewState* state = ViewState::of(view);
        return QVariant(state && state->postsBoundsChanges);
    }), "c@:");
    cls->addMethod("setPostsBoundsChangedNotifications:", onView([](QWidget* view, Args a) {
        postsNotifications(view, false, a.value(0).toBool());
        return nothing();
    }), "v@:c");

    // ---- scroll views: the clip view is the viewport ----
    if (const kx::ns::Class* scroll = kx::ns::Class::named(QStringLiteral("NSScrollView")))
        scroll->addMethod("contentView", onView([](QWidget* view, Args) -> QVariant {
            // Code usually takes this view and turns on its bounds notifications. Being the
            // viewport, it passes the test in watchScrolling, and scrolling then posts them.
            auto* area = qobject_cast<QAbstractScrollArea*>(view);
            return area ? viewValue(area->viewport()) : QVariant();
        }), "@@:");
}

} // namespace

void installViewMessages()
{
    static const bool installed = [] {
        // Comes first because the steps below build on the registered classes:
        // addNotificationMessages looks up NSScrollView by name and adds contentView only if it
        // finds it.
        native::registerClasses();
        const kx::ns::Class* cls = native::viewClass();
        installLayerMessages();

        for (const auto add : {addGeometryMessages, addTreeMessages, addSubviewMessages, addAppearanceMessages,
                               addLayerHostMessages, addCoordinateMessages, addNotificationMessages})
            add(cls);
        return true;
    }();
    (void)installed;
}

} // namespace kx::ui::appkit
