/*
 * Backs a pop-up or pull-down button with the child rows of one root MenuItem. Rows, selection and
 * look are stored here and work before a widget exists; widgetCreated then pushes look and face to
 * the button. Inserting and removing rows follow one path: change the rows, move the selection,
 * refresh the face, and last raise Event_Change if the selection moved. openMenu joins that path
 * after the user's pick.
 */
#include "platform/ui/menus/PopupMenu.h"

#include "platform/ui/menus/ContextualMenu.h"
#include "platform/ui/controls/ControlFont.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/controls/PopupButton.h"
#include "platform/ui/listbox/RowIndex.h"

#include <QAction>
#include <QMenu>

namespace kx::ui {

namespace {

// A row's text is stored as given; the framework writes a shown ampersand
// as "&&" (a lone "&" shows as is), as labels and buttons do. The native
// item reads "&" as a mnemonic, so every ampersand it is given is doubled.
const char* const kGivenText = "kxPopupRowText";

// First collapses "&&" to the shown "&", then doubles each one for the native item. "A&B" and
// "A&&B" both come out as "A&&B", so the given text cannot be recovered from the result and is
// stored beside it.
QString itemText(const QString& text)
{
    QString shown = text;
    shown.replace(QLatin1String("&&"), QLatin1String("&"));
    return shown.replace(QLatin1Char('&'), QLatin1String("&&"));
}

// A native title (setRowTitle) is shown exactly as given.
QString titleText(const QString& title)
{
    // No collapsing here: "A&&B" becomes "A&&&&B" and shows both ampersands.
    QString escaped = title;
    return escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
}

// Undoes the doubling: native "A&&B" gives "A&B", the text as seen.
QString rowText(const QString& itemText)
{
    QString text = itemText;
    return text.replace(QLatin1String("&&"), QLatin1String("&"));
}

// The row's item with its text; the given text rides on the native item, so
// the row and its text cannot drift apart whatever moves the rows.
std::shared_ptr<MenuItem> makeRow(const QString& text, const kx::Variant& tag)
{
    auto item = MenuItem::create(itemText(text), tag);
    item->action()->setProperty(kGivenText, text);
    return item;
}

void setGivenText(MenuItem& item, const QString& text)
{
    item.setText(itemText(text));
    item.action()->setProperty(kGivenText, text);
}

// The text a row was given; a native title set since then reads as shown.
QString givenText(const MenuItem& item)
{
    const QVariant given = item.action()->property(kGivenText);
    // The stored text counts only while it still produces the item's present text; after a change
    // by another route the answer falls back to what is shown.
    if (given.isValid() && itemText(given.toString()) == item.Text())
        return given.toString();
    return rowText(item.Text());
}

} // namespace

PopupMenu::PopupMenu() : m_rows(MenuItem::create())
{
    setFrame(0, 0, 100, 20);
    // Rows carry help tags of their own.
    m_rows->menu()->setToolTipsVisible(true);
}

PopupMenu::~PopupMenu() = default;

QWidget* PopupMenu::createWidget(QWidget* parent)
{
    auto* made = new PopupButton(parent);
    made->onOpen = [this] { fromUser([this] { openMenu(); }); };
    return made;
}

QString PopupMenu::nativeClassName() const
{
    return QStringLiteral("NSPopUpButton");
}

void PopupMenu::widgetCreated()
{
    applyLook();
    updateFace();
}

PopupButton* PopupMenu::button() const
{
    return static_cast<PopupButton*>(widget());
}

// ---- rows ----

int PopupMenu::RowCount() const
{
    return m_rows->Count();
}

void PopupMenu::checkIndex(int index) const
{
    rows::checkIndex(index, RowCount(), QStringLiteral("pop-up menu"));
}

MenuItem& PopupMenu::row(int index) const
{
    // Rows reached through here are index-checked before the dereference; itemAtIndex instead
    // hands back the pointer, and its callers test it for null.
    checkIndex(index);
    return *m_rows->Item(index);
}

void PopupMenu::AddRow(const QString& text)
{
    InsertRow(RowCount(), text);
}

void PopupMenu::AddRow(const QString& text, const kx::Variant& tag)
{
    InsertRow(RowCount(), text, tag);
}

void PopupMenu::AddRows(const QStringList& texts)
{
    for (const QString& text : texts)
        AddRow(text);
}

void PopupMenu::AddSeparator()
{
    AddRow(QStringLiteral("-"));
}

void PopupMenu::InsertRow(int index, const QString& text, const kx::Variant& tag)
{
    // The last argument admits an index equal to RowCount(), which is what AddRow passes to
    // append.
    rows::checkIndex(index, RowCount(), QStringLiteral("pop-up menu"), true);
    m_rows->insert(index, makeRow(text, tag));
    m_lastAdded = index;
    // The selected row stays selected; its index moves with it.
    const bool moved = moveSelection(rows::selectionAfterInsert(m_selected, index));
    // moveSelection refreshes the checks only when the index changes, so the other case is settled
    // here. The event comes last, when rows, checks and face agree.
    updateChecks();
    updateFace();
    if (moved)
        Event_Change();
}

void PopupMenu::RemoveRowAt(int index)
{
    checkIndex(index);
    m_rows->remove(index);
    m_lastAdded = rows::lastAddedAfterRemove(m_lastAdded, RowCount());
    const bool moved = moveSelection(rows::selectionAfterRemove(m_selected, index));
    // Needed even if the selection stays: a pull-down shows row 0, which may be the one removed.
    updateFace();
    if (moved)
        Event_Change();
}

void PopupMenu::RemoveAllRows()
{
    // Rows go from the end, and the selection is settled once afterwards, so at most one change
    // event is raised.
    while (m_rows->Count() > 0)
        m_rows->remove(m_rows->Count() - 1);
    m_lastAdded = -1;
    const bool moved = moveSelection(-1);
    updateFace();
    if (moved)
        Event_Change();
}

QString PopupMenu::RowValueAt(int index) const
{
    return givenText(row(index));
}

void PopupMenu::setRowValueAt(int index, const QString& text)
{
    setGivenText(row(index), text);
    updateFace();
}

kx::Variant PopupMenu::RowTagAt(int index) const
{
    return row(index).Tag();
}

void PopupMenu::setRowTagAt(int index, const kx::Variant& tag)
{
    row(index).setTag(tag);
}

// ---- selection ----

bool PopupMenu::moveSelection(int index)
{
    // No event is raised here and the face is left alone; the result tells callers whether the
    // selection changed.
    if (m_selected == index)
        return false;
    m_selected = index;
    updateChecks();
    return true;
}

void PopupMenu::setSelectedRowIndex(int index)
{
    if (index != -1)
        checkIndex(index);
    if (!moveSelection(index))
        return;
    updateFace();
    Event_Change();
}

QString PopupMenu::selectedRowValue() const
{
    return m_selected >= 0 && m_selected < RowCount() ? RowValueAt(m_selected) : QString();
}

kx::Variant PopupMenu::selectedRowTag() const
{
    return m_selected >= 0 && m_selected < RowCount() ? RowTagAt(m_selected) : kx::Variant();
}

// ---- native items ----

MenuItem* PopupMenu::itemAtIndex(int index) const
{
    return m_rows->Item(index);
}

void PopupMenu::setRowTitle(int index, const QString& title)
{
    if (MenuItem* item = itemAtIndex(index)) {
        item->setText(titleText(title));
        // An invalid QVariant removes the dynamic property. Without this, a row given "A&&B" and
        // then titled "A&B" would have the same native text, "A&&B", and RowValueAt would still
        // answer the old text.
        item->action()->setProperty(kGivenText, QVariant());
        updateFace();
    }
}

void PopupMenu::setRowHelpTag(int index, const QString& text)
{
    if (MenuItem* item = itemAtIndex(index))
        item->setToolTip(text);
}

QString PopupMenu::rowHelpTag(int index) const
{
    const MenuItem* item = itemAtIndex(index);
    return item ? item->toolTip() : QString();
}

void PopupMenu::setRowImage(int index, const QIcon& image)
{
    if (MenuItem* item = itemAtIndex(index)) {
        item->setImage(image);
        updateFace();
    }
}

void PopupMenu::setRowImage(int index, const QImage& image)
{
    setRowImage(index, image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
}

QIcon PopupMenu::rowImage(int index) const
{
    const MenuItem* item = itemAtIndex(index);
    return item ? item->image() : QIcon();
}

void PopupMenu::setRowEnabled(int index, bool enabled)
{
    if (MenuItem* item = itemAtIndex(index))
        item->setEnabled(enabled);
}

bool PopupMenu::rowEnabled(int index) const
{
    const MenuItem* item = itemAtIndex(index);
    return item && item->Enabled();
}

// ---- look ----

void PopupMenu::setPullsDown(bool pullsDown)
{
    m_pullsDown = pullsDown;
    updateChecks();
    applyLook();
    updateFace();
}

void PopupMenu::setBordered(bool bordered)
{
    m_bordered = bordered;
    applyLook();
}

void PopupMenu::setShowsBorderOnlyWhileMouseInside(bool onlyInside)
{
    m_borderOnlyInside = onlyInside;
    applyLook();
}

void PopupMenu::setControlSize(int size)
{
    m_controlSize = size;
    applyLook();
}

void PopupMenu::setFontName(const QString& name)
{
    m_fontName = name;
    applyLook();
}

void PopupMenu::setFontSize(double size)
{
    m_fontSize = size;
    applyLook();
}

void PopupMenu::applyLook()
{
    const QFont font = controlFont(m_fontName, m_fontSize, m_controlSize);
    m_rows->menu()->setFont(font);
    PopupButton* face = button();
    if (!face)
        return;
    face->setFont(font);
    face->setPullsDown(m_pullsDown);
    face->setBordered(m_bordered);
    face->setBorderOnlyWhileMouseInside(m_borderOnlyInside);
}

void PopupMenu::updateChecks()
{
    // A pop-up marks its selected row; a pull-down marks none.
    for (int i = 0; i < RowCount(); ++i) {
        MenuItem* item = m_rows->Item(i);
        const bool checked = !m_pullsDown && i == m_selected;
        if (item->Checked() != checked)
            item->setChecked(checked);
    }
}

void PopupMenu::updateFace()
{
    PopupButton* face = button();
    if (!face)
        return;
    // A pull-down's face is its title row whatever is selected. A missing item, as with no
    // selection (-1), or a separator leaves the face blank.
    const int shown = m_pullsDown ? 0 : m_selected;
    if (MenuItem* item = itemAtIndex(shown); item && !item->isSeparator())
        face->setFace(rowText(item->Text()), item->image());
    else
        face->setFace(QString(), QIcon());
}

// ---- the user's pick ----

void PopupMenu::openMenu()
{
    // A pull-down with one row has only its title and nothing to choose.
    if (RowCount() == 0 || (m_pullsDown && RowCount() < 2))
        return;
    // This control may be destroyed while the menu is open. The local reference keeps the rows
    // alive, so the restoring steps after popUp use locals and not members until alive is checked.
    std::weak_ptr<Control> alive = guard();
    std::shared_ptr<MenuItem> rows = m_rows;
    // What the menu offers now: automatic enabling offers every row.
    for (int i = 0; i < RowCount(); ++i) {
        MenuItem* item = rows->Item(i);
        // Only the native action is changed here; Enabled() keeps the row's own setting, from
        // which the action is restored after popUp.
        item->action()->setEnabled(m_autoenables || item->Enabled());
    }
    // A pull-down's row 0 is its title, not a choice.
    MenuItem* title = m_pullsDown ? rows->Item(0) : nullptr;
    const bool titleVisible = title && title->Visible();
    if (title)
        title->setVisible(false);
    QWidget* view = widget();
    const QPoint at = m_pullsDown ? QPoint(0, view ? view->height() : 0) : QPoint(0, 0);
    // A pull-down opens under the button and passes no row; a pop-up opens at the button's origin
    // and passes its selected row.
    MenuItem* chosen = ContextualMenu::popUp(*rows, view, at, m_pullsDown ? -1 : m_selected);
    if (title)
        title->setVisible(titleVisible);
    for (int i = 0; i < rows->Count(); ++i)
        rows->Item(i)->action()->setEnabled(rows->Item(i)->Enabled());
    if (!chosen || alive.expired())
        return;
    // The chosen row may have been removed while the menu was open; it then has no index and the
    // pick is dropped.
    const int picked = rows->indexOf(chosen);
    if (picked < 0)
        return;
    const bool moved = moveSelection(picked);
    updateFace();
    // A pull-down reports every pick; a pop-up only a new row.
    if (moved || m_pullsDown)
        Event_Change();
}

void PopupMenu::copyDesignFrom(const Control& other)
{
    Control::copyDesignFrom(other);
    const auto* popup = dynamic_cast<const PopupMenu*>(&other);
    if (!popup)
        return;
    // RowValueAt hands over the text as given, so a row "A&&B" arrives unchanged. Rows are
    // appended, so the copied selection index fits when this menu starts empty.
    for (int i = 0; i < popup->RowCount(); ++i)
        AddRow(popup->RowValueAt(i), popup->RowTagAt(i));
    // Assigned directly and not through the setter, so copying the selection raises no change
    // event; updateChecks below then marks the row from m_selected and m_pullsDown together.
    m_selected = popup->m_selected;
    m_autoenables = popup->m_autoenables;
    m_pullsDown = popup->m_pullsDown;
    m_bordered = popup->m_bordered;
    m_borderOnlyInside = popup->m_borderOnlyInside;
    m_bezelStyle = popup->m_bezelStyle;
    m_controlSize = popup->m_controlSize;
    m_fontName = popup->m_fontName;
    m_fontSize = popup->m_fontSize;
    updateChecks();
}

} // namespace kx::ui
