#include "app/progress/rows/progressHeader.h"

#include "app/controls/wrappers/NSVisualEffectView.h"
#include "app/core/appkit/macOSThemeColors.h"

#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/appkit/NSColor.h"

progressHeader::progressHeader()
{
    setFrame(0, 0, 578, 28);
    setLocks(true, true, true, false);

    mEffect = addControl(NSVisualEffectView::headerBackground(0, 0, 578, 28));

    mLeft = addControl(std::make_unique<kx::ui::Label>());
    mLeft->setName(QStringLiteral("leftCaption"));
    mLeft->setFrame(10, 0, 273, 28);
    mLeft->setLocks(true, true, false, true);
    mLeft->setFontName(QStringLiteral("SmallSystem"));
    mLeft->setText(QStringLiteral("Untitled"));

    mRight = addControl(std::make_unique<kx::ui::Label>());
    mRight->setName(QStringLiteral("rightCaption"));
    mRight->setFrame(295, 0, 273, 28);
    mRight->setLocks(false, true, true, true);
    mRight->setFontName(QStringLiteral("SmallSystem"));
    mRight->setTextAlign(kx::ui::TextAlign::Right);
    mRight->setText(QStringLiteral("Untitled"));

    // One point wider than the row, so the separator reaches its right edge.
    mCanvas = addControl(std::make_unique<kx::ui::Canvas>());
    mCanvas->setName(QStringLiteral("Canvas1"));
    mCanvas->setFrame(0, 0, 579, 28);
    mCanvas->setLocks(true, true, true, false);
    mCanvas->setTransparent(true);
    mCanvas->Paint.attach([this](kx::ui::Canvas&, kx::ui::PaintContext& g, const QList<QRect>&) { Canvas1_Paint(g); });

    setIsFloatingHeader(true);
    setHasBackgroundColor(true);
    background_setNSColor(kx::ui::appkit::NSColor::named(QStringLiteral("windowBackgroundColor")));
}

void progressHeader::Canvas1_Paint(kx::ui::PaintContext& g)
{
    // The grid colour is opaque, so filling over the background copies it.
    g.setDrawingColor(macOSThemeColors::gridColor);
    g.FillRectangle(0, 0, g.Width(), 1);
}
