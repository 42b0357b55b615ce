// A control the program draws itself: Paint with a drawing context, mouse,
// wheel, double clicks, gestures, keys, focus, drops and contextual menus,
// window activation, a scale-factor change, and room for one hosted native child widget that follows its size.
#pragma once

#include "platform/ui/controls/CanvasView.h"
#include "platform/ui/controls/Control.h"
#include "platform/ui/art/PaintContext.h"

#include <QList>
#include <QPointer>
#include <QRect>
#include <QVariantMap>

namespace kx::ui {

class Canvas : public Control, public CanvasView {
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

    Event<void(Canvas&, PaintContext& g, const QList<QRect>& areas)> Paint{this, "Paint"};
    Event<void(Canvas&)> ScaleFactorChanged{this, "ScaleFactorChanged"};
    Event<void(Canvas&, int x, int y)> DoubleClick{this, "DoubleClick"};
    // The window the canvas is in became (stopped being) the active one.
    Event<void(Canvas&)> Activate{this, "Activate"};
    Event<void(Canvas&)> Deactivate{this, "Deactivate"};

    virtual void Event_Paint(PaintContext& g, const QList<QRect>& areas) { Paint.raise(*this, g, areas); }
    virtual void Event_ScaleFactorChanged() { ScaleFactorChanged.raise(*this); }
    virtual void Event_DoubleClick(int x, int y) { DoubleClick.raise(*this, x, y); }
    virtual void Event_Activate() { Activate.raise(*this); }
    virtual void Event_Deactivate() { Deactivate.raise(*this); }

protected:
    QWidget* createWidget(QWidget* parent) override;
    QString nativeClassName() const override;
    void widgetCreated() override;
    void frameChanged() override;
    void widgetDestroying() override;
    std::unique_ptr<Control> makeEmpty() const override { return std::make_unique<Canvas>(); }
    void copyDesignFrom(const Control& other) override;
    Control& viewControl() override { return *this; }
    void scaleFactorChanged() override { Event_ScaleFactorChanged(); }
    void windowActivationChanged(bool active) override;
    void doubleClicked(int x, int y) override { Event_DoubleClick(x, y); }

private:
    friend class CanvasWidget;
    friend class Window;
    void paintWidget(QPainter& painter, const QList<QRect>& areas);

    QPointer<QWidget> m_hosted;
    bool m_transparent = false;
    bool m_acceptFocus = false;
    bool m_useFocusRing = true;
};

} // namespace kx::ui
