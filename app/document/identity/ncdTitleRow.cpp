#include "app/document/identity/ncdTitleRow.h"

#include "app/controls/wrappers/TWImageView.h"
#include "app/core/appkit/AppKitColours.h"
#include "app/core/appkit/macOSThemeColors.h"

#include "platform/ui/art/Picture.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/Label.h"

#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <cmath>

ncdTitleRow::ncdTitleRow()
{
    setFrame(0, 0, 300, 104);
    setLocks(true, true, true, false);

    mIconWell = addControl(std::make_unique<TWImageView>());
    mIconWell->setName(QStringLiteral("iconWell"));
    mIconWell->setFrame(126, 12, 48, 48);
    mIconWell->setLocks(false, false, false, false);
    mIconWell->NSImageFrame(0);
    mIconWell->Open.attach([this](TWImageView&) { iconWell_Open(); });

    mTitle = addControl(std::make_unique<kx::ui::Label>());
    mTitle->setName(QStringLiteral("titleLabel"));
    mTitle->setFrame(20, 66, 260, 20);
    mTitle->setLocks(true, true, true, false);
    mTitle->setFontName(QStringLiteral("System"));
    mTitle->setFontSize(15);
    mTitle->setTextAlign(kx::ui::TextAlign::Center);
    mTitle->setText(QStringLiteral("Untitled"));
    mTitle->Open.attach([this](kx::ui::Control&) { titleLabel_Open(); });

    mSubTitle = addControl(std::make_unique<kx::ui::Label>());
    mSubTitle->setName(QStringLiteral("subTitleLabel"));
    mSubTitle->setFrame(20, 84, 260, 20);
    mSubTitle->setLocks(true, true, true, false);
    mSubTitle->setFontName(QStringLiteral("SmallSystem"));
    mSubTitle->setTextAlign(kx::ui::TextAlign::Center);
    mSubTitle->setText(QStringLiteral("Untitled"));

    mProblemCount = addControl(std::make_unique<kx::ui::Canvas>());
    mProblemCount->setName(QStringLiteral("problemCountDisplay"));
    mProblemCount->setFrame(20, 12, 100, 48);
    mProblemCount->setLocks(true, true, false, false);
    mProblemCount->setTransparent(true);
    mProblemCount->Paint.attach(
        [this](kx::ui::Canvas&, kx::ui::PaintContext& g, const QList<QRect>&) { problemCountDisplay_Paint(g); });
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
    mproblemCount = count;
    mProblemCount->Refresh(true);
}

QString ncdTitleRow::badgeCaption(std::int64_t count)
{
    if (count == 0)
        return {};
    if (count == 1)
        return kCaptionWarning.text();
    return kCaptionWarnings.text().replace(QStringLiteral("<x>"), QString::number(count));
}

void ncdTitleRow::updateLayout()
{
    mIconWell->setLeft(int(std::trunc((width() - mIconWell->width()) / 2.0)));
}

void ncdTitleRow::iconWell_Open()
{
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
    measure.setBold(true);
    measure.setTextSize(0);
    measure.setTextFont(QStringLiteral("SmallSystem"));
    const QString caption = badgeCaption(mproblemCount);
    const double w = measure.TextWidth(caption);
    const double a = measure.TextAscent();
    const int badgeWidth = int(std::ceil(w + 16));
    const int badgeHeight = int(std::ceil(a + 12));

    auto picture = kx::ui::Picture::bitmapForScale(badgeWidth, badgeHeight, g.ScaleX());
    kx::ui::Graphics& p = picture->Graphics();
    p.setBold(true);
    p.setTextSize(0);
    p.setTextFont(QStringLiteral("SmallSystem"));
    p.setDrawingColor(macOSThemeColors::systemRedColor);
    p.FillRoundRectangle(0, 0, w + 16, a + 12, a, a);
    p.nativePainter()->setCompositionMode(QPainter::CompositionMode_Clear);
    p.DrawText(caption, 8, 4 + a);
    p.nativePainter()->setCompositionMode(QPainter::CompositionMode_SourceOver);
    g.DrawPicture(*picture, 0, 0);
}

void ncdTitleRow::Event_updateColors()
{
    if (QWidget* label = mSubTitle->widget()) {
        QPalette palette = label->palette();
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
    updateLayout();
    TWStackViewItem::Event_Resizing();
}
