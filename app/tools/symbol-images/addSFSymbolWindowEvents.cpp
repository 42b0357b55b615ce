// The window's handlers: what each control's change re-renders and enables,
// the preview canvas and the well behind it, the weight rows' titles, and
// the settings record restored on opening and stored on every close.
#include "app/tools/symbol-images/addSFSymbolWindow.h"

#include "app/controls/wrappers/NSColorWell.h"
#include "app/controls/wrappers/TWCheckBox.h"
#include "app/core/appkit/AppKitColours.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/kit/BackgroundDrawing.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/WindowRegistry.h"

#include "shared/kit/KitStartup.h"
#include "shared/kit/RadoValue.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/appkit/NSFont.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/menus/PopupMenu.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

using kx::ui::appkit::NSImage;

namespace {

// The position in this list is the popup row, and the stored symbolWeight is that row number. Row
// 5 is Regular, which kRegularRow in the rendering relies on. Reordering the names changes what an
// already stored row means.
const QStringList kWeightTags = {
    QStringLiteral("NSFontWeightBlack"),  QStringLiteral("NSFontWeightHeavy"),   QStringLiteral("NSFontWeightBold"),
    QStringLiteral("NSFontWeightSemibold"), QStringLiteral("NSFontWeightMedium"), QStringLiteral("NSFontWeightRegular"),
    QStringLiteral("NSFontWeightLight"),  QStringLiteral("NSFontWeightThin"),    QStringLiteral("NSFontWeightUltraLight")};

// One size in points per checkbox, in box order. The seventh entry is only the starting tag of the
// Custom box: customSize_TextChange replaces it with what the field says.
const std::int64_t kSizeTags[] = {16, 18, 20, 24, 26, 32, 64};

// A stored value of the type the record writes, or null: anything else
// reads as absent.
template <class T>
const T* stored(const kx::ns::Dictionary& record, const QString& key)
{
    // The pointer is borrowed from the record, so it may be used only while the record is held. A
    // missing key and a value of another type both come out as null.
    return dynamic_cast<const T*>(record.objectForKey(key).get());
}

// An absent key, a value that is not text and a stored empty string all read as an empty string,
// so callers cannot tell them apart.
QString storedText(const kx::ns::Dictionary& record, const QString& key)
{
    const auto* text = stored<kx::ns::String>(record, key);
    return text ? text->value() : QString();
}

// Booleans and integers as numbers; a number of the other kind still reads
// as its value, text never does.
const kx::ns::Number* storedNumber(const kx::ns::Dictionary& record, const QString& key)
{
    return stored<kx::ns::Number>(record, key);
}

// The check is made on the 64-bit value before it is narrowed to int; a stored 4294967296 would
// otherwise turn into row 0. A stored -1 is ignored as well.
void selectRow(kx::ui::PopupMenu& popup, std::int64_t row)
{
    // A row number the popup does not have leaves its selection.
    if (row >= 0 && row < popup.RowCount())
        popup.setSelectedRowIndex(int(row));
}

} // namespace

// ---- handlers ----

void addSFSymbolWindow::symbolName_TextChange()
{
    // The lookup uses the trimmed name, so " star " finds what "star" finds, while the untrimmed
    // text goes along as the second argument. This handler does not test `updating`: a call made
    // during restoreSettings still looks the symbol up.
    const QString typed = symbolName().text();
    // A failed lookup arrives here as null, which setCurrentImage handles as "not found". It also
    // renders the preview, so no separate updatePreview is needed.
    setCurrentImage(dynamic_cast<NSImage*>(AppKit::NSImage_withSymbolName(typed.trimmed(), typed)));
    // Has to follow setCurrentImage, which enables or disables the controls as a group and would
    // overwrite the state set here.
    updateSaveButton();
}

void addSFSymbolWindow::cancelButton_Action()
{
    Close();
}

void addSFSymbolWindow::helpButton_Action()
{
    WindowRegistry::showHelpPage(QStringLiteral("addSFSymbolWindow.helpButton.Action"), kHelpPage);
}

void addSFSymbolWindow::offset_TextChange()
{
    // While restoreSettings fills the fields, `updating` is set and the work is left to the single
    // update at its end.
    if (updating)
        return;
    updatePreview();
    updateSaveButton();
}

void addSFSymbolWindow::rendering_Change()
{
    if (!updating)
        updatePreview();
}

void addSFSymbolWindow::resampleImage_Action()
{
    // Done before the `updating` test, so the popup follows the box even while the settings are
    // being restored.
    resampleQuality().setEnabled(resampleImage().value());
    if (!updating)
        updatePreview();
}

void addSFSymbolWindow::colorizeImage_Action()
{
    if (updating)
        return;
    updatePreview();
    updateSaveButton();
}

void addSFSymbolWindow::sizeCheckbox_Action(TWCheckBox&)
{
    if (updating)
        return;
    // The size list has to be rebuilt first, because updatePreview renders its first entry.
    updateSizes();
    updatePreview();
    updateSaveButton();
}

// The Custom box carries its size in its tag, like the fixed boxes. Typing 48 gives it the tag 48;
// text that is refused gives 0, which updateSizes passes over. The tag is set before the
// `updating` test because restoreSettings matches the stored sizes against it.
void addSFSymbolWindow::customSize_TextChange()
{
    // A size the sheet cannot make adds none; typedRefusal says why.
    sizeCheckbox(6).tag = typedCustomSize().value_or(0.0);
    if (updating)
        return;
    updateSizes();
    updatePreview();
    updateSaveButton();
}

void addSFSymbolWindow::viewAtActualSize_Action()
{
    // A repaint is enough: previewRect reads the box each time it is asked, and the rendered
    // preview itself does not depend on it.
    previewCanvas().Invalidate(true);
}

void addSFSymbolWindow::imagePreview_Open()
{
    imagePreview().setFrameStyle(kx::ui::ImageWell::FrameNone);
    imagePreview().setImageScaling(kx::ui::ImageWell::ScaleProportionallyUpOrDown);
}

void addSFSymbolWindow::imageInfo_Open()
{
    AppKit::setTextNSColor(imageInfo(), kx::ui::appkit::NSColor::named(QStringLiteral("secondaryLabelColor")));
}

void addSFSymbolWindow::viewAtActualSize_Open()
{
    Tarnkit::controlSize(viewAtActualSize(), 1);
}

// Gives each row the name of its weight as a tag, then shows each title in the system font of that
// weight. CGImageOfSize later reads the same tags to find the weight to render with, so they must
// be in place before the first rendering.
void addSFSymbolWindow::SFSymbolWeight_Open()
{
    kx::ui::PopupMenu& popup = SFSymbolWeight();
    // Bounded by both the nine names and the rows the popup really has, so a shorter popup is not
    // written past its end.
    for (int row = 0; row < 9 && row < popup.RowCount(); ++row)
        popup.setRowTagAt(row, kWeightTags[row]);
    for (int row = 0; row < 9; ++row) {
        kx::ui::MenuItem* item = popup.itemAtIndex(row);
        if (!item)
            continue;
        const double weight = Tarnkit::CGFloatConstant(popup.RowTagAt(row).toString());
        const kx::ns::Ref<kx::ns::Object> font = kx::ui::appkit::NSFont::system(0, weight);
        const kx::ns::Ref<kx::ns::Object> title = Tarnkit::NSAttributedString(popup.RowValueAt(row), font.get(), nullptr, nullptr);
        // The attributed title is set on the native menu item through its handle; without one the
        // row keeps its plain title.
        if (title)
            kx::ns::sendMessage(item->handle(), "setAttributedTitle:", {kx::ns::objectValue(title)});
    }
}

// ---- drawing ----

void addSFSymbolWindow::previewCanvas_Paint(kx::ui::PaintContext& g)
{
    // The preview, its rectangle and a painter are all needed. previewRect is empty without a
    // preview, and its isEmpty also covers a canvas too small for the margins.
    const NSImage* preview = currentPreview();
    const QRectF drawn = previewRect();
    QPainter* painter = g.nativePainter();
    if (!preview || drawn.isEmpty() || !painter)
        return;
    painter->save();
    // Interpolation off: an enlarged preview shows its pixels as squares.
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Drawn over what is already there, so the checkerboard that Event_Paint put behind the canvas
    // shows through the transparent pixels.
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!preview->representations().isEmpty())
        painter->drawImage(drawn, preview->representations().first()->image());
    painter->restore();
    // The tint and the guide lines below appear only while the mouse is over the preview.
    if (!mouseIsWithinPreview())
        return;
    if (macOSThemeColors::needsUpdating)
        macOSThemeColors::updateColors();
    const kx::Color pink = macOSThemeColors::systemPinkColor;
    const QColor pen(pink.red, pink.green, pink.blue);
    // With the odd-even rule, a point inside both the canvas shape and the image rectangle is
    // counted twice and left unfilled. The tint therefore covers the surroundings and leaves the
    // image clear.
    QPainterPath tint;
    tint.setFillRule(Qt::OddEvenFill);
    tint.addRoundedRect(QRectF(0, 0, previewCanvas().width(), previewCanvas().height()), 6, 6);
    tint.addRect(drawn);
    painter->save();
    QColor translucent = pen;
    translucent.setAlphaF(0.3f);
    painter->fillPath(tint, translucent);
    // The outline marks the edge of the square image and the two lines cross at its centre, which
    // makes the effect of the offsets visible.
    painter->setPen(QPen(pen, 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(drawn);
    painter->drawLine(QPointF(drawn.left(), drawn.center().y()), QPointF(drawn.right(), drawn.center().y()));
    painter->drawLine(QPointF(drawn.center().x(), drawn.top()), QPointF(drawn.center().x(), drawn.bottom()));
    painter->restore();
}

// Paints what lies behind the preview canvas: the pinstripes, then the checkerboard clipped to a
// rounded well, then the well's outline. The pattern is made on the first paint and kept for later
// ones.
void addSFSymbolWindow::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas)
{
    if (macOSThemeColors::needsUpdating)
        macOSThemeColors::updateColors();
    if (Tarnkit::pinstripesShouldDraw)
        Tarnkit::pinstripesForContentDraw(*this, g, 0);
    if (!mgridPattern)
        createGridPattern();
    QPainter* painter = g.nativePainter();
    if (painter) {
        const kx::ui::Canvas& canvas = previewCanvas();
        const QRectF frame(canvas.left(), canvas.top(), canvas.width(), canvas.height());
        QPainterPath well;
        well.addRoundedRect(frame, 6, 6);
        painter->save();
        painter->setClipPath(well);
        if (const auto* pattern = dynamic_cast<const kx::ui::appkit::NSColor*>(mgridPattern.get())) {
            // The cell is 16 pixels high, so shifting by height() % 16 makes whole cells end at
            // the bottom edge. With a height of 500 the shift is 4, and 4 + 31 × 16 = 500.
            QBrush brush(pattern->patternImage());
            // The pattern starts at the window's bottom-left corner, as a
            // pattern colour does.
            brush.setTransform(QTransform::fromTranslate(0, height() % 16));
            painter->fillRect(frame, brush);
        }
        // Lifts the clip before the outline is stroked; otherwise the outer half of the line would
        // be cut off.
        painter->restore();
        const auto* separator = kx::ui::appkit::NSColor::named(QStringLiteral("separatorColor"));
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(QPen(separator ? separator->resolved() : QColor(0, 0, 0, 26), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(well);
        painter->restore();
    }
    kx::ui::Window::Event_Paint(g, areas);
}

// ---- opening and closing ----

void addSFSymbolWindow::Event_Open()
{
    // The tags must be set before restoreSettings, which finds the box for a stored size by
    // comparing tags.
    for (int index = 0; index < 7; ++index)
        sizeCheckbox(index).tag = kSizeTags[index];
    kx::ns::Ref<kx::ns::Object> record = kx::ns::UserDefaults::standard().objectForKey(kSettingsKey);
    if (record)
        restoreSettings(record.get());
    kx::ui::Window::Event_Open();
}

void addSFSymbolWindow::restoreSettings(const kx::ns::Object* object)
{
    const auto* record = dynamic_cast<const kx::ns::Dictionary*>(object);
    if (!record)
        return;
    // Keeps the handlers from rendering for every field that is set below. The work is done once
    // at the end, after the flag is cleared.
    updating = true;
    symbolName().setText(storedText(*record, QStringLiteral("symbolName")));
    // Restored before the sizes, because the Custom box can be recognised only once its tag holds
    // the typed size.
    const QString custom = storedText(*record, QStringLiteral("customSize"));
    if (!custom.isEmpty())
        customSize().setText(custom);
    if (const auto* sizes = stored<kx::ns::Array>(*record, QStringLiteral("sizes"))) {
        for (std::uint64_t at = 0; at < sizes->count(); ++at) {
            const auto* number = dynamic_cast<const kx::ns::Number*>(sizes->objectAtIndex(at).get());
            if (!number)
                continue;
            // Ticks the first box whose truncated tag equals the stored number. A custom size of
            // 48.5 is stored as 48 and found again, since its tag is truncated here too.
            for (int index = 0; index < 7; ++index) {
                TWCheckBox& box = sizeCheckbox(index);
                if (std::int64_t(std::trunc(box.tag.toDouble())) == number->longLongValue()) {
                    box.setValue(true);
                    break;
                }
            }
        }
    }
    // "10:-5" gives 10 for the horizontal field and -5 for the vertical one. A part that is
    // missing reads as empty, which typedOffset takes as no offset.
    const QStringList offsets = storedText(*record, QStringLiteral("offsets")).split(QLatin1Char(':'));
    offsetHorizontal().setText(offsets.value(0));
    offsetVertical().setText(offsets.value(1));
    const auto* resample = storedNumber(*record, QStringLiteral("resample"));
    resampleImage().setValue(resample && resample->boolValue());
    // The action runs only on a real change: the popup follows the box either way.
    resampleQuality().setEnabled(resampleImage().value());
    // The key must match the one in settingsRecord letter for letter, or the stored choice is not
    // found. Without a stored number the first row is selected.
    const auto* quality = storedNumber(*record, QStringLiteral("resmapleQuality"));
    selectRow(resampleQuality(), quality ? quality->longLongValue() : 0);
    const auto* mode = storedNumber(*record, QStringLiteral("sizeMode"));
    selectRow(sizeScaleMode(), mode ? mode->longLongValue() : 0);
    const auto* colorize = storedNumber(*record, QStringLiteral("colorizeImage"));
    colorizeImage().setValue(colorize && colorize->boolValue());
    // Unlike the two popups above, an absent weight leaves the present selection instead of
    // choosing row 0.
    if (const auto* weight = storedNumber(*record, QStringLiteral("symbolWeight")))
        selectRow(SFSymbolWeight(), weight->longLongValue());
    // Colour data that cannot be read back leaves the well with the colour it has.
    if (const auto* data = stored<kx::ns::Data>(*record, QStringLiteral("colorizeImageColor"))) {
        QString error;
        const kx::ns::Ref<kx::ns::Object> colour = AppKit::NSColor_withNSData(const_cast<kx::ns::Data*>(data), error);
        if (colour)
            NSColorWell1().NSColorValue(std::int64_t(kx::ns::handleOf(colour.get())));
    }
    updating = false;
    // The order counts: the preview is rendered from the size list.
    updateSizes();
    updatePreview();
    updateSaveButton();
}

// Reads the controls as they stand and writes the keys that restoreSettings reads. The popups are
// stored as row numbers, so their row order is part of the stored form.
kx::ns::Ref<kx::ns::Object> addSFSymbolWindow::settingsRecord() const
{
    auto record = kx::ns::Dictionary::makeMutable();
    record->setObject(kx::ns::String::make(symbolName().text()), QStringLiteral("symbolName"));
    auto sizes = kx::ns::Array::makeMutable();
    for (int index = 0; index < 7; ++index) {
        TWCheckBox& box = sizeCheckbox(index);
        if (box.value())
            sizes->addObject(kx::ns::Number::withInteger(std::int64_t(std::trunc(box.tag.toDouble()))));
    }
    record->setObject(sizes, QStringLiteral("sizes"));
    record->setObject(kx::ns::String::make(offsetHorizontal().text() + QLatin1Char(':') + offsetVertical().text()),
                      QStringLiteral("offsets"));
    record->setObject(kx::ns::Number::withBool(resampleImage().value()), QStringLiteral("resample"));
    record->setObject(kx::ns::Number::withInteger(resampleQuality().selectedRowIndex()), QStringLiteral("resmapleQuality"));
    record->setObject(kx::ns::Number::withInteger(sizeScaleMode().selectedRowIndex()), QStringLiteral("sizeMode"));
    record->setObject(kx::ns::Number::withInteger(SFSymbolWeight().selectedRowIndex()), QStringLiteral("symbolWeight"));
    record->setObject(kx::ns::Number::withBool(colorizeImage().value()), QStringLiteral("colorizeImage"));
    QString error;
    kx::ns::Object* colour = kx::ns::NativeHandles::objectOf(kx::ns::Handle(NSColorWell1().NSColorValue()));
    // When the colour cannot be turned into data the key is left out, and restoring then keeps the
    // well's own colour.
    if (kx::ns::Ref<kx::ns::Object> data = AppKit::NSColor_data(colour, error))
        record->setObject(data, QStringLiteral("colorizeImageColor"));
    record->setObject(kx::ns::String::make(customSize().text()), QStringLiteral("customSize"));
    return record;
}

void addSFSymbolWindow::Event_Close()
{
    // Taken first, while the window and its controls are still open; the base class closes last.
    kx::ns::Ref<kx::ns::Object> record = settingsRecord();
    // Cleared directly instead of through setCurrentImage, which would also write the "not found"
    // text, disable the controls and repaint.
    mcurrentImage = nullptr;
    mcurrentPreview = nullptr;
    kx::ns::UserDefaults::standard().setObject(record, kSettingsKey);
    kx::ui::Window::Event_Close();
}
