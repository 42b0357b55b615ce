/*
 * Runs a list whose rows, cells and selection flags live in m_model, with a ListBoxView over it
 * that may not exist yet. Setters store their value and pass it on only if there is a view;
 * widgetCreated applies the stored values when one is made. The anchor, last index, edited row and
 * open expansions are plain row numbers kept outside the model, so each insertion must be followed
 * by rowsInserted and each removal by rowsRemoved. User input enters through the user... and
 * edit... methods, which share the selection, expansion and cell code with program calls.
 */
#include "platform/ui/listbox/ListBox.h"

#include "platform/ui/kernel/Application.h"
#include "platform/ui/listbox/ListBoxColumnWidths.h"
#include "platform/ui/kernel/NativeClasses.h"
#include "platform/ui/listbox/ListBoxView.h"
#include "platform/ui/kernel/NativeMessages.h"
#include "platform/ui/controls/NativeScroller.h"

#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>

namespace kx::ui {

namespace {

constexpr int headingHeight = 20;

} // namespace

ListBox::ListBox() : m_model(std::make_unique<ListBoxModel>())
{
    native::listboxViewClass();
}

ListBox::~ListBox()
{
    // The view can outlive the list, so it has to let go while the list's members still exist.
    widgetDestroying();
}

// ---- widget ----

QWidget* ListBox::createWidget(QWidget* parent)
{
    auto* view = new ListBoxView(this, parent);
    m_view = view;
    return view;
}

QString ListBox::nativeClassName() const
{
    return native::listboxViewClass()->name();
}

void ListBox::widgetCreated()
{
    m_view->horizontalHeader()->setFixedHeight(headingHeight);
    // From here on the fields follow the bars, so the position survives without a view. Using
    // m_view as the context ends the connections with the view and lets widgetDestroying cut them
    // by that context.
    QObject::connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, m_view, [this](int value) { m_scrollRow = value; });
    QObject::connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_view, [this](int value) { m_scrollX = value; });
    applyHeading();
    applyScrollbars();
    updateView();
    m_view->setFrameShape(m_hasBorder ? QFrame::StyledPanel : QFrame::NoFrame);
    // The scroll values come last because a scroll bar holds a value within its range, and the
    // range depends on the heading, row height and widths set above.
    m_view->verticalScrollBar()->setValue(m_scrollRow);
    m_view->horizontalScrollBar()->setValue(m_scrollX);
}

// May run more than once, for instance from the destructor after an earlier call; without a view
// it does nothing.
void ListBox::widgetDestroying()
{
    if (!m_view)
        return;
    m_view->detach();
    // The view is deleted later and may still move its scroll bars (a header
    // reset does): their slots must not write into a list that is gone.
    QObject::disconnect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, m_view, nullptr);
    QObject::disconnect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_view, nullptr);
}

void ListBox::frameChanged()
{
    // Widths are resolved against the space available, so a new frame size can change them
    // although the specification stays the same.
    applyColumnWidths();
}

QWidget* ListBox::childArea() const
{
    return m_view ? m_view->viewport() : nullptr;
}

ListBoxView* ListBox::view() const
{
    return m_view;
}

// Copies the look and the columns but not the rows, selection, scroll position or notification
// receivers. The fields are written directly, without going through the setters, so nothing is
// pushed to a view here; widgetCreated does that when a view is made. Another kind of control
// contributes only what Control copies.
void ListBox::copyDesignFrom(const Control& other)
{
    Control::copyDesignFrom(other);
    const auto* list = dynamic_cast<const ListBox*>(&other);
    if (!list)
        return;
    // The column count is set before the headings, which are stored per column. The loop then
    // follows the heading list itself and not the count.
    m_model->setColumns(list->columnCount());
    for (int column = 0; column < list->model().headings().size(); ++column)
        m_model->setHeading(column, list->heading(column));
    m_columnWidths = list->m_columnWidths;
    m_columnOffsets = list->m_columnOffsets;
    m_columnAlignments = list->m_columnAlignments;
    m_columnTypes = list->m_columnTypes;
    m_hasHeading = list->m_hasHeading;
    m_rowHeight = list->m_rowHeight;
    m_textFont = list->m_textFont;
    m_textSize = list->m_textSize;
    m_selectionType = list->m_selectionType;
    m_hasBorder = list->m_hasBorder;
    m_transparent = list->m_transparent;
    m_verticalScrollbar = list->m_verticalScrollbar;
    m_horizontalScrollbar = list->m_horizontalScrollbar;
    m_scrollbarsFloat = list->m_scrollbarsFloat;
    m_autoHide = list->m_autoHide;
    m_allowExpandableRows = list->m_allowExpandableRows;
    m_gridLines = list->m_gridLines;
}

void ListBox::updateView()
{
    if (!m_view)
        return;
    m_view->verticalHeader()->setDefaultSectionSize(m_rowHeight);
    applyColumnWidths();
    m_view->viewport()->update();
}

void ListBox::applyHeading()
{
    if (!m_view)
        return;
    m_view->horizontalHeader()->setVisible(m_hasHeading);
    // The table lays its viewport out below the heading only once it is told.
    m_view->updateGeometry();
    m_view->placeFloatingScrollbars();
}

void ListBox::applyColumnWidths()
{
    if (!m_view)
        return;
    const QList<int> widths = columnWidthsInPoints();
    QHeaderView* header = m_view->horizontalHeader();
    // Sections that already have their width are left alone, so repeated calls cause no needless
    // resize signals and layout work.
    for (int column = 0; column < widths.size(); ++column)
        if (header->sectionSize(column) != widths[column])
            header->resizeSection(column, widths[column]);
}

void ListBox::applyScrollbars()
{
    if (!m_view)
        return;
    // A bar that is switched off or floating is hidden in the table itself; floating bars are left
    // to setFloatingScrollbars. Otherwise auto-hide picks between showing it when needed and
    // showing it always.
    const auto policy = [this](bool on) {
        if (!on || m_scrollbarsFloat)
            return Qt::ScrollBarAlwaysOff;
        return m_autoHide ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn;
    };
    m_view->setVerticalScrollBarPolicy(policy(m_verticalScrollbar));
    m_view->setHorizontalScrollBarPolicy(policy(m_horizontalScrollbar));
    m_view->setFloatingScrollbars(m_scrollbarsFloat);
    // Showing or hiding a bar changes the viewport's width, from which the columns are resolved.
    applyColumnWidths();
}

// ---- columns and heading ----

int ListBox::columnCount() const
{
    return m_model->columns();
}

void ListBox::setColumnCount(int columns)
{
    m_model->setColumns(columns);
    updateView();
}

void ListBox::setColumnWidths(const QString& spec)
{
    m_columnWidths = spec;
    updateView();
}

// With a view, the viewport's width counts. If an as-needed bar has something to scroll but isn't
// visible yet, its width is taken off already, so the columns don't change again when it appears:
// a viewport of 200 and a bar of 15 give 185. Without a view, the control's width counts, less one
// point per side for a border. The total never goes below 0.
QList<int> ListBox::columnWidthsInPoints() const
{
    int total = width();
    if (m_view) {
        total = m_view->viewport()->width();
        // A bar floating over the rows takes no width from them; one beside them does.
        if (m_view->verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded && !m_view->verticalScrollBar()->isVisible()
            && m_view->verticalScrollBar()->maximum() > 0)
            total -= m_view->verticalScrollBar()->sizeHint().width();
    } else if (m_hasBorder) {
        total -= 2;
    }
    return ListBoxColumnWidths::resolve(m_columnWidths, columnCount(), std::max(0, total));
}

int ListBox::columnWidthAt(int column) const
{
    const QList<int> widths = columnWidthsInPoints();
    return column >= 0 && column < widths.size() ? widths[column] : 0;
}

QString ListBox::heading(int column) const
{
    const QStringList headings = m_model->headings();
    return column >= 0 && column < headings.size() ? headings[column] : QString();
}

void ListBox::setHeading(int column, const QString& text)
{
    m_model->setHeading(column, text);
}

void ListBox::setInitialValue(const QString& headings)
{
    // "Name", a tab and "Size" set headings 0 and 1. Headings beyond the texts given keep what
    // they had.
    const QStringList texts = headings.split(QLatin1Char('\t'));
    for (int column = 0; column < texts.size(); ++column)
        setHeading(column, texts[column]);
}

void ListBox::setHasHeading(bool has)
{
    m_hasHeading = has;
    applyHeading();
}

int ListBox::headerHeight() const
{
    // The same with or without a visible heading; callers that need the space in use must check
    // m_hasHeading as well.
    return headingHeight;
}

int ListBox::ColumnAlignmentOffsetAt(int column) const
{
    return column >= 0 && column < m_columnOffsets.size() ? m_columnOffsets[column] : 0;
}

void ListBox::setColumnAlignmentOffsetAt(int column, int offset)
{
    if (column < 0)
        return;
    // Grows the list only as far as needed: setting column 3 on an empty list stores 0, 0, 0 and
    // the offset. Columns past the end read as 0.
    while (m_columnOffsets.size() <= column)
        m_columnOffsets << 0;
    m_columnOffsets[column] = offset;
    InvalidateRect();
}

ListBox::Alignment ListBox::columnAlignmentAt(int column) const
{
    return column >= 0 && column < m_columnAlignments.size() ? m_columnAlignments[column] : Alignment::Default;
}

void ListBox::setColumnAlignmentAt(int column, Alignment alignment)
{
    if (column < 0)
        return;
    while (m_columnAlignments.size() <= column)
        m_columnAlignments << Alignment::Default;
    m_columnAlignments[column] = alignment;
    InvalidateRect();
}

ListBoxCellType ListBox::columnTypeAt(int column) const
{
    return column >= 0 && column < m_columnTypes.size() ? m_columnTypes[column] : ListBoxCellType::Normal;
}

void ListBox::setColumnTypeAt(int column, ListBoxCellType type)
{
    if (column < 0)
        return;
    while (m_columnTypes.size() <= column)
        m_columnTypes << ListBoxCellType::Normal;
    // Default on a cell means "ask the column", so a column can't hold it itself; it becomes
    // Normal, where the lookup in cellType ends.
    m_columnTypes[column] = type == ListBoxCellType::Default ? ListBoxCellType::Normal : type;
    InvalidateRect();
}

// ---- rows ----

int ListBox::listCount() const
{
    return m_model->count();
}

// Appends at the end of the list, or, while a folder is being expanded, at that folder's insertion
// point. The innermost open expansion counts, so a handler that expands a folder it has just added
// fills that one first.
int ListBox::addRowAt(ListBoxRow row)
{
    int at = listCount();
    if (!m_expansions.empty()) {
        // Inside ExpandRow: the folder's children go below it, one level deeper, in the order added.
        const Expansion& expansion = m_expansions.back();
        at = expansion.insertAt;
        // Replaces any depth the caller set. expansion.row can be trusted to find the folder
        // because rowsInserted and rowsRemoved move it along.
        row.depth = m_model->row(expansion.row).depth + 1;
    }
    at = m_model->insert(at, std::move(row));
    rowsInserted(at);
    return at;
}

// Must run once for each inserted row, after the model has it. Moving insertAt when it equals the
// new row is what keeps children in order: with folder 4 and insertAt 5, a child lands on 5 and
// insertAt becomes 6 for the next.
void ListBox::rowsInserted(int at)
{
    // Rows at or below the new one moved down, and so did what points at them.
    if (m_anchor >= at)
        ++m_anchor;
    if (m_editRow >= at)
        ++m_editRow;
    for (Expansion& expansion : m_expansions) {
        if (expansion.row >= at)
            ++expansion.row;
        if (expansion.insertAt >= at)
            ++expansion.insertAt;
    }
    m_lastIndex = at;
}

// Takes rows at up to at + count, already gone from the model. After removing 3 rows at 3, an
// anchor on 7 becomes 4, an anchor on 4 becomes -1, and an insertion point on 4 falls back to 3,
// where the gap closed.
void ListBox::rowsRemoved(int at, int count)
{
    const int end = at + count;
    const auto shift = [&](int& index, int gone) {
        if (index >= end)
            index -= count;
        else if (index >= at)
            index = gone;
    };
    shift(m_anchor, -1);
    shift(m_lastIndex, -1);
    for (Expansion& expansion : m_expansions) {
        shift(expansion.insertAt, at);
        shift(expansion.row, expansion.row);
    }
    if (m_editRow >= at && m_editRow < end) {
        // The edited cell went with its row; the table gave its editor up.
        m_editRow = m_editColumn = -1;
        m_editChanged = false;
    } else if (m_editRow >= end) {
        m_editRow -= count;
    }
}

void ListBox::AddRow(const QStringList& texts)
{
    ListBoxRow row;
    // A row gets at least one cell even from an empty list of texts.
    row.cells.resize(size_t(std::max<qsizetype>(1, texts.size())));
    for (int column = 0; column < texts.size(); ++column)
        row.cells[size_t(column)].text = texts[column];
    addRowAt(std::move(row));
}

void ListBox::AddFolder(const QString& text)
{
    ListBoxRow row;
    row.cells.resize(1);
    row.cells[0].text = text;
    row.folder = true;
    addRowAt(std::move(row));
}

// Places the row where the caller says, even during an expansion, with the depth given but not
// below 0. The index the model answers, not the argument, is the one reported to rowsInserted.
void ListBox::InsertRow(int row, const QString& text, int depth)
{
    ListBoxRow made;
    made.cells.resize(1);
    made.cells[0].text = text;
    made.depth = std::max(0, depth);
    rowsInserted(m_model->insert(row, std::move(made)));
}

void ListBox::InsertRows(int row, std::vector<ListBoxRow> rows)
{
    const int count = int(rows.size());
    if (count == 0)
        return;
    for (ListBoxRow& made : rows)
        made.depth = std::max(0, made.depth);
    const int at = m_model->insert(row, std::move(rows));
    // Reporting the rows singly moves each kept index by the full count: with 2 rows inserted at
    // 3, an anchor on 5 goes to 6 and then to 7. The last index ends on the last new row.
    for (int i = 0; i < count; ++i)
        rowsInserted(at + i);
}

void ListBox::InsertFolder(int row, const QString& text, int depth)
{
    InsertRow(row, text, depth);
    // InsertRow has just left the new row's true position in m_lastIndex, which may differ from
    // the row asked for.
    m_model->row(m_lastIndex).folder = true;
}

void ListBox::RemoveRow(int row)
{
    if (!m_model->validRow(row))
        return;
    // A folder goes with the rows below it.
    const int end = m_model->row(row).folder ? m_model->subtreeEnd(row) : row + 1;
    // The selection flags are lost with the rows, so they are read first. The change is reported
    // only after rowsRemoved, when a handler can rely on the kept indexes again.
    bool selectionLost = false;
    for (int r = row; r < end; ++r)
        selectionLost = selectionLost || m_model->row(r).selected;
    m_model->remove(row, end - row);
    rowsRemoved(row, end - row);
    if (selectionLost)
        selectionChanged();
}

void ListBox::DeleteAllRows()
{
    // One selected row is enough to report a change, so the search stops at the first.
    bool selectionLost = false;
    for (int r = 0; r < listCount() && !selectionLost; ++r)
        selectionLost = m_model->row(r).selected;
    const int count = listCount();
    m_model->clear();
    rowsRemoved(0, count);
    m_lastIndex = -1;
    m_scrollRow = 0;
    if (selectionLost)
        selectionChanged();
}

int ListBox::rowDepth(int row) const
{
    return m_model->validRow(row) ? m_model->row(row).depth : 0;
}

bool ListBox::rowIsFolder(int row) const
{
    return m_model->validRow(row) && m_model->row(row).folder;
}

void ListBox::setRowIsFolder(int row, bool folder)
{
    if (!m_model->validRow(row) || m_model->row(row).folder == folder)
        return;
    // Must happen while the row is still a folder, since setExpanded ignores other rows and the
    // children would stay in the list.
    if (!folder)
        setExpanded(row, false);
    m_model->row(row).folder = folder;
    m_model->rowChanged(row);
}

bool ListBox::expanded(int row) const
{
    return m_model->validRow(row) && m_model->row(row).expanded;
}

// Children exist in the list only while their folder is expanded: expanding asks the owner to add
// them through Event_ExpandRow, collapsing removes them. Rows that aren't folders, and folders
// already in the wanted state, are left alone without an event.
void ListBox::setExpanded(int row, bool value)
{
    if (!m_model->validRow(row) || !m_model->row(row).folder || m_model->row(row).expanded == value)
        return;
    // Set before the event, so a handler that expands the same row again returns at once instead
    // of adding the children twice.
    m_model->row(row).expanded = value;
    m_model->rowChanged(row);
    if (value) {
        // The owner adds the children now, each below the ones before it.
        m_expansions.push_back({row, row + 1});
        // Takes the expansion off the stack however the handler ends, also by an exception;
        // otherwise later AddRow calls would still go into this folder.
        struct Pop {
            std::vector<Expansion>& stack;
            ~Pop() { stack.pop_back(); }
        } pop{m_expansions};
        Event_ExpandRow(row);
        return;
    }
    // The children are gone before Event_CollapseRow runs. The folder's own index stays right,
    // because everything removed lies below it.
    const bool selectionLost = removeChildren(row);
    Event_CollapseRow(row);
    if (selectionLost)
        selectionChanged();
}

// Removes the whole subtree, nested folders included, and tells whether a selected row went with
// it. It raises no event itself, so the caller must report the lost selection.
bool ListBox::removeChildren(int row)
{
    const int end = m_model->subtreeEnd(row);
    if (end == row + 1)
        return false;
    bool selectionLost = false;
    for (int r = row + 1; r < end; ++r)
        selectionLost = selectionLost || m_model->row(r).selected;
    m_model->remove(row + 1, end - row - 1);
    rowsRemoved(row + 1, end - row - 1);
    return selectionLost;
}

// ---- cells and row values ----

QString ListBox::cell(int row, int column) const
{
    // Typed text that is not committed yet wins over the stored text, so a handler of
    // Event_CellTextChange reads what the user sees.
    if (row == m_editRow && column == m_editColumn && m_editChanged)
        return m_editText;
    return m_model->validRow(row) ? m_model->cellAt(row, column).text : QString();
}

void ListBox::setCell(int row, int column, const QString& text)
{
    if (!m_model->validCell(row, column))
        return;
    m_model->cell(row, column).text = text;
    m_model->rowChanged(row);
    InvalidateCell(row, column);
}

QString ListBox::rowText(int row) const
{
    if (!m_model->validRow(row))
        return {};
    QStringList texts;
    // Goes through cell(), so text still being typed is included. Two cells "a" and "b" give the
    // two joined by a tab.
    for (int column = 0; column < columnCount(); ++column)
        texts << cell(row, column);
    return texts.join(QLatin1Char('\t'));
}

kx::Variant ListBox::cellTag(int row, int column) const
{
    return m_model->validRow(row) ? m_model->cellAt(row, column).tag : kx::Variant();
}

void ListBox::setCellTag(int row, int column, const kx::Variant& tag)
{
    if (m_model->validCell(row, column))
        m_model->cell(row, column).tag = tag;
}

ListBoxCellType ListBox::cellType(int row, int column) const
{
    const ListBoxCellType type = m_model->validRow(row) ? m_model->cellAt(row, column).type : ListBoxCellType::Default;
    // The cell's own type comes first, then the column's, then Normal for a column that was never
    // given one.
    return type == ListBoxCellType::Default ? columnTypeAt(column) : type;
}

void ListBox::setCellType(int row, int column, ListBoxCellType type)
{
    if (!m_model->validCell(row, column))
        return;
    m_model->cell(row, column).type = type;
    InvalidateCell(row, column);
}

bool ListBox::cellCheck(int row, int column) const
{
    // A mixed box counts as not checked here; use cellState to tell it from an unchecked one.
    return cellState(row, column) == ListBoxCheckState::Checked;
}

void ListBox::setCellCheck(int row, int column, bool checked)
{
    setCellState(row, column, checked ? ListBoxCheckState::Checked : ListBoxCheckState::Unchecked);
}

ListBoxCheckState ListBox::cellState(int row, int column) const
{
    return m_model->validRow(row) ? m_model->cellAt(row, column).check : ListBoxCheckState::Unchecked;
}

void ListBox::setCellState(int row, int column, ListBoxCheckState state)
{
    if (!m_model->validCell(row, column))
        return;
    m_model->cell(row, column).check = state;
    InvalidateCell(row, column);
}

QString ListBox::cellHelpTag(int row, int column) const
{
    return m_model->validRow(row) ? m_model->cellAt(row, column).helpTag : QString();
}

void ListBox::setCellHelpTag(int row, int column, const QString& text)
{
    if (m_model->validCell(row, column))
        m_model->cell(row, column).helpTag = text;
}

int ListBox::CellAlignmentOffsetAt(int row, int column) const
{
    return m_model->validRow(row) ? m_model->cellAt(row, column).alignmentOffset : 0;
}

void ListBox::setCellAlignmentOffsetAt(int row, int column, int offset)
{
    if (!m_model->validCell(row, column))
        return;
    m_model->cell(row, column).alignmentOffset = offset;
    InvalidateCell(row, column);
}

kx::Variant ListBox::rowTag(int row) const
{
    return m_model->validRow(row) ? m_model->row(row).tag : kx::Variant();
}

void ListBox::setRowTag(int row, const kx::Variant& tag)
{
    if (m_model->validRow(row))
        m_model->row(row).tag = tag;
}

std::shared_ptr<Picture> ListBox::RowImageAt(int row) const
{
    return m_model->validRow(row) ? m_model->row(row).picture : nullptr;
}

void ListBox::setRowImageAt(int row, std::shared_ptr<Picture> picture)
{
    if (!m_model->validRow(row))
        return;
    m_model->row(row).picture = std::move(picture);
    InvalidateCell(row, 0);
}

// ---- editing ----

void ListBox::EditCell(int row, int column)
{
    // Editing needs a view to hold the editor, so without one the call has no effect.
    if (!m_model->validRow(row) || column < 0 || column >= columnCount() || !m_view)
        return;
    if (m_editRow >= 0)
        m_view->setFocus();   // commits the open editor first
    const QModelIndex index = m_model->index(row, column);
    m_view->scrollTo(index);
    // The edited cell is recorded before the editor opens, because text changes and the edit's end
    // are ignored while m_editRow is negative.
    editStarted(row, column);
    m_view->setCurrentIndex(index);
    if (!m_view->startEdit(index)) {
        // No editor was opened, so the cell recorded by editStarted is taken back and later calls
        // see no edit in progress.
        m_editRow = m_editColumn = -1;
        return;
    }
    if (QWidget* editor = m_view->indexWidget(index))
        editor->setFocus();
}

void ListBox::editStarted(int row, int column)
{
    m_editRow = row;
    m_editColumn = column;
    // Text left from an earlier edit must not show through cell(), which returns m_editText only
    // once this flag is set.
    m_editChanged = false;
    m_editText.clear();
    InvalidateCell(row, column);
    Event_CellGotFocus(row, column);
}

void ListBox::editTextChanged(const QString& text)
{
    if (m_editRow < 0)
        return;
    m_editChanged = true;
    m_editText = text;
    Event_CellTextChange(m_editRow, m_editColumn);
}

// Called with commit to store the text and without it to close the edit. A commit leaves m_editRow
// set, so the editor stays attached to its cell and can commit again after further typing; an
// unchanged text commits nothing and raises no action. Closing drops whatever was typed since the
// last commit.
void ListBox::editEnded(bool commit, const QString& text)
{
    if (m_editRow < 0)
        return;
    const int row = m_editRow, column = m_editColumn;
    if (commit) {
        if (!m_editChanged)
            return;
        // The edit's end: the text goes into the cell, then the user's action is reported once.
        m_editChanged = false;
        m_model->cell(row, column).text = text;
        m_model->rowChanged(row);
        Event_CellAction(row, column);
        return;
    }
    // Cleared before Event_CellLostFocus, so a handler can begin editing another cell without this
    // method wiping the new position afterwards.
    m_editRow = m_editColumn = -1;
    m_editChanged = false;
    InvalidateCell(row, column);
    Event_CellLostFocus(row, column);
}

// ---- selection ----

int ListBox::listIndex() const
{
    // The selection is stored only as flags on the rows, so this is a scan from the top, and with
    // several selected rows the topmost one is answered.
    for (int row = 0; row < listCount(); ++row)
        if (m_model->row(row).selected)
            return row;
    return NoSelection;
}

// Selects this row alone. A number that matches no row, such as NoSelection, clears the selection
// and leaves the anchor where it was. A change is reported once, and only if some flag really
// changed.
void ListBox::setListIndex(int row)
{
    bool changed = false;
    for (int r = 0; r < listCount(); ++r) {
        const bool want = r == row;
        if (m_model->row(r).selected != want) {
            m_model->row(r).selected = want;
            changed = true;
        }
    }
    if (m_model->validRow(row))
        m_anchor = row;
    if (changed)
        selectionChanged();
}

bool ListBox::selected(int row) const
{
    return m_model->validRow(row) && m_model->row(row).selected;
}

void ListBox::setSelected(int row, bool value)
{
    if (!m_model->validRow(row) || m_model->row(row).selected == value)
        return;
    // In a single-selection list the other row has to be deselected too, which setListIndex does
    // with one report for both.
    if (value && m_selectionType == SelectionType::Single) {
        setListIndex(row);
        return;
    }
    m_model->row(row).selected = value;
    if (value)
        m_anchor = row;
    selectionChanged();
}

int ListBox::selectedRowCount() const
{
    int count = 0;
    for (int row = 0; row < listCount(); ++row)
        count += m_model->row(row).selected ? 1 : 0;
    return count;
}

void ListBox::setSelectionType(SelectionType type)
{
    m_selectionType = type;
    // Only the topmost selected row survives the switch to single selection; with one or none
    // selected there is nothing to report.
    if (type == SelectionType::Single && selectedRowCount() > 1)
        setListIndex(listIndex());
}

void ListBox::addListSelectionNotificationReceiver(listSelectionNotificationReceiver* receiver)
{
    // Null and repeated receivers are ignored, so each is told once per change and a single
    // removal is enough.
    if (receiver && !m_receivers.contains(receiver))
        m_receivers << receiver;
}

void ListBox::removeListSelectionNotificationReceiver(listSelectionNotificationReceiver* receiver)
{
    m_receivers.removeAll(receiver);
}

void ListBox::selectionChanged()
{
    InvalidateRect();
    Event_Change();
}

void ListBox::Event_Change()
{
    Change.raise(*this);
    // A receiver may add or remove receivers while it is told. The loop walks a copy, and the
    // check against the live list skips one that was removed meanwhile and may no longer exist.
    // One added meanwhile waits for the next change.
    const QList<listSelectionNotificationReceiver*> receivers = m_receivers;
    for (listSelectionNotificationReceiver* receiver : receivers)
        if (m_receivers.contains(receiver))
            receiver->selectionChanged(*this);
}

// The first case that applies takes the click: the program's Event_CellClick by answering true,
// then the folder triangle, then the check box, and last the selection. A Shift click with no
// anchor is handled as a plain click.
void ListBox::userClick(int row, int column, int x, int y, Qt::KeyboardModifiers modifiers, bool onTriangle, bool onCheckBox)
{
    if (row < 0) {
        // A click below the rows: plain clicks clear the selection.
        if (!(modifiers & (Qt::ShiftModifier | Qt::ControlModifier)))
            setListIndex(NoSelection);
        return;
    }
    if (Event_CellClick(row, column, x, y))
        return;
    if (onTriangle && rowIsFolder(row)) {
        setExpanded(row, !expanded(row));
        return;
    }
    if (onCheckBox) {
        userToggleCheck(row, column);
        return;
    }
    const bool multiple = m_selectionType == SelectionType::Multiple;
    if (multiple && (modifiers & Qt::ControlModifier)) {
        setSelected(row, !selected(row));
    } else if (multiple && (modifiers & Qt::ShiftModifier) && m_anchor >= 0) {
        userMoveSelection(row, true);
    } else if (selected(row) && cellType(row, column) == ListBoxCellType::TextField && selectedRowCount() == 1) {
        // A click on the selected row's editable cell edits it.
        EditCell(row, column);
    } else {
        setListIndex(row);
    }
}

void ListBox::userToggleCheck(int row, int column)
{
    // A mixed box becomes checked, as a click on any check box does.
    const ListBoxCheckState now = cellState(row, column);
    setCellState(row, column, now == ListBoxCheckState::Checked ? ListBoxCheckState::Unchecked : ListBoxCheckState::Checked);
    Event_CellAction(row, column);
}

// Moves the selection to a row or, with extend, makes it run from the anchor to the row. The
// anchor stays put while extending, so from anchor 5 a move to 8 selects 5 to 8 and a following
// move to 3 selects 3 to 5.
void ListBox::userMoveSelection(int row, bool extend)
{
    if (!m_model->validRow(row))
        return;
    if (!extend || m_selectionType == SelectionType::Single || m_anchor < 0) {
        setListIndex(row);
    } else {
        const int from = std::min(m_anchor, row), to = std::max(m_anchor, row);
        bool changed = false;
        for (int r = 0; r < listCount(); ++r) {
            const bool want = r >= from && r <= to;
            if (m_model->row(r).selected != want) {
                m_model->row(r).selected = want;
                changed = true;
            }
        }
        if (changed)
            selectionChanged();
    }
    // Keep the row in view, by whole rows.
    const int first = scrollPosition();
    // Counts only rows that fit entirely. At height 100 and row height 18 that is 5, so from first
    // row 3 a move to row 12 scrolls to 8, showing 8 to 12.
    const int fits = std::max(1, (m_view ? m_view->viewport()->height() : height()) / std::max(1, m_rowHeight));
    if (row < first)
        setScrollPosition(row);
    else if (row >= first + fits)
        setScrollPosition(row - fits + 1);
}

// ---- scrolling and geometry ----

int ListBox::scrollPosition() const
{
    // With a view its bar has the true position, in rows; the field stands in until there is one.
    return m_view ? m_view->verticalScrollBar()->value() : m_scrollRow;
}

void ListBox::setScrollPosition(int row)
{
    m_scrollRow = std::max(0, row);
    if (m_view) {
        // Rows added in this pass are not laid out yet; the range must include them.
        if (m_scrollRow > m_view->verticalScrollBar()->maximum())
            m_view->layoutNow();
        m_view->verticalScrollBar()->setValue(m_scrollRow);
        // The bar limits the value to its range, so the position it really took is read back.
        m_scrollRow = m_view->verticalScrollBar()->value();
    }
}

int ListBox::scrollPositionX() const
{
    return m_view ? m_view->horizontalScrollBar()->value() : m_scrollX;
}

void ListBox::setScrollPositionX(int x)
{
    m_scrollX = std::max(0, x);
    if (m_view)
        m_view->horizontalScrollBar()->setValue(m_scrollX);
}

void ListBox::setRowHeight(int height)
{
    // Kept at 1 or more because RowFromXY and visibleRowCount divide by it.
    m_rowHeight = std::max(1, height);
    updateView();
}

void ListBox::setTextFont(const QString& name)
{
    m_textFont = name;
    updateView();
}

void ListBox::setTextSize(double points)
{
    m_textSize = points;
    updateView();
}

// Rounds up, so a partly visible row counts: an area of 100 with rows of 18 gives (100 + 17) / 18,
// which is 6.
int ListBox::visibleRowCount() const
{
    const int area = m_view ? m_view->viewport()->height() : height() - (m_hasHeading ? headingHeight : 0);
    return (std::max(0, area) + m_rowHeight - 1) / m_rowHeight;
}

// Takes a point in the control's coordinates and answers -1 for the heading, the bars and the
// empty area below the last row. With a heading of 20, rows of 18 and scroll position 10, y = 60
// gives 10 + 40 / 18, which is row 12.
int ListBox::RowFromXY(int x, int y) const
{
    const QPoint origin = m_view ? m_view->viewportOffset() : QPoint(0, m_hasHeading ? headingHeight : 0);
    const int areaWidth = m_view ? m_view->viewport()->width() : width();
    const int areaHeight = m_view ? m_view->viewport()->height() : height() - origin.y();
    if (x < origin.x() || x >= origin.x() + areaWidth || y < origin.y() || y >= origin.y() + areaHeight)
        return -1;
    const int row = scrollPosition() + (y - origin.y()) / m_rowHeight;
    return row < listCount() ? row : -1;
}

int ListBox::ColumnFromXY(int x, int y) const
{
    const QPoint origin = m_view ? m_view->viewportOffset() : QPoint(0, m_hasHeading ? headingHeight : 0);
    // With a heading shown, points in it count too, so a click there can be matched to its column;
    // only the rows' top edge limits y otherwise.
    if (y < (m_hasHeading ? 0 : origin.y()) || x < origin.x())
        return -1;
    // Columns scroll by points while rows scroll by whole rows, so the horizontal position is
    // simply subtracted.
    int left = origin.x() - scrollPositionX();
    const QList<int> widths = columnWidthsInPoints();
    for (int column = 0; column < widths.size(); ++column) {
        if (x >= left && x < left + widths[column])
            return column;
        left += widths[column];
    }
    return -1;
}

// Answers in the control's coordinates, also for cells scrolled out of view, whose rectangle then
// lies outside the visible area. An unknown column gives width 0.
QRect ListBox::cellRect(int row, int column) const
{
    const QPoint origin = m_view ? m_view->viewportOffset() : QPoint(0, m_hasHeading ? headingHeight : 0);
    int left = origin.x() - scrollPositionX();
    const QList<int> widths = columnWidthsInPoints();
    for (int c = 0; c < column && c < widths.size(); ++c)
        left += widths[c];
    const int width = column >= 0 && column < widths.size() ? widths[column] : 0;
    return QRect(left, origin.y() + (row - scrollPosition()) * m_rowHeight, width, m_rowHeight);
}

// ---- look ----

void ListBox::setHasBorder(bool has)
{
    m_hasBorder = has;
    if (m_view)
        m_view->setFrameShape(has ? QFrame::StyledPanel : QFrame::NoFrame);
}

void ListBox::setTransparent(bool transparent)
{
    m_transparent = transparent;
    InvalidateRect();
}

void ListBox::setHasVerticalScrollbar(bool has)
{
    m_verticalScrollbar = has;
    applyScrollbars();
}

void ListBox::setHasHorizontalScrollbar(bool has)
{
    m_horizontalScrollbar = has;
    applyScrollbars();
}

void ListBox::setScrollbarsFloat(bool floating)
{
    m_scrollbarsFloat = floating;
    applyScrollbars();
}

void ListBox::setAllowAutoHideScrollbars(bool allow)
{
    m_autoHide = allow;
    applyScrollbars();
}

void ListBox::setAllowExpandableRows(bool allow)
{
    m_allowExpandableRows = allow;
    InvalidateRect();
}

void ListBox::setGridLines(bool on)
{
    m_gridLines = on;
    InvalidateRect();
}

// ---- sorting ----

void ListBox::Sort()
{
    if (m_sortColumn < 0 || listCount() < 2)
        return;
    const int column = m_sortColumn;
    const int direction = m_sortDirection;
    const int editing = m_editRow;
    // Moving the focus away commits an open edit, so the comparison below uses the text just
    // typed.
    if (editing >= 0 && m_view)
        m_view->setFocus();
    m_model->sortSiblings([&](int a, int b) {
        int result = 0;
        if (!Event_CompareRows(a, b, column, result))
            result = QString::compare(m_model->cellAt(a, column).text, m_model->cellAt(b, column).text, Qt::CaseInsensitive);
        // The direction's sign turns the order round: for "a" against "b" the result is negative,
        // which puts "a" first with direction 1 and last with -1. Direction 0 makes all rows
        // equal.
        return direction * result < 0;
    });
    // Rows have moved but the anchor is only a number, so it is set again from the selection
    // flags, which travel with their rows. The last added row can't be found that way and is
    // forgotten.
    m_anchor = listIndex();
    m_lastIndex = -1;
    InvalidateRect();
}

// ---- drawing ----

void ListBox::InvalidateRect(const QRect& area, bool)
{
    if (!m_view)
        return;
    // An empty area means the whole list. Any other is in the control's coordinates and is moved
    // into the viewport's: with the rows starting at y = 20, a cell at y = 56 is updated at 36.
    if (area.isEmpty())
        m_view->viewport()->update();
    else
        m_view->viewport()->update(area.translated(-m_view->viewportOffset()));
}

void ListBox::InvalidateCell(int row, int column)
{
    if (!m_view)
        return;
    // A negative row or column stands for the whole list.
    if (row < 0 || column < 0)
        m_view->viewport()->update();
    else
        InvalidateRect(cellRect(row, column));
}

void ListBox::appearanceChanged()
{
    // Without a native handle there is no object to send the message to.
    if (!handle())
        return;
    sendNative(handle(), "viewDidChangeEffectiveAppearance");
    InvalidateRect();
}

void ListBox::RefreshCell(int row, int column)
{
    InvalidateCell(row, column);
    // repaint() draws before it returns, unlike the update() behind InvalidateCell, which waits
    // for the event loop. This shows progress even while the program is busy.
    if (m_view)
        m_view->viewport()->repaint();
}

} // namespace kx::ui
