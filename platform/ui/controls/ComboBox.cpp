/*
 * Keeps the rows, the text and the selected index in the control and mirrors them in an editable
 * QComboBox. Text and selection are separate: typing changes the text and leaves the selection
 * alone, while picking a row changes both. Changes from code update the fields first, then the
 * widget inside updateWidget, and raise events last, so handlers see a settled state. Input from
 * the widget arrives through fromUser and ends in userText or userPicked. Where one action changes
 * both, TextChange comes before Change.
 */
#include "platform/ui/controls/ComboBox.h"

#include "platform/ui/controls/ControlFont.h"
#include "platform/ui/listbox/RowIndex.h"

#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>

namespace kx::ui {

ComboBox::ComboBox()
{
    setFrame(0, 0, 120, 22);
}

QWidget* ComboBox::createWidget(QWidget* parent)
{
    auto* made = new QComboBox(parent);
    made->setEditable(true);
    // Without this, Enter on typed text would add an item to the widget that m_rows does not have,
    // and the indexes of the two would drift apart.
    made->setInsertPolicy(QComboBox::NoInsert);
    made->setMaxVisibleItems(12);
    QObject::connect(made->lineEdit(), &QLineEdit::textChanged, made, [this](const QString& text) {
        fromUser([this, text] { userText(text); });
    });
    QObject::connect(made, &QComboBox::currentIndexChanged, made, [this](int index) {
        fromUser([this, index] { userPicked(index); });
    });
    return made;
}

QString ComboBox::nativeClassName() const
{
    return QStringLiteral("NSComboBox");
}

QComboBox* ComboBox::box() const
{
    return static_cast<QComboBox*>(widget());
}

void ComboBox::widgetCreated()
{
    applyDesign();
}

void ComboBox::applyDesign()
{
    QComboBox* combo = box();
    if (!combo)
        return;
    updateWidget([&] {
        combo->setFont(controlFont(m_fontName, m_fontSize));
        syncRows();
        combo->lineEdit()->setPlaceholderText(m_hint);
        // An editable QComboBox brings a completer of its own, so it is taken away first; with
        // auto-completion off, none remains.
        combo->setCompleter(nullptr);
        if (m_autoComplete) {
            auto* completer = new QCompleter(combo->model(), combo);
            completer->setCompletionMode(QCompleter::InlineCompletion);
            completer->setCaseSensitivity(Qt::CaseInsensitive);
            combo->setCompleter(completer);
        }
    });
}

void ComboBox::syncRows()
{
    QComboBox* combo = box();
    if (!combo)
        return;
    updateWidget([&] {
        // The order matters: clear() drops the current index and the text, and setCurrentIndex
        // writes the row's text into the line edit. Setting m_text last keeps typed text: with row
        // "Red" selected and "Re" typed, the edit shows "Re" again.
        combo->clear();
        for (const Row& row : m_rows)
            combo->addItem(row.text);
        combo->setCurrentIndex(m_selected);
        combo->setEditText(m_text);
    });
}

// ---- text ----

void ComboBox::setText(const QString& text)
{
    if (!changeValue(m_text, text))
        return;
    if (QComboBox* combo = box())
        updateWidget([&] { combo->setEditText(text); });
    Event_TextChange();
}

void ComboBox::setHint(const QString& hint)
{
    m_hint = hint;
    if (QComboBox* combo = box())
        combo->lineEdit()->setPlaceholderText(hint);
}

void ComboBox::setAllowAutoComplete(bool allow)
{
    m_autoComplete = allow;
    applyDesign();
}

void ComboBox::setFontName(const QString& name)
{
    m_fontName = name;
    applyDesign();
}

void ComboBox::setFontSize(double size)
{
    m_fontSize = size;
    applyDesign();
}

void ComboBox::userText(const QString& text)
{
    if (changeValue(m_text, text))
        Event_TextChange();
}

void ComboBox::userPicked(int index)
{
    // The text of the row came first, through the line edit.
    if (QComboBox* combo = box(); combo && changeValue(m_text, combo->currentText()))
        Event_TextChange();
    if (moveSelection(index))
        Event_Change();
}

// ---- rows ----

void ComboBox::checkIndex(int index) const
{
    rows::checkIndex(index, RowCount(), QStringLiteral("combo box"));
}

void ComboBox::AddRow(const QString& text, const kx::Variant& tag)
{
    InsertRow(RowCount(), text, tag);
}

void ComboBox::AddRows(const QStringList& texts)
{
    for (const QString& text : texts)
        AddRow(text);
}

void ComboBox::InsertRow(int index, const QString& text, const kx::Variant& tag)
{
    // The last argument is needed for appending: AddRow passes RowCount(), one past the last row.
    rows::checkIndex(index, RowCount(), QStringLiteral("combo box"), true);
    m_rows.insert(m_rows.begin() + index, Row{text, tag});
    m_lastAdded = index;
    const bool moved = moveSelection(rows::selectionAfterInsert(m_selected, index));
    if (QComboBox* combo = box())
        updateWidget([&] {
            // Qt makes the first item put into an empty box current and changes the edit text with
            // it, so the index and text are both set again from the fields.
            combo->insertItem(index, text);
            combo->setCurrentIndex(m_selected);
            combo->setEditText(m_text);
        });
    if (moved)
        Event_Change();
}

void ComboBox::RemoveRowAt(int index)
{
    checkIndex(index);
    m_rows.erase(m_rows.begin() + index);
    // RowCount() is already the count after the removal here, while the selection below is worked
    // out from the old index and the removed one.
    m_lastAdded = rows::lastAddedAfterRemove(m_lastAdded, RowCount());
    const bool moved = moveSelection(rows::selectionAfterRemove(m_selected, index));
    if (QComboBox* combo = box())
        updateWidget([&] {
            combo->removeItem(index);
            combo->setCurrentIndex(m_selected);
            combo->setEditText(m_text);
        });
    if (moved)
        Event_Change();
}

void ComboBox::RemoveAllRows()
{
    m_rows.clear();
    m_lastAdded = -1;
    const bool moved = moveSelection(-1);
    // syncRows writes m_text back, so the text survives the removal of all rows and no TextChange
    // is raised.
    syncRows();
    if (moved)
        Event_Change();
}

QString ComboBox::RowValueAt(int index) const
{
    checkIndex(index);
    return m_rows[size_t(index)].text;
}

kx::Variant ComboBox::RowTagAt(int index) const
{
    checkIndex(index);
    return m_rows[size_t(index)].tag;
}

void ComboBox::setRowTagAt(int index, const kx::Variant& tag)
{
    checkIndex(index);
    m_rows[size_t(index)].tag = tag;
}

// ---- selection ----

bool ComboBox::moveSelection(int index)
{
    // Only stores the index and tells whether it moved; the callers update the widget and raise
    // Change when they are ready.
    if (m_selected == index)
        return false;
    m_selected = index;
    return true;
}

void ComboBox::setSelectedRowIndex(int index)
{
    // -1 stands for no selection and skips the range check.
    if (index != -1)
        checkIndex(index);
    if (!moveSelection(index))
        return;
    // Clearing the selection with -1 leaves the text as it is. Selecting a row whose text is
    // already shown raises Change but no TextChange.
    const bool textChanged = index >= 0 && changeValue(m_text, m_rows[size_t(index)].text);
    if (QComboBox* combo = box())
        updateWidget([&] {
            combo->setCurrentIndex(index);
            combo->setEditText(m_text);
        });
    if (textChanged)
        Event_TextChange();
    Event_Change();
}

QString ComboBox::selectedRowValue() const
{
    // With nothing selected the result is an empty string, the same as for a selected row with
    // empty text; the index tells them apart.
    return m_selected >= 0 && m_selected < RowCount() ? m_rows[size_t(m_selected)].text : QString();
}

void ComboBox::copyDesignFrom(const Control& other)
{
    Control::copyDesignFrom(other);
    const auto* combo = dynamic_cast<const ComboBox*>(&other);
    if (!combo)
        return;
    // The fields are assigned without events and without touching a widget; applyDesign shows them
    // when one is created.
    m_rows = combo->m_rows;
    m_text = combo->m_text;
    m_hint = combo->m_hint;
    m_autoComplete = combo->m_autoComplete;
    m_selected = combo->m_selected;
    m_fontName = combo->m_fontName;
    m_fontSize = combo->m_fontSize;
}

} // namespace kx::ui
