/*
 * Converts between native images and the framework's pictures, and takes a snapshot of a control.
 * Drawing a native image and building a picture from one share a single helper, which opens the
 * native drawing bracket, turns the rectangle upside down for it and closes the bracket. In the
 * other direction a picture's bitmaps become representations of one native image. Native objects
 * returned from here are autoreleased.
 */
#include "app/core/kit/ImageConversion.h"

#include "shared/kit/gui/AppKitGuiServices.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/Control.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/appkit/NSImage.h"

#include <QPixmap>
#include <QWidget>

namespace Tarnkit {

namespace {

constexpr int kSourceOver = 2;

// Draws the image over the whole source rectangle into `destination`, given
// in the graphics' top-down points, inside the drawing bracket.
void drawWhole(kx::ui::Graphics& graphics, const kx::ns::Object* image, const QRectF& destination, double opacity, int operation)
{
    // Only a bracket that really began is ended below; a nil image still opens and closes it but
    // draws nothing.
    const bool began = beginNSDrawing(graphics, false);
    if (image) {
        const QSizeF size = kx::ns::sendMessage(image, "size").toSizeF();
        // The context is not flipped: its y runs up from the graphics' bottom edge.
        const QRectF upward(destination.x(), graphics.Height() - destination.y() - destination.height(), destination.width(),
                            destination.height());
        // In graphics 100 points high, a destination at y 10 with height 20 arrives here at y 70
        // (100 - 10 - 20).
        kx::ns::sendMessage(image, "drawInRect:fromRect:operation:fraction:",
                            {upward, QRectF(0, 0, size.width(), size.height()), operation, opacity});
    }
    if (began)
        endNSDrawing(graphics);
}

} // namespace

void drawNSImage(kx::ui::Graphics& graphics, const kx::ns::Object* image, double x, double y, double width, double height,
                 double opacity, int operation)
{
    drawWhole(graphics, image, QRectF(x, y, width, height), opacity, operation);
}

std::shared_ptr<kx::ui::Picture> radoPictureFromNSImage(const kx::ns::Object* image, int width, int height, double opacity,
                                                       bool doubleResolution)
{
    auto standard = std::make_shared<kx::ui::Picture>(width, height);
    kx::ui::Graphics& g = standard->Graphics();
    drawWhole(g, image, QRectF(0, 0, g.Width(), g.Height()), opacity, kSourceOver);
    if (!doubleResolution)
        return standard;

    auto doubled = std::make_shared<kx::ui::Picture>(width * 2, height * 2);
    kx::ui::Graphics& g2 = doubled->Graphics();
    // For a 16 by 16 request this picture is 32 by 32, drawn at scale 2.
    g2.setScaleX(2);
    g2.setScaleY(2);
    drawWhole(g2, image, QRectF(0, 0, g2.Width(), g2.Height()), opacity, kSourceOver);
    return std::make_shared<kx::ui::Picture>(width, height, QList<std::shared_ptr<kx::ui::Picture>>{standard, doubled});
}

kx::ns::Object* NSImage(const kx::ui::Picture& picture)
{
    using kx::ui::appkit::NSImageRep;
    auto image = kx::ui::appkit::NSImage::make(QSizeF(picture.Width(), picture.Height()));
    // Taken by value, so setting the ratio leaves the picture's own bitmap as it was. A bitmap 32
    // pixels wide in a picture 16 wide gets ratio 2.
    const auto add = [&](QImage pixels) {
        // A representation's scale is its pixels per point of the whole image.
        pixels.setDevicePixelRatio(double(pixels.width()) / picture.Width());
        image->addRepresentation(NSImageRep::make(std::move(pixels)));
    };
    if (picture.isBitmap()) {
        add(picture.bitmap());
    } else {
        for (int i = 0; i < picture.ImageCount(); ++i)
            add(picture.ImageAt(i)->bitmap());
    }
    // leak() gives up the local reference and the autorelease pool takes it over, so a caller that
    // keeps the image longer must retain it.
    kx::ns::Object* raw = image.leak();
    kx::ns::autorelease(raw);
    return raw;
}

CoreGraphics::Image* copyViewAsCGImage(const kx::ui::Control& control)
{
    QWidget* view = control.widget();
    if (!view)
        return nullptr;
    // grab() renders at the widget's device pixel ratio: the backing scale.
    QImage snapshot = view->grab().toImage();
    // A view with no width or height grabs as a null image.
    if (snapshot.isNull())
        return nullptr;
    // Autoreleased too: the caller owns no reference, whatever the name suggests.
    CoreGraphics::Image* image = CoreGraphics::Image::fromImage(snapshot).leak();
    kx::ns::autorelease(image);
    return image;
}

} // namespace Tarnkit
