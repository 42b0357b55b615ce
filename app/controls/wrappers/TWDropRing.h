// The mark of a drop target while something is dragged over it: a transparent
// canvas that draws a ring in the selected-control colour along its edges, or
// a radial glow in the highlight colour. It can stay where it was placed or
// be moved over another control, container or native view, which it then
// covers whole (its widget becomes a child of that view and stays there).
//
// The class also sets and clears the drag cursors on the framework's cursor
// stack. It counts the cursors its three setters pushed, and clearCursor pops
// only while one of them remains: a ring hidden by an owner that clears its
// own cursor afterwards would otherwise pop a cursor some other code pushed.
#pragma once

#include "platform/core/Color.h"
#include "platform/ui/controls/Canvas.h"

#include <vector>

namespace kx::ui {
class ContainerControl;
using RectControl = Control;
} // namespace kx::ui

class TWDropRing : public kx::ui::Canvas {
public:
    enum class drawMode { ring = 0, glow = 1 };

    // One stroked circle of the glow, centred in the canvas.
    struct GlowRing {
        double diameter = 0;
        kx::Color color;
    };

    TWDropRing();

    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    // Extra distance between the canvas's edges and the ring, on every side.
    double inset() const { return m_inset; }
    void setInset(double inset);
    bool shouldDraw() const { return m_shouldDraw; }
    // Always redraws, even when the value is the same.
    void setShouldDraw(bool draw);
    drawMode mode() const { return m_mode; }
    void setMode(drawMode mode);

    virtual void hide();
    // Nil raises kx::NilObjectException and changes nothing.
    virtual void showInControl(kx::ui::RectControl* control);
    virtual void showInNSView(kx::ns::Handle view);
    virtual void showInContainerControl(kx::ui::ContainerControl* container);
    virtual void show();

    // Raised by show and hide.
    kx::ui::Event<void(TWDropRing&)> changed{this, "changed"};

    static void clearCursor();
    static void setCursorToDragLink();
    static void setCursorToDragCopy();
    static void setCursorToOperationNotAllowed();
    // Cursors pushed by the three setters and not yet cleared (tests).
    static int pushedCursorCount();

    // The ring mode's rectangle for a canvas of that size.
    static QRectF ringRect(double width, double height, double inset);
    // The glow's stroked circles, innermost first, for a canvas of that size
    // and a highlight colour; the filled centre disc has the first diameter.
    static std::vector<GlowRing> glowRings(double width, double height, kx::Color highlight);

protected:
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<TWDropRing>(); }
    void copyDesignFrom(const kx::ui::Control& other) override;

private:
    void paintRing(kx::ui::PaintContext& g);
    void paintGlow(kx::ui::PaintContext& g);

    double m_cornerRadius = 0;
    double m_inset = 0;
    bool m_shouldDraw = false;
    drawMode m_mode = drawMode::ring;
};
