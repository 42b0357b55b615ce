// A design of controls that is embedded into a window or another control at
// run time. Its controls' Left/Top are in the container's own coordinates
// (top left (0, 0)); the container itself sits in its parent's space. Its
// view is of the canvas view class: it paints, hears of gestures, appearance
// and scale changes, and asks the same selectors as a canvas.
#pragma once

#include "platform/core/Color.h"
#include "platform/ui/controls/CanvasView.h"
#include "platform/ui/controls/Control.h"
#include "platform/ui/art/PaintContext.h"

#include <QList>
#include <QRect>
#include <QSize>

namespace kx::ui {

class Window;

class ContainerControl : public Control, public CanvasView {
public:
    ContainerControl();

    // Places the container (with its controls) into a window's content or a
    // control at that frame, in the parent's coordinate space. A container
    // that nothing owns yet (made with new) is taken over by the parent; an
    // embedded one moves.
    void EmbedWithin(Window& window, double left, double top, double width, double height);
    void EmbedWithin(Control& parent, double left, double top, double width, double height);

    // Whether the container lets the window background show behind its
    // controls (false: it fills itself with the window background first).
    bool transparent() const { return m_transparent; }
    void setTransparent(bool transparent);
    // Whether the container itself takes the keyboard focus, and draws the
    // focus ring (of its view's mask) while it has it.
    bool acceptFocus() const { return m_acceptFocus; }
    void setAcceptFocus(bool accept);
    bool useFocusRing() const { return m_useFocusRing; }
    void setUseFocusRing(bool use) { m_useFocusRing = use; }
    // Kept for the design: the Tab key moves between its controls either
    // way, and every paint here starts from a cleared background.
    bool allowTabs() const { return m_allowTabs; }
    void setAllowTabs(bool allow) { m_allowTabs = allow; }
    bool eraseBackground() const { return m_eraseBackground; }
    void setEraseBackground(bool erase) { m_eraseBackground = erase; }
    // Kept for the design; every view here is composited by Qt already.
    bool composited() const { return m_composited; }
    void setComposited(bool composited) { m_composited = composited; }
    // Its own background colour, drawn while HasBackgroundColor is true.
    // Virtual: a subclass that draws its background itself takes them over.
    virtual bool hasBackgroundColor() const { return m_hasBackgroundColor; }
    virtual void setHasBackgroundColor(bool has);
    virtual kx::Color backgroundColor() const { return m_backgroundColor; }
    virtual void setBackgroundColor(kx::Color color);

    Event<void(ContainerControl&, PaintContext& g, const QList<QRect>& areas)> Paint{this, "Paint"};
    // Resizing: each step of a resize the user makes (the window's live
    // resize); Resized: once a resize by code is done, or once the user's ends.
    Event<void(ContainerControl&)> Resized{this, "Resized"};
    Event<void(ContainerControl&)> Resizing{this, "Resizing"};
    // The window it is in became (stopped being) the active one.
    Event<void(ContainerControl&)> Activate{this, "Activate"};
    Event<void(ContainerControl&)> Deactivate{this, "Deactivate"};
    Event<void(ContainerControl&)> ScaleFactorChanged{this, "ScaleFactorChanged"};

    virtual void Event_Paint(PaintContext& g, const QList<QRect>& areas) { Paint.raise(*this, g, areas); }
    virtual void Event_Resized() { Resized.raise(*this); }
    virtual void Event_Resizing() { Resizing.raise(*this); }
    virtual void Event_Activate() { Activate.raise(*this); }
    virtual void Event_Deactivate() { Deactivate.raise(*this); }
    virtual void Event_ScaleFactorChanged() { ScaleFactorChanged.raise(*this); }

protected:
    QWidget* createWidget(QWidget* parent) override;
    QString nativeClassName() const override;
    void widgetCreated() override;
    void widgetDestroying() override;
    void frameChanged() override;
    bool startsCoordinateSpace() const override { return true; }
    Control& viewControl() override { return *this; }
    void scaleFactorChanged() override { Event_ScaleFactorChanged(); }
    void windowActivationChanged(bool active) override;

private:
    friend class ContainerWidget;
    friend class Window;
    void paintWidget(QPainter& painter, const QList<QRect>& areas);
    // The window's live resize ended: a size that changed during it is done.
    void liveResizeEnded();

    bool m_transparent = true;
    bool m_composited = false;
    bool m_acceptFocus = false;
    bool m_useFocusRing = true;
    bool m_allowTabs = true;
    bool m_eraseBackground = true;
    bool m_hasBackgroundColor = false;
    kx::Color m_backgroundColor{255, 255, 255, 0};
    QSize m_lastSize;
    bool m_resizedLive = false;
};

} // namespace kx::ui
