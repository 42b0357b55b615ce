// The editable list of the settings pages: a native-look list with one icon
// column showing in every row a remove icon (a minus bar cut out of a
// translucent circle) or the action icon, drawn in the row's text colour; a
// highlighted row (framed while its removal or its menu is pending); a
// context menu with Cut, Copy, Paste and Delete; the Delete key and the Edit
// menu. The list never deletes data by itself: it asks its owner to confirm
// (confirmDelete), and every row removal first lets the owner remove the
// underlying value or refuse (cancelRemove).
//
// Cut, Copy and Paste in the context menu are copies of the menu bar's Edit
// items ("EditCut", "EditCopy", "EditPaste", found by name); a chosen copy is
// carried out by name through the list's own Edit-menu handling once the menu
// has closed, while the row the menu was for is still highlighted, so Cut
// takes that row.
#pragma once

#include "app/controls/lists/TWListboxForAqua.h"

#include "platform/core/Color.h"
#include "platform/core/Variant.h"

#include <QList>
#include <QRectF>

#include <memory>

namespace kx::ui {
class Clipboard;
class Graphics;
class MenuItem;
class Picture;
} // namespace kx::ui

class TWListboxAquaContentList : public TWListboxForAqua {
public:
    // 0 the remove icon, 1 the action icon.
    using actionIconValues = int;

    // The icon's edge and the cell inset, in points.
    static constexpr int kIconSize = 14;

    TWListboxAquaContentList();
    ~TWListboxAquaContentList() override;

    // ---- properties ----
    int removeColumnIndex() const { return m_removeColumnIndex; }
    // Where `row`'s remove cell shows, in the list's coordinates (below the
    // heading, with the scrolling applied): the place a removal asks from.
    QRectF removeCellRect(int row) const;
    void setRemoveColumnIndex(int column);
    int mhighlightRowID() const { return m_highlightRowID; }
    int highlightRowID() const { return m_highlightRowID; }
    // Ignored while the list has no native view; redraws the old and the new row.
    void setHighlightRowID(int row);
    actionIconValues icon() const { return m_icon; }
    void setIcon(actionIconValues icon);
    bool copyDisabled() const { return m_copyDisabled; }
    void setCopyDisabled(bool disabled) { m_copyDisabled = disabled; }
    kx::Variant tag;

    // The shared icons, made at their first use (14 × 14 points, 1× and 2×).
    static std::shared_ptr<kx::ui::Picture> removeIcon();
    static std::shared_ptr<kx::ui::Picture> actionIcon();

    // ---- operations ----
    // The highlighted row alone when it is not selected, else the selected
    // rows in ascending order.
    virtual QList<int> selectedRowIDs() const;
    // removeRow for each of selectedRowIDs, last first.
    virtual void removeSelectedRows();
    virtual void addObject(const kx::Variant& value);
    virtual void askToRemoveRow(int row);
    // Logs, asks the owner (cancelRemove) and removes the row unless refused.
    void RemoveRow(int row) override;
    void removeRow(int row) { RemoveRow(row); }

    // Draws the current icon tinted with the colour at x, centred in the
    // graphics' height (what the icon column's cells show).
    void paintIcon(kx::ui::Graphics& g, double x, kx::Color color) const;

    // ---- owner events ----
    kx::ui::Event<void(TWListboxAquaContentList&)> editPaste{this, "editPaste"};
    kx::ui::Event<void(TWListboxAquaContentList&)> editCopy{this, "editCopy"};
    kx::ui::Event<bool(TWListboxAquaContentList&, int row, int column, int x, int y)> cellClick{this, "cellClick"};
    kx::ui::Event<void(TWListboxAquaContentList&, kx::ui::Clipboard& clipboard, kx::ui::MenuItem& pasteItem)> editPasteAvailable{
        this, "editPasteAvailable"};
    kx::ui::Event<void(TWListboxAquaContentList&)> confirmDelete{this, "confirmDelete"};
    kx::ui::Event<bool(TWListboxAquaContentList&, int row)> cancelRemove{this, "cancelRemove"};
    kx::ui::Event<void(TWListboxAquaContentList&, const kx::Variant& value)> objectAdd{this, "objectAdd"};
    kx::ui::Event<bool(TWListboxAquaContentList&, kx::ui::Graphics& g, int row, int column, int x, int y)> celltextPaint{
        this, "celltextPaint"};
    kx::ui::Event<bool(TWListboxAquaContentList&, int row, int column, int x, int y)> handleContextualMenu{
        this, "handleContextualMenu"};
    kx::ui::Event<void(TWListboxAquaContentList&, std::shared_ptr<kx::ui::MenuItem>& menu)> customizeContextualMenu{
        this, "customizeContextualMenu"};
    kx::ui::Event<bool(TWListboxAquaContentList&, kx::ui::MenuItem*& item)> processSelectedContextualMenuItem{
        this, "processSelectedContextualMenuItem"};

    // ---- the base's events, handled here ----
    bool Event_CellClick(int row, int column, int x, int y) override;
    bool Event_ConstructContextualMenu(kx::ui::MenuItem& base, int x, int y) override;
    bool Event_KeyDown(const QString& key) override;
    bool Event_MouseWheel(int x, int y, int deltaX, int deltaY) override;

protected:
    std::unique_ptr<kx::ui::Control> makeEmpty() const override { return std::make_unique<TWListboxAquaContentList>(); }

private:
    bool iconColumnShown() const { return m_removeColumnIndex >= 0 && m_removeColumnIndex < columnCount(); }
    bool hasRowsToAct() const { return selectedRowCount() > 0 || m_highlightRowID >= 0; }
    bool paintCellText(kx::ui::Graphics& g, int row, int column, int x, int y);
    void paintCellBackground(kx::ui::Graphics& g, int row, int column);
    void performContextMenu(int row);
    void installEditHandlers();

    int m_removeColumnIndex = 1;
    int m_highlightRowID = -1;
    actionIconValues m_icon = 0;
    bool m_copyDisabled = false;
    // A contextual click a cell already handled: the list's own contextual
    // menu event that follows it shows nothing more.
    bool m_contextualClickHandled = false;
};
