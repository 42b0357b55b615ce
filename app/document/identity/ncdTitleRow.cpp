/*
 * Lays out an icon, two centred labels and a badge canvas in a 300 by 104 row, and draws the badge
 * itself. The title, subtitle and icon live in their child controls, and the accessors pass
 * straight through to them. The warning count is a field of the row, which the canvas's Paint
 * handler reads each time it draws. The labels stretch with the row through their right lock,
 * while the icon is moved by updateLayout on both resize events.
 */
#include "app/document/identity/ncdTitleRow.h"

#include "app/controls/wrappers/TWImageView.h"
#include "app/core/appkit/AppKitColours.h"
#include "app/core/appkit/macOSThemeColors.h"

#include "platform/ui/art/Picture.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/Label.h"

#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <cmath>

ncdTitleRow::ncdTitleRow()
{
    setFrame(0, 0, 300, 104);
    setLocks(true, true, true, false);

    using R = ncdTitleRow;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    const kx::ui::table::Rows<R> rows = {
        {.name = "iconWell", .left = 126, .top = 12, .width = 48, .height = 48, .lockLeft = false, .lockTop = false,
         .make = make<TWImageView>(),
         .handlers = [](R& r, Control& c) {
             r.mIconWell = &as<TWImageView>(c);
             r.mIconWell->NSImageFrame(0);
             r.mIconWell->Open.attach([&r](TWImageView&) { r.iconWell_Open(); });
         }},
        {.name = "titleLabel", .left = 20, .top = 66, .width = 260, .height = 20, .lockRight = true,
         .make = make<kx::ui::Label>(),
         .handlers = [](R& r, Control& c) {
             r.mTitle = &as<kx::ui::Label>(c);
             r.mTitle->setFontName(QStringLiteral("System"));
             // titleLabel_Open reads this size back when it swaps the font, so a size set before
             // the label opens is kept.
             r.mTitle->setFontSize(15);
             r.mTitle->setTextAlign(kx::ui::TextAlign::Center);
             r.mTitle->setText(QStringLiteral("Untitled"));
             r.mTitle->Open.attach([&r](Control&) { r.titleLabel_Open(); });
         }},
        {.name = "subTitleLabel", .left = 20, .top = 84, .width = 260, .height = 20, .lockRight = true,
         .make = make<kx::ui::Label>(),
         .handlers = [](R& r, Control& c) {
             r.mSubTitle = &as<kx::ui::Label>(c);
             r.mSubTitle->setFontName(QStringLiteral("SmallSystem"));
             r.mSubTitle->setTextAlign(kx::ui::TextAlign::Center);
             r.mSubTitle->setText(QStringLiteral("Untitled"));
         }},
        {.name = "problemCountDisplay", .left = 20, .top = 12, .width = 100, .height = 48,
         .make = make<kx::ui::Canvas>(),
         .handlers = [](R& r, Control& c) {
             r.mProblemCount = &as<kx::ui::Canvas>(c);
             r.mProblemCount->setTransparent(true);
             r.mProblemCount->Paint.attach(
                 [&r](kx::ui::Canvas&, kx::ui::PaintContext& g, const QList<QRect>&) { r.problemCountDisplay_Paint(g); });
         }},
    };
    kx::ui::table::Builder<R>(*this, "ncdTitleRow").buildAll(rows);
}

ncdTitleRow::~ncdTitleRow() = default;

QString ncdTitleRow::Title() const { return mTitle->text(); }
void ncdTitleRow::setTitle(const QString& title) { mTitle->setText(title); }
QString ncdTitleRow::subTitle() const { return mSubTitle->text(); }
void ncdTitleRow::setSubTitle(const QString& subTitle) { mSubTitle->setText(subTitle); }
kx::ns::Handle ncdTitleRow::icon() const { return mIconWell->NSImage(); }
void ncdTitleRow::setIcon(kx::ns::Handle image) { mIconWell->NSImage(image); }

void ncdTitleRow::setErrorCount(std::int64_t count)
{
    // The count is stored before the refresh, because the paint handler reads it from the field.
    mproblemCount = count;
    mProblemCount->Refresh(true);
}

QString ncdTitleRow::badgeCaption(std::int64_t count)
{
    // The number is put in after the text is fetched, so <x> may stand anywhere in the caption: 3
    // gives "3 Warnings". Just 0 and 1 are special; a negative count takes the plural form too.
    if (count == 0)
        return {};
    if (count == 1)
        return kCaptionWarning.text();
    return kCaptionWarnings.text().replace(QStringLiteral("<x>"), QString::number(count));
}

void ncdTitleRow::updateLayout()
{
    // Halves are cut off towards zero: a width of 301 gives 126.5 and so 126. In a row narrower
    // than the icon the result can be negative, as with 40, which gives -4, and the icon then
    // sticks out on both sides.
    mIconWell->setLeft(int(std::trunc((width() - mIconWell->width()) / 2.0)));
}

void ncdTitleRow::iconWell_Open()
{
    // The messages go to the native view, so they wait for the Open event and are skipped when
    // there is no handle.
    if (mIconWell->handle()) {
        kx::ns::sendMessage(mIconWell->handle(), "setWantsLayer:", {true});
        kx::ns::sendMessage(mIconWell->handle(), "setImageScaling:", {qint64(3)});
    }
}

void ncdTitleRow::titleLabel_Open()
{
    mTitle->setFontName(AppKit::NSFont_systemFontName(QStringLiteral("NSFontWeightMedium"), float(mTitle->fontSize()), false));
}

void ncdTitleRow::problemCountDisplay_Paint(kx::ui::PaintContext& g)
{
    if (mproblemCount == 0)
        return;
    // The control's own graphics never clears into the window's backing
    // store, so the badge is made on a transparent picture: there the clear
    // mode cuts the letters out, and the row's background shows through them.
    kx::ui::Graphics& measure = g;
    // The caption is measured on the canvas first because the picture needs its size before it can
    // be made. The font settings here and on the picture below must stay the same, or the badge
    // will not fit its text.
    measure.setBold(true);
    measure.setTextSize(0);
    measure.setTextFont(QStringLiteral("SmallSystem"));
    const QString caption = badgeCaption(mproblemCount);
    const double w = measure.TextWidth(caption);
    const double a = measure.TextAscent();
    // Rounded up so that the fractional shape drawn below fits inside: a text width of 60.4 and an
    // ascent of 11 give a shape of 76.4 by 23 and a picture of 77 by 23.
    const int badgeWidth = int(std::ceil(w + 16));
    const int badgeHeight = int(std::ceil(a + 12));

    // Made at the canvas's own scale, so the badge keeps its sharpness on a high density display.
    auto picture = kx::ui::Picture::bitmapForScale(badgeWidth, badgeHeight, g.ScaleX());
    kx::ui::Graphics& p = picture->Graphics();
    p.setBold(true);
    p.setTextSize(0);
    p.setTextFont(QStringLiteral("SmallSystem"));
    p.setDrawingColor(macOSThemeColors::systemRedColor);
    p.FillRoundRectangle(0, 0, w + 16, a + 12, a, a);
    p.nativePainter()->setCompositionMode(QPainter::CompositionMode_Clear);
    // The offsets match the measured padding: 8 on each side of the text, 4 above the ascent, and
    // the remaining 8 of the height below the baseline.
    p.DrawText(caption, 8, 4 + a);
    p.nativePainter()->setCompositionMode(QPainter::CompositionMode_SourceOver);
    g.DrawPicture(*picture, 0, 0);
}

void ncdTitleRow::Event_updateColors()
{
    if (QWidget* label = mSubTitle->widget()) {
        QPalette palette = label->palette();
        // Changes one role in a copy of the palette, so the label's other colours stay as they
        // were.
        palette.setColor(QPalette::WindowText, kx::ui::toQColor(macOSThemeColors::labelSecondaryColor));
        label->setPalette(palette);
    }
    TWStackViewItem::Event_updateColors();
}

void ncdTitleRow::Event_Resized()
{
    updateLayout();
    TWStackViewItem::Event_Resized();
}

void ncdTitleRow::Event_Resizing()
{
    // Recentres during the resize as well as in Event_Resized, so the icon keeps up with the
    // changing width.
    updateLayout();
    TWStackViewItem::Event_Resizing();
}
