// How a list box draws its cells. Every visible cell, the empty slots below
// the last row included, is drawn into an image of its own with a Graphics
// whose origin is the cell's top-left: the background hook, then the list's
// own background unless the hook answered true; for a folder in the first
// column the disclosure hook, then the triangle; then a check-box cell's box;
// then the text hook, with the point where the list would draw the text, and
// unless it answered true the list's own picture and text. The cell images are laid over a transparent layer that
// covers the area being painted, which the view draws over what lies beneath.
#pragma once

#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace kx::ui {

class Graphics;
class ListBox;

class ListBoxPainter {
public:
    // Where the parts of a cell lie, in the cell's coordinates.
    struct CellLayout {
        QRect triangle;    // empty unless the first column of a folder (or of an expandable list)
        QRect checkBox;    // empty unless a check-box cell
        QRect picture;     // empty unless the first column of a row with a picture
        int textX = 0;     // where the text starts
    };

    explicit ListBoxPainter(ListBox& list) : m_list(list) {}

    // Paints the cells that meet `dirty` (viewport coordinates) into the
    // layer, which covers `dirty` within the viewport, and answers it; it goes
    // at layerOrigin() in the viewport.
    const QImage& paint(const QSize& viewport, double ratio, const QRect& dirty);
    QPoint layerOrigin() const { return m_layerOrigin; }

    CellLayout layout(int row, int column, const QSize& cell) const;
    // The disclosure triangle of a row as last painted (the hook may move it).
    QRect triangleAt(int row, const QSize& cell) const;
    // How many cells the last paint drew.
    int cellsPainted() const { return m_cellsPainted; }

    static constexpr int indentPerDepth = 16;
    static constexpr int triangleWidth = 16;
    static constexpr int checkBoxSize = 14;
    static constexpr int textPadding = 4;

private:
    void paintCell(int row, int column, const QRect& rect, double ratio);
    void drawBackground(Graphics& g, int row, const QSize& cell);
    void drawTriangle(Graphics& g, int row, const QRect& box);
    // The check box of a check-box cell, drawn before the text hook runs.
    void drawCheckBox(Graphics& g, int row, int column, const CellLayout& parts);
    // The picture and the text (what CellTextPaint may take over).
    void drawContent(Graphics& g, int row, int column, const CellLayout& parts, int baseline);

    ListBox& m_list;
    QImage m_layer;
    QPoint m_layerOrigin;
    QImage m_cell;
    QHash<int, QRect> m_triangles;
    int m_cellsPainted = 0;
};

} // namespace kx::ui
