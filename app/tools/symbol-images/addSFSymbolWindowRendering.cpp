// Rendering: the symbol at a pixel size with weight, scaling, offsets,
// resampling and colour; the size list; the symbol found for a name and the
// preview made of it; the checkerboard behind the preview.
#include "app/tools/symbol-images/addSFSymbolWindow.h"

#include "app/controls/wrappers/NSColorWell.h"
#include "app/controls/wrappers/TWCheckBox.h"
#include "app/core/appkit/AppKitColours.h"
#include "app/core/kit/ControlHelpers.h"

#include "shared/bridge/FoundationStructures.h"
#include "shared/bridge/gui/CGContextDrawing.h"
#include "shared/bridge/gui/CoreGraphics.h"
#include "shared/kit/RadoValue.h"

#include "platform/core/NumberText.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/appkit/NSGraphicsContext.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/appkit/NSImageSymbolConfiguration.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/menus/PopupMenu.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

using kx::ui::appkit::NSGraphicsContext;
using kx::ui::appkit::NSImage;

namespace {

// The row of NSFontWeightRegular among the popup's tags. The symbol is drawn as found on this row,
// without a weight configuration.
constexpr int kRegularRow = 5;

// The interpolation of the reduction for each row of the quality popup.
int interpolationFor(int row)
{
    switch (row) {
    case 0:
        return 3; // kCGInterpolationHigh
    case 1:
        return 2; // kCGInterpolationLow
    case 2:
        return CoreGraphics::kCGInterpolationNone;
    default:
        // A negative result tells CGImageOfSize to leave the context's own interpolation setting
        // alone, as when no row is selected.
        return -1;
    }
}

// The framework's default writing of a double: whole numbers without a point.
QString numberText(double value)
{
    // Fifteen significant digits keep rounding noise out of the text: 20.0 becomes "20", 18.5
    // stays "18.5".
    return QString::number(value, 'g', 15);
}

// The 1× size of a tag: truncated, the same conversion the stored settings use.
std::int64_t wholeSize(double points)
{
    return std::int64_t(std::trunc(points));
}

} // namespace

// Draws the symbol into a square bitmap, tints it if asked, and with resampling on draws at twice
// the size and reduces the result. For size 32 that means a 64 pixel drawing scaled down to 32.
// The current image is left unchanged, so the same symbol can be rendered at one size after
// another.
kx::ns::Ref<CoreGraphics::Image> addSFSymbolWindow::CGImageOfSize(std::int64_t size)
{
    const bool resample = resampleImage().value();
    const std::int64_t pixels = resample ? 2 * size : size;
    auto space = CoreGraphics::CGColorSpaceCreateWithName(QStringLiteral("kCGColorSpaceSRGB"));
    auto bitmap = CoreGraphics::CGBitmapContextMake(std::uint64_t(std::max<std::int64_t>(pixels, 0)),
                                                    std::uint64_t(std::max<std::int64_t>(pixels, 0)), space.get(), 8, true);
    kx::ns::Ref<CoreGraphics::Image> rendered;
    {
        kx::ui::Graphics graphics(&bitmap->image());
        // Paired with the restore below, so that the context made current here does not stay
        // current after its graphics object is gone.
        NSGraphicsContext::saveGraphicsState();
        {
            kx::ns::Ref<NSGraphicsContext> context = NSGraphicsContext::withGraphics(&graphics, false);
            NSGraphicsContext::setCurrent(context.get());
            // A local reference: the weighted variant replaces this one only, and mcurrentImage
            // keeps the symbol as it was found.
            kx::ns::Ref<NSImage> image = currentImage();
            const int weightRow = SFSymbolWeight().selectedRowIndex();
            if (image && weightRow != kRegularRow) {
                const double weight = Tarnkit::CGFloatConstant(SFSymbolWeight().RowTagAt(weightRow).toString());
                auto configuration = kx::ui::appkit::NSImageSymbolConfiguration::make(0.0, weight);
                // The result may be null, which is why the image is tested again before drawing;
                // the bitmap then stays transparent.
                image = kx::ui::appkit::imageFromValue(
                    kx::ns::sendMessage(image.get(), "imageWithSymbolConfiguration:", {kx::ns::objectValue(configuration)}));
            }
            if (image && image->size().width() > 0 && image->size().height() > 0 && context->painter()) {
                const double w = image->size().width();
                const double h = image->size().height();
                const Foundation::NSSize square{double(pixels), double(pixels)};
                const Foundation::NSSize drawn = sizeScaleMode().selectedRowIndex() == 0
                                                     ? Tarnkit::NSSize_scaleToFitWithin({w, h}, square, false)
                                                     : Tarnkit::NSSize_scaleToCover({w, h}, square, false);
                // Centres the drawn size in the square. In a 64 pixel square a drawing of 64 × 32
                // starts at x 0 and y 16; one that is 128 wide starts at x -32 and is cut off
                // evenly on both sides.
                double x = (double(pixels) - drawn.width) / 2;
                double y = (double(pixels) - drawn.height) / 2;
                // A refused offset moves nothing; the sheet says why and saves nothing.
                x += typedOffset(offsetHorizontal()).value_or(0.0) / 100 * double(pixels);
                // The offset is a share of the bitmap's side, so the symbol sits in the same
                // relative place at every size, doubled for resampling or not. An offset of 10
                // moves it 6.4 pixels in a 64 pixel bitmap and 12.8 in a 128 pixel one.
                y += typedOffset(offsetVertical()).value_or(0.0) / 100 * double(pixels);
                const QRectF target = context->toPainter(QRectF(x, y, drawn.width, drawn.height));
                image->draw(*context->painter(), target, QRectF(0, 0, w, h), 1, 1.0);
                // The fill must come after the symbol, because its composition mode works on the
                // pixels already drawn. Without a readable colour in the well it is black.
                if (colorizeImage().value()) {
                    QPainter& painter = *context->painter();
                    painter.save();
                    painter.setCompositionMode(NSGraphicsContext::compositionMode(5));
                    const auto* colour = kx::ui::appkit::colorFromValue(
                        kx::ns::handleValue(kx::ns::Handle(NSColorWell1().NSColorValue())));
                    painter.fillRect(target, colour ? colour->resolved() : QColor(Qt::black));
                    painter.restore();
                }
            }
        }
        NSGraphicsContext::restoreGraphicsState();
        // Drawing is ended before the bitmap is read into an image.
        graphics.end();
        rendered = CoreGraphics::CGBitmapContextCreateImage(bitmap.get());
    }
    // From here on only `rendered` is needed, so the large bitmap is let go before the second one
    // is made. The largest listed size is 2048, which resampling draws at 4096 pixels a side.
    bitmap = nullptr;
    if (resample) {
        auto reduced = CoreGraphics::CGBitmapContextMake(std::uint64_t(size), std::uint64_t(size), space.get(), 8, true);
        {
            kx::ui::Graphics graphics(&reduced->image());
            const int quality = interpolationFor(resampleQuality().selectedRowIndex());
            if (quality >= 0)
                CoreGraphics::CGContextSetInterpolationQuality(graphics.Handle(), quality);
            // The whole double-size image is drawn into the square of the wanted size, and the
            // interpolation chosen above decides how its pixels are merged.
            CoreGraphics::CGContextDrawImage(graphics.Handle(), Foundation::NSMakeRect(0, 0, double(size), double(size)),
                                             rendered.get());
            graphics.end();
        }
        rendered = CoreGraphics::CGBitmapContextCreateImage(reduced.get());
    }
    return rendered;
}

// Rebuilds the list from the ticked boxes: each size and its double, ascending and without
// repeats. With 16 and 32 ticked, the entries 16, 32, 32, 64 become 16, 32, 64.
void addSFSymbolWindow::updateSizes()
{
    iconSizesToMake.clear();
    for (int index = 0; index < 7; ++index) {
        TWCheckBox& box = sizeCheckbox(index);
        if (!box.value())
            continue;
        // The range test below is written as a negation so that a value that is not a number fails
        // it too. It also drops the 0 that customSize_TextChange stores for refused text.
        const double points = box.tag.toDouble();
        // Only sizes a bitmap can have: the Custom box may hold any text.
        if (!(points >= 1 && points <= kLargestCustomSize))
            continue;
        iconSizesToMake.append(wholeSize(points));
        // Doubled before it is truncated: 18.5 points gives 18 and 37, not 18 and 36.
        iconSizesToMake.append(std::int64_t(std::trunc(points * 2)));
    }
    // Sorting brings equal sizes together for the removal below, and updatePreview relies on the
    // first entry being the smallest.
    std::sort(iconSizesToMake.begin(), iconSizesToMake.end());
    // Runs from the end so that removing an entry does not shift those still to be compared.
    for (qsizetype index = iconSizesToMake.size() - 1; index >= 1; --index)
        if (iconSizesToMake[index] == iconSizesToMake[index - 1])
            iconSizesToMake.removeAt(index);
}

// The one place where a new symbol, or null for none, takes effect: it fills the image well and
// the info text, switches the controls and renders the preview.
void addSFSymbolWindow::setCurrentImage(NSImage* image)
{
    mcurrentImage = image;
    // The old preview goes first, because updatePreview may return without making a new one and
    // the previous symbol would stay on show.
    setCurrentPreview(nullptr);
    if (image) {
        // Both scales are handed over so the well has pixels for ordinary and double-density
        // screens. The picture's size is whole points, rounded up: 18.5 becomes 19.
        QList<QImage> reps{image->rendered(1.0), image->rendered(2.0)};
        imagePreview().setImage(kx::ui::Picture::fromQImages(int(std::ceil(image->size().width())),
                                                             int(std::ceil(image->size().height())), reps));
        imageInfo().setText(QStringLiteral("Size: ") + numberText(image->size().width()) + QStringLiteral(" x ")
                            + numberText(image->size().height()));
    } else {
        imagePreview().setImage(nullptr);
        imageInfo().setText(QStringLiteral("Symbol not found: \"") + symbolName().text() + QStringLiteral("\""));
    }
    enableControls(image != nullptr);
    updatePreview();
}

// The symbol name field is left out, so that after a failed search another name can still be
// typed. Cancel and Help are switched back on after the loop, since the sheet must be closable
// without a symbol.
void addSFSymbolWindow::enableControls(bool enabled)
{
    for (kx::ui::Control* control : allControls()) {
        if (dynamic_cast<kx::ui::NonVisualControl*>(control) || control == &symbolName())
            continue;
        control->setEnabled(enabled);
    }
    cancelButton().setEnabled(true);
    helpButton().setEnabled(true);
}

std::optional<double> addSFSymbolWindow::typedCustomSize(QString* refusal) const
{
    const kx::TypedNumberReading reading = kx::readTypedNumber(customSize().text(), kx::TypedNumberForm::Real);
    if (!reading) {
        if (refusal)
            *refusal = QStringLiteral("Custom size: ") + reading.reason;
        return std::nullopt;
    }
    // Both limits are included: 1 and 1024 pass, while 0.5 and 1025 are refused. Fractions are
    // kept here and truncated only when the sizes are listed.
    const double points = reading.number->real;
    if (!(points >= 1 && points <= kLargestCustomSize)) {
        if (refusal)
            *refusal = QStringLiteral("Custom size: \"%1\" is not a size the sheet makes. Type 1 to %2 points.")
                           .arg(customSize().text().trimmed())
                           .arg(kLargestCustomSize);
        return std::nullopt;
    }
    return points;
}

std::optional<double> addSFSymbolWindow::typedOffset(const kx::ui::TextField& field, QString* refusal) const
{
    QString text = field.text().trimmed();
    // Only one sign is taken off: "12.5%" reads as 12.5 and a lone "%" as no offset, while "5%%"
    // still holds a "%" when it reaches the number reader.
    if (text.endsWith(QLatin1Char('%')))
        text.chop(1);
    if (text.trimmed().isEmpty())
        return 0.0;
    // The field is recognised by its address, so callers must pass the window's own offset field;
    // any other would be reported as the vertical one.
    const QString which = &field == &offsetHorizontal() ? QStringLiteral("Horizontal offset: ")
                                                        : QStringLiteral("Vertical offset: ");
    const kx::TypedNumberReading reading = kx::readTypedNumber(text, kx::TypedNumberForm::Real);
    if (!reading) {
        if (refusal)
            *refusal = which + reading.reason;
        return std::nullopt;
    }
    // Offsets have no range limit, so negative values and values above 100 pass. An infinite one
    // has to be stopped here, or it would carry into the drawing position.
    if (!std::isfinite(reading.number->real)) {
        if (refusal)
            *refusal = which + QStringLiteral("\"%1\" is not a finite number of per cent.").arg(field.text().trimmed());
        return std::nullopt;
    }
    return reading.number->real;
}

// Reports the first reason found, in the order custom size, horizontal, vertical. The vertical
// offset is not read once the horizontal one is refused, so its reason cannot replace the first.
QString addSFSymbolWindow::typedRefusal() const
{
    QString refusal;
    if (sizeCheckbox(6).value() && !typedCustomSize(&refusal))
        return refusal;
    if (!typedOffset(offsetHorizontal(), &refusal) || !typedOffset(offsetVertical(), &refusal))
        return refusal;
    return {};
}

void addSFSymbolWindow::updatePreview()
{
    // The preview stays as it was while an offset is refused.
    if (!currentImage() || iconSizesToMake.isEmpty() || !typedOffset(offsetHorizontal()) || !typedOffset(offsetVertical()))
        return;
    // The list is sorted, so this is the smallest size, the one where lost detail shows most.
    const std::int64_t smallest = iconSizesToMake.first();
    kx::ns::Ref<CoreGraphics::Image> rendered = CGImageOfSize(smallest);
    if (!rendered)
        return;
    // The size in points equals the size in pixels, so at actual size one image pixel takes one
    // canvas unit. The pixel ratio is set to 1 for the same reason.
    kx::ns::Ref<NSImage> preview = NSImage::make(QSizeF(double(smallest), double(smallest)));
    QImage pixels = rendered->image();
    pixels.setDevicePixelRatio(1.0);
    preview->addRepresentation(kx::ui::appkit::NSImageRep::make(pixels));
    preview->setTemplate(true);
    setCurrentPreview(preview.get());
}

// Null is allowed and clears the canvas, since previewCanvas_Paint draws nothing without a
// preview.
void addSFSymbolWindow::setCurrentPreview(NSImage* image)
{
    mcurrentPreview = image;
    previewCanvas().Invalidate(true);
}

void addSFSymbolWindow::setMouseIsWithinPreview(bool within)
{
    // The flag matters only while painting, so the canvas is repainted for the tint and guide
    // lines to appear or go.
    mmouseIsWithinPreview = within;
    previewCanvas().Invalidate(false);
}

void addSFSymbolWindow::createGridPattern()
{
    auto* colours = dynamic_cast<kx::ns::Array*>(AppKit::NSColor_alternatingContentBackgroundColors());
    const auto colourAt = [colours](std::uint64_t index) {
        const auto* colour = colours && colours->count() > index
                                 ? dynamic_cast<const kx::ui::appkit::NSColor*>(colours->objectAtIndex(index).get())
                                 : nullptr;
        // Used when the system gives no array, too few colours or something that is not a colour:
        // white for the first square, a very light grey for the other.
        return colour ? colour->resolved() : (index == 0 ? QColor(Qt::white) : QColor(0xf4, 0xf5, 0xf5));
    };
    // One repeat of the pattern, two squares of 8 pixels each way. Event_Paint aligns it with
    // height() % 16, so the two numbers must change together.
    QImage cell(16, 16, QImage::Format_ARGB32_Premultiplied);
    cell.fill(colourAt(0));
    {
        // Bottom-left and top-right cells in bottom-up coordinates: in the
        // image's top-down rows they are (0, 8) and (8, 0).
        QPainter painter(&cell);
        painter.fillRect(QRect(0, 8, 8, 8), colourAt(1));
        painter.fillRect(QRect(8, 0, 8, 8), colourAt(1));
    }
    mgridPattern = kx::ui::appkit::NSColor::pattern(cell);
}

// Used for the image and for the overlay around it, so both stay aligned. At actual size a preview
// larger than the canvas gets a negative origin and stays centred: 256 in a canvas of 200 starts
// at -28.
QRectF addSFSymbolWindow::previewRect() const
{
    const NSImage* preview = currentPreview();
    if (!preview)
        return {};
    const double canvasWidth = previewCanvas().width();
    const double canvasHeight = previewCanvas().height();
    const double w = preview->size().width();
    const double h = preview->size().height();
    double drawnWidth = w;
    double drawnHeight = h;
    if (!viewAtActualSize().value()) {
        if (w <= 0 || h <= 0)
            return {};
        // The smaller ratio keeps the proportions and leaves at least 5 units free on each side. A
        // 16 pixel preview in a 200 × 200 canvas is scaled by 190 / 16 = 11.875 to 190 and starts
        // at 5.
        const double scale = std::min((canvasWidth - 10) / w, (canvasHeight - 10) / h);
        drawnWidth = w * scale;
        drawnHeight = h * scale;
    }
    return QRectF((canvasWidth - drawnWidth) / 2, (canvasHeight - drawnHeight) / 2, drawnWidth, drawnHeight);
}
