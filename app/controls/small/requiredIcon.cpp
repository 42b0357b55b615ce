/*
 * Gives the marker its picture and its fades. The first marker to open tints a template image
 * system red and keeps it in a pointer that later markers reuse. Showing and hiding change the
 * opacity, while a separate flag drives position(), so a page can lay out its field without
 * waiting for the fade.
 */
#include "app/controls/small/requiredIcon.h"

#include "app/core/appkit/AppKitImages.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/ControlHelpers.h"

#include "platform/foundation/Class.h"
#include "platform/foundation/Runtime.h"

namespace {

// Made once and kept for the run: every marker shows the same image.
kx::ns::Object* gSharedIcon = nullptr;

} // namespace

requiredIcon::requiredIcon() = default;

kx::ns::Object* requiredIcon::sharedIcon()
{
    return gSharedIcon;
}

void requiredIcon::Event_Open()
{
    // While the pointer is null the image is built, so a failed lookup is tried again by the next
    // marker that opens.
    if (!gSharedIcon) {
        kx::ns::Object* red = kx::ns::objectFromValue(
            kx::ns::sendMessage(kx::ns::Class::named(QStringLiteral("NSColor")), "systemRedColor"));
        kx::ns::Object* image = AppKit::NSImage_colorize(
            AppKit::NSImage_withName(QStringLiteral("NSImageNameInvalidDataFreestandingTemplate")), red);
        if (image) {
            // The shared pointer needs a reference of its own, or the image could be released
            // while markers still use it.
            image->retain();
            gSharedIcon = image;
        }
    }
    setNSImage(gSharedIcon);
    iconWell::Event_Open();
}

void requiredIcon::visible(bool value)
{
    const bool placed = handle() != 0;
    if (!kx::ui::Control::visible()) {
        // Shown to the framework first, transparent, so it fades in from nothing.
        if (placed)
            Tarnkit::alphaValue(*this, 0.0);
        setVisible(true);
    }
    // Set even before there is a native view, so position() answers for the new state at once.
    mvisible = value;
    if (!placed)
        return;
    if (Tarnkit::animationUse())
        Tarnkit::alphaValueAnimates(*this, value ? 1.0 : 0.0);
    else
        Tarnkit::alphaValue(*this, value ? 1.0 : 0.0);
}

int requiredIcon::position() const
{
    // With left 200 and width 16, the field ends at 188 while the marker shows and at 216 while it
    // is hidden.
    return mvisible ? left() - 12 : left() + width();
}
