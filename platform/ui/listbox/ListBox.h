// The framework's list box: a flat list of rows counted from 0, each with a
// depth, cells with text, tag, type (plain, check box, editable), check state
// and help tag, a tag and picture per row, folder rows whose children the
// owner adds when a folder expands (ExpandRow, raised before the setter
// returns; rows added by the handler go below the folder) and that the list
// removes itself when it collapses (then CollapseRow). Rows scroll by whole
// rows; the horizontal header is the heading.
//
// Painting: for every visible cell (the slots below the last row included)
// the list raises CellBackgroundPaint, then CellTextPaint, each with a
// graphics whose origin is the cell's top-left and whose size is the cell's;
// True skips the list's own drawing of that layer. Cells are drawn into a
// transparent layer of the list's own that is laid over what lies beneath,
// so a Clear in a hook shows the parent through; a Transparent list fills no
// background of its own.
//
// Native side: the list view's handle is an "RDOListboxView", whose class
// table is asked at these moments: isOpaque at every paint (an answer of
// false: no background of the list's own), drawFocusRingMask at a paint while
// the list has the focus, viewDidChangeEffectiveAppearance when the window's
// or the application's appearance changed, viewDidHide and viewDidUnhide when
// the view is hidden and shown again. Its frame changes are posted as every
// native view's are, once asked. Its scroll bars are "RDOScroller" views.
#pragma once

#include "platform/ui/controls/Control.h"
#include "platform/ui/listbox/ListBoxModel.h"
#include "platform/ui/listbox/ListSelectionNotifier.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

namespace kx::ui {

class Graphics;
class ListBoxView;
class Picture;

class ListBox : public Control, public listSelectionNotifier {
public:
    enum class SelectionType { Single = 0, Multiple = 1 };
    static constexpr int NoSelection = -1;

    ListBox();
    ~ListBox() override;

    // ---- columns and heading ----
    int columnCount() const;
    void setColumnCount(int columns);
    // "60, 60, *, 80", percentages and shares; applied at every resize.
    QString columnWidths() const { return m_columnWidths; }
    void setColumnWidths(const QString& spec);
    // The widths now in force.
    QList<int> columnWidthsInPoints() const;
    int columnWidthAt(int column) const;
    QString heading(int column) const;
    void setHeading(int column, const QString& text);
    // All headings at once, as the design gives them (tab-separated).
    void setInitialValue(const QString& headings);
    bool hasHeading() const { return m_hasHeading; }
    void setHasHeading(bool has);
    bool hasHeader() const { return hasHeading(); }
    void setHasHeader(bool has) { setHasHeading(has); }
    int headerHeight() const;
    // Where the text of a column's cells starts beyond its usual place.
    int ColumnAlignmentOffsetAt(int column) const;
    void setColumnAlignmentOffsetAt(int column, int offset);
    ListBoxCellType columnTypeAt(int column) const;
    void setColumnTypeAt(int column, ListBoxCellType type);
    // How a column's cell texts sit in their cells, as the framework numbers it.
    enum class Alignment { Default = 0, Left = 1, Center = 2, Right = 3 };
    Alignment columnAlignmentAt(int column) const;
    void setColumnAlignmentAt(int column, Alignment alignment);

    // ---- rows ----
    int listCount() const;
    int rowCount() const { return listCount(); }
    // Appends a row (in an ExpandRow handler: below the expanding folder, one deeper).
    virtual void AddRow(const QStringList& texts);
    template <typename... Texts>
    void AddRow(const QString& first, const Texts&... rest) { AddRow(QStringList{first, QString(rest)...}); }
    virtual void AddFolder(const QString& text);
    virtual void InsertRow(int row, const QString& text, int depth = 0);
    virtual void InsertFolder(int row, const QString& text, int depth = 0);
    // Inserts rows made whole by the caller (cells, tags, depth, folder flag)
    // at `row` in one step, as that many InsertRow calls at row, row + 1, …
    // would; the last of them is the row added last. For long runs of rows,
    // which one at a time would move the rows below each time.
    void InsertRows(int row, std::vector<ListBoxRow> rows);
    virtual void RemoveRow(int row);
    virtual void DeleteAllRows();
    // The row added or inserted last, -1 when none.
    int lastIndex() const { return m_lastIndex; }
    int lastAddedRowIndex() const { return lastIndex(); }
    int rowDepth(int row) const;
    bool rowIsFolder(int row) const;
    void setRowIsFolder(int row, bool folder);
    bool ExpandableRowAt(int row) const { return rowIsFolder(row); }
    bool expanded(int row) const;
    // True raises ExpandRow before it returns; false removes the deeper rows, then raises CollapseRow.
    void setExpanded(int row, bool expanded);
    bool RowExpandedAt(int row) const { return expanded(row); }
    void setRowExpandedAt(int row, bool value) { setExpanded(row, value); }

    // ---- cells and row values ----
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);
    // A row's cells joined by tabs; setting one splits it.
    QString rowText(int row) const;
    kx::Variant cellTag(int row, int column) const;
    void setCellTag(int row, int column, const kx::Variant& tag);
    // The type in force: a Default cell takes its column's type.
    ListBoxCellType cellType(int row, int column) const;
    void setCellType(int row, int column, ListBoxCellType type);
    bool cellCheck(int row, int column) const;
    void setCellCheck(int row, int column, bool checked);
    ListBoxCheckState cellState(int row, int column) const;
    void setCellState(int row, int column, ListBoxCheckState state);
    QString cellHelpTag(int row, int column) const;
    void setCellHelpTag(int row, int column, const QString& text);
    // A cell's text offset; when not 0 it stands in place of its column's.
    int CellAlignmentOffsetAt(int row, int column) const;
    void setCellAlignmentOffsetAt(int row, int column, int offset);
    virtual kx::Variant rowTag(int row) const;
    virtual void setRowTag(int row, const kx::Variant& tag);
    kx::Variant rowTagAt(int row) const { return rowTag(row); }
    void setRowTagAt(int row, const kx::Variant& tag) { setRowTag(row, tag); }
    virtual std::shared_ptr<Picture> RowImageAt(int row) const;
    virtual void setRowImageAt(int row, std::shared_ptr<Picture> picture);
    std::shared_ptr<Picture> rowPicture(int row) const { return RowImageAt(row); }
    void setRowPicture(int row, std::shared_ptr<Picture> picture) { setRowImageAt(row, std::move(picture)); }

    // Opens the cell's editor (an editable or any cell) and gives it the focus.
    void EditCell(int row, int column);
    // The cell being edited, -1 when none.
    int editingRow() const { return m_editRow; }
    int editingColumn() const { return m_editColumn; }

    // ---- selection ----
    // The first selected row, -1 when none; setting selects only that row.
    int listIndex() const;
    void setListIndex(int row);
    bool selected(int row) const;
    void setSelected(int row, bool selected);
    int selectedRowCount() const;
    int selCount() const { return selectedRowCount(); }
    SelectionType selectionType() const { return m_selectionType; }
    void setSelectionType(SelectionType type);
    void addListSelectionNotificationReceiver(listSelectionNotificationReceiver* receiver) override;
    void removeListSelectionNotificationReceiver(listSelectionNotificationReceiver* receiver) override;

    // ---- scrolling and geometry ----
    // The first visible row.
    int scrollPosition() const;
    void setScrollPosition(int row);
    int scrollPositionX() const;
    void setScrollPositionX(int x);
    int rowHeight() const { return m_rowHeight; }
    void setRowHeight(int height);
    // The font the cells are drawn and edited in ("System", "SmallSystem",
    // a family); size 0 is the font's own default.
    QString textFont() const { return m_textFont; }
    void setTextFont(const QString& name);
    double textSize() const { return m_textSize; }
    void setTextSize(double points);
    // Rows that fit in the list (a row cut off at the bottom counts).
    int visibleRowCount() const;
    // The row or column at a point in the list's coordinates, -1 for none.
    int RowFromXY(int x, int y) const;
    int ColumnFromXY(int x, int y) const;
    // A cell's rectangle in the list's coordinates (rows not shown lie outside).
    QRect cellRect(int row, int column) const;

    // ---- look ----
    bool hasBorder() const { return m_hasBorder; }
    void setHasBorder(bool has);
    bool transparent() const { return m_transparent; }
    void setTransparent(bool transparent);
    bool hasVerticalScrollbar() const { return m_verticalScrollbar; }
    void setHasVerticalScrollbar(bool has);
    bool hasHorizontalScrollbar() const { return m_horizontalScrollbar; }
    void setHasHorizontalScrollbar(bool has);
    // Scroll bars float over the rows (overlay) instead of lying beside them.
    bool scrollbarsFloat() const { return m_scrollbarsFloat; }
    void setScrollbarsFloat(bool floating);
    bool allowAutoHideScrollbars() const { return m_autoHide; }
    void setAllowAutoHideScrollbars(bool allow);
    bool allowExpandableRows() const { return m_allowExpandableRows; }
    void setAllowExpandableRows(bool allow);
    bool gridLines() const { return m_gridLines; }
    void setGridLines(bool on);

    // ---- sorting ----
    // The column sorted by, -1 for none; direction 1 ascending, -1 descending.
    int sortedColumn() const { return m_sortColumn; }
    void setSortedColumn(int column) { m_sortColumn = column; }
    int columnSortDirection() const { return m_sortDirection; }
    void setColumnSortDirection(int direction) { m_sortDirection = direction < 0 ? -1 : 1; }
    // Sorts by the sorted column: CompareRows first, else the cells' text.
    void Sort();

    // ---- drawing ----
    // Redraws a rectangle (list coordinates; empty: everything) later.
    void InvalidateRect(const QRect& area = {}, bool eraseBackground = true);
    void InvalidateCell(int row, int column);
    void RefreshCell(int row, int column);
    // The appearance the list draws in changed (its window's or the application's):
    // the list view hears of it and the cells are drawn again.
    void appearanceChanged();

    ListBoxModel& model() { return *m_model; }
    const ListBoxModel& model() const { return *m_model; }
    ListBoxView* view() const;

    // ---- events ----
    Event<void(Control&)> Change{this, "Change"};
    Event<void(Control&)> DoubleClick{this, "DoubleClick"};
    // True: the list does nothing more with the click.
    Event<bool(ListBox&, int row, int column, int x, int y)> CellClick{this, "CellClick"};
    // A check box toggled or an edit ended by the user.
    Event<void(ListBox&, int row, int column)> CellAction{this, "CellAction"};
    Event<void(ListBox&, int row, int column)> CellGotFocus{this, "CellGotFocus"};
    Event<void(ListBox&, int row, int column)> CellTextChange{this, "CellTextChange"};
    Event<void(ListBox&, int row, int column)> CellLostFocus{this, "CellLostFocus"};
    // A key pressed in a cell's editor (the key as keyText() gives it); true
    // consumes it, so the editor and the list never see it.
    Event<bool(ListBox&, int row, int column, const QString& key)> CellKeyDown{this, "CellKeyDown"};
    Event<bool(ListBox&, Graphics& g, int row, int column)> CellBackgroundPaint{this, "CellBackgroundPaint"};
    Event<bool(ListBox&, Graphics& g, int row, int column, int x, int y)> CellTextPaint{this, "CellTextPaint"};
    Event<bool(ListBox&, Graphics& g, int row, int& x, int& y, int& width, int& height)> DisclosureWidgetPaint{
        this, "DisclosureWidgetPaint"};
    Event<void(ListBox&, int row)> ExpandRow{this, "ExpandRow"};
    Event<void(ListBox&, int row)> CollapseRow{this, "CollapseRow"};
    // True: `result` (-1, 0, 1) orders the rows; false: the list compares the texts.
    Event<bool(ListBox&, int row1, int row2, int column, int& result)> CompareRows{this, "CompareRows"};
    // True: the list drags the item filled by the handler.
    Event<bool(ListBox&, DragItem& drag, int row)> DragRow{this, "DragRow"};
    // A click on a heading; true keeps the list from sorting by it.
    Event<bool(ListBox&, int column)> SortColumn{this, "SortColumn"};

    virtual void Event_Change();
    virtual void Event_DoubleClick() { DoubleClick.raise(*this); }
    virtual bool Event_CellClick(int row, int column, int x, int y) { return CellClick.raise(*this, row, column, x, y); }
    virtual void Event_CellAction(int row, int column) { CellAction.raise(*this, row, column); }
    virtual void Event_CellGotFocus(int row, int column) { CellGotFocus.raise(*this, row, column); }
    virtual void Event_CellTextChange(int row, int column) { CellTextChange.raise(*this, row, column); }
    virtual void Event_CellLostFocus(int row, int column) { CellLostFocus.raise(*this, row, column); }
    virtual bool Event_CellKeyDown(int row, int column, const QString& key) { return CellKeyDown.raise(*this, row, column, key); }
    virtual bool Event_CellBackgroundPaint(Graphics& g, int row, int column) { return CellBackgroundPaint.raise(*this, g, row, column); }
    virtual bool Event_CellTextPaint(Graphics& g, int row, int column, int x, int y)
    {
        return CellTextPaint.raise(*this, g, row, column, x, y);
    }
    virtual bool Event_DisclosureWidgetPaint(Graphics& g, int row, int& x, int& y, int& width, int& height)
    {
        return DisclosureWidgetPaint.raise(*this, g, row, x, y, width, height);
    }
    virtual void Event_ExpandRow(int row) { ExpandRow.raise(*this, row); }
    virtual void Event_CollapseRow(int row) { CollapseRow.raise(*this, row); }
    virtual bool Event_CompareRows(int row1, int row2, int column, int& result)
    {
        return CompareRows.raise(*this, row1, row2, column, result);
    }
    virtual bool Event_DragRow(DragItem& drag, int row) { return DragRow.raise(*this, drag, row); }
    virtual bool Event_SortColumn(int column) { return SortColumn.raise(*this, column); }

protected:
    QWidget* createWidget(QWidget* parent) override;
    QString nativeClassName() const override;
    void widgetCreated() override;
    void widgetDestroying() override;
    void frameChanged() override;
    QWidget* childArea() const override;
    std::unique_ptr<Control> makeEmpty() const override { return std::make_unique<ListBox>(); }
    void copyDesignFrom(const Control& other) override;

private:
    friend class ListBoxView;
    friend class ListBoxPainter;
    friend class ListBoxDelegate;

    int addRowAt(ListBoxRow row);
    void rowsInserted(int at);
    void rowsRemoved(int at, int count);
    void selectionChanged();
    void applyColumnWidths();
    void applyScrollbars();
    void applyHeading();
    void updateView();
    // Removes the rows below a folder; answers whether selected rows went.
    bool removeChildren(int row);
    // The user: a click on a cell (list coordinates), a check box toggle, a key.
    void userClick(int row, int column, int x, int y, Qt::KeyboardModifiers modifiers, bool onTriangle, bool onCheckBox);
    void userToggleCheck(int row, int column);
    void userMoveSelection(int row, bool extend);
    void editStarted(int row, int column);
    void editTextChanged(const QString& text);
    void editEnded(bool commit, const QString& text);

    std::unique_ptr<ListBoxModel> m_model;
    QPointer<ListBoxView> m_view;
    QString m_columnWidths;
    QList<int> m_columnOffsets;
    QList<ListBoxCellType> m_columnTypes;
    QList<Alignment> m_columnAlignments;
    bool m_hasHeading = false;
    int m_rowHeight = 22;
    QString m_textFont = QStringLiteral("System");
    double m_textSize = 0;
    int m_lastIndex = -1;
    int m_anchor = -1;
    SelectionType m_selectionType = SelectionType::Single;
    QList<listSelectionNotificationReceiver*> m_receivers;
    bool m_hasBorder = true;
    bool m_transparent = false;
    bool m_verticalScrollbar = true;
    bool m_horizontalScrollbar = false;
    bool m_scrollbarsFloat = false;
    bool m_autoHide = true;
    bool m_allowExpandableRows = false;
    bool m_gridLines = false;
    int m_sortColumn = -1;
    int m_sortDirection = 1;
    int m_scrollRow = 0;
    int m_scrollX = 0;
    // The folders whose ExpandRow runs now (innermost last), each with where
    // its next child goes; rows added or removed meanwhile move both.
    struct Expansion {
        int row;
        int insertAt;
    };
    std::vector<Expansion> m_expansions;
    int m_editRow = -1;
    int m_editColumn = -1;
    bool m_editChanged = false;
    QString m_editText;
};

} // namespace kx::ui
