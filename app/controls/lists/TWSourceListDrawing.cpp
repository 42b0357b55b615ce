// The source list's two paint hooks: a transparent cell background (so the
// scroll view's selection rectangle shows through) with the list's own
// selection fill when it has no scroll view and the highlight ring; then
// header text, icon (template icons tinted through a layer of their own, so
// only the icon's pixels take the colour), item text cut with an ellipsis,
// the badge at the right end and the embedded control placed at the row's
// right end.
#include "app/controls/lists/TWSourceList.h"

#include "app/controls/lists/TWScrollView.h"
#include "app/core/appkit/AppKitColours.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/ListBoxDrawing.h"

#include "shared/kit/AppKit.h"
#include "shared/kit/KitStartup.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/appkit/NSImage.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <exception>

namespace {

// A name the theme does not know gives a default-constructed colour, not an error. The appearance
// comes from the control's own widget when it has one.
kx::Color frameworkColour(const kx::ui::Control& control, const char* name)
{
    const kx::ui::Theme& theme = kx::ui::Theme::instance();
    const QString appearance = control.widget() ? theme.effectiveAppearance(control.widget()) : QString();
    return theme.frameworkColor(QString::fromLatin1(name), appearance).value_or(kx::Color{});
}

} // namespace

bool TWSourceList::Event_CellBackgroundPaint(kx::ui::Graphics& g, int row, int column)
{
    try {
        backgroundPaint(g, row, column);
    } catch (...) {
        // Never through the paint: the application hears of it, the list box
        // draws what it would have drawn itself.
        kx::ui::Application::handleException(std::current_exception());
        return false;
    }
    return true;
}

// The answer is also true when the owner drew the cell, since textPaint then simply returns early.
bool TWSourceList::Event_CellTextPaint(kx::ui::Graphics& g, int row, int column, int x, int y)
{
    try {
        textPaint(g, row, column, x, y);
    } catch (...) {
        kx::ui::Application::handleException(std::current_exception());
        return false;
    }
    return true;
}

// The order matters: clearing comes first, then the fill, then the ring, so the ring stays visible
// on a selected row.
void TWSourceList::backgroundPaint(kx::ui::Graphics& g, int row, int column)
{
    Tarnkit::clearCellBackground(*this, g, row, column);
    const double width = g.Width();
    const double height = g.Height();

    if (drawRowSelection && selected(row)) {
        // A disabled list shows the inactive colour even in an active window.
        kx::ns::Object* colour = enabled() && active() ? selectionColorActive() : selectionColorInActive();
        g.setDrawingColor(Tarnkit::radoColorFromNSColor(colour));
        // The rounded fill keeps 12 free on both sides: in a cell 200 wide it runs from 12 to 188.
        if (Tarnkit::operatingSystemisAtLeastBigSur)
            g.FillRoundRectangle(12, 0, width - 24, height, 12, 12);
        else
            g.FillRectangle(0, 0, width, height);
    }

    if (row == mhighlightRowID) {
        g.setDrawingColor(Tarnkit::radoColorFromNSColor(selectionColorActive()));
        g.setPenWidth(2);
        g.setPenHeight(2);
        const TWScrollView* view = scrollview();
        // The ring follows the inset selection shape by using the view's own padding: a padding of
        // 10 in a cell 200 wide gives a ring from 10 to 190.
        if (view && int(view->effectiveSelectionStyle()) == 2) {
            const double padding = view->hPadding;
            g.DrawRoundRectangle(padding, 0, width - 2 * padding, height, 8, 8);
        } else {
            g.DrawRoundRectangle(0, 0, width, height, 8, 8);
        }
    }
}

void TWSourceList::refreshColourCache()
{
    if (Tarnkit::operatingSystemisAtLeastBigSur) {
        TWScrollView* view = scrollview();
        // The stronger label colour is used only when the scroll view is vibrant and the list
        // itself is not; without a scroll view the result is the tertiary one.
        const bool secondary = !AppKit::isVibrant(*this) && view && AppKit::isVibrant(*static_cast<kx::ui::ContainerControl*>(view));
        headerTextColor = Tarnkit::radoSystemColor(secondary ? "secondaryLabelColor" : "tertiaryLabelColor");
    } else {
        headerTextColor = Tarnkit::radoSystemColor(active() ? "secondaryLabelColor" : "disabledControlTextColor");
    }
    iconColor = Tarnkit::radoSystemColor(Tarnkit::operatingSystemisAtLeastMojave ? "selectedContentBackgroundColor"
                                                                             : "alternateSelectedControlColor");
}

void TWSourceList::textPaint(kx::ui::Graphics& g, int row, int column, int x, int y)
{
    // The cached colours are renewed when the top left visible cell is painted, not for each cell.
    // A repaint that leaves that cell out uses the colours from the last time.
    if (row == scrollPosition() && column == scrollPositionX())
        refreshColourCache();

    // The list's own font. The list box placed y for its default font, so
    // the baseline is placed again, the same way, for the size mode's.
    g.setTextFont(QStringLiteral("System"));
    g.setTextSize(mfontSize);
    // Measured after the size is set, since height and ascent depend on it. A row of 26 with text
    // height 16 and ascent 12 gives 5 + 12 = 17.
    const int baseline = int((g.Height() - g.TextHeight()) / 2 + g.TextAscent());

    // The owner's handler starts with the list's font and size already set, but receives the list
    // box's own x and y, not the baseline worked out here.
    if (cellTextPaint.isAttached() && cellTextPaint.raise(*this, g, row, column, x, y))
        return;

    const auto record = recordAt(row);
    const double width = g.Width();
    const double height = g.Height();
    const QString text = cell(row, column);

    double alpha = 1.0;
    bool selectedText = false;
    if (active()) {
        const TWScrollView* view = scrollview();
        // With this background the selected row keeps the normal text colour, and selectedText
        // stays false so that template icons keep their own tint.
        if (view && int(view->selectionBackground()) == 1 && selected(row)) {
            g.setDrawingColor(frameworkColour(*this, "TextColor"));
        } else if (selected(row)) {
            if (macOSThemeColors::needsUpdating)
                macOSThemeColors::updateColors();
            g.setDrawingColor(macOSThemeColors::listSelectedTextColor);
            selectedText = true;
        }
    } else {
        g.setDrawingColor(frameworkColour(*this, "DisabledTextColor"));
        // Halves the opacity of badge and icon; the text is dimmed by its colour instead.
        alpha = 0.5;
    }

    // A row without a record has no icon, so its text starts at the icon box's left edge instead
    // of textLeft.
    if (!record) {
        g.DrawText(text, dRect.origin.x, baseline, (width - 12) - dRect.origin.x, true);
        return;
    }

    double textRight = width - 12;
    if (const auto& badge = record->badge) {
        const double badgeWidth = badge->Width();
        const double badgeHeight = badge->Height();
        // Leaves 6 between text and badge and 14 after the badge. With width 200 and a badge 16
        // wide, text ends at 164 and the badge spans 170 to 186.
        textRight = width - (badgeWidth + 20);
        // Transparency runs in percent and opposite to alpha: 0.5 becomes 50. It is set back to 0
        // after the badge, or the text below would fade too.
        g.setTransparency(100 - 100 * alpha);
        double top = (height - badgeHeight) / 2;
        // On a 1× surface a half point would smear the badge over two pixels.
        if (g.ScaleX() == 1.0)
            top = std::floor(top);
        g.DrawPicture(*badge, width - (badgeWidth + 14), top);
        g.setTransparency(0);
    }

    // Headers replace the colour chosen above, even on an inactive list, and return before the
    // icon and control steps. A badge has already been drawn by now.
    if (record->isHeader()) {
        g.setDrawingColor(headerTextColor);
        g.setTextFont(QStringLiteral("SmallSystem"));
        g.setTextSize(0);
        g.setBold(true);
        const int bottomGap = Tarnkit::operatingSystemisAtLeastBigSur ? 4 : 2;
        const int inset = Tarnkit::operatingSystemisAtLeastBigSur ? 4 : 13;
        // Sits the text near the row's bottom. Height 26, text height 14, ascent 11 and gap 4 give
        // 26 - 18 + 11 = 19.
        const int textY = int(height - (g.TextHeight() + bottomGap) + g.TextAscent());
        const int textX = int(dRect.origin.x - inset);
        g.DrawText(text, textX, textY, textRight - textX, true);
        return;
    }

    if (record->NSImage())
        drawIcon(g, *record, row, alpha, selectedText);

    // drawIcon puts the drawing colour back, so the text still has the one chosen above.
    g.DrawText(text, textLeft, baseline, textRight - textLeft, true);

    if (kx::ui::Control* control = record->control())
        placeControl(*control, row);
}

void TWSourceList::drawIcon(kx::ui::Graphics& g, const TWSourceListAttributes& record, int row, double alpha,
                            bool selectedText)
{
    // An icon object of another class is skipped without an error, and the text keeps its place.
    const auto* image = dynamic_cast<const kx::ui::appkit::NSImage*>(record.NSImage());
    if (!image)
        return;
    const kx::Color remembered = g.DrawingColor();

    // The box's top in the whole list's coordinates is kept in dRect; the
    // drawing itself is in the cell, where the box's top is iconOffset.
    const double boxWidth = dRect.size.width;
    const double boxHeight = dRect.size.height;
    // Row 7 with row 5 at the top, height 26, inset 4 and no heading gives 2 * 26 + 4 = 56.
    // iconRect() therefore describes the icon drawn last.
    dRect.origin.y = (row - scrollPosition()) * rowHeight() + iconOffset + headingHeight();
    const QRectF box(dRect.origin.x, iconOffset, boxWidth, boxHeight);

    const QSizeF size = image->size();
    const Foundation::NSSize scaled =
        Tarnkit::NSSize_scaleToFitWithin(Foundation::NSMakeSize(size.width(), size.height()),
                                         Foundation::NSMakeSize(boxWidth, boxHeight), false);
    // Centres the fitted image in the box: 18 by 12 in a box of 18 moves down by 3.
    const QRectF target(box.left() + (boxWidth - scaled.width) / 2, box.top() + (boxHeight - scaled.height) / 2,
                        scaled.width, scaled.height);
    const double opacity = (1 - g.Transparency() / 100) * alpha;
    const double scale = g.ScaleX();
    // The requested scale never drops below the surface's own, even when the image is shrunk. The
    // inner max avoids dividing by zero for an image without width.
    const QImage pixels = image->bestImage(scale * std::max(scaled.width / std::max(1.0, size.width()), 1.0));

    QPainter* painter = g.nativePainter();
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (image->isTemplate()) {
        kx::Color tint = g.DrawingColor();
        // On a selected row the text colour wins over the record's tint, so icon and text match.
        // Elsewhere natural also keeps the text colour.
        if (!selectedText) {
            if (record.iconColor == TWSourceListAttributes::listColor)
                tint = iconColor;
            else if (record.iconColor == TWSourceListAttributes::customColor)
                tint = record.iconCustomColor;
        }
        // The layer: the icon at its opacity, then the tint over its own pixels only.
        QImage layer(QSize(int(std::ceil(boxWidth * scale)), int(std::ceil(boxHeight * scale))),
                     QImage::Format_ARGB32_Premultiplied);
        // Lets the layer be painted in points: a box of 18 at scale 2 has 36 pixels but is still
        // addressed as 18.
        layer.setDevicePixelRatio(scale);
        layer.fill(Qt::transparent);
        {
            // The inner block ends this painter before the layer is drawn from.
            QPainter onLayer(&layer);
            onLayer.setRenderHint(QPainter::SmoothPixmapTransform, true);
            onLayer.setOpacity(opacity);
            onLayer.drawImage(target.translated(-box.topLeft()), pixels);
            onLayer.setOpacity(1.0);
            // SourceAtop keeps the alpha already in the layer, so transparent pixels stay clear
            // and an icon at 0.5 stays at 0.5 while its colour is replaced.
            onLayer.setCompositionMode(QPainter::CompositionMode_SourceAtop);
            onLayer.fillRect(QRectF(0, 0, boxWidth, boxHeight), kx::ui::toQColor(tint));
        }
        // The opacity is already in the layer; applying it again would turn 0.5 into 0.25.
        painter->setOpacity(1.0);
        painter->drawImage(box, layer);
    } else {
        painter->setOpacity(opacity);
        painter->drawImage(target, pixels);
    }
    painter->restore();
    g.setDrawingColor(remembered);
}

// Called from textPaint, so the control is moved when its row is painted.
void TWSourceList::placeControl(kx::ui::Control& control, int row)
{
    if (control.parent() != this)
        control.setParent(this);
    const int border = hasBorder() ? 1 : 0;
    // Centred in the row, with the fraction cut to whole points. With top 0, row 3 unscrolled, row
    // height 28 and control height 21, 84 + 3.5 becomes 87.
    control.setTop(std::trunc(top() + (row - scrollPosition()) * rowHeight() + (rowHeight() - control.height()) / 2.0));
    // Leaves 24 at the right, or 25 with a border: a control 40 wide in a borderless list 200 wide
    // at left 0 lands at 136.
    control.setLeft(std::trunc(left() + width() - (control.width() + 8 + border + 16)));
}
