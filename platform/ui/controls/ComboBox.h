// An editable combo box: a text the user types or picks from a list of rows
// (each with a text and a tag), with optional completion of what is typed
// from the rows. Its native view is "NSComboBox".
//
// TextChange (also TextChanged) is raised whenever the text changes, Change
// whenever the selected row index changes, by the user or by code. Picking a
// row sets the text first, so TextChange comes before Change. Typing leaves
// the selected row index as it is.
#pragma once

#include "platform/core/Variant.h"
#include "platform/ui/controls/Control.h"

#include <QStringList>

#include <vector>

class QComboBox;

namespace kx::ui {

class ComboBox : public Control {
public:
    ComboBox();

    Event<void(Control&)> Change{this, "Change"};
    Event<void(Control&)> TextChange{this, "TextChange"};
    virtual void Event_Change() { Change.raise(*this); }
    virtual void Event_TextChange() { TextChange.raise(*this); }

    // ---- text ----
    QString text() const { return m_text; }
    void setText(const QString& text);
    // The grey hint shown while the text is empty.
    QString hint() const { return m_hint; }
    void setHint(const QString& hint);
    // Completes what the user types from the rows (case ignored).
    bool allowAutoComplete() const { return m_autoComplete; }
    void setAllowAutoComplete(bool allow);

    // ---- rows ----
    void AddRow(const QString& text, const kx::Variant& tag = {});
    void AddRows(const QStringList& texts);
    void InsertRow(int index, const QString& text, const kx::Variant& tag = {});
    void RemoveRowAt(int index);
    void RemoveRow(int index) { RemoveRowAt(index); }
    void RemoveAllRows();
    void DeleteAllRows() { RemoveAllRows(); }
    int RowCount() const { return int(m_rows.size()); }
    int ListCount() const { return RowCount(); }
    int LastAddedRowIndex() const { return m_lastAdded; }
    // An index outside the rows throws OutOfBoundsException.
    QString RowValueAt(int index) const;
    QString List(int index) const { return RowValueAt(index); }
    kx::Variant RowTagAt(int index) const;
    void setRowTagAt(int index, const kx::Variant& tag);

    // ---- selection ----
    // -1 for none; setting a row also sets the text to the row's.
    int selectedRowIndex() const { return m_selected; }
    void setSelectedRowIndex(int index);
    int listIndex() const { return m_selected; }
    void setListIndex(int index) { setSelectedRowIndex(index); }
    QString selectedRowValue() const;

    QString fontName() const { return m_fontName; }
    void setFontName(const QString& name);
    double fontSize() const { return m_fontSize; }
    void setFontSize(double size);

protected:
    QWidget* createWidget(QWidget* parent) override;
    QString nativeClassName() const override;
    void widgetCreated() override;
    std::unique_ptr<Control> makeEmpty() const override { return std::make_unique<ComboBox>(); }
    void copyDesignFrom(const Control& other) override;

private:
    struct Row {
        QString text;
        kx::Variant tag;
    };
    QComboBox* box() const;
    void checkIndex(int index) const;
    void syncRows();
    void applyDesign();
    void userText(const QString& text);
    void userPicked(int index);
    // Moves the selection without raising; true when it changed.
    bool moveSelection(int index);

    std::vector<Row> m_rows;
    QString m_text;
    QString m_hint;
    bool m_autoComplete = false;
    int m_selected = -1;
    int m_lastAdded = -1;
    QString m_fontName = QStringLiteral("System");
    double m_fontSize = 0;
};

} // namespace kx::ui
