// A canvas hosting a native colour well. The colour is offered as a native
// colour (NSColorValue) and as a framework colour (radoColor); a colour the
// user picks in the shared panel raises colorChanged. The well's action
// reaches this canvas through a delegate and a forwarding map shared by
// every instance.
#pragma once

#include "app/core/appkit/NSObjectToRadoMap.h"

#include "platform/core/Color.h"
#include "platform/ui/controls/Canvas.h"

#include <cstdint>

class NSColorWell : public kx::ui::Canvas {
public:
    NSColorWell();
    ~NSColorWell() override;

    std::int64_t NSColorWellHandle() const { return mNSColorWellHandle; }
    std::int64_t myDelegate() const { return mMyDelegate; }

    // The well's colour as it holds it (not retained for the caller); 0 before Open.
    std::int64_t NSColorValue() const;
    void NSColorValue(std::int64_t color);
    kx::Color radoColor() const;
    void radoColor(kx::Color color);
    bool active() const;
    bool enabled() const { return kx::ui::Canvas::enabled(); }
    void enabled(bool value);

    // Every well shares one panel: this shows or hides its opacity for all.
    static void showsAlpha(bool shows);

    // Makes this the well the shared panel edits and shows the panel.
    virtual void activate();

    static NSObjectToRadoMap* forwardingMap();
    static void forwardingMap(NSObjectToRadoMap* map);

    kx::ui::Event<void(NSColorWell&)> Open{this, "Open"};
    // "Close", raised at the end of the canvas's own Close.
    kx::ui::Event<void(NSColorWell&)> Closing{this, "Close"};
    kx::ui::Event<void(NSColorWell&)> colorChangedEvent{this, "colorChanged"};

    void Event_Open() override;
    void Event_Close() override;
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;

    bool IsEventImplemented(const QString& name) const { return isEventImplemented(name); }

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<NSColorWell>(); }

private:
    friend struct NSColorWellCallbacks;
    void colorChanged();

    std::int64_t mNSColorWellHandle = 0;
    std::int64_t mMyDelegate = 0;
};
