// A canvas hosting a native push button whose title is the system red, for
// actions that delete something. The native button draws and tracks; its
// clicks come back as Action. The title is rebuilt when the appearance
// changes (the bus's "app.appearanceChanged" and the view's own change), so
// the red follows light and dark.
//
// The native button is 12 × 10 points larger than the canvas and placed at
// (−6, −5): its bezel, which the button insets by those margins, fills the
// canvas exactly.
#pragma once

#include "app/controls/wrappers/RadoCanvasDelegate.h"
#include "app/core/appkit/NSObjectToRadoMap.h"

#include "shared/kit/NotificationBus.h"

#include "platform/ui/controls/Canvas.h"

#include <cstdint>

class TWDestructiveButton : public kx::ui::Canvas, public RadoCanvasDelegate, public twNotificationListener {
public:
    TWDestructiveButton();
    ~TWDestructiveButton() override;

    std::int64_t NSButtonHandle() const { return mNSButtonHandle; }
    QString caption() const { return mcaption; }
    void caption(const QString& text);
    bool enabled() const { return kx::ui::Canvas::enabled(); }
    void enabled(bool value);

    // Raises Action, as a click does.
    virtual void fireAction();

    // What the canvas view asks of its delegate: nothing for gestures, no
    // focus ring of its own, the clipping lifted (the native button
    // overhangs the canvas), the title rebuilt on an appearance change.
    void gesture_rotate(kx::ns::Handle view, const QVariantMap& event) override;
    void gesture_magnify(kx::ns::Handle view, const QVariantMap& event) override;
    void gesture_smartMagnify(kx::ns::Handle view, const QVariantMap& event) override;
    bool drawFocusRingMask(kx::ns::Handle view) override;
    bool disableBoundsClipping(kx::ns::Handle view) override;
    void viewDidChangeBackingProperties(kx::ns::Handle view) override;
    virtual void NSResponder_flagsChanged(std::int64_t view, std::int64_t event);
    void viewDidChangeEffectiveAppearance(kx::ns::Handle view) override;

    static NSObjectToRadoMap* forwardingMap();

    kx::ui::Event<void(TWDestructiveButton&)> Open{this, "Open"};
    kx::ui::Event<void(TWDestructiveButton&)> Action{this, "Action"};

    void Event_Open() override;
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;
    void Event_ScaleFactorChanged() override;
    void Event_Close() override;

    bool IsEventImplemented(const QString& name) const { return isEventImplemented(name); }

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<TWDestructiveButton>(); }

private:
    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override;
    void updateCaption();

    std::int64_t mNSButtonHandle = 0;
    QString mcaption;
};
