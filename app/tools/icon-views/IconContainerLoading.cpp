// How the icon well takes in images: dropped files and pictures, the open
// dialog of a double click, an application's icon, and native images; and
// the fitting of any image into a square bitmap of a well's pixel size.
#include "app/tools/icon-views/IconContainer.h"

#include "app/controls/wrappers/TWDropRing.h"

#include "shared/bridge/gui/CoreGraphics.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/UniformTypeIdentifiers.h"
#include "shared/kit/gui/WorkspaceIcons.h"

#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/interaction/OpenPanel.h"

#include <QFile>
#include <QPainter>

#include <algorithm>

namespace {

// Pixel side of the square drawn for an application's icon. It does not depend on pixelSize(), so
// such an image can be larger than what the well shows.
constexpr int kApplicationIconPixels = 1024;

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// A transparent square sRGB bitmap, 8 bits per component, alpha last.
kx::ns::Ref<CoreGraphics::BitmapContext> squareBitmap(int pixels)
{
    const kx::ns::Ref<CoreGraphics::ColorSpace> space = CoreGraphics::CGColorSpaceCreateWithName(QStringLiteral("kCGColorSpaceSRGB"));
    // pixels must be positive, because the cast to unsigned would turn a negative value into a
    // huge size. Both users keep to this: one passes a constant, the other returns before the call
    // when its count is zero or less.
    kx::ns::Ref<CoreGraphics::BitmapContext> context = CoreGraphics::CGBitmapContextMake(std::uint64_t(pixels), std::uint64_t(pixels), space.get(), 8, true);
    // Cleared first, because an image that is not square covers only part of the bitmap and the
    // rest has to stay see-through.
    context->image().fill(Qt::transparent);
    return context;
}

IconContainer::ImageRef imageOfBitmap(CoreGraphics::BitmapContext* context)
{
    // The Ref gives up its reference through leak(), so the wrapper takes it over and nothing is
    // released twice. The result is null when no image could be made.
    kx::ns::Ref<CoreGraphics::Image> made = CoreGraphics::CGBitmapContextCreateImage(context);
    return made ? IconContainer::ImageRef(Foundation::CGImage::fromPtr(made.leak(), false)) : nullptr;
}

} // namespace

// ---- drags and the open dialog ----

bool IconContainer::Event_DragEnter(kx::ui::DragItem&, int)
{
    // The cursor and the highlight set here are undone in two places, on leaving and on dropping.
    // Anything added here needs its counterpart in both.
    TWDropRing::setCursorToDragCopy();
    setHighlight(true);
    return false;
}

void IconContainer::Event_DragExit(kx::ui::DragItem&, int)
{
    TWDropRing::clearCursor();
    setHighlight(false);
}

void IconContainer::Event_DropObject(kx::ui::DragItem& item, int)
{
    // The drag feedback goes first, since the paths below can return early or put up a message
    // box.
    TWDropRing::clearCursor();
    setHighlight(false);
    // Only the first item of the drag counts.
    const QMimeData& first = item.itemData(0);
    // A file takes precedence over a picture in the same item. When the file can't be used, the
    // drop ends with the message and the picture is not tried instead.
    const kx::FileItem file = kx::ui::DragItem::fileOf(first);
    if (!file.isNull()) {
        QString error;
        if (!createFromFile(file, error))
            Tarnkit::msgBoxError(QStringLiteral("Unable to use the file ") + quoted(file.displayName()), error,
                                 QStringLiteral("IconContainer.DropObject"));
        return;
    }
    if (item.pictureAvailable()) {
        // The local reference keeps the copy alive while createFromCGImage() draws from the bare
        // pointer. Nothing raises updatedFromFile here, as there is no file to name.
        const kx::ns::Ref<CoreGraphics::Image> copy = CoreGraphics::copyCGImageInstance(item.picture());
        createFromCGImage(copy.get());
    }
}

void IconContainer::Event_DoubleClick(int, int)
{
    const std::shared_ptr<kx::ui::Interaction> interaction = kx::ui::Interaction::current();
    if (!interaction)
        return;
    // Used for the wording of the dialog only. createFromFile() asks for the pixel size again when
    // it judges the chosen file.
    const int n = pixelSize();
    kx::ui::OpenPanel panel;
    panel.allowedFileTypes = {QStringLiteral("public.image")};
    panel.message = QStringLiteral("Select an image of at least ") + QString::number(n) + QStringLiteral(" x ")
                    + QString::number(n) + QStringLiteral(" to use for this icon.");
    // The answer can arrive after the well is gone, so the callback holds a weak guard and tests
    // it before it touches any member.
    std::weak_ptr<kx::ui::Control> alive = guard();
    QWidget* sheetOwner = widget() ? widget()->window() : nullptr;
    interaction->beginOpenPanel(panel, sheetOwner, [this, alive](const kx::ui::PanelResult& result) {
        if (alive.expired() || result.response != kx::ui::ModalResponse::OK || result.paths.isEmpty())
            return;
        const kx::FileItem file(result.paths.first());
        QString error;
        if (!createFromFile(file, error))
            Tarnkit::msgBoxError(QStringLiteral("Unable to use the image file ") + quoted(file.displayName()), error,
                                 QStringLiteral("IconContainer.DoubleClick"));
    });
}

// ---- loading ----

bool IconContainer::createFromFile(const kx::FileItem& file, QString& error)
{
    // The checks run from the cheapest to the most specific, so the user gets the most exact
    // reason. Each return of false has filled in error first; showing it is left to the caller.
    if (file.isNull()) {
        error = QStringLiteral("The file is invalid (nil).");
        return false;
    }
    if (!file.exists()) {
        error = QStringLiteral("The file doesn't exist ") + file.nativePath();
        return false;
    }
    if (!file.isReadable()) {
        error = QStringLiteral("File permissions or macOS security prevent us from reading the file ") + file.nativePath();
        return false;
    }
    // An application bundle is a folder, so it has to be caught before the file is opened as an
    // image. The case of the suffix doesn't matter: "Tool.APP" counts too.
    if (file.isFolder() && file.name().right(4).compare(QLatin1String(".app"), Qt::CaseInsensitive) == 0)
        return setIconFromApp(file, error);

    const QString kUnsupported = QStringLiteral("Maybe this format isn't supported or the file is corrupt.");
    const kx::ns::Ref<CoreGraphics::ImageSource> source = CoreGraphics::CGImageSourceCreateWithURL(file.nativePath());
    if (!source) {
        error = kUnsupported;
        return false;
    }
    std::int64_t orientation = 0;
    std::uint64_t largestWidth = 0;
    std::uint64_t largestHeight = 0;
    // The index and dimensions of the largest image serve only the PNG test below; the general
    // path further down uses the first image.
    const std::uint64_t largest = CoreGraphics::CGImageSourceLargestImageAndDimensions(source.get(), orientation, largestWidth, largestHeight);
    const int n = pixelSize();

    // Both sides have to match exactly. With n = 512, a 512 x 512 PNG is kept byte for byte, while
    // a 512 x 511 or 1024 x 1024 one goes through the thumbnail.
    if (Tarnkit::UTTypeConformsTo(Tarnkit::UTI(file), {QStringLiteral("public.png")}) && largestWidth == std::uint64_t(n)
        && largestHeight == std::uint64_t(n)) {
        // Taken over as it is: neither re-rendered nor re-encoded.
        kx::ns::Ref<CoreGraphics::Image> decoded = CoreGraphics::CGImageSourceCreateImageAtIndex(source.get(), largest);
        QFile bytes(file.nativePath());
        if (!decoded || !bytes.open(QIODevice::ReadOnly)) {
            error = kUnsupported;
            return false;
        }
        const QByteArray contents = bytes.readAll();
        // readAll() returns what it got even when reading broke off, so the error state is what
        // tells a cut-off file from a whole one.
        if (bytes.error() != QFileDevice::NoError) {
            error = kUnsupported;
            return false;
        }
        // The encoded bytes belong to the image set on the next line. The other loading paths here
        // reset them, so that old bytes are not paired with a new image.
        imageData = kx::MemoryBlock::fromBytes(contents);
        setImage(ImageRef(Foundation::CGImage::fromPtr(decoded.leak(), false)));
        updatedFromFile.raise(*this, file);
        return true;
    }

    imageData.reset();
    CoreGraphics::ThumbnailOptions options;
    // Builds the thumbnail from the full image even if the file embeds a small one, turns it
    // upright by its stored orientation, and limits its longer side to n.
    options.fromImageAlways = true;
    options.withTransform = true;
    options.maxPixelSize = std::uint64_t(n);
    // The first image, not the largest: a multi-image file is judged by it.
    const kx::ns::Ref<CoreGraphics::Image> thumbnail = CoreGraphics::CGImageSourceCreateThumbnailAtIndex(source.get(), 0, options);
    if (!thumbnail) {
        error = QStringLiteral("We couldn't get an image from the macOS, maybe this format isn't supported or the file is corrupt.");
        return false;
    }
    // Refused only when both sides fall short, because the limit applies to the longer side. With
    // n = 512, a 4000 x 2000 picture arrives as 512 x 256 and passes, while a 300 x 200 one is
    // refused.
    if (thumbnail->width() < std::uint64_t(n) && thumbnail->height() < std::uint64_t(n)) {
        error = QStringLiteral("It needs to be at least ") + QString::number(n) + QStringLiteral(" x ") + QString::number(n)
                + QStringLiteral(". We got an image that is ") + QString::number(thumbnail->width()) + QStringLiteral(" x ")
                + QString::number(thumbnail->height()) + QStringLiteral(".");
        return false;
    }
    createFromCGImage(thumbnail.get());
    updatedFromFile.raise(*this, file);
    return true;
}

bool IconContainer::setIconFromApp(const kx::FileItem& file, QString& error)
{
    // Fetched before anything is changed, so a failure here leaves the well's image and data as
    // they were.
    const QImage icon = AppKit::iconImageForFile(file.nativePath());
    if (icon.isNull()) {
        error = QStringLiteral("Unable to get the application's icon ") + quoted(file.displayName());
        return false;
    }
    // Whatever the well's size: the owner scales it to what it needs.
    const kx::ns::Ref<CoreGraphics::BitmapContext> bitmap = squareBitmap(kApplicationIconPixels);
    {
        // The inner block ends the painter before the bitmap is turned into an image.
        QPainter painter(&bitmap->image());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(QRectF(0, 0, kApplicationIconPixels, kApplicationIconPixels), icon);
    }
    ImageRef made = imageOfBitmap(bitmap.get());
    imageData.reset();
    setImage(std::move(made));
    updatedFromFile.raise(*this, file);
    return true;
}

void IconContainer::createFromCGImage(const CoreGraphics::Image* image)
{
    // A null image is allowed and gives a fully transparent square. Callers that load from a file
    // raise updatedFromFile themselves afterwards.
    imageData.reset();
    setImage(createSizedCGImageFromCGImage(image, imageSize, multiplier));
}

IconContainer::ImageRef IconContainer::createSizedCGImageFromCGImage(const CoreGraphics::Image* image, int size,
                                                                     double multiplier, bool enlarge)
{
    // The fraction is dropped: size 33 at multiplier 1.5 gives 49 pixels.
    const int pixels = int(double(size) * multiplier);
    if (pixels <= 0)
        return nullptr;
    const kx::ns::Ref<CoreGraphics::BitmapContext> bitmap = squareBitmap(pixels);
    if (image && image->width() > 0 && image->height() > 0) {
        QPainter painter(&bitmap->image());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // With the origin in the middle, drawing from -w/2 and -h/2 centres the image.
        painter.translate(bitmap->image().width() / 2.0, bitmap->image().height() / 2.0);
        if (multiplier > 1)
            painter.scale(multiplier, multiplier);
        // The smaller ratio keeps the whole image inside the square. Size 128 at multiplier 2 is a
        // 256 pixel bitmap; a 100 x 50 image gives min(1.28, 2.56) = 1.28. Without enlarge that
        // drops to 0.5, so it is drawn 50 x 25 units, or 100 x 50 pixels. With enlarge it becomes
        // 128 x 64 units, or 256 x 128 pixels.
        double fit = std::min(double(size) / double(image->width()), double(size) / double(image->height()));
        // Never more than one image pixel per bitmap pixel.
        if (!enlarge)
            fit = std::min(fit, 1.0 / std::max(multiplier, 1.0));
        const double w = double(image->width()) * fit;
        const double h = double(image->height()) * fit;
        painter.drawImage(QRectF(-w / 2, -h / 2, w, h), image->image());
    }
    return imageOfBitmap(bitmap.get());
}
