// A control the program draws itself: Paint with a drawing context, mouse,
// wheel, gestures, keys, focus, drops and contextual menus, a scale-factor
// change, and room for one hosted native child widget that follows its size.
#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/PaintContext.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QVariantMap>

namespace kx::ui {

class Canvas : public Control {
public:
    Canvas();

    // A child widget that covers the canvas and follows its size (a hosted
    // native view); the canvas takes it over. nullptr removes it.
    void setHostedWidget(QWidget* child);
    QWidget* hostedWidget() const { return m_hosted; }

    bool transparent() const { return m_transparent; }
    void setTransparent(bool transparent);
    bool acceptFocus() const { return m_acceptFocus; }
    void setAcceptFocus(bool accept);
    // Whether a focus ring is drawn around the canvas when it has the focus.
    bool useFocusRing() const { return m_useFocusRing; }
    void setUseFocusRing(bool use) { m_useFocusRing = use; }
    // The device pixel ratio last seen (1 or 2).
    double scaleFactor() const { return m_scaleFactor; }

    Event<void(Canvas&, PaintContext& g, const QList<QRect>& areas)> Paint{this, "Paint"};
    Event<void(Canvas&)> ScaleFactorChanged{this, "ScaleFactorChanged"};

    virtual void Event_Paint(PaintContext& g, const QList<QRect>& areas) { Paint.raise(*this, g, areas); }
    virtual void Event_ScaleFactorChanged() { ScaleFactorChanged.raise(*this); }

    // Gesture events as sent to the native view: a map with "type"
    // ("rotate", "magnify", "smartMagnify"), "value" (degrees or the
    // magnification step), "x", "y" in canvas coordinates.
    static QVariantMap gestureEvent(const QString& type, double value, QPointF position);

protected:
    QWidget* createWidget(QWidget* parent) override;
    QString nativeClassName() const override;
    void widgetCreated() override;
    void frameChanged() override;
    void widgetDestroying() override;
    std::unique_ptr<Control> makeEmpty() const override { return std::make_unique<Canvas>(); }
    void copyDesignFrom(const Control& other) override;

private:
    friend class CanvasWidget;
    friend class Window;
    void paintWidget(QPainter& painter, const QList<QRect>& areas);
    void scaleChanged(double ratio);

    QPointer<QWidget> m_hosted;
    bool m_transparent = false;
    bool m_acceptFocus = false;
    bool m_useFocusRing = true;
    double m_scaleFactor = 1.0;
};

} // namespace kx::ui
