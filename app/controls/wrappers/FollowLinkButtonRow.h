// The row of a control table for the borderless follow-link button at the
// start of a file's row, which shows that file in the Finder.
#pragma once

#include "app/controls/wrappers/TWPushButton.h"
#include "app/core/appkit/AppKitImages.h"

#include "platform/ui/controls/ControlTable.h"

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
