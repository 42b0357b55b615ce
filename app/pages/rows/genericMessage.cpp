/*
 * Builds a notice row from a background canvas, an icon well and a label, and draws the separator
 * itself. The constructor sets the text at once but just stores the picture, which `Event_Open`
 * passes to the well and `Event_Close` releases. The label changes its font when it opens.
 */
#include "app/pages/rows/genericMessage.h"

#include "app/core/appkit/AppKitColours.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/appkit/macOSThemeColors.h"

#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/Label.h"

genericMessage::genericMessage(const QString& message, kx::ns::Object* image)
{
    setFrame(0, 0, 578, 28);
    setLocks(true, true, false, false);
    setTransparent(true);

    using G = genericMessage;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // The canvas is locked to the right and bottom edges, so the separator follows the row's size;
    // the label stretches in width alone, ending 20 points before the right edge (32 + 526 = 558
    // of 578).
    const kx::ui::table::Rows<G> rows = {
        {.name = "background", .left = 0, .top = 0, .width = 578, .height = 28, .lockRight = true, .lockBottom = true,
         .make = make<kx::ui::Canvas>(),
         .handlers = [](G& g, Control& c) {
             g.mbackground = &as<kx::ui::Canvas>(c);
             g.mbackground->setTransparent(true);
             g.mbackground->Paint.attach(
                 [&g](kx::ui::Canvas&, kx::ui::PaintContext& context, const QList<QRect>&) { g.background_Paint(context); });
         }},
        {.name = "rowIcon", .left = 10, .top = 6, .width = 16, .height = 16,
         .make = make<iconWell>(),
         .handlers = [](G& g, Control& c) { g.mrowIcon = &as<iconWell>(c); }},
        {.name = "message", .left = 32, .top = 4, .width = 526, .height = 20, .lockRight = true,
         .make = make<kx::ui::Label>(),
         .handlers = [](G& g, Control& c) {
             g.mmessage = &as<kx::ui::Label>(c);
             g.mmessage->setFontName(QStringLiteral("System"));
             g.mmessage->Open.attach([&g](Control&) { g.message_Open(); });
         }},
    };
    kx::ui::table::Builder<G>(*this, "genericMessage").buildAll(rows);

    // Both calls need the built controls or the finished row: `mmessage` is null until `buildAll`
    // has run its handler.
    mmessage->setText(message);
    icon(image);
}

// Stale colours are refreshed before use, so the first paint after a change of appearance already
// has the new grid colour. In a canvas 28 high the line is filled at y 27.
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
    // Gives up the row's own reference; from here on `icon()` returns null.
    micon = nullptr;
    TWStackViewItem::Event_Close();
}
