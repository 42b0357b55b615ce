#include "app/tools/plisteditor/embedableDictionaryEditor.h"

#include "app/core/appkit/macOSThemeColors.h"

#include "shared/kit/NSMutableDictionary.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/controls/ControlTable.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/kernel/NativeMessages.h"
#include "platform/ui/menus/MenuItem.h"

#include <QApplication>

embedableDictionaryEditor::embedableDictionaryEditor()
{
    Paint.seal();
    setFrame(0, 0, 578, 600);
    setLocks(true, true, false, false);
    setTransparent(true);
    setUseFocusRing(false);
    setHasBackgroundColor(false);
    createControls();
    AddMenuHandlers();
    highlightedRow = -1;
}

embedableDictionaryEditor::~embedableDictionaryEditor() = default;

void embedableDictionaryEditor::createControls()
{
    using E = embedableDictionaryEditor;
    using kx::ui::Control;
    using kx::ui::table::as;
    using kx::ui::table::make;
    using kx::ui::table::set;
    // The XML text and the key/value list lie over each other; one shows.
    const kx::ui::table::Rows<E> rows = {
        {.name = "xmlEditor", .left = 0, .top = 0, .width = 578, .height = 600, .lockRight = true, .lockBottom = true,
         .visible = false,
         .make = make<kx::ui::TextArea>(),
         .settings = set<kx::ui::TextArea>([](kx::ui::TextArea& text) {
             kx::ui::TextStyle style;
             style.fontName = QStringLiteral("Menlo");
             style.fontSize = 11;
             text.setTextStyle(style);
             text.setHasBorder(false);
             text.setScrollbarVertical(true);
             text.setScrollbarHorizontal(false);
             text.setAllowSpellChecking(false);
             text.setStyled(false);
             text.setAllowTabs(true);
             text.setReadOnly(false);
         }),
         .handlers = [](E& e, Control& c) {
             e.mxmlEditor = &as<kx::ui::TextArea>(c);
             e.mxmlEditor->TextChange.attach([&e](Control&) { e.xmlEditor_TextChange(); });
             e.mxmlEditor->Open.attach([&e](Control&) { e.xmlEditor_Open(); });
         }},
        {.name = "editor", .left = 0, .top = 0, .width = 578, .height = 600, .lockRight = true, .lockBottom = true,
         .visible = false,
         .make = make<copyHackedListbox>(),
         .settings = set<copyHackedListbox>([](copyHackedListbox& list) {
             list.setColumnCount(2);
             list.setColumnWidths(QStringLiteral("*, *"));
             list.setHasHeading(true);
             list.setInitialValue(QStringLiteral("Key\tValue"));
             list.setAllowExpandableRows(true);
             list.setSelectionType(kx::ui::ListBox::SelectionType::Single);
             list.setHasBorder(false);
             list.setHasVerticalScrollbar(true);
             list.setAllowAutoHideScrollbars(true);
             list.setHasHorizontalScrollbar(false);
             list.setRowHeight(24);
         }),
         .handlers = [](E& e, Control& c) {
             e.meditor = &as<copyHackedListbox>(c);
             // The list's own Cut, Copy and Paste: while it has the focus they come first.
             copyHackedListbox* l = e.meditor;
             l->menuHandlers().add(QStringLiteral("EditCopy"), [l](kx::ui::MenuItem&) { return l->_EditCopy_Action(); });
             l->menuHandlers().add(QStringLiteral("EditCut"), [l](kx::ui::MenuItem&) { return l->_EditCut_Action(); });
             l->menuHandlers().add(QStringLiteral("EditPaste"), [l](kx::ui::MenuItem&) { return l->_EditPaste_Action(); });
             e.meditor->CellAction.attach([&e](kx::ui::ListBox&, int row, int column) { e.editor_CellAction(row, column); });
             e.meditor->CellClick.attach(
                 [&e](kx::ui::ListBox&, int row, int column, int x, int y) { return e.editor_CellClick(row, column, x, y); });
             e.meditor->CellKeyDown.attach([&e](kx::ui::ListBox&, int row, int column, const QString& key) {
                 return e.editor_CellKeyDown(row, column, key);
             });
             e.meditor->EnableMenuItems.attach([&e](kx::ui::Control&) { e.editor_EnableMenuItems(); });
             e.meditor->copyToClipboard.attach([&e](copyHackedListbox&) { return e.editor_copyToClipboard(); });
             e.meditor->removeSelectedRows.attach([&e](copyHackedListbox&) { e.editor_removeSelectedRows(); });
             e.meditor->pasteFromClipboard.attach([&e](copyHackedListbox&) { e.editor_pasteFromClipboard(); });
             e.meditor->CellBackgroundPaint.attach([&e](kx::ui::ListBox& l, kx::ui::Graphics& g, int row, int column) {
                 return e.editor_CellBackgroundPaint(l, g, row, column);
             });
             e.meditor->CellTextPaint.attach([&e](kx::ui::ListBox& l, kx::ui::Graphics& g, int row, int column, int x, int y) {
                 return e.editor_CellTextPaint(l, g, row, column, x, y);
             });
             e.meditor->ExpandRow.attach([&e](kx::ui::ListBox&, int row) { e.editor_ExpandRow(row); });
             e.meditor->CollapseRow.attach([&e](kx::ui::ListBox&, int row) { e.editor_CollapseRow(row); });
             e.meditor->SortColumn.attach([&e](kx::ui::ListBox&, int column) { return e.editor_HeaderPressed(column); });
             e.meditor->Open.attach([&e](kx::ui::Control&) { e.editor_Open(); });
             e.meditor->DoubleClick.attach([&e](kx::ui::Control&) { e.editor_DoubleClick(); });
             e.meditor->CellTextChange.attach([&e](kx::ui::ListBox&, int, int) { e.editor_CellTextChange(); });
             e.meditor->CellGotFocus.attach([&e](kx::ui::ListBox&, int row, int column) { e.editor_CellGotFocus(row, column); });
             e.meditor->CellLostFocus.attach([&e](kx::ui::ListBox&, int row, int column) { e.editor_CellLostFocus(row, column); });
             e.meditor->MouseDown.attach([&e](kx::ui::Control&, int x, int y) { return e.editor_MouseDown(x, y); });
         }},
    };
    kx::ui::table::Builder<E>(*this, "embedableDictionaryEditor").buildAll(rows);
}

// ---- the dictionary ----

void embedableDictionaryEditor::setDictionary(std::shared_ptr<Foundation::NSDictionary> dictionary)
{
    mdictionary = std::move(dictionary);
    newNumbers.clear();
    mmutable = std::dynamic_pointer_cast<Foundation::NSMutableDictionary>(mdictionary) != nullptr;
    updateDictionary();
    mxmlEditor->setReadOnly(!mmutable);
    meditor->setVisible(true);
    dictionarySet.raise(*this);
}

// ---- handlers of the editor itself and of the text area ----

void embedableDictionaryEditor::Event_Open()
{
    expandedRows = kx::Dictionary();
    ContainerControl::Event_Open();
}

void embedableDictionaryEditor::Event_Paint(kx::ui::PaintContext&, const QList<QRect>&)
{
    if (macOSThemeColors::needsUpdating)
        macOSThemeColors::updateColors();
}

void embedableDictionaryEditor::xmlEditor_TextChange()
{
    if (updating)
        return;
    cellEdited = true;
    modified.raise(*this);
}

// Typed or pasted XML must reach the parser as it was written: no typing aid
// may change it, and no picture may enter it.
void embedableDictionaryEditor::xmlEditor_Open()
{
    const kx::ns::Handle textView =
        kx::ns::handleFromValue(kx::ui::sendNative(mxmlEditor->handle(), "documentView"));
    for (const char* selector : {"setImportsGraphics:", "setAutomaticLinkDetectionEnabled:",
                                 "setAutomaticQuoteSubstitutionEnabled:", "setSmartInsertDeleteEnabled:",
                                 "setAutomaticDashSubstitutionEnabled:", "setAutomaticTextReplacementEnabled:"})
        kx::ui::sendNative(textView, selector, {false});
}

void embedableDictionaryEditor::beep()
{
    ++beeps;
    QApplication::beep();
}
