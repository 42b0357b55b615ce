/*
 * Paints a checkable Qt button as a sliding switch and lets runtime messages drive it. A flip by
 * the user goes from the button's clicked signal to sendAction, which finds target and action by
 * the widget's own address, used as its handle. setState changes the same checked flag with
 * signals blocked. Messages pass through onSwitch, which turns the receiver's handle back into a
 * widget before running a body.
 */
#include "platform/ui/appkit/NativeSwitch.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/appkit/NativeTargetAction.h"
#include "platform/ui/appkit/NativeView.h"

#include <QPainter>

namespace kx::ui::appkit {

using kx::ns::Handle;
using Args = const QVariantList&;

namespace {

constexpr double kTrackWidth = 38;
constexpr double kTrackHeight = 22;

// Runs the body only if the receiver's handle resolves to an NSSwitchWidget. dynamic_cast of a
// null pointer is null, so an unknown handle and a view of another type both end in an invalid
// QVariant.
template <typename Body>
kx::ns::Implementation onSwitch(Body body)
{
    return [body](Handle receiver, const QByteArray&, Args arguments) -> QVariant {
        auto* view = dynamic_cast<NSSwitchWidget*>(viewOfHandle(receiver));
        return view ? body(*view, arguments) : QVariant();
    };
}

} // namespace

NSSwitchWidget::NSSwitchWidget(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    // Focus comes by Tab alone, so a mouse click flips the switch without taking the focus from
    // another widget.
    setFocusPolicy(Qt::TabFocus);
    // Only the user's flips reach the target: clicked is not emitted by setChecked.
    connect(this, &QAbstractButton::clicked, this, [this] { sendAction(Handle(quintptr(this))); });
}

NSSwitchWidget::~NSSwitchWidget() = default;

const kx::ns::Class* NSSwitchWidget::objectClass()
{
    static const kx::ns::Class* const cls = [] {
        native::registerClasses();
        const kx::ns::Class* control = kx::ns::Class::registerClass(QStringLiteral("NSControl"), native::viewClass());
        return kx::ns::Class::registerClass(QStringLiteral("NSSwitch"), control);
    }();
    return cls;
}

// Any nonzero state counts as on: after setState(-1), state() reads back 1.
void NSSwitchWidget::setState(int state)
{
    const QSignalBlocker quiet(this);
    setChecked(state != 0);
    update();
}

// Never larger than the view: a 100 x 30 view gets a 38 x 22 track at (31, 4), while a view 20
// wide gets a track 20 wide.
QRectF NSSwitchWidget::trackRect() const
{
    const double w = std::min<double>(kTrackWidth, width());
    const double h = std::min<double>(kTrackHeight, height());
    return QRectF((width() - w) / 2.0, (height() - h) / 2.0, w, h);
}

// The whole view takes the click, the space around the track included.
bool NSSwitchWidget::hitButton(const QPoint& position) const
{
    return rect().contains(position);
}

void NSSwitchWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::instance();
    const QString appearance = theme.effectiveAppearance(this);
    const bool dark = Theme::isDarkAppearance(appearance);
    if (!isEnabled())
        painter.setOpacity(0.5);
    // The half-pixel inset lets the 1-wide outline fill whole pixels. A 38 x 22 track becomes 37 x
    // 21, with a radius of 10.5.
    const QRectF track = trackRect().adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = track.height() / 2.0;
    QColor fill = dark ? QColor(255, 255, 255, 40) : QColor(0, 0, 0, 25);
    if (isChecked())
        fill = kx::ui::toQColor(theme.color(QStringLiteral("controlAccentColor"), appearance).value_or(kx::Color{0, 122, 255, 0}));
    painter.setPen(QPen(dark ? QColor(255, 255, 255, 30) : QColor(0, 0, 0, 30), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);
    // In a 38 x 22 view the knob is 19 across and sits at x = 1.5 when off, 17.5 when on.
    const double knob = track.height() - 2;
    const double x = isChecked() ? track.right() - 1 - knob : track.left() + 1;
    const QRectF knobRect(x, track.top() + 1, knob, knob);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 40));
    painter.drawEllipse(knobRect.translated(0, 0.5));
    painter.setBrush(isDown() ? QColor(0xF0, 0xF0, 0xF0) : QColor(Qt::white));
    painter.drawEllipse(knobRect);
}

void installSwitchMessages()
{
    static const bool installed = [] {
        const kx::ns::Class* cls = NSSwitchWidget::objectClass();
        addViewMaking(cls, [] { return new NSSwitchWidget(); });
        addTargetActionMessages(cls);
        cls->addMethod("state", onSwitch([](NSSwitchWidget& s, Args) { return QVariant(s.state()); }), "q@:");
        cls->addMethod("setState:", onSwitch([](NSSwitchWidget& s, Args a) {
            s.setState(a.value(0).toInt());
            return QVariant();
        }), "v@:q");
        cls->addMethod("isEnabled", onSwitch([](NSSwitchWidget& s, Args) { return QVariant(s.isEnabled()); }), "c@:");
        cls->addMethod("setEnabled:", onSwitch([](NSSwitchWidget& s, Args a) {
            s.setEnabled(a.value(0).toBool());
            s.update();
            return QVariant();
        }), "v@:c");
        // click() emits clicked, so unlike setState: this flips the switch and sends the action;
        // Qt ignores it on a disabled button.
        cls->addMethod("performClick:", onSwitch([](NSSwitchWidget& s, Args) {
            s.click();
            return QVariant();
        }), "v@:@");
        return true;
    }();
    (void)installed;
}

} // namespace kx::ui::appkit
