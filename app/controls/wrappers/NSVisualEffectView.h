// A canvas with a native visual-effect view behind everything on it: the
// material, blending mode, state and emphasized flag of that view kept as
// properties (stored until the view is made when the canvas opens), an
// optional one-point separator frame around it, and the canvas's controls
// moved into it while vibrancy is on. The canvas draws nothing else: its
// Paint is its own and no owner handler is called.
#pragma once

#include <memory>

#include "platform/foundation/Class.h"
#include "platform/ui/controls/Canvas.h"

#include <cstdint>

namespace AppKit {

// AppKit's own numbers, passed to the native view unchanged.
enum class NSVisualEffectMaterialValue : std::int64_t {
    appearanceBased = 0,
    light = 1,
    dark = 2,
    titlebar = 3,
    selection = 4,
    menu = 5,
    popover = 6,
    sidebar = 7,
    mediumLight = 8,
    ultraDark = 9,
    headerView = 10,
    sheet = 11,
    windowBackground = 12,
    hudWindow = 13,
    fullScreenUI = 15,
    toolTip = 17,
    contentBackground = 18,
    underWindowBackground = 21,
    underPageBackground = 22,
};

enum class NSVisualEffectViewBlendingModeValue : std::int64_t {
    behindWindow = 0,
    withinWindow = 1,
};

enum class NSVisualEffectViewStateValue : std::int64_t {
    followsWindowActiveState = 0,
    active = 1,
    inactive = 2,
};

} // namespace AppKit

class NSVisualEffectView : public kx::ui::Canvas {
public:
    NSVisualEffectView();
    // The flat background of a list's header rows: header material, within
    // the window, active-independent, no border or vibrancy, locked to every
    // edge of its row.
    static std::unique_ptr<NSVisualEffectView> headerBackground(int left, int top, int width, int height);

    AppKit::NSVisualEffectMaterialValue material() const { return mmaterial; }
    void setMaterial(AppKit::NSVisualEffectMaterialValue material);
    AppKit::NSVisualEffectViewBlendingModeValue blending() const { return mblending; }
    void setBlending(AppKit::NSVisualEffectViewBlendingModeValue blending);
    AppKit::NSVisualEffectViewStateValue state() const { return mstate; }
    void setState(AppKit::NSVisualEffectViewStateValue state);
    // The native view's flag where the system has one, else the stored value.
    bool emphasized() const;
    void setEmphasized(bool emphasized);
    bool hasBorder() const { return mhasBorder; }
    void setHasBorder(bool hasBorder);
    bool useVibrancy() const { return mUseVibrancy; }
    void setUseVibrancy(bool useVibrancy);

    // The native visual-effect view; 0 until the canvas has opened.
    kx::ns::Handle NSVisualEffectViewHandle = 0;

    // The material itself, or appearance-based (0) where the running system
    // lacks it.
    static AppKit::NSVisualEffectMaterialValue sanitizeMaterial(AppKit::NSVisualEffectMaterialValue material);
    // Moves the canvas's controls into the target: the native effect view or
    // the canvas's own view.
    void moveControls(kx::ns::Handle target);
    // Whether the owner handles the event (the class's own are not the owner's).
    bool IsEventImplemented(const QString& name) const;

    void Event_Open() override;
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<NSVisualEffectView>(); }
    void copyDesignFrom(const kx::ui::Control& other) override;

private:
    AppKit::NSVisualEffectMaterialValue mmaterial = AppKit::NSVisualEffectMaterialValue::appearanceBased;
    AppKit::NSVisualEffectViewBlendingModeValue mblending = AppKit::NSVisualEffectViewBlendingModeValue::behindWindow;
    AppKit::NSVisualEffectViewStateValue mstate = AppKit::NSVisualEffectViewStateValue::followsWindowActiveState;
    bool memphasized = false;
    bool mhasBorder = false;
    bool mUseVibrancy = false;
};
