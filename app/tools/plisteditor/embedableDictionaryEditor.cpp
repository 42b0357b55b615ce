#include "app/tools/plisteditor/embedableDictionaryEditor.h"

#include "app/core/appkit/macOSThemeColors.h"

#include "shared/kit/NSMutableDictionary.h"

#include "platform/foundation/Runtime.h"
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
    auto text = std::make_unique<kx::ui::TextArea>();
    text->setName(QStringLiteral("xmlEditor"));
    text->setFrame(0, 0, 578, 600);
    text->setLocks(true, true, true, true);
    kx::ui::TextStyle style;
    style.fontName = QStringLiteral("Menlo");
    style.fontSize = 11;
    text->setTextStyle(style);
    text->setHasBorder(false);
    text->setScrollbarVertical(true);
    text->setScrollbarHorizontal(false);
    text->setAllowSpellChecking(false);
    text->setStyled(false);
    text->setAllowTabs(true);
    text->setReadOnly(false);
    text->setVisible(false);
    mxmlEditor = addControl(std::move(text));
    mxmlEditor->TextChange.attach([this](kx::ui::Control&) { xmlEditor_TextChange(); });
    mxmlEditor->Open.attach([this](kx::ui::Control&) { xmlEditor_Open(); });

    auto list = std::make_unique<copyHackedListbox>();
    list->setName(QStringLiteral("editor"));
    list->setFrame(0, 0, 578, 600);
    list->setLocks(true, true, true, true);
    list->setColumnCount(2);
    list->setColumnWidths(QStringLiteral("*, *"));
    list->setHasHeading(true);
    list->setInitialValue(QStringLiteral("Key\tValue"));
    list->setAllowExpandableRows(true);
    list->setSelectionType(kx::ui::ListBox::SelectionType::Single);
    list->setHasBorder(false);
    list->setHasVerticalScrollbar(true);
    list->setAllowAutoHideScrollbars(true);
    list->setHasHorizontalScrollbar(false);
    list->setRowHeight(24);
    list->setVisible(false);
    meditor = addControl(std::move(list));
    // The list's own Cut, Copy and Paste: while it has the focus they come first.
    copyHackedListbox* l = meditor;
    l->menuHandlers().add(QStringLiteral("EditCopy"), [l](kx::ui::MenuItem&) { return l->_EditCopy_Action(); });
    l->menuHandlers().add(QStringLiteral("EditCut"), [l](kx::ui::MenuItem&) { return l->_EditCut_Action(); });
    l->menuHandlers().add(QStringLiteral("EditPaste"), [l](kx::ui::MenuItem&) { return l->_EditPaste_Action(); });
    meditor->CellAction.attach([this](kx::ui::ListBox&, int row, int column) { editor_CellAction(row, column); });
    meditor->CellClick.attach(
        [this](kx::ui::ListBox&, int row, int column, int x, int y) { return editor_CellClick(row, column, x, y); });
    meditor->CellKeyDown.attach([this](kx::ui::ListBox&, int row, int column, const QString& key) {
        return editor_CellKeyDown(row, column, key);
    });
    meditor->EnableMenuItems.attach([this](kx::ui::Control&) { editor_EnableMenuItems(); });
    meditor->copyToClipboard.attach([this](copyHackedListbox&) { return editor_copyToClipboard(); });
    meditor->removeSelectedRows.attach([this](copyHackedListbox&) { editor_removeSelectedRows(); });
    meditor->pasteFromClipboard.attach([this](copyHackedListbox&) { editor_pasteFromClipboard(); });
    meditor->CellBackgroundPaint.attach([this](kx::ui::ListBox& l, kx::ui::Graphics& g, int row, int column) {
        return editor_CellBackgroundPaint(l, g, row, column);
    });
    meditor->CellTextPaint.attach([this](kx::ui::ListBox& l, kx::ui::Graphics& g, int row, int column, int x, int y) {
        return editor_CellTextPaint(l, g, row, column, x, y);
    });
    meditor->ExpandRow.attach([this](kx::ui::ListBox&, int row) { editor_ExpandRow(row); });
    meditor->CollapseRow.attach([this](kx::ui::ListBox&, int row) { editor_CollapseRow(row); });
    meditor->SortColumn.attach([this](kx::ui::ListBox&, int column) { return editor_HeaderPressed(column); });
    meditor->Open.attach([this](kx::ui::Control&) { editor_Open(); });
    meditor->DoubleClick.attach([this](kx::ui::Control&) { editor_DoubleClick(); });
    meditor->CellTextChange.attach([this](kx::ui::ListBox&, int, int) { editor_CellTextChange(); });
    meditor->MouseDown.attach([this](kx::ui::Control&, int x, int y) { return editor_MouseDown(x, y); });
}

// ---- the dictionary ----

void embedableDictionaryEditor::setDictionary(std::shared_ptr<Foundation::NSDictionary> dictionary)
{
    mdictionary = std::move(dictionary);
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
