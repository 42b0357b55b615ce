#include "app/controls/wrappers/NSVisualEffectView.h"

#include "app/controls/wrappers/EffectViewHosting.h"
#include "app/core/kit/ControlHelpers.h"
#include "shared/kit/KitStartup.h"

#include "platform/foundation/Runtime.h"

#include <QRectF>

using Material = AppKit::NSVisualEffectMaterialValue;

namespace {

constexpr int kEffectViewSizable = 18;
constexpr int kEffectViewBelow = -1;

QRectF boundsOf(kx::ns::Handle view)
{
    return kx::ns::sendMessage(view, "bounds").toRectF();
}

} // namespace

NSVisualEffectView::NSVisualEffectView()
{
    // The native view draws the area; the canvas only frames it.
    setTransparent(true);
    Paint.seal();
}

void NSVisualEffectView::copyDesignFrom(const kx::ui::Control& other)
{
    Canvas::copyDesignFrom(other);
    if (const auto* view = dynamic_cast<const NSVisualEffectView*>(&other)) {
        mmaterial = view->mmaterial;
        mblending = view->mblending;
        mstate = view->mstate;
        memphasized = view->memphasized;
        mhasBorder = view->mhasBorder;
        mUseVibrancy = view->mUseVibrancy;
    }
}

Material NSVisualEffectView::sanitizeMaterial(Material material)
{
    const auto value = static_cast<std::int64_t>(material);
    if (value >= 6 && value <= 9) {
        if (Tarnkit::operatingSystemisAtLeastMojave || Tarnkit::operatingSystemIsAtLeastVersion(10, 11, 0))
            return material;
        return Material::appearanceBased;
    }
    switch (material) {
    case Material::headerView:
    case Material::sheet:
    case Material::windowBackground:
    case Material::hudWindow:
    case Material::fullScreenUI:
    case Material::toolTip:
    case Material::contentBackground:
    case Material::underWindowBackground:
    case Material::underPageBackground:
        return Tarnkit::operatingSystemisAtLeastMojave ? material : Material::appearanceBased;
    default:
        return material;
    }
}

void NSVisualEffectView::setMaterial(Material material)
{
    mmaterial = material;
    if (NSVisualEffectViewHandle)
        kx::ns::sendMessage(NSVisualEffectViewHandle, "setMaterial:",
                            {qlonglong(static_cast<std::int64_t>(sanitizeMaterial(material)))});
}

void NSVisualEffectView::setBlending(AppKit::NSVisualEffectViewBlendingModeValue blending)
{
    mblending = blending;
    if (NSVisualEffectViewHandle)
        kx::ns::sendMessage(NSVisualEffectViewHandle, "setBlendingMode:", {qlonglong(static_cast<std::int64_t>(blending))});
}

void NSVisualEffectView::setState(AppKit::NSVisualEffectViewStateValue state)
{
    mstate = state;
    if (NSVisualEffectViewHandle)
        kx::ns::sendMessage(NSVisualEffectViewHandle, "setState:", {qlonglong(static_cast<std::int64_t>(state))});
}

bool NSVisualEffectView::emphasized() const
{
    if (kx::ns::respondsToSelector(NSVisualEffectViewHandle, "setEmphasized:"))
        return kx::ns::sendMessage(NSVisualEffectViewHandle, "isEmphasized").toBool();
    return memphasized;
}

void NSVisualEffectView::setEmphasized(bool emphasized)
{
    memphasized = emphasized;
    if (kx::ns::respondsToSelector(NSVisualEffectViewHandle, "setEmphasized:"))
        kx::ns::sendMessage(NSVisualEffectViewHandle, "setEmphasized:", {emphasized});
}

void NSVisualEffectView::setHasBorder(bool hasBorder)
{
    mhasBorder = hasBorder;
    if (!NSVisualEffectViewHandle)
        return;
    QRectF frame = boundsOf(handle());
    if (hasBorder)
        frame.adjust(1, 1, -1, -1);
    // The frame line itself comes or goes with the next redraw.
    kx::ns::sendMessage(NSVisualEffectViewHandle, "setFrame:", {frame});
}

void NSVisualEffectView::setUseVibrancy(bool useVibrancy)
{
    mUseVibrancy = useVibrancy;
    if (handle())
        moveControls(useVibrancy ? NSVisualEffectViewHandle : handle());
}

void NSVisualEffectView::moveControls(kx::ns::Handle target)
{
    EffectViewHosting::moveControls(handle(), NSVisualEffectViewHandle, target);
}

bool NSVisualEffectView::IsEventImplemented(const QString& name) const
{
    const kx::ui::EventSlot* slot = eventNamed(name);
    return slot && slot->isAttached();
}

void NSVisualEffectView::Event_Open()
{
    const kx::ns::Handle canvasView = handle();
    QRectF frame = boundsOf(canvasView);
    if (mhasBorder)
        frame.adjust(1, 1, -1, -1);
    NSVisualEffectViewHandle = EffectViewHosting::makeEffectView(frame);
    if (!NSVisualEffectViewHandle)
        return;
    const kx::ns::Handle view = NSVisualEffectViewHandle;
    kx::ns::sendMessage(view, "setMaterial:", {qlonglong(static_cast<std::int64_t>(sanitizeMaterial(mmaterial)))});
    kx::ns::sendMessage(view, "setState:", {qlonglong(static_cast<std::int64_t>(mstate))});
    kx::ns::sendMessage(view, "setBlendingMode:", {qlonglong(static_cast<std::int64_t>(mblending))});
    kx::ns::sendMessage(view, "setAutoresizingMask:", {kEffectViewSizable});
    kx::ns::sendMessage(view, "setWantsLayer:", {true});
    // Below every view already on the canvas.
    kx::ns::sendMessage(canvasView, "addSubview:positioned:relativeTo:", {kx::ns::handleValue(view), kEffectViewBelow, QVariant()});
    if (memphasized && kx::ns::respondsToSelector(view, "setEmphasized:"))
        kx::ns::sendMessage(view, "setEmphasized:", {true});
    if (mUseVibrancy) {
        moveControls(view);
        if (!Tarnkit::operatingSystemisAtLeastMojave && !Tarnkit::isDark(*this)) {
            const QVariant appearance = kx::ns::sendMessage(kx::ns::Class::named(QStringLiteral("NSAppearance")),
                                                            "appearanceNamed:", {QStringLiteral("NSAppearanceNameVibrantLight")});
            kx::ns::sendMessage(canvasView, "setAppearance:", {appearance});
        }
    }
    Open.raise(*this);
}

void NSVisualEffectView::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>&)
{
    if (!mhasBorder)
        return;
    // A one-point frame around the bounds, in the margin the inset leaves.
    const QRectF bounds = boundsOf(handle());
    const double w = bounds.width(), h = bounds.height();
    EffectViewHosting::fillWithSeparatorColor(g, {QRectF(0, 0, w, 1), QRectF(0, h - 1, w, 1), QRectF(0, 0, 1, h),
                                                  QRectF(w - 1, 0, 1, h)});
}

std::unique_ptr<NSVisualEffectView> NSVisualEffectView::headerBackground(int left, int top, int width, int height)
{
    auto view = std::make_unique<NSVisualEffectView>();
    view->setName(QStringLiteral("NSVisualEffectView1"));
    view->setFrame(left, top, width, height);
    view->setLocks(true, true, true, true);
    view->setMaterial(AppKit::NSVisualEffectMaterialValue(10));
    view->setBlending(AppKit::NSVisualEffectViewBlendingModeValue(1));
    view->setState(AppKit::NSVisualEffectViewStateValue(0));
    view->setEmphasized(false);
    view->setHasBorder(false);
    view->setUseVibrancy(false);
    view->setTransparent(true);
    return view;
}
