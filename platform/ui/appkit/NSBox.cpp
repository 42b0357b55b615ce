/*
 * Draws a framed box around a content widget and lets runtime messages create and control it.
 * Messages reach a box through its handle, which onBox() turns back into the widget; the setters
 * store a value, then move the content or ask for a paint. Fill and border each live in a pair of
 * fields, a kept system colour or a fixed value, and setting one clears the other. paintEvent()
 * reads them through resolvedIn(), so a system colour gets its value at paint time.
 */
#include "platform/ui/appkit/NSBox.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/appkit/NativeView.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kx::ui::appkit {

using kx::ns::Handle;
using Args = const QVariantList&;

namespace {

constexpr int kCustom = 4;

const kx::ns::Class* boxClass()
{
    static const kx::ns::Class* const cls = kx::ns::Class::registerClass(QStringLiteral("NSBox"), native::viewClass());
    return cls;
}

// Wraps a message body so that it runs with the box behind the receiver's handle. A handle that
// leads to no box answers an empty value without running the body, so bodies need no null check.
template <typename Body>
kx::ns::Implementation onBox(Body body)
{
    return [body](Handle receiver, const QByteArray&, Args arguments) -> QVariant {
        auto* box = dynamic_cast<NSBoxWidget*>(viewOfHandle(receiver));
        return box ? body(*box, arguments) : QVariant();
    };
}

QVariant colorValue(std::optional<kx::Color> color)
{
    if (!color)
        return {};
    kx::ns::Ref<NSColor> made = NSColor::fromQColor(toQColor(*color));
    NSColor* raw = made.get();
    kx::ns::autorelease(made.leak());
    return kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(raw));
}

// A widget made by "alloc": registered under the class the message went to
// while it lives.
QWidget* makeView(const kx::ns::Class* cls)
{
    QWidget* view = cls && cls->isSubclassOf(boxClass()) ? new NSBoxWidget() : new QWidget();
    const Handle handle = Handle(quintptr(view));
    kx::ns::NativeHandles::add(handle, cls ? cls : native::viewClass());
    // The handle is the widget's address, which a later widget may get again: without the removal
    // that one could be found under the old class. Only the number is captured, as the widget is
    // already being destroyed when the signal comes.
    QObject::connect(view, &QObject::destroyed, [handle] { kx::ns::NativeHandles::remove(handle); });
    return view;
}

} // namespace

// The content widget is a child, so Qt deletes it with the box. With the default type and margins
// it starts 1 + 5 = 6 pixels inside each edge.
NSBoxWidget::NSBoxWidget(QWidget* parent) : QWidget(parent), m_content(new QWidget(this))
{
    layoutContent();
}

void NSBoxWidget::setBoxType(int type)
{
    m_boxType = type;
    layoutContent();
    update();
}

void NSBoxWidget::setFillColor(std::optional<kx::Color> color)
{
    // Row boxes are recoloured at every paint of the list above them: only a
    // change may ask for another paint, or the two would repaint each other.
    if (!m_fillSource && m_fill == color)
        return;
    // The source must go too, since resolvedIn() prefers it and would hide the new colour. For the
    // same reason the test above lets the call through while a source is set.
    m_fillSource = {};
    m_fill = color;
    update();
}

void NSBoxWidget::setFill(NSColor* color)
{
    if (!color || !color->isDynamic()) {
        setFillColor(color ? std::optional<kx::Color>(fromQColor(color->resolved())) : std::nullopt);
        return;
    }
    // The same guard against endless repainting as in setFillColor(): an equal system colour
    // changes nothing.
    if (m_fillSource && m_fillSource->isEqual(color))
        return;
    m_fillSource = kx::ns::Ref<NSColor>(color);
    m_fill = std::nullopt;
    update();
}

std::optional<kx::Color> NSBoxWidget::fillColor() const
{
    return resolvedIn(m_fillSource, m_fill);
}

NSColor* NSBoxWidget::fillSource() const
{
    return m_fillSource.get();
}

std::optional<kx::Color> NSBoxWidget::resolvedIn(const kx::ns::Ref<NSColor>& source, std::optional<kx::Color> fixed) const
{
    if (!source)
        return fixed;
    // The appearance name is shared by all drawing, so it is swapped for the box's own just for
    // this lookup and then put back; otherwise whatever is drawn next could resolve its colours in
    // this box's appearance.
    const QString drawing = currentDrawingAppearanceName();
    setCurrentDrawingAppearanceName(Theme::instance().effectiveAppearance(this));
    const QColor value = source->resolved();
    setCurrentDrawingAppearanceName(drawing);
    return fromQColor(value);
}

void NSBoxWidget::changeEvent(QEvent* event)
{
    // The theme or this box's appearance changed: its system colours with it.
    if (event->type() == QEvent::PaletteChange && (m_fillSource || m_borderSource))
        update();
    QWidget::changeEvent(event);
}

void NSBoxWidget::setBorderWidth(double width)
{
    m_borderWidth = std::max(0.0, width);
    layoutContent();
    update();
}

void NSBoxWidget::setBorderColor(std::optional<kx::Color> color)
{
    m_borderSource = {};
    m_border = color;
    update();
}

void NSBoxWidget::setBorder(NSColor* color)
{
    if (!color || !color->isDynamic()) {
        setBorderColor(color ? std::optional<kx::Color>(fromQColor(color->resolved())) : std::nullopt);
        return;
    }
    m_borderSource = kx::ns::Ref<NSColor>(color);
    m_border = std::nullopt;
    update();
}

std::optional<kx::Color> NSBoxWidget::borderColor() const
{
    return resolvedIn(m_borderSource, m_border);
}

NSColor* NSBoxWidget::borderSource() const
{
    return m_borderSource.get();
}

void NSBoxWidget::setCornerRadius(double radius)
{
    m_cornerRadius = std::max(0.0, radius);
    update();
}

void NSBoxWidget::setContentViewMargins(QSizeF margins)
{
    // Painting does not use the margins, they only place the content widget, so no update() is
    // needed.
    m_margins = margins;
    layoutContent();
}

void NSBoxWidget::layoutContent()
{
    // The plain frame counts as one pixel whatever m_borderWidth says. With width 3 and margins of
    // 5 the content is inset by 8 in a custom box and by 6 in the others; a sum of 6.5 rounds to
    // 7.
    const double border = m_boxType == kCustom ? m_borderWidth : 1.0;
    const int dx = int(std::lround(border + m_margins.width()));
    const int dy = int(std::lround(border + m_margins.height()));
    m_content->setGeometry(rect().adjusted(dx, dy, -dx, -dy));
}

// The content is in no Qt layout, so it has to be moved by hand when the size changes.
void NSBoxWidget::resizeEvent(QResizeEvent*)
{
    layoutContent();
}

void NSBoxWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF whole = QRectF(rect());
    if (m_boxType != kCustom) {
        // The plain group frame of the theme.
        const kx::Color frame = Theme::instance().frameworkColor(QStringLiteral("FrameColor")).value_or(kx::Color{200, 200, 200, 0});
        painter.setPen(QPen(toQColor(frame), 1));
        painter.setBrush(QColor(0, 0, 0, 12));
        // A pen is centred on its line: the half-pixel inset keeps the 1-wide frame from falling
        // half outside the widget.
        painter.drawRoundedRect(whole.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        return;
    }
    // The stroke is centred on its path, so the path moves in by half the width and its radius
    // shrinks as much. With width 4 and corner radius 10 the path lies 2 inside with radius 8, and
    // the stroke's outer edge has radius 10 like the fill.
    const double inset = m_borderWidth / 2;
    const QRectF shape = whole.adjusted(inset, inset, -inset, -inset);
    const double radius = std::max(0.0, m_cornerRadius - inset);
    // The fill goes first and covers the whole shape, so a translucent border shows it underneath.
    if (const std::optional<kx::Color> fill = fillColor()) {
        QPainterPath path;
        path.addRoundedRect(whole, m_cornerRadius, m_cornerRadius);
        painter.fillPath(path, toQColor(*fill));
    }
    // Needed because a QPen of width 0 still draws a one-pixel line.
    if (m_borderWidth > 0) {
        const kx::Color border = borderColor().value_or(kx::Color{0, 0, 0, 107});
        QPen pen(toQColor(border));
        pen.setWidthF(m_borderWidth);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(shape, radius, radius);
    }
}

void installBoxMessages()
{
    static const bool installed = [] {
        native::registerClasses();
        const kx::ns::Class* view = native::viewClass();
        // One implementation serves NSView and its subclasses, so the class to create is taken
        // from the metaclass the message was looked up on; without one a plain view is made.
        view->metaclass()->addMethod("alloc", [](Handle, const QByteArray&, Args) -> QVariant {
            const kx::ns::Class* meta = kx::ns::currentLookupClass();
            const kx::ns::Class* cls = meta ? meta->instanceClass() : native::viewClass();
            return kx::ns::handleValue(Handle(quintptr(makeView(cls))));
        }, "@@:");
        view->addMethod("initWithFrame:", [](Handle receiver, const QByteArray&, Args a) -> QVariant {
            QWidget* widget = viewOfHandle(receiver);
            if (!widget)
                return {};
            setViewFrame(widget, a.value(0).toRectF());
            return kx::ns::handleValue(receiver);
        }, "@@:{CGRect=}");

        const kx::ns::Class* cls = boxClass();
        cls->addMethod("boxType", onBox([](NSBoxWidget& box, Args) { return QVariant(box.boxType()); }), "Q@:");
        cls->addMethod("setBoxType:", onBox([](NSBoxWidget& box, Args a) {
            box.setBoxType(a.value(0).toInt());
            return QVariant();
        }), "v@:Q");
        cls->addMethod("fillColor", onBox([](NSBoxWidget& box, Args) {
            // A kept system colour is answered as the same object, so code that reads it and sets
            // it elsewhere keeps it following the theme; a fixed colour comes as a new object each
            // time.
            return box.fillSource() ? kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(box.fillSource())) : colorValue(box.fillColor());
        }), "@@:");
        cls->addMethod("setFillColor:", onBox([](NSBoxWidget& box, Args a) {
            box.setFill(colorFromValue(a.value(0)));
            return QVariant();
        }), "v@:@");
        cls->addMethod("borderWidth", onBox([](NSBoxWidget& box, Args) { return QVariant(box.borderWidth()); }), "d@:");
        cls->addMethod("setBorderWidth:", onBox([](NSBoxWidget& box, Args a) {
            box.setBorderWidth(a.value(0).toDouble());
            return QVariant();
        }), "v@:d");
        cls->addMethod("borderColor", onBox([](NSBoxWidget& box, Args) {
            return box.borderSource() ? kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(box.borderSource())) : colorValue(box.borderColor());
        }), "@@:");
        cls->addMethod("setBorderColor:", onBox([](NSBoxWidget& box, Args a) {
            box.setBorder(colorFromValue(a.value(0)));
            return QVariant();
        }), "v@:@");
        cls->addMethod("cornerRadius", onBox([](NSBoxWidget& box, Args) { return QVariant(box.cornerRadius()); }), "d@:");
        cls->addMethod("setCornerRadius:", onBox([](NSBoxWidget& box, Args a) {
            box.setCornerRadius(a.value(0).toDouble());
            return QVariant();
        }), "v@:d");
        cls->addMethod("contentViewMargins", onBox([](NSBoxWidget& box, Args) { return QVariant(box.contentViewMargins()); }), "{CGSize=}@:");
        cls->addMethod("setContentViewMargins:", onBox([](NSBoxWidget& box, Args a) {
            box.setContentViewMargins(a.value(0).toSizeF());
            return QVariant();
        }), "v@:{CGSize=}");
        cls->addMethod("contentView", onBox([](NSBoxWidget& box, Args) {
            return kx::ns::handleValue(handleOfView(box.contentView()));
        }), "@@:");
        // No title is drawn; the positions are kept by the platform's box only.
        cls->addMethod("setTitlePosition:", [](Handle, const QByteArray&, Args) { return QVariant(); }, "v@:Q");
        cls->addMethod("setTransparent:", [](Handle, const QByteArray&, Args) { return QVariant(); }, "v@:c");
        return true;
    }();
    (void)installed;
}

} // namespace kx::ui::appkit
