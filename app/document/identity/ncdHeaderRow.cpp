/*
 * Builds a 300 by 28 heading row from a table of controls and keeps a reference to the image its
 * well shows. The table handlers fill the child pointers while the constructor runs buildAll, and
 * the other methods use those pointers unchecked. The grid lines are painted by the canvas, which
 * is also the parent of the label and the well. The title colour is not set at construction: it is
 * worked out afresh each time the colour update event arrives.
 */
#include "app/document/identity/ncdHeaderRow.h"

#include "app/controls/wrappers/NSVisualEffectView.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/appkit/macOSThemeColors.h"

#include "shared/kit/AppKit.h"

#include "platform/ui/appkit/NSColor.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/Label.h"

#include <QPainter>
#include <QPalette>
#include <QWidget>

ncdHeaderRow::ncdHeaderRow(const QString& title, kx::ns::Object* image)
{
    setFrame(0, 0, 300, 28);
    setLocks(true, true, true, false);

    using R = ncdHeaderRow;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    // Label1 and iconDisplay name overdraw as their parent, and overdraw starts at 0, 0, so their
    // positions read the same in the canvas as in the row.
    const kx::ui::table::Rows<R> rows = {
        // The header look: a frame and a name of its own.
        {.name = "NSVisualEffectView1", .hasFrame = false,
         .make = [] { return NSVisualEffectView::headerBackground(0, 1, 300, 27); },
         .handlers = [](R& r, Control& c) { r.mEffect = &as<NSVisualEffectView>(c); }},
        {.name = "overdraw", .left = 0, .top = 0, .width = 300, .height = 28, .lockRight = true, .lockBottom = true,
         .make = make<kx::ui::Canvas>(),
         .handlers = [](R& r, Control& c) {
             r.mOverdraw = &as<kx::ui::Canvas>(c);
             r.mOverdraw->setTransparent(true);
             r.mOverdraw->setAcceptFocus(false);
             r.mOverdraw->Paint.attach(
                 [&r](kx::ui::Canvas&, kx::ui::PaintContext& g, const QList<QRect>&) { r.overdraw_Paint(g); });
         }},
        {.name = "Label1", .parent = "overdraw", .left = 60, .top = 4, .width = 220, .height = 20, .lockRight = true,
         .make = make<kx::ui::Label>(),
         .handlers = [&title](R& r, Control& c) {
             // The title is captured by reference, which holds because this handler runs inside
             // buildAll, before the constructor returns.
             r.mLabel = &as<kx::ui::Label>(c);
             r.mLabel->setFontName(QStringLiteral("System"));
             r.mLabel->setBold(true);
             r.mLabel->setText(title);
         }},
        {.name = "iconDisplay", .parent = "overdraw", .left = 33, .top = 4, .width = 20, .height = 20,
         .make = make<iconWell>(),
         .handlers = [](R& r, Control& c) {
             r.mIconDisplay = &as<iconWell>(c);
             r.mIconDisplay->Open.attach([&r](iconWell&) { r.iconDisplay_Open(); });
         }},
    };
    // Until this call the child pointers are null. setIcon below goes straight through
    // mIconDisplay, so it has to come after.
    kx::ui::table::Builder<R>(*this, "ncdHeaderRow").buildAll(rows);

    setIcon(image);
    setHasBackgroundColor(true);
    background_setNSColor(kx::ui::appkit::NSColor::named(QStringLiteral("windowBackgroundColor")));
}

ncdHeaderRow::~ncdHeaderRow() = default;

void ncdHeaderRow::setIcon(kx::ns::Object* image)
{
    // The row takes its own reference before the well is given the image. A nil image replaces the
    // old one in the same way, and icon() then returns null.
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
    // The last row of points inside the canvas: at a height of 28 the two lines lie at y 0 and y
    // 27.
    g.FillRectangle(0, g.Height() - 1, g.Width(), 1);
    // Back to the painter's default mode, so that later drawing through it blends again.
    g.nativePainter()->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void ncdHeaderRow::Event_updateColors()
{
    // Without a widget there is no palette to change, and only the inherited update runs.
    if (QWidget* label = mLabel->widget()) {
        // Resolved in the row's own appearance, as it is drawn in it.
        const QString drawing = kx::ui::appkit::currentDrawingAppearanceName();
        // The drawing appearance is shared state, so the previous one is saved and put back. The
        // named colour has to be turned into a fixed one between the two calls, since it resolves
        // against whichever appearance is current at that moment.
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
    // Drops the row's reference to the image before the inherited close runs.
    micon = kx::ns::Ref<kx::ns::Object>();
    TWStackViewItem::Event_Close();
}
