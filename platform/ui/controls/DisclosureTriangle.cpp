/*
 * Paints a triangle-shaped toggle and keeps its checked state and the control's stored value in
 * step. A click travels from the widget's toggled signal through fromUser to changeValue, and only
 * a reported change raises the action. Code takes the other way: each setter stores its member
 * first, then applyDesign copies all three members to the widget. Values set before there is a
 * widget are therefore kept, and widgetCreated hands them over.
 */
#include "platform/ui/controls/DisclosureTriangle.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>

namespace kx::ui {

namespace {

class TriangleWidget : public QAbstractButton {
public:
    explicit TriangleWidget(QWidget* parent) : QAbstractButton(parent) { setCheckable(true); }
    DisclosureTriangle::Facing facing = DisclosureTriangle::Facing::Right;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A triangle of 9 points in the middle of the control.
        const QPointF c(width() / 2.0, height() / 2.0);
        const double r = 4.5;
        QPainterPath path;
        // The open state is tested first, so the facing matters only while closed. In the default
        // 18 by 18 frame the centre is (9, 9), and the open triangle runs from (4.5, 6.3) to
        // (13.5, 6.3) and down to (9, 12.6).
        if (isChecked()) {
            path.moveTo(c.x() - r, c.y() - r * 0.6);
            path.lineTo(c.x() + r, c.y() - r * 0.6);
            path.lineTo(c.x(), c.y() + r * 0.8);
        } else if (facing == DisclosureTriangle::Facing::Left) {
            path.moveTo(c.x() + r * 0.6, c.y() - r);
            path.lineTo(c.x() + r * 0.6, c.y() + r);
            path.lineTo(c.x() - r * 0.8, c.y());
        } else {
            path.moveTo(c.x() - r * 0.6, c.y() - r);
            path.lineTo(c.x() - r * 0.6, c.y() + r);
            path.lineTo(c.x() + r * 0.8, c.y());
        }
        path.closeSubpath();
        QColor colour = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
        // Full strength is kept for the moment the button is held down; at rest the alpha is three
        // quarters of the palette's.
        if (!isDown())
            colour.setAlphaF(colour.alphaF() * 0.75);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawPath(path);
        if (hasFocus()) {
            painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
            painter.setBrush(Qt::NoBrush);
            // Pulled in by one so that the 1.5 wide pen, which reaches 0.75 to each side of the
            // path, is not cut off at the widget's edge.
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
        }
    }
};

} // namespace

DisclosureTriangle::DisclosureTriangle()
{
    setFrame(0, 0, 18, 18);
}

QWidget* DisclosureTriangle::createWidget(QWidget* parent)
{
    auto* triangle = new TriangleWidget(parent);
    // The connection ends with the widget, not with this control, so the guard is tested before
    // anything touches "this".
    QObject::connect(triangle, &QAbstractButton::toggled, triangle, [this, alive = guard()](bool open) {
        if (alive.expired())
            return;
        fromUser([this, open] {
            if (changeValue(m_value, open))
                Event_Action();
        });
    });
    return triangle;
}

QString DisclosureTriangle::nativeClassName() const
{
    return QStringLiteral("NSButton");
}

void DisclosureTriangle::widgetCreated()
{
    applyDesign();
}

void DisclosureTriangle::applyDesign()
{
    // TriangleWidget has no meta-object of its own, so qobject_cast can go only as far as
    // QAbstractButton. The static_cast relies on createWidget making no other kind of widget.
    auto* triangle = static_cast<TriangleWidget*>(qobject_cast<QAbstractButton*>(widget()));
    if (!triangle)
        return;
    updateWidget([&] {
        triangle->facing = m_facing;
        triangle->setChecked(m_value);
        triangle->setFocusPolicy(m_acceptFocus ? Qt::StrongFocus : Qt::NoFocus);
    });
    // The facing is a plain field that triggers no repaint when it changes, so one is asked for
    // here.
    triangle->update();
}

void DisclosureTriangle::setValue(bool value)
{
    if (!changeValue(m_value, value))
        return;
    // The widget is brought up to date before the event, so a handler finds both the value and the
    // widget in the new state.
    applyDesign();
    Event_Action();
}

void DisclosureTriangle::setFacing(Facing facing)
{
    m_facing = facing;
    applyDesign();
}

void DisclosureTriangle::setAcceptFocus(bool accept)
{
    m_acceptFocus = accept;
    applyDesign();
}

void DisclosureTriangle::copyDesignFrom(const Control& other)
{
    Control::copyDesignFrom(other);
    // Another kind of control gives null here, and then only the base's part is copied. No action
    // is raised by copying.
    if (const auto* triangle = dynamic_cast<const DisclosureTriangle*>(&other)) {
        m_value = triangle->m_value;
        m_facing = triangle->m_facing;
        m_acceptFocus = triangle->m_acceptFocus;
    }
}

} // namespace kx::ui
