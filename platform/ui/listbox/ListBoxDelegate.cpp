/*
 * Opens, fills, places and commits the editor that appears over a cell, and tells the list what
 * happens in it. createEditor picks the widget by the cell's type, and setEditorData fills it once
 * and marks it with the kxLoaded property, which gates later fills and the text area's change
 * reports. setModelData writes nothing to the model: it hands the text to the list's editEnded.
 * Typing, committing and key presses reach the list through Application::atBoundary.
 */
#include "platform/ui/listbox/ListBoxDelegate.h"

#include "platform/ui/controls/ControlFont.h"

#include "platform/ui/kernel/Application.h"
#include "platform/ui/kernel/KeyText.h"
#include "platform/ui/listbox/ListBox.h"
#include "platform/ui/listbox/ListBoxView.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace kx::ui {

QWidget* ListBoxDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    ListBox* list = m_list;
    if (list->cellType(index.row(), index.column()) == ListBoxCellType::TextArea) {
        auto* editor = new QPlainTextEdit(parent);
        editor->setFrameShape(QFrame::NoFrame);
        editor->setFont(frameworkFont(list->textFont(), list->textSize()));
        // textChanged also fires when code sets the text, so the first fill by setEditorData
        // raises it too. That fill runs before kxLoaded is set and so goes unreported.
        connect(editor, &QPlainTextEdit::textChanged, editor, [list, editor] {
            if (editor->property("kxLoaded").toBool())
                Application::atBoundary([&] { list->editTextChanged(editor->toPlainText()); });
        });
        return editor;
    }
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setFont(frameworkFont(list->textFont(), list->textSize()));
    // textEdited: the user's changes only, not the text the editor starts with.
    connect(editor, &QLineEdit::textEdited, editor, [list](const QString& text) {
        Application::atBoundary([&] { list->editTextChanged(text); });
    });
    return editor;
}

void ListBoxDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // Only once: the table calls this again whenever the row's data changes
    // (code setting another cell of the row), which must not undo what the
    // user has typed so far.
    if (editor->property("kxLoaded").toBool())
        return;
    const QString text = m_list->model().cellAt(index.row(), index.column()).text;
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setText(text);
    else if (auto* area = qobject_cast<QPlainTextEdit*>(editor))
        area->setPlainText(text);
    // Set after the text is in: set earlier, the text area's starting text would be reported as
    // the user's typing.
    editor->setProperty("kxLoaded", true);
}

void ListBoxDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const
{
    QString text;
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        text = line->text();
    else if (auto* area = qobject_cast<QPlainTextEdit*>(editor))
        text = area->toPlainText();
    ListBox* list = m_list;
    // True marks a commit and carries the text; the view's closeEditor calls the same method with
    // false and an empty string.
    Application::atBoundary([&] { list->editEnded(true, text); });
}

void ListBoxDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    auto* view = m_list->view();
    if (!view) {
        editor->setGeometry(option.rect);
        return;
    }
    // Over the cell's text, past indentation, triangle, check box and picture.
    const QRect cell = m_list->cellRect(index.row(), index.column()).translated(-view->viewportOffset());
    const auto parts = view->painter().layout(index.row(), index.column(), cell.size());
    // The editor starts 2 points left of the text. A row of depth 1 without triangle, box, picture
    // or offsets has textX 16 + 4 = 20, so the inset is 18.
    const int inset = std::max(0, parts.textX - 2);
    editor->setGeometry(cell.adjusted(inset, 0, 0, 0));
}

bool ListBoxDelegate::eventFilter(QObject* object, QEvent* event)
{
    ListBox* list = m_list;
    if (event->type() == QEvent::KeyPress && list && list->editingRow() >= 0) {
        const int row = list->editingRow(), column = list->editingColumn();
        const QString key = keyText(*static_cast<QKeyEvent*>(event));
        bool consumed = false;
        Application::atBoundary([&] { consumed = list->Event_CellKeyDown(row, column, key); });
        // Answering true keeps the key from the editor and from the base filter, so a consumed
        // Return does not commit.
        if (consumed)
            return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace kx::ui
