/*
 * Restyles native menu items and supplies the colours, sizes and pictures this takes. Both looks
 * start from a native handle, find the framework's item behind it and set its properties, leaving
 * unknown handles alone. The destructive look sends the item's image through the tinting helper
 * with the same colour it gives the title.
 */
#include "app/core/kit/MenuLooks.h"

#include "app/core/appkit/AppKitImages.h"

#include "shared/kit/KitStartup.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/appkit/NSAppearance.h"
#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/appkit/NSFont.h"
#include "platform/ui/appkit/NSImage.h"

#include <QApplication>
#include <QFontInfo>
#include <QPainter>

namespace Tarnkit {

namespace {

QFont menuFont(double size)
{
    return kx::ui::appkit::NSFont::system(size)->font();
}

} // namespace

QColor destructiveColor()
{
    const kx::ui::appkit::NSAppearance* appearance = kx::ui::appkit::NSAppearance::current();
    // The pale red, 255, 140, 129, needs both a dark appearance and system 11 or later; otherwise
    // the system's red is used, and plain red only if that name is not found.
    if (appearance && appearance->isDark() && operatingSystemIsAtLeastVersion(11, 0, 0))
        return QColor::fromRgbF(1.0, 140.0 / 255.0, 129.0 / 255.0, 1.0);
    if (const kx::ui::appkit::NSColor* red = kx::ui::appkit::NSColor::named(QStringLiteral("systemRedColor")))
        return red->resolved();
    return QColor(Qt::red);
}

// The size the menus here really draw in, in the program's points: a point
// is a logical pixel, as NSFont sizes them.
static double pointSizeOf(const QFont& font)
{
    // QFont answers -1 for the pixel size of a font set in points; QFontInfo then gives the size
    // really used.
    return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
}

double standardMenuFontSize()
{
    return pointSizeOf(QApplication::font("QMenu"));
}

double standardMenuBarFontSize()
{
    return pointSizeOf(QApplication::font("QMenuBar"));
}

QImage imageOfHandle(kx::ns::Handle image)
{
    // The cast fails for 0 and for an object of another class, and both end in the null image.
    if (const auto* native = dynamic_cast<const kx::ui::appkit::NSImage*>(kx::ns::NativeHandles::objectOf(image)))
        return native->rendered();
    return {};
}

QImage colorizeImage(const QImage& image, const QColor& color)
{
    if (image.isNull())
        return {};
    // Through the AppKit image helper, so menus tint as every other image does.
    const kx::ns::Ref<kx::ui::appkit::NSImage> source = kx::ui::appkit::NSImage::fromQImage(image);
    const kx::ns::Ref<kx::ui::appkit::NSColor> tint = kx::ui::appkit::NSColor::fromQColor(color);
    const auto* tinted = dynamic_cast<const kx::ui::appkit::NSImage*>(AppKit::NSImage_colorize(source.get(), tint.get()));
    if (!tinted)
        return {};
    // Rendered at the source's pixel ratio, so a double-resolution image stays sharp after
    // tinting.
    return tinted->rendered(image.devicePixelRatio());
}

void NSMenuItem_markAsDestructive(kx::ns::Handle nativeItem, double size)
{
    kx::ui::MenuItem* item = kx::ui::MenuItem::fromHandle(nativeItem);
    if (!item)
        return;
    const QColor color = destructiveColor();
    if (!item->image().isNull()) {
        // The largest picture the icon holds, tinted as a whole.
        const QList<QSize> sizes = item->image().availableSizes();
        // An icon that lists no sizes, as a scalable one may, is asked for 32 × 32.
        const QSize pixels = sizes.isEmpty() ? QSize(32, 32) : sizes.last();
        item->setImage(colorizeImage(item->image().pixmap(pixels).toImage(), color));
    }
    item->setTitleFont(menuFont(size > 0 ? size : standardMenuFontSize()));
    item->setTitleColor(color);
}

void NSMenuItem_markAsSectionHeader(kx::ns::Handle nativeItem, double size)
{
    kx::ui::MenuItem* item = kx::ui::MenuItem::fromHandle(nativeItem);
    if (!item)
        return;
    item->setEnabled(false);
    // A positive size is taken as given; 0 or less falls back to the menu bar's size, not the
    // menu's.
    item->setTitleFont(menuFont(size > 0 ? size : standardMenuBarFontSize()));
}

} // namespace Tarnkit
