#include "app/document/identity/ncdHeaderRow.h"

#include "app/controls/wrappers/NSVisualEffectView.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/appkit/macOSThemeColors.h"

#include "shared/kit/AppKit.h"

#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/Label.h"

#include <QPainter>
#include <QPalette>
#include <QWidget>

ncdHeaderRow::ncdHeaderRow(const QString& title, kx::ns::Object* image)
{
    setFrame(0, 0, 300, 28);
    setLocks(true, true, true, false);

    mEffect = addControl(NSVisualEffectView::headerBackground(0, 1, 300, 27));

    mOverdraw = addControl(std::make_unique<kx::ui::Canvas>());
    mOverdraw->setName(QStringLiteral("overdraw"));
    mOverdraw->setFrame(0, 0, 300, 28);
    mOverdraw->setLocks(true, true, true, true);
    mOverdraw->setTransparent(true);
    mOverdraw->setAcceptFocus(false);
    mOverdraw->Paint.attach([this](kx::ui::Canvas&, kx::ui::PaintContext& g, const QList<QRect>&) { overdraw_Paint(g); });

    mLabel = mOverdraw->addControl(std::make_unique<kx::ui::Label>());
    mLabel->setName(QStringLiteral("Label1"));
    mLabel->setFrame(60, 4, 220, 20);
    mLabel->setLocks(true, true, true, false);
    mLabel->setFontName(QStringLiteral("System"));
    mLabel->setBold(true);
    mLabel->setText(title);

    mIconDisplay = mOverdraw->addControl(std::make_unique<iconWell>());
    mIconDisplay->setName(QStringLiteral("iconDisplay"));
    mIconDisplay->setFrame(33, 4, 20, 20);
    mIconDisplay->setLocks(true, true, false, false);
    mIconDisplay->Open.attach([this](iconWell&) { iconDisplay_Open(); });

    setIcon(image);
    setHasBackgroundColor(true);
    background_setNSColor(kx::ui::appkit::NSColor::named(QStringLiteral("windowBackgroundColor")));
}

ncdHeaderRow::~ncdHeaderRow() = default;

void ncdHeaderRow::setIcon(kx::ns::Object* image)
{
    micon = kx::ns::Ref<kx::ns::Object>(image);
    // The well holds its own reference; before it has a view its Open shows it.
    mIconDisplay->setNSImage(micon.get());
}

void ncdHeaderRow::iconDisplay_Open()
{
    // The well drops its frame and scales up or down itself when it opens.
    if (micon)
        mIconDisplay->setNSImage(micon.get());
}

void ncdHeaderRow::overdraw_Paint(kx::ui::PaintContext& g)
{
    // Copy, not blend: the lines replace whatever the material shows there.
    g.setDrawingColor(macOSThemeColors::gridColor);
    g.nativePainter()->setCompositionMode(QPainter::CompositionMode_Source);
    g.FillRectangle(0, 0, g.Width(), 1);
    g.FillRectangle(0, g.Height() - 1, g.Width(), 1);
    g.nativePainter()->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void ncdHeaderRow::Event_updateColors()
{
    if (QWidget* label = mLabel->widget()) {
        // Resolved in the row's own appearance, as it is drawn in it.
        const QString drawing = kx::ui::appkit::currentDrawingAppearanceName();
        kx::ui::appkit::setCurrentDrawingAppearanceName(kx::ui::Theme::instance().effectiveAppearance(label));
        const kx::Color colour =
            Tarnkit::radoColorFromNSColor(kx::ui::appkit::NSColor::named(QStringLiteral("headerTextColor")));
        kx::ui::appkit::setCurrentDrawingAppearanceName(drawing);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, kx::ui::toQColor(colour));
        label->setPalette(palette);
    }
    TWStackViewItem::Event_updateColors();
}

void ncdHeaderRow::Event_Close()
{
    micon = kx::ns::Ref<kx::ns::Object>();
    TWStackViewItem::Event_Close();
}
