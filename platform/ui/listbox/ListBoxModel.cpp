/*
 * Holds the list's rows as one flat vector in which a tree exists only as depths: a row's
 * descendants are the deeper rows directly after it. Changes of structure are wrapped in Qt's
 * begin and end calls so that attached views follow, while edits through cell() are silent until
 * rowChanged is called. subtreeEnd finds where a row's block ends, and sorting relies on it to
 * move blocks whole.
 */
#include "platform/ui/listbox/ListBoxModel.h"

#include <algorithm>

namespace kx::ui {

ListBoxModel::ListBoxModel(QObject* parent) : QAbstractTableModel(parent) {}

int ListBoxModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells have no children in a table; nesting is not shown to Qt.
    return parent.isValid() ? 0 : count();
}

int ListBoxModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant ListBoxModel::data(const QModelIndex& index, int role) const
{
    // The column needs no check here, since cellAt reads a missing cell as an empty one.
    if (!index.isValid() || !validRow(index.row()))
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return cellAt(index.row(), index.column()).text;
    if (role == Qt::ToolTipRole)
        return cellAt(index.row(), index.column()).helpTag;
    return {};
}

QVariant ListBoxModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return section < m_headings.size() ? m_headings[section] : QString();
    return {};
}

Qt::ItemFlags ListBoxModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

void ListBoxModel::setColumns(int columns)
{
    columns = std::max(1, columns);
    if (columns == m_columns)
        return;
    // Qt wants the first and last index of the change: going from 2 to 5 columns announces 2 to 4,
    // going back announces the same range as removed. The rows' cells are untouched.
    if (columns > m_columns) {
        beginInsertColumns({}, m_columns, columns - 1);
        m_columns = columns;
        endInsertColumns();
    } else {
        beginRemoveColumns({}, columns, m_columns - 1);
        m_columns = columns;
        endRemoveColumns();
    }
}

int ListBoxModel::insert(int at, ListBoxRow row)
{
    at = std::clamp(at, 0, count());
    beginInsertRows({}, at, at);
    m_rows.insert(m_rows.begin() + at, std::move(row));
    endInsertRows();
    return at;
}

int ListBoxModel::insert(int at, std::vector<ListBoxRow> rows)
{
    at = std::clamp(at, 0, count());
    // An empty insert returns before beginInsertRows, whose last index would otherwise lie before
    // its first.
    if (rows.empty())
        return at;
    beginInsertRows({}, at, at + int(rows.size()) - 1);
    m_rows.insert(m_rows.begin() + at, std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    endInsertRows();
    return at;
}

void ListBoxModel::remove(int row, int rows)
{
    if (!validRow(row) || rows <= 0)
        return;
    // Cut to the rows that exist: removing 5 rows at row 8 of 10 takes rows 8 and 9. Deeper rows
    // below go along only if the caller counts them in.
    rows = std::min(rows, count() - row);
    beginRemoveRows({}, row, row + rows - 1);
    m_rows.erase(m_rows.begin() + row, m_rows.begin() + row + rows);
    endRemoveRows();
}

void ListBoxModel::clear()
{
    if (m_rows.empty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

// The row must be valid and the column not negative. The reference lasts until the row's cells
// grow or the rows move, so don't hold it across another insert, removal or sort.
ListBoxCell& ListBoxModel::cell(int row, int column)
{
    auto& cells = m_rows[size_t(row)].cells;
    if (cells.size() <= size_t(column))
        cells.resize(size_t(column) + 1);
    return cells[size_t(column)];
}

const ListBoxCell& ListBoxModel::cellAt(int row, int column) const
{
    static const ListBoxCell empty;
    const auto& cells = m_rows[size_t(row)].cells;
    return column >= 0 && size_t(column) < cells.size() ? cells[size_t(column)] : empty;
}

void ListBoxModel::rowChanged(int row)
{
    if (validRow(row))
        Q_EMIT dataChanged(index(row, 0), index(row, m_columns - 1));
}

// With depths 0, 1, 2, 1, 0, row 0 answers 4 and row 1 answers 3. A row without deeper rows
// answers the next index.
int ListBoxModel::subtreeEnd(int row) const
{
    const int depth = m_rows[size_t(row)].depth;
    int end = row + 1;
    while (end < count() && m_rows[size_t(end)].depth > depth)
        ++end;
    return end;
}

void ListBoxModel::setHeading(int column, const QString& text)
{
    if (column < 0)
        return;
    while (m_headings.size() <= column)
        m_headings << QString();
    m_headings[column] = text;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

void ListBoxModel::sortSiblings(const std::function<bool(int a, int b)>& less)
{
    if (m_rows.size() < 2)
        return;
    std::vector<ListBoxRow> sorted;
    sorted.reserve(m_rows.size());
    // `less` receives indexes into m_rows, so the rows are copied in order into `sorted` and
    // m_rows stays as it was until the sort is complete.
    sortRange(0, count(), less, sorted);
    beginResetModel();
    m_rows = std::move(sorted);
    endResetModel();
}

void ListBoxModel::sortRange(int begin, int end, const std::function<bool(int, int)>& less,
                             std::vector<ListBoxRow>& out) const
{
    // Siblings are the rows that start a block; each block is a row and the deeper rows after it.
    std::vector<std::pair<int, int>> blocks;
    for (int start = begin; start < end;) {
        const int stop = std::min(subtreeEnd(start), end);
        blocks.emplace_back(start, stop);
        start = stop;
    }
    // Stable, so siblings that compare equal keep their order.
    std::stable_sort(blocks.begin(), blocks.end(), [&](const auto& a, const auto& b) { return less(a.first, b.first); });
    for (const auto& [start, stop] : blocks) {
        out.push_back(m_rows[size_t(start)]);
        // Going down right after the row was added keeps its children below it: B, b2, b1, A
        // sorted by text becomes A, B, b1, b2.
        if (stop > start + 1)
            sortRange(start + 1, stop, less, out);
    }
}

} // namespace kx::ui
