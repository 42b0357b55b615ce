// A pop-up menu control: rows with a text and a tag ("-" makes a separator
// row), one selected row shown on its face, and a menu of the rows the user
// picks from. Its native view is a pop-up button ("NSPopUpButton"); the
// native item of row i is a MenuItem (itemAtIndex), so a row's title, font,
// colour, tooltip, image and enabled state are set on that item.
//
// Change is raised when the selected row index changes, by the user or by
// code (also when rows added or removed move it). As a pull-down (pullsDown)
// the face always shows row 0, which the menu leaves out, and every pick is
// reported, the same row again included: the selected row index becomes the
// picked row and Change is raised each time.
//
// With automatic enabling on (the default) the menu offers every row whatever
// its enabled state; turned off, rows keep the state they are given.
#pragma once

#include "platform/core/Variant.h"
#include "platform/ui/controls/Control.h"

#include <QIcon>
#include <QImage>
#include <QStringList>

#include <memory>

namespace kx::ui {

class MenuItem;
class PopupButton;

class PopupMenu : public Control {
public:
    PopupMenu();
    ~PopupMenu() override;

    Event<void(Control&)> Change{this, "Change"};
    virtual void Event_Change() { Change.raise(*this); }

    // ---- rows ----
    void AddRow(const QString& text);
    void AddRow(const QString& text, const kx::Variant& tag);
    void AddRows(const QStringList& texts);
    void AddSeparator();
    // index 0 … RowCount(); the rows from there on move down.
    void InsertRow(int index, const QString& text, const kx::Variant& tag = {});
    void RemoveRowAt(int index);
    void RemoveRow(int index) { RemoveRowAt(index); }
    void RemoveAllRows();
    void DeleteAllRows() { RemoveAllRows(); }
    int RowCount() const;
    int ListCount() const { return RowCount(); }
    // The row most recently added or inserted, -1 when none.
    int LastAddedRowIndex() const { return m_lastAdded; }
    // A row's text; an index outside the rows throws OutOfBoundsException.
    QString RowValueAt(int index) const;
    QString List(int index) const { return RowValueAt(index); }
    void setRowValueAt(int index, const QString& text);
    kx::Variant RowTagAt(int index) const;
    void setRowTagAt(int index, const kx::Variant& tag);
    kx::Variant RowTag(int index) const { return RowTagAt(index); }

    // ---- selection ----
    // -1 for none; a value outside -1 … RowCount() − 1 throws OutOfBoundsException.
    int selectedRowIndex() const { return m_selected; }
    void setSelectedRowIndex(int index);
    int listIndex() const { return m_selected; }
    void setListIndex(int index) { setSelectedRowIndex(index); }
    // The selected row's text, empty when none is selected.
    QString selectedRowValue() const;
    QString text() const { return selectedRowValue(); }
    kx::Variant selectedRowTag() const;

    // ---- the native menu ----
    // The row's native item, nullptr for an index outside the rows.
    MenuItem* itemAtIndex(int index) const;
    // The item whose children are the rows; its menu is the native menu.
    MenuItem& menuRoot() const { return *m_rows; }
    // Row helpers on the native items; an index outside the rows changes nothing.
    void setRowTitle(int index, const QString& title);
    void setRowHelpTag(int index, const QString& text);
    QString rowHelpTag(int index) const;
    void setRowImage(int index, const QIcon& image);
    void setRowImage(int index, const QImage& image);
    QIcon rowImage(int index) const;
    void setRowEnabled(int index, bool enabled);
    bool rowEnabled(int index) const;
    bool autoenablesItems() const { return m_autoenables; }
    void setAutoenablesItems(bool on) { m_autoenables = on; }

    // ---- look ----
    bool pullsDown() const { return m_pullsDown; }
    void setPullsDown(bool pullsDown);
    bool bordered() const { return m_bordered; }
    void setBordered(bool bordered);
    bool showsBorderOnlyWhileMouseInside() const { return m_borderOnlyInside; }
    void setShowsBorderOnlyWhileMouseInside(bool onlyInside);
    // The native bezel style number (kept; every style draws the same here).
    int bezelStyle() const { return m_bezelStyle; }
    void setBezelStyle(int style) { m_bezelStyle = style; }
    // 0 regular, 1 small, 2 mini: the text size when the font has none.
    int controlSize() const { return m_controlSize; }
    void setControlSize(int size);
    // "System", "SmallSystem", "MiniSystem" or a family (see ControlFont.h).
    QString fontName() const { return m_fontName; }
    void setFontName(const QString& name);
    double fontSize() const { return m_fontSize; }
    void setFontSize(double size);

    // Shows the menu as a press of the button does and handles the pick.
    void openMenu();

protected:
    QWidget* createWidget(QWidget* parent) override;
    QString nativeClassName() const override;
    void widgetCreated() override;
    std::unique_ptr<Control> makeEmpty() const override { return std::make_unique<PopupMenu>(); }
    void copyDesignFrom(const Control& other) override;

private:
    PopupButton* button() const;
    MenuItem& row(int index) const;
    void checkIndex(int index) const;
    void updateFace();
    void updateChecks();
    void applyLook();
    // Stores a new selection without raising anything; true when it changed.
    bool moveSelection(int index);

    std::shared_ptr<MenuItem> m_rows;
    int m_selected = -1;
    int m_lastAdded = -1;
    bool m_autoenables = true;
    bool m_pullsDown = false;
    bool m_bordered = true;
    bool m_borderOnlyInside = false;
    int m_bezelStyle = 0;
    int m_controlSize = 0;
    QString m_fontName = QStringLiteral("System");
    double m_fontSize = 0;
};

} // namespace kx::ui
