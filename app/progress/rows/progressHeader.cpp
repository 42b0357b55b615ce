/*
 * Builds a 28-point bar from a table of four controls: a material background, two captions and a
 * transparent canvas that paints the separator. The builder runs the handlers, and these store the
 * member pointers behind the accessors, so a pointer is null until its handler has run. Painting
 * comes later, through the canvas's Paint event.
 */
#include "app/progress/rows/progressHeader.h"

#include "app/controls/wrappers/NSVisualEffectView.h"
#include "app/core/appkit/macOSThemeColors.h"

#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/appkit/NSColor.h"

progressHeader::progressHeader()
{
    setFrame(0, 0, 578, 28);
    setLocks(true, true, true, false);

    using H = progressHeader;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // Both captions share this shape and differ in place, side lock and alignment. In the
    // 578-point frame the left one spans 10 to 283 and the right one 295 to 568, which leaves a
    // 12-point gap and equal 10-point margins.
    const auto caption = [](const char* name, int left, bool right, kx::ui::Label* H::*member) {
        return kx::ui::table::Row<H>{.name = name, .left = left, .top = 0, .width = 273, .height = 28,
                                     .lockLeft = !right, .lockRight = right, .lockBottom = true,
                                     .make = make<kx::ui::Label>(),
                                     .handlers = [member, right](H& h, Control& c) {
                                         // The pointer-to-member says which field this row fills,
                                         // so one handler serves both captions.
                                         kx::ui::Label* label = h.*member = &as<kx::ui::Label>(c);
                                         label->setFontName(QStringLiteral("SmallSystem"));
                                         if (right)
                                             label->setTextAlign(kx::ui::TextAlign::Right);
                                         label->setText(QStringLiteral("Untitled"));
                                     }};
    };
    const kx::ui::table::Rows<H> rows = {
        // The header look: a frame and a name of its own.
        {.name = "NSVisualEffectView1", .hasFrame = false,
         .make = [] { return NSVisualEffectView::headerBackground(0, 0, 578, 28); },
         .handlers = [](H& h, Control& c) { h.mEffect = &as<NSVisualEffectView>(c); }},
        caption("leftCaption", 10, false, &H::mLeft),
        caption("rightCaption", 295, true, &H::mRight),
        // One point wider than the row, so the separator reaches its right edge.
        {.name = "Canvas1", .left = 0, .top = 0, .width = 579, .height = 28, .lockRight = true,
         .make = make<kx::ui::Canvas>(),
         .handlers = [](H& h, Control& c) {
             h.mCanvas = &as<kx::ui::Canvas>(c);
             h.mCanvas->setTransparent(true);
             // Canvas1_Paint is virtual and is looked up at paint time, so a subclass's override
             // is the one that runs.
             h.mCanvas->Paint.attach([&h](kx::ui::Canvas&, kx::ui::PaintContext& g, const QList<QRect>&) { h.Canvas1_Paint(g); });
         }},
    };
    kx::ui::table::Builder<H>(*this, "progressHeader").buildAll(rows);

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
