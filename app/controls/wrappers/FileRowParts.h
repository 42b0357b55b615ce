// The rows of a control table that start a file's row: the borderless
// follow-link button that shows the file in the Finder, and the file's icon.
#pragma once

#include "app/controls/wrappers/TWPushButton.h"
#include "app/core/appkit/AppKitImages.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/ImageWell.h"

template <class Owner>
kx::ui::table::Row<Owner> followLinkButtonRow(TWPushButton* Owner::*member, void (Owner::*pressed)(), bool visible = true)
{
    return {.name = "showInFinder", .left = 10, .top = 14, .width = 16, .height = 16, .visible = visible,
            .make = kx::ui::table::make<TWPushButton>(),
            .handlers = [member, pressed](Owner& owner, kx::ui::Control& control) {
                TWPushButton* button = owner.*member = &kx::ui::table::as<TWPushButton>(control);
                button->border = Tarnkit::borderless;
                button->Open.attach([](TWPushButton& opened) {
                    opened.showImageOnly(AppKit::NSImage_withName(QStringLiteral("NSImageNameFollowLinkFreestandingTemplate")));
                });
                button->Action.attach([&owner, pressed](kx::ui::Control&) { (owner.*pressed)(); });
            }};
}

// The file's icon: a frameless well scaling its picture up or down; `shown`
// puts the picture in once the well has its view. The well can refuse drops
// and ignore clicks.
template <class Owner>
kx::ui::table::Row<Owner> fileIconRow(kx::ui::ImageWell* Owner::*member, void (Owner::*shown)(), bool refusesDrops,
                                      bool ignoresClicks)
{
    return {.name = "fileIcon", .left = 30, .top = 6, .width = 32, .height = 32,
            .make = kx::ui::table::make<kx::ui::ImageWell>(),
            .handlers = [member, shown, refusesDrops, ignoresClicks](Owner& owner, kx::ui::Control& control) {
                kx::ui::ImageWell* well = owner.*member = &kx::ui::table::as<kx::ui::ImageWell>(control);
                well->Open.attach([&owner, shown, refusesDrops](kx::ui::Control& opened) {
                    const kx::ns::Handle view = opened.handle();
                    kx::ns::sendMessage(view, "setImageFrameStyle:", {qint64(kx::ui::ImageWell::FrameNone)});
                    kx::ns::sendMessage(view, "setImageScaling:", {qint64(kx::ui::ImageWell::ScaleProportionallyUpOrDown)});
                    if (refusesDrops)
                        kx::ns::sendMessage(view, "unregisterDraggedTypes");
                    (owner.*shown)();
                });
                if (ignoresClicks)
                    well->MouseDown.attach([](kx::ui::Control&, int, int) { return false; });
            }};
}
