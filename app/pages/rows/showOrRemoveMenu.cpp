/*
 * Builds a fresh menu for each call, shows it at the pointer and turns the chosen item into its
 * tag.
 */
#include "app/pages/rows/showOrRemoveMenu.h"

#include "app/core/appkit/AppKitImages.h"
#include "app/core/kit/ManagedMenus.h"
#include "app/core/services/sharedStrings.h"

#include "shared/kit/AppKit.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/menus/ContextualMenu.h"
#include "platform/ui/menus/MenuItem.h"

#include <QWidget>

QString showOrRemoveMenu(QWidget* anchor, bool offerShowInFinder)
{
    const std::shared_ptr<kx::ui::MenuItem> root = kx::ui::MenuItem::create();
    // Works on the item appended last, so it has to follow its append directly, before the
    // separator or another item is added. An image that cannot be had leaves the item without a
    // picture.
    auto withImage = [&](const QString& imageName) {
        if (kx::ns::Object* image = AppKit::NSImage_scaleAndPadToSize(AppKit::NSImage_withName(imageName), 0, 0))
            Tarnkit::NSImage(Tarnkit::lastItem(root.get()), kx::ns::handleOf(image));
    };
    if (offerShowInFinder) {
        root->append(sharedStrings::kCaptionShowInFinder(), QStringLiteral("sif"));
        withImage(QStringLiteral("NSImageNameFollowLinkFreestandingTemplate"));
        root->append(QStringLiteral("-"));
    }
    root->append(sharedStrings::kCaptionRemove(), QStringLiteral("rem"));
    withImage(QStringLiteral("NSCircleDelete"));
    Tarnkit::markAsDestructive(Tarnkit::lastItem(root.get()));

    // The pointer position is global and is mapped into the anchor's coordinates; without an
    // anchor the point stays 0, 0.
    QPoint at;
    if (anchor)
        at = anchor->mapFromGlobal(kx::ui::InputState::pointerPosition());
    kx::ui::MenuItem* chosen = kx::ui::ContextualMenu::popUp(*root, anchor, at);
    // The tag is copied out as text while root still keeps the menu alive.
    return chosen ? chosen->Tag().toString() : QString();
}
