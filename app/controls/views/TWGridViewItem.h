// One cell of a grid view, and the base of every tile class: a container the
// grid embeds in its content area and moves row by row, never resizes. The
// item draws only its own state (a selection fill, or an accent ring while
// highlighted); everything else comes from the subclass's Paint, raised
// after the state is drawn so it lands on top.
//
// The grid never sets selected or highlighted: they are the owner's.
#pragma once

#include "platform/ui/controls/ContainerControl.h"

#include <QString>

class TWGridView;

class TWGridViewItem : public kx::ui::ContainerControl {
public:
    TWGridViewItem();
    ~TWGridViewItem() override;

    // Free for owners; neither the item nor the grid reads them.
    QString identifier;
    bool updating = false;

    // The grid the item is embedded in; nullptr before append or insert.
    virtual TWGridView* gridView() const;

    bool highlighted() const { return m_highlighted; }
    // Repaints every time, also when the value stays.
    void setHighlighted(bool highlighted);
    bool selected() const { return m_selected; }
    // A change is stored, announced, then repainted; the same value does nothing.
    void setSelected(bool selected);

    kx::ui::Event<void(TWGridViewItem&)> selectionChanged{this, "selectionChanged"};
    virtual void Event_selectionChanged() { selectionChanged.raise(*this); }

    // Draws the state, then raises Paint. A subclass overriding this calls
    // it first, so its content lies above the selection.
    void Event_Paint(kx::ui::PaintContext& g, const QList<QRect>& areas) override;

private:
    bool m_highlighted = false;
    bool m_selected = false;
};
