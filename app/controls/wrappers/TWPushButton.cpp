/*
 * Turns the button's stored settings into native ones in Event_Open, then raises the class's own
 * Open, so that a handler sees the finished button.
 */
#include "app/controls/wrappers/TWPushButton.h"

#include "app/core/kit/ControlHelpers.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/appkit/NativeButton.h"

#include <QIcon>
#include <QPixmap>

TWPushButton::TWPushButton()
{
    kx::ui::Control::Open.seal();
}

void TWPushButton::Event_Open()
{
    kx::ui::appkit::installButtonMessages();
    if (controlSize != 0)
        Tarnkit::controlSize(*this, int(controlSize));
    if (border == Tarnkit::borderless)
        setBordered(false);
    else if (border == Tarnkit::borderOnHover)
        setShowsBorderOnlyWhileMouseInside(true);
    // The selector is missing on older systems, so the view is asked first; there the button keeps
    // its plain look.
    if (destructive && kx::ns::respondsToSelector(handle(), "setHasDestructiveAction:"))
        kx::ns::sendMessage(handle(), "setHasDestructiveAction:", {true});
    Open.raise(*this);
}

void TWPushButton::showImageOnly(kx::ns::Object* image)
{
    setBordered(false);
    const QImage picture = kx::ui::appkit::imageOfValue(kx::ns::handleValue(kx::ns::handleOf(image)));
    // A null picture becomes an empty icon instead of a pixmap.
    setImage(picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture)));
}
