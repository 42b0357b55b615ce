/*
 * Draws the visible part of the list, cell by cell, into a transparent layer that the view lays
 * over its background. paint walks the slots and columns that meet the dirty area, paintCell runs
 * the list's paint hooks and its own drawing in a fixed order, and layout works out where a cell's
 * parts lie. The view uses the same layout for mouse hits and for placing the editor, so a change
 * there moves all of these together. Rectangles the disclosure hook has moved are remembered per
 * row for triangleAt.
 */
#include "platform/ui/listbox/ListBoxPainter.h"

#include "platform/ui/art/Graphics.h"
#include "platform/ui/listbox/ListBox.h"
#include "platform/ui/listbox/ListBoxView.h"
#include "platform/ui/art/Picture.h"

#include <QPainter>
#include <QPalette>
#include <QPolygonF>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <cmath>

namespace kx::ui {

namespace {

kx::Color frameworkColor(const QColor& color)
{
    // The fourth component counts transparency, the reverse of Qt's alpha: an opaque QColor with
    // alpha 255 gives 0.
    return {quint8(color.red()), quint8(color.green()), quint8(color.blue()), quint8(255 - color.alpha())};
}

} // namespace

const QImage& ListBoxPainter::paint(const QSize& viewport, double ratio, const QRect& dirty)
{
    // The layer covers only the area being painted: a list may be far taller
    // than what shows of it (one that a scroll view moves is as tall as all
    // its rows), and a layer of the whole viewport would cost memory and time
    // in proportion to that at every paint.
    const QRect area = dirty.intersected(QRect(QPoint(0, 0), viewport));
    m_layerOrigin = area.topLeft();
    // Rounded up so that a part pixel at the edge is covered: 101 points at a ratio of 1.5 are
    // 151.5, so 152 pixels. The image is kept while the size stays the same, and the fill below
    // clears what the last paint left.
    const QSize pixels(int(std::ceil(area.width() * ratio)), int(std::ceil(area.height() * ratio)));
    if (m_layer.size() != pixels)
        m_layer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_layer.setDevicePixelRatio(ratio);
    m_layer.fill(Qt::transparent);
    m_cellsPainted = 0;

    // Kept at 1 or more because it is a divisor below.
    const int rowHeight = std::max(1, m_list.rowHeight());
    const int first = m_list.scrollPosition();
    // Rounded up to count a slot that shows in part: 100 points with rows of 18 give 117 / 18 = 6
    // slots, five whole ones and a cut one.
    const int slots = (viewport.height() + rowHeight - 1) / rowHeight;
    const QList<int> widths = m_list.columnWidthsInPoints();
    const int scrollX = m_list.scrollPositionX();
    // Only the slots that meet the area: a tall list has thousands of others.
    for (int slot = std::max(0, area.top() / rowHeight); slot < slots && slot * rowHeight <= area.bottom(); ++slot) {
        // May lie past the last row, since empty slots are painted too; layout and the draw
        // methods therefore check validRow before they read the row.
        const int row = first + slot;
        const int top = slot * rowHeight;
        if (top >= dirty.bottom() + 1 || top + rowHeight <= dirty.top())
            continue;
        int left = -scrollX;
        for (int column = 0; column < widths.size(); ++column) {
            const QRect rect(left, top, widths[column], rowHeight);
            // Advanced before the test below, so a column that is skipped still pushes the later
            // ones to their place.
            left += widths[column];
            if (rect.width() <= 0 || !rect.intersects(dirty) || rect.right() < 0 || rect.left() >= viewport.width())
                continue;
            paintCell(row, column, rect, ratio);
        }
    }
    if (m_list.gridLines()) {
        QPainter painter(&m_layer);
        // Shifts the painter so that viewport coordinates land in a layer that covers only the
        // dirty area. The lines are drawn after the cells and lie on the last point of each slot:
        // with rows of 20 at y 19, 39 and so on.
        painter.translate(-m_layerOrigin);
        painter.setPen(m_list.view()->palette().color(QPalette::Midlight));
        for (int slot = 1; slot <= slots; ++slot)
            painter.drawLine(0, slot * rowHeight - 1, viewport.width(), slot * rowHeight - 1);
    }
    return m_layer;
}

// Moves x from left to right past each part the cell has. Without offsets, a folder of depth 2
// with a check box and a picture 16 wide has its triangle at 32, the box at 50, the picture at 68
// and the text at 90.
ListBoxPainter::CellLayout ListBoxPainter::layout(int row, int column, const QSize& cell) const
{
    CellLayout parts;
    const ListBoxModel& model = m_list.model();
    const bool real = model.validRow(row);
    int x = m_list.ColumnAlignmentOffsetAt(column);
    if (column == 0 && real) {
        const ListBoxRow& r = model.row(row);
        x += r.depth * indentPerDepth;
        // In an expandable list a plain row leaves the triangle's width free too, so its text
        // lines up with that of folders at its depth; it gets no triangle rectangle.
        if (m_list.allowExpandableRows() || r.folder) {
            if (r.folder)
                parts.triangle = QRect(x, 0, triangleWidth, cell.height());
            x += triangleWidth;
        }
    }
    if (real && m_list.cellType(row, column) == ListBoxCellType::CheckBox) {
        parts.checkBox = QRect(x + 2, (cell.height() - checkBoxSize) / 2, checkBoxSize, checkBoxSize);
        x += checkBoxSize + 4;
    }
    if (column == 0 && real) {
        if (const auto& picture = model.row(row).picture) {
            parts.picture = QRect(x + 2, (cell.height() - picture->Height()) / 2, picture->Width(), picture->Height());
            x += picture->Width() + 4;
        }
    }
    // A cell's own offset, when it has one, stands in place of its column's.
    const int cellOffset = real ? model.cellAt(row, column).alignmentOffset : 0;
    // x holds the column's offset already, so the difference is added: a column offset of 10 and a
    // cell offset of 25 add 15. A cell offset of 0 counts as none and leaves the column's in
    // force.
    parts.textX = x + textPadding + (cellOffset != 0 ? cellOffset - m_list.ColumnAlignmentOffsetAt(column) : 0);
    return parts;
}

QRect ListBoxPainter::triangleAt(int row, const QSize& cell) const
{
    // A row whose triangle has not been painted yet has no entry and falls back to the computed
    // place.
    const auto it = m_triangles.constFind(row);
    return it != m_triangles.constEnd() ? *it : layout(row, 0, cell).triangle;
}

void ListBoxPainter::paintCell(int row, int column, const QRect& rect, double ratio)
{
    const QSize pixels(int(std::ceil(rect.width() * ratio)), int(std::ceil(rect.height() * ratio)));
    if (m_cell.size() != pixels)
        m_cell = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_cell.fill(Qt::transparent);
    ++m_cellsPainted;
    {
        // The inner block ends the Graphics before the finished image is drawn onto the layer.
        Graphics g(&m_cell, ratio);
        g.setTextFont(m_list.textFont());
        g.setTextSize(m_list.textSize());
        const CellLayout parts = layout(row, column, rect.size());
        if (!m_list.Event_CellBackgroundPaint(g, row, column))
            drawBackground(g, row, rect.size());
        if (!parts.triangle.isEmpty()) {
            int x = parts.triangle.x(), y = parts.triangle.y(), w = parts.triangle.width(), h = parts.triangle.height();
            // Saved and restored around the hook, so drawing state it changes does not carry over
            // into the text.
            g.SaveState();
            const bool drawn = m_list.Event_DisclosureWidgetPaint(g, row, x, y, w, h);
            g.RestoreState();
            // Stored after the hook has run, so that a click is tested against the place where the
            // hook put the triangle.
            m_triangles.insert(row, QRect(x, y, w, h));
            if (!drawn)
                drawTriangle(g, row, QRect(x, y, w, h));
        }
        // Set again here because the background and the triangle change the colour; the text hook
        // starts out with the plain text colour.
        g.setDrawingColor(frameworkColor(m_list.view()->palette().color(QPalette::Text)));
        // Centres the line of text in the cell: 20 points high with a text height of 14 and an
        // ascent of 11 gives 3 + 11 = 14.
        const int baseline = int((rect.height() - g.TextHeight()) / 2 + g.TextAscent());
        // The check box is the list's whatever the text hook draws.
        drawCheckBox(g, row, column, parts);
        if (!m_list.Event_CellTextPaint(g, row, column, parts.textX, baseline))
            drawContent(g, row, column, parts, baseline);
        g.end();
    }
    QPainter onto(&m_layer);
    // The target is in points and the cell image in device pixels, so drawing into the rectangle
    // brings the image back to the cell's size.
    onto.drawImage(QRectF(rect.translated(-m_layerOrigin)), m_cell);
}

void ListBoxPainter::drawBackground(Graphics& g, int row, const QSize& cell)
{
    if (!m_list.model().validRow(row) || !m_list.model().row(row).selected)
        return;
    const QPalette palette = m_list.view()->palette();
    // While a cell is edited its editor has the focus and not the view, so an open edit counts as
    // active too. drawContent uses the same condition for the text colour; the two must agree, or
    // highlighted text would stand on the grey.
    const bool active = m_list.view()->hasFocus() || m_list.editingRow() >= 0;
    const QColor color = palette.color(active ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
    g.setDrawingColor(frameworkColor(active ? color : QColor(0xdc, 0xdc, 0xdc)));
    g.FillRectangle(0, 0, cell.width(), cell.height());
}

void ListBoxPainter::drawTriangle(Graphics& g, int row, const QRect& box)
{
    const double cx = box.x() + box.width() / 2.0;
    const double cy = box.y() + box.height() / 2.0;
    g.setDrawingColor({0x69, 0x69, 0x69, 0});
    QPolygonF shape;
    // An expanded folder's triangle points down, a collapsed one's to the right, both around the
    // middle of the box.
    if (m_list.expanded(row))
        shape << QPointF(cx - 4.5, cy - 2.5) << QPointF(cx + 4.5, cy - 2.5) << QPointF(cx, cy + 3);
    else
        shape << QPointF(cx - 2.5, cy - 4.5) << QPointF(cx + 3, cy) << QPointF(cx - 2.5, cy + 4.5);
    g.FillPolygon(shape);
}

void ListBoxPainter::drawCheckBox(Graphics& g, int row, int column, const CellLayout& parts)
{
    const ListBoxModel& model = m_list.model();
    if (!model.validRow(row))
        return;
    if (!parts.checkBox.isEmpty()) {
        QStyleOptionButton option;
        option.rect = parts.checkBox;
        option.palette = m_list.view()->palette();
        option.state = QStyle::State_Enabled;
        switch (model.cellAt(row, column).check) {
        case ListBoxCheckState::Checked: option.state |= QStyle::State_On; break;
        case ListBoxCheckState::Indeterminate: option.state |= QStyle::State_NoChange; break;
        default: option.state |= QStyle::State_Off; break;
        }
        // Qt styles draw through a QPainter, hence the one beneath the Graphics.
        QPainter* painter = g.nativePainter();
        m_list.view()->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, painter, m_list.view());
    }
}

void ListBoxPainter::drawContent(Graphics& g, int row, int column, const CellLayout& parts, int baseline)
{
    const ListBoxModel& model = m_list.model();
    if (!model.validRow(row))
        return;
    if (!parts.picture.isEmpty())
        g.DrawPicture(*model.row(row).picture, parts.picture.x(), parts.picture.y());
    const QString text = m_list.cell(row, column);
    // The cell being edited leaves out its text, which would otherwise show around the editor; its
    // picture is drawn above all the same.
    if (text.isEmpty() || (m_list.editingRow() == row && m_list.editingColumn() == column))
        return;
    const bool selected = model.row(row).selected && (m_list.view()->hasFocus() || m_list.editingRow() >= 0);
    if (selected)
        g.setDrawingColor(frameworkColor(m_list.view()->palette().color(QPalette::HighlightedText)));
    const double room = g.Width() - parts.textX - ListBoxPainter::textPadding;
    // A text narrower than the room moves right or to the middle; a wider one keeps the left edge.
    double x = parts.textX;
    const ListBox::Alignment alignment = m_list.columnAlignmentAt(column);
    // In a cell 100 wide with textX 8 the room is 88. A text 30 wide leaves 58 to spare: right
    // alignment starts it at 66, so it ends 4 points from the edge, and centring starts it at 37.
    if (alignment == ListBox::Alignment::Right || alignment == ListBox::Alignment::Center) {
        // Measured only where it moves the text: most columns are left aligned.
        if (const double spare = room - g.TextWidth(text); spare > 0)
            x += alignment == ListBox::Alignment::Right ? spare : spare / 2;
    }
    // The width passed is what remains right of x, and at least 1 even where the column is
    // narrower than the padding.
    g.DrawText(text, x, baseline, std::max(1.0, room - (x - parts.textX)), true);
}

} // namespace kx::ui
