#include "app/pages/rows/genericMessage.h"

#include "app/core/appkit/AppKitColours.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/appkit/macOSThemeColors.h"

#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/Label.h"

genericMessage::genericMessage(const QString& message, kx::ns::Object* image)
{
    setFrame(0, 0, 578, 28);
    setLocks(true, true, false, false);
    setTransparent(true);

    mbackground = addControl(std::make_unique<kx::ui::Canvas>());
    mbackground->setName(QStringLiteral("background"));
    mbackground->setFrame(0, 0, 578, 28);
    mbackground->setLocks(true, true, true, true);
    mbackground->setTransparent(true);
    mbackground->Paint.attach([this](kx::ui::Canvas&, kx::ui::PaintContext& g, const QList<QRect>&) { background_Paint(g); });

    mrowIcon = addControl(std::make_unique<iconWell>());
    mrowIcon->setName(QStringLiteral("rowIcon"));
    mrowIcon->setFrame(10, 6, 16, 16);
    mrowIcon->setLocks(true, true, false, false);

    mmessage = addControl(std::make_unique<kx::ui::Label>());
    mmessage->setName(QStringLiteral("message"));
    mmessage->setFrame(32, 4, 526, 20);
    mmessage->setLocks(true, true, true, false);
    mmessage->setFontName(QStringLiteral("System"));
    mmessage->Open.attach([this](kx::ui::Control&) { message_Open(); });

    mmessage->setText(message);
    icon(image);
}

void genericMessage::background_Paint(kx::ui::PaintContext& g)
{
    // The theme colours follow the appearance; a change marks them stale.
    if (macOSThemeColors::needsUpdating)
        macOSThemeColors::updateColors();
    g.setDrawingColor(macOSThemeColors::gridColor);
    // y 0 of an unflipped native view is its bottom edge: the line lies there.
    g.FillRectangle(0, g.Height() - 1, g.Width(), 1);
}

void genericMessage::message_Open()
{
    // Only the family changes; the label keeps its own size.
    mmessage->setFontName(AppKit::NSFont_systemFontName(QStringLiteral("NSFontWeightMedium"), 13, false));
}

void genericMessage::Event_Open()
{
    mrowIcon->setNSImage(micon.get());
    TWStackViewItem::Event_Open();
}

void genericMessage::Event_Close()
{
    micon = nullptr;
    TWStackViewItem::Event_Close();
}
