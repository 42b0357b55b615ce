// What a canvas or container hears of its native view once the canvas view
// class is patched (RadoCanvasDelegates): trackpad gestures, the shape of its
// focus ring, whether it may draw outside its bounds, and changes of its
// appearance and backing scale. Any object may answer it for a view; it is
// registered for the view's handle and held weakly.
#pragma once

#include "platform/foundation/Class.h"

#include <QVariantMap>

class RadoCanvasDelegate {
public:
    virtual ~RadoCanvasDelegate() = default;

    // The gesture event as the view received it: "type" ("rotate",
    // "magnify", "smartMagnify"), "value" (degrees or the magnification
    // step) and "x", "y" in view coordinates.
    virtual void gesture_rotate(kx::ns::Handle view, const QVariantMap& event) = 0;
    virtual void gesture_magnify(kx::ns::Handle view, const QVariantMap& event) = 0;
    virtual void gesture_smartMagnify(kx::ns::Handle view, const QVariantMap& event) = 0;
    // Draws the ring's shape into kx::ui::CanvasView::focusRingMask(); what
    // it fills is the mask. The answer goes nowhere.
    virtual bool drawFocusRingMask(kx::ns::Handle view) = 0;
    // True: the view is not to clip its drawing to its bounds. (Every widget
    // clips here whatever the answer; it is asked and answered all the same.)
    virtual bool disableBoundsClipping(kx::ns::Handle view) = 0;
    virtual void viewDidChangeEffectiveAppearance(kx::ns::Handle view) = 0;
    virtual void viewDidChangeBackingProperties(kx::ns::Handle view) = 0;
};
