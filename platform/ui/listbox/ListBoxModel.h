// The list box's rows: a flat list of the visible rows, counted from 0, each
// with a depth. A folder row's children are rows like any other and exist
// only while the folder is expanded; the owner adds them when asked and
// collapsing removes them. The model keeps cells, row tags, pictures and the
// selection; it knows nothing of drawing.
#pragma once

#include "platform/core/Variant.h"

#include <QAbstractTableModel>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace kx::ui {

class Picture;

// How a cell shows and edits its value; Default follows the column's type.
enum class ListBoxCellType { Default = 0, Normal = 1, CheckBox = 2, TextField = 3, TextArea = 4 };
enum class ListBoxCheckState { Unchecked = 0, Checked = 1, Indeterminate = 2 };

struct ListBoxCell {
    QString text;
    kx::Variant tag;
    ListBoxCellType type = ListBoxCellType::Default;
    ListBoxCheckState check = ListBoxCheckState::Unchecked;
    QString helpTag;
    int alignmentOffset = 0;
};

struct ListBoxRow {
    std::vector<ListBoxCell> cells;
    kx::Variant tag;
    std::shared_ptr<Picture> picture;
    int depth = 0;
    bool folder = false;
    bool expanded = false;
    bool selected = false;
};

class ListBoxModel : public QAbstractTableModel {
public:
    explicit ListBoxModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Every cell may be edited by code (EditCell); the list decides when the user may.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    int count() const { return int(m_rows.size()); }
    int columns() const { return m_columns; }
    // At least one column; cells of rows keep their text beyond it.
    void setColumns(int columns);
    bool validRow(int row) const { return row >= 0 && row < count(); }
    bool validCell(int row, int column) const { return validRow(row) && column >= 0; }

    // Inserts at `at` (clamped to 0 … count) and answers the row's index.
    int insert(int at, ListBoxRow row);
    // Inserts the rows together at `at` (clamped) and answers the first one's index.
    int insert(int at, std::vector<ListBoxRow> rows);
    void remove(int row, int rows = 1);
    void clear();

    const ListBoxRow& row(int row) const { return m_rows[size_t(row)]; }
    ListBoxRow& row(int row) { return m_rows[size_t(row)]; }
    // The cell, made (with the cells before it) when the row has none there yet.
    ListBoxCell& cell(int row, int column);
    // A cell that is not there reads as an empty default one.
    const ListBoxCell& cellAt(int row, int column) const;
    // Tells the views a row's cells changed.
    void rowChanged(int row);

    // The first row after the rows deeper than `row` that follow it.
    int subtreeEnd(int row) const;

    // Headings and the texts Copy would use.
    QStringList headings() const { return m_headings; }
    void setHeading(int column, const QString& text);

    // Sorts the rows of each level among their siblings, each row keeping
    // its deeper rows below it. `less` compares two rows by index.
    void sortSiblings(const std::function<bool(int a, int b)>& less);

private:
    void sortRange(int begin, int end, const std::function<bool(int, int)>& less, std::vector<ListBoxRow>& out) const;

    std::vector<ListBoxRow> m_rows;
    QStringList m_headings;
    int m_columns = 1;
};

} // namespace kx::ui
