// An on/off switch. Two variants, chosen once for the run:
// - native: where the system has the switch class "NSSwitch", each switch
//   embeds an instance of a run-time subclass of it ("TWSwitchv2") whose
//   action comes back as Action; the canvas draws nothing;
// - drawn: otherwise the canvas draws a capsule track with a round knob,
//   tinted with the accent colour while on, follows clicks, drags and the
//   space bar, and animates the knob.
// The owner sees the same value, enabled and events either way. Assigning
// value raises Action only in the drawn variant (as the native switch sends
// nothing for a state set by code).
#pragma once

#include "app/controls/wrappers/RadoCanvasDelegate.h"
#include "app/core/services/TWAnimator.h"

#include "platform/core/Color.h"
#include "platform/ui/controls/Canvas.h"

#include <cstdint>

class NSObjectToRadoMap;

class TWSwitch : public kx::ui::Canvas, public TWAnimatableObject, public RadoCanvasDelegate {
public:
    TWSwitch();

    bool value() const;
    void value(bool on);
    bool enabled() const { return kx::ui::Canvas::enabled(); }
    void enabled(bool on);

    virtual void fireAction();

    // ---- class-wide ----
    static kx::Color selectionColor;
    static bool useNative;
    static NSObjectToRadoMap* forwardingMap();
    static void updateSelectionColor();
    // The native subclass's action: finds the owning switch and fires it.
    static bool handleAction(std::int64_t handle, const QByteArray& selector, std::int64_t sender);
    // Tests: back to the drawn variant for the next switch that opens where
    // the system has no switch class.
    static void resetUseNativeForTesting() { useNative = false; }

    // ---- state, for tests and the owner's drawing ----
    double knobPosition = 1.0;
    double knobActualX = 0;
    std::int64_t NSSwitchHandle = 0;

    kx::ui::Event<void(TWSwitch&)> Action{this, "Action"};
    kx::ui::Event<void(TWSwitch&)> Open{this, "Open"};
    kx::ui::Event<void(TWSwitch&)> Closing{this, "Close"};

    void Event_Open() override;
    void Event_Close() override;
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;
    bool Event_MouseDown(int x, int y) override;
    void Event_MouseDrag(int x, int y) override;
    void Event_MouseUp(int x, int y) override;
    bool Event_KeyDown(const QString& key) override;

    // TWAnimatableObject
    void animationUpdate(const QString& identifier, double value, const kx::Variant& startValue,
                         const kx::Variant& endValue, TWAnimator& animator) override;
    void animationCompleted(const QString& identifier, TWAnimator& animator) override;

    // RadoCanvasDelegate
    void gesture_rotate(kx::ns::Handle view, const QVariantMap& event) override;
    void gesture_magnify(kx::ns::Handle view, const QVariantMap& event) override;
    void gesture_smartMagnify(kx::ns::Handle view, const QVariantMap& event) override;
    bool drawFocusRingMask(kx::ns::Handle view) override;
    bool disableBoundsClipping(kx::ns::Handle view) override;
    void viewDidChangeEffectiveAppearance(kx::ns::Handle view) override;
    void viewDidChangeBackingProperties(kx::ns::Handle view) override;

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<TWSwitch>(); }

private:
    // The track's top-left corner in the canvas.
    double trackX() const;
    double trackY() const;
    bool appearanceIsDark() const;

    static constexpr int kDragging = -5;

    bool mvalue = false;
    int dragOffset = 0;
    int omx = 0;
    bool lastValue = false;
};
