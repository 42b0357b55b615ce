// The list's cell painting: a separator under every cell, the accent band of
// the row whose menu is open, the type caption right-aligned in the Key cell
// and the add icon at the start of a container row's Value cell.
#include "app/tools/plisteditor/embedableDictionaryEditor.h"

#include "app/core/appkit/macOSThemeColors.h"

#include "platform/ui/art/Graphics.h"
#include "platform/ui/art/Picture.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/listbox/ListBoxView.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr int kIconSize = 14;

// The colour the list draws a row's text in: the selection's text colour in
// a selected row of an active list, the colour it hands the hook otherwise.
kx::Color rowTextColor(const kx::ui::ListBox& list, kx::ui::Graphics& g, int row)
{
    const bool active = list.view() && (list.view()->hasFocus() || list.editingRow() >= 0);
    if (list.selected(row) && active)
        return kx::ui::fromQColor(list.view()->palette().color(QPalette::HighlightedText));
    return g.DrawingColor();
}

// The add icon in one colour: its shape filled in `color` (source atop), at
// the graphics' own resolution.
std::shared_ptr<kx::ui::Picture> tintedAddIcon(kx::Color color, double scale)
{
    const int pixels = int(std::ceil(kIconSize * scale));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        const auto icon = embedableDictionaryEditor::addIcon();
        const auto best = icon->BestRepresentation(kIconSize, kIconSize, scale);
        painter.drawImage(QRectF(0, 0, pixels, pixels), (best ? best : icon)->bitmap());
        painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        painter.fillRect(QRectF(0, 0, pixels, pixels), kx::ui::toQColor(color));
    }
    return kx::ui::Picture::fromQImage(image, scale);
}

} // namespace

bool embedableDictionaryEditor::editor_CellBackgroundPaint(kx::ui::ListBox&, kx::ui::Graphics& g, int row, int)
{
    if (macOSThemeColors::needsUpdating)
        macOSThemeColors::updateColors();
    const double w = g.Width();
    const double h = g.Height();
    g.setDrawingColor(macOSThemeColors::gridColor);
    g.DrawLine(0, h - 1, w, h - 1);
    if (row == highlightedRow) {
        // The sides fall outside the cell: along the row it is one band
        // outlined at its top and bottom.
        g.setDrawingColor(macOSThemeColors::controlAccentColor);
        g.setPenSize(2);
        g.DrawRectangle(-3, 0, w + 6, h - 1);
        g.setPenSize(1);
    }
    return false;
}

bool embedableDictionaryEditor::editor_CellTextPaint(kx::ui::ListBox& list, kx::ui::Graphics& g, int row, int column,
                                                     int x, int y)
{
    if (row < 0 || row >= list.rowCount())
        return false;
    if (column == 0) {
        const QString caption = shownCaption(list.cellTag(row, 0).toString(), currentValue(rowTagParts(list.rowTag(row))));
        const int captionLeft = int(g.Width() - (g.TextWidth(caption) + 4));
        const kx::Color textColor = rowTextColor(list, g, row);
        if (!(list.editingRow() == row && list.editingColumn() == 0)) {
            const double room = std::max(0.0, double(captionLeft - 4 - x));
            const QString key = QFontMetricsF(g.font()).elidedText(list.cell(row, 0), Qt::ElideRight, room);
            g.setDrawingColor(textColor);
            g.DrawText(key, x, y);
        }
        if (!caption.isEmpty()) {
            g.setDrawingColor(list.selected(row) ? textColor : macOSThemeColors::labelSecondaryColor);
            g.DrawText(caption, captionLeft, y);
        }
        return true;
    }
    if (column == 1 && list.rowIsFolder(row) && mmutable) {
        const int iconTop = int((g.Height() - kIconSize) / 2);
        g.DrawPicture(*tintedAddIcon(rowTextColor(list, g, row), g.ScaleX()), x, iconTop, kIconSize, kIconSize);
    }
    return false;
}
