// The editor of a list box cell: a line edit over the cell's text area (a
// text area for multi-line cells). Each change the user types raises the
// list's CellTextChange; committing hands the text to the list, which
// raises CellAction; a key pressed in it raises CellKeyDown first; the view's closing of the editor raises CellLostFocus.
// Painting is the list's (ListBoxPainter), not the delegate's.
#pragma once

#include <QStyledItemDelegate>

namespace kx::ui {

class ListBox;

class ListBoxDelegate : public QStyledItemDelegate {
public:
    ListBoxDelegate(ListBox* list, QObject* parent) : QStyledItemDelegate(parent), m_list(list) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter*, const QStyleOptionViewItem&, const QModelIndex&) const override {}

protected:
    // Keys typed into an editor go to the list's CellKeyDown first.
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    ListBox* m_list;
};

} // namespace kx::ui
