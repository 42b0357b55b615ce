/*
 * Marks a drop target by laying a transparent canvas over it and painting either a ring along its
 * edges or a glow around its centre. Showing it in a view moves the canvas's own native view into
 * that view and fits it to the bounds; hiding only stops the painting and resets the shape,
 * leaving the view where it is. The drag cursors go through one counter shared by all rings, so
 * clearing never pops a cursor that was not pushed here.
 */
#include "app/controls/wrappers/TWDropRing.h"

#include "app/core/kit/ControlHelpers.h"
#include "shared/kit/AppKit.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/ContainerControl.h"
#include "platform/ui/art/Cursors.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/appkit/NSColor.h"

#include <QPainter>
#include <QWidget>

namespace {

// Cursors pushed by the setters that no clearCursor has popped yet.
int pushedCursors = 0;

void pushCursor(kx::ui::CursorKind kind)
{
    // Counted after the push, so a push that throws leaves the count matching the cursor stack.
    kx::ui::Cursors::push(kind);
    ++pushedCursors;
}

// ringRect and paintRing both use this width; they must agree, or the stroke would no longer keep
// to the inset.
constexpr double kRingPen = 4;
// Circles grow by 10 points in diameter, so 5 in radius; a pen of 10 makes neighbours overlap and
// leaves no gaps between them.
constexpr double kGlowPen = 10;
constexpr int kGlowNearTransparency = 10;
constexpr int kGlowFarTransparency = 178;

} // namespace

TWDropRing::TWDropRing()
{
    setTransparent(true);
    // The ring draws itself; the owner's Paint handler has no place here.
    Paint.seal();
}

void TWDropRing::copyDesignFrom(const kx::ui::Control& other)
{
    Canvas::copyDesignFrom(other);
    // Whether the ring is being drawn is not copied, so a copy does not show up merely because its
    // model was visible. Another kind of control passes on only what the canvas copies.
    if (const auto* ring = dynamic_cast<const TWDropRing*>(&other)) {
        m_cornerRadius = ring->m_cornerRadius;
        m_inset = ring->m_inset;
        m_mode = ring->m_mode;
    }
}

// ---- properties ----

void TWDropRing::setCornerRadius(double radius)
{
    if (radius == m_cornerRadius)
        return;
    m_cornerRadius = radius;
    Invalidate();
}

void TWDropRing::setInset(double inset)
{
    if (inset == m_inset)
        return;
    m_inset = inset;
    Invalidate();
}

void TWDropRing::setShouldDraw(bool draw)
{
    // Without the early return of the other setters: a repaint is asked for even when the value
    // stays the same.
    m_shouldDraw = draw;
    Invalidate();
}

void TWDropRing::setMode(drawMode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    Invalidate();
}

// ---- showing and hiding ----

void TWDropRing::show()
{
    setShouldDraw(true);
    // Listeners hear of show and hide; showInNSView turns the drawing on without raising this.
    changed.raise(*this);
}

// The reset of radius and inset matters for the next target: showInNSView sets them only for image
// views, so a plain view shown afterwards would otherwise inherit the rounded, inset ring. The
// mode is kept.
void TWDropRing::hide()
{
    setShouldDraw(false);
    clearCursor();
    setCornerRadius(0);
    setInset(0);
    changed.raise(*this);
}

void TWDropRing::showInControl(kx::ui::RectControl* control)
{
    if (!control)
        throw kx::NilObjectException(QStringLiteral("TWDropRing.showInControl: the control is nil"));
    showInNSView(control->handle());
}

void TWDropRing::showInContainerControl(kx::ui::ContainerControl* container)
{
    if (!container)
        throw kx::NilObjectException(QStringLiteral("TWDropRing.showInContainerControl: the container is nil"));
    showInNSView(container->handle());
}

void TWDropRing::showInNSView(kx::ns::Handle view)
{
    // An image view: the ring follows its bezel.
    const kx::ns::Class* imageView = kx::ns::Class::named(QStringLiteral("NSImageView"));
    // Subclasses of NSImageView count as well. A handle of 0 ends the test before any message is
    // sent.
    if (view && imageView && kx::ns::sendMessage(view, "isKindOfClass:", {kx::ns::classValue(imageView)}).toBool()) {
        setInset(2);
        setCornerRadius(8);
    }
    // Adding the ring's view moves it out of its former parent, on top.
    kx::ns::sendMessage(view, "addSubview:", {kx::ns::handleValue(handle())});
    // As a subview the ring is placed in the target's own coordinates, so the target's bounds, not
    // its frame, cover it exactly.
    kx::ns::sendMessage(handle(), "setFrame:", {kx::ns::sendMessage(view, "bounds")});
    setShouldDraw(true);
    kx::ns::sendMessage(handle(), "setNeedsDisplay:", {true});
}

// ---- cursors ----

void TWDropRing::clearCursor()
{
    // Extra calls are harmless to the cursor stack: with nothing pushed here, nothing is popped.
    if (pushedCursors <= 0)
        return;
    --pushedCursors;
    kx::ui::Cursors::pop();
}

// Each setter pushes anew, even for the kind already showing, and each push needs its own
// clearCursor. Two setters followed by one hide leave one cursor pushed.
void TWDropRing::setCursorToDragLink()
{
    pushCursor(kx::ui::CursorKind::DragLink);
}

void TWDropRing::setCursorToDragCopy()
{
    pushCursor(kx::ui::CursorKind::DragCopy);
}

void TWDropRing::setCursorToOperationNotAllowed()
{
    pushCursor(kx::ui::CursorKind::OperationNotAllowed);
}

int TWDropRing::pushedCursorCount()
{
    return pushedCursors;
}

// ---- drawing ----

QRectF TWDropRing::ringRect(double width, double height, double inset)
{
    // Half the pen is kept free on each side because a stroke is centred on its path. For 100 × 60
    // and an inset of 2 this gives (4, 4, 92, 52), and the 4-point stroke covers 2 to 98 across.
    return QRectF(kRingPen / 2 + inset, kRingPen / 2 + inset, width - (kRingPen + 2 * inset),
                  height - (kRingPen + 2 * inset));
}

std::vector<TWDropRing::GlowRing> TWDropRing::glowRings(double width, double height, kx::Color highlight)
{
    // The distance from centre to corner. The first circle has it as diameter, the last as radius,
    // which just reaches the corners. For 60 × 80 it is 50: the step is 0.2 and the diameters run
    // 50, 60 and so on to 100.
    const double d = Tarnkit::pointDistance(width / 2, height / 2, 0, 0);
    const double outer = 2 * d;
    const double inner = outer / 2;
    // Each step widens the circle by 10 points. An empty canvas gives an
    // infinite step: one circle, never an endless loop.
    const double step = 1 / ((outer - inner) / 10);
    const auto mix = [](int near, int far, double t) { return int(near * (1 - t) + far * t); };
    std::vector<GlowRing> rings;
    // Where the span is no multiple of 10, the last circle stays less than one step short of the
    // full diameter: a distance of 47 ends at 87, not 94.
    for (double t = 0; t <= 1; t += step) {
        GlowRing ring;
        ring.color.red = quint8(mix(highlight.red, highlight.red, t));
        ring.color.green = quint8(mix(highlight.green, highlight.green, t));
        ring.color.blue = quint8(mix(highlight.blue, highlight.blue, t));
        // The colour itself is the same throughout; the fade comes from here, 10 at the first
        // circle, 43 at t = 0.2 and 178 at t = 1.
        ring.color.transparency = quint8(mix(kGlowNearTransparency, kGlowFarTransparency, t));
        ring.diameter = outer * t + inner * (1 - t);
        rings.push_back(ring);
    }
    return rings;
}

void TWDropRing::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas)
{
    Q_UNUSED(areas)
    if (!m_shouldDraw)
        return;
    switch (m_mode) {
    case drawMode::ring: paintRing(g); break;
    case drawMode::glow: paintGlow(g); break;
    }
}

void TWDropRing::paintRing(kx::ui::PaintContext& g)
{
    g.setDrawingColor(Tarnkit::radoColorFromNSColor(kx::ui::appkit::NSColor::named(QStringLiteral("selectedControlColor"))));
    g.setPenWidth(kRingPen);
    g.setPenHeight(kRingPen);
    const QRectF rect = ringRect(g.Width(), g.Height(), m_inset);
    if (m_cornerRadius > 0)
        g.DrawRoundRect(rect.x(), rect.y(), rect.width(), rect.height(), m_cornerRadius, m_cornerRadius);
    else
        g.DrawRect(rect.x(), rect.y(), rect.width(), rect.height());
}

void TWDropRing::paintGlow(kx::ui::PaintContext& g)
{
    const kx::ui::Theme& theme = kx::ui::Theme::instance();
    // Looked up at each paint for the view's current appearance; the fixed blue serves when the
    // theme has no such colour.
    const kx::Color highlight = theme.frameworkColor(QStringLiteral("HighlightColor"), theme.effectiveAppearance(widget()))
                                    .value_or(kx::Color{0, 99, 225, 0});
    // Copy: each circle replaces what lies under it, so the rings do not add up.
    g.nativePainter()->setCompositionMode(QPainter::CompositionMode_Source);
    g.setPenWidth(kGlowPen);
    g.setPenHeight(kGlowPen);
    g.setAntiAlias(false);
    const double width = g.Width(), height = g.Height();
    const std::vector<GlowRing> rings = glowRings(width, height, highlight);
    for (const GlowRing& ring : rings) {
        g.setDrawingColor(ring.color);
        // Circles wider than the canvas start at negative positions: a diameter of 100 on 60 × 80
        // starts at (−20, −10).
        g.DrawOval((width - ring.diameter) / 2, (height - ring.diameter) / 2, ring.diameter, ring.diameter);
    }
    // The first ring is the smallest. The disc inside it gets the same transparency of 10, so no
    // seam shows where the two meet.
    const double inner = rings.empty() ? 0 : rings.front().diameter;
    g.setDrawingColor(kx::Color{highlight.red, highlight.green, highlight.blue, quint8(kGlowNearTransparency)});
    g.FillOval((width - inner) / 2, (height - inner) / 2, inner, inner);
    // These are fixed values, not the ones found on entry.
    g.setAntiAlias(true);
    g.nativePainter()->setCompositionMode(QPainter::CompositionMode_SourceOver);
}
