// The band that draws a native toolbar: a QToolBar laid out anew from the
// items whenever they change. An item with a view shows the view (borrowed:
// it goes back to its own parent when the band lets it go or is destroyed),
// sized by the item's minimum and maximum sizes and labelled below where the
// display mode shows labels; other items are tool buttons, drawn by the
// display and size modes; the standard spaces are spaces and a separator.
#pragma once

#include <QHash>
#include <QPointer>
#include <QRect>
#include <QToolBar>

#include <functional>

class QToolButton;

namespace kx::ui {

class NativeToolbar;
class ToolbarButton;
class ToolbarItem;

class ToolbarBand : public QToolBar {
public:
    using ButtonOfItem = std::function<ToolbarButton*(const ToolbarItem*)>;
    using Inset = std::function<int()>;

    ToolbarBand(NativeToolbar* toolbar, ButtonOfItem buttonOfItem, Inset inset, QWidget* parent = nullptr);
    ~ToolbarBand() override;

    // Lays the band out from the items now.
    void rebuild();
    // Lays it out when the loop comes round; changes in a burst share one.
    void scheduleRebuild();
    int currentInset() const { return m_inset; }
    // The widget showing an item (a tool button, a view's cell, a space), or
    // nil; a pending layout is done first.
    QWidget* widgetOfItem(const ToolbarItem* item);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeViewCell(ToolbarItem& item);
    QToolButton* makeButton(ToolbarItem& item);
    void releaseViews();
    void applyInset();

    struct BorrowedView {
        QPointer<QWidget> view; // its owner may delete it while it is shown
        QPointer<QWidget> parent;
        QRect geometry;
        bool visible = false;
    };

    NativeToolbar* m_toolbar;
    ButtonOfItem m_buttonOfItem;
    Inset m_insetOf;
    int m_inset = 0;
    QWidget* m_insetWidget = nullptr;
    QList<BorrowedView> m_borrowed;
    QHash<const ToolbarItem*, QWidget*> m_itemWidgets;
    bool m_rebuilding = false;
    bool m_dirty = false;
    bool m_inUserAction = false;
};

} // namespace kx::ui
