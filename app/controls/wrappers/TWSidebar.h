// The canvas that fills the side area of a window, under its source list: a
// native visual-effect view with the sidebar material behind the controls, a
// one-point separator line along the right edge, and a window drag from the
// top strip as high as the window's title bar and toolbar. One program-wide
// preference (tintSidebar) shows a flat colour instead, following the
// appearance and the window's active state; every sidebar hears a change of
// it, or of the system's accessibility display options, through the bus.
#pragma once

#include "platform/foundation/Class.h"
#include "platform/ui/controls/Canvas.h"
#include "shared/kit/NotificationBus.h"

class TWSidebar : public kx::ui::Canvas, public twNotificationListener {
public:
    static constexpr const char* kTintKey = "TWSideBar.tintSidebar";
    static constexpr const char* kTintValueChanged = "TWSidebarTintValueChanged";
    static constexpr const char* kAccessibilityOptionsChanged = "NSWorkspaceAccessibilityDisplayOptionsDidChangeNotification";

    TWSidebar();

    // The native visual-effect view; 0 until the sidebar has opened.
    kx::ns::Handle NSVisualEffectViewHandle = 0;

    // Kept in the standard user defaults; setting posts kTintValueChanged on
    // every assignment, and every sidebar reacts when the bus delivers it.
    static bool tintSidebar();
    static void setTintSidebar(bool tint);

    bool useVibrancy() const { return mUseVibrancy; }
    void setUseVibrancy(bool useVibrancy);
    // The canvas's Enabled, also passed to the native view where it takes it.
    void setEnabled(bool enabled);

    // Whether this sidebar draws the flat tint: the preference.
    virtual bool shouldTint();
    // Moves the sidebar's controls into the target: the native effect view or
    // the sidebar's own view.
    void moveControls(kx::ns::Handle target);
    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override;
    // Whether the owner handles the event (the class's own are not the owner's).
    bool IsEventImplemented(const QString& name) const;

    // The tint or the material changed over (after the sidebar redrew).
    kx::ui::Event<void(TWSidebar&)> tintChanged{this, "tintChanged"};

    void Event_Open() override;
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;
    void Event_Activate() override;
    void Event_Deactivate() override;
    void Event_Close() override;
    bool Event_MouseDown(int x, int y) override;

    // The flat colour for a darkness and an active state.
    static kx::Color tintColor(bool dark, bool active);

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<TWSidebar>(); }
    void copyDesignFrom(const kx::ui::Control& other) override;

private:
    // Where the controls belong now: the sidebar's own view while untinted
    // without vibrancy or while tinted, the effect view otherwise.
    kx::ns::Handle controlsTarget();

    bool mUseVibrancy = false;
};
