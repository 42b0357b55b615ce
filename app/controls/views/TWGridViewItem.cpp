#include "app/controls/views/TWGridViewItem.h"

#include "app/controls/views/TWGridView.h"
#include "app/core/appkit/macOSThemeColors.h"

TWGridViewItem::TWGridViewItem() = default;

TWGridViewItem::~TWGridViewItem() = default;

TWGridView* TWGridViewItem::gridView() const
{
    return dynamic_cast<TWGridView*>(container());
}

void TWGridViewItem::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    Invalidate(true);
}

void TWGridViewItem::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    Event_selectionChanged();
    Invalidate(true);
}

void TWGridViewItem::Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas)
{
    // The cached theme colours are used as they stand: the grid's own paint,
    // which comes first, refreshes them.
    if (m_selected) {
        g.setDrawingColor(macOSThemeColors::listSelectedBackgroundColor);
        g.FillRectangle(0, 0, g.Width(), g.Height());
    } else if (m_highlighted) {
        g.setDrawingColor(macOSThemeColors::controlAccentColor);
        g.setPenWidth(2.0);
        g.setPenHeight(2.0);
        // Inset by half the pen so no part of the ring is clipped.
        g.DrawRoundRectangle(1.0, 1.0, g.Width() - 2.0, g.Height() - 2.0, 8.0, 8.0);
    }
    Paint.raise(*this, g, areas);
}
