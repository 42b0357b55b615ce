// Entries on the clipboard: copied as one XML property list, removed by Cut,
// pasted into the dictionary that holds the context menu's row (else the top
// level); the Tab key from a key to its value, and the Edit menu's enabling.
#include "app/tools/plisteditor/embedableDictionaryEditor.h"

#include "shared/kit/FoundationConversions.h"
#include "shared/kit/Log.h"
#include "shared/kit/NSMutableArray.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/core/MemoryBlock.h"
#include "platform/foundation/Dictionary.h"
#include "platform/ui/interaction/Clipboard.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/menus/MenuBar.h"
#include "platform/ui/menus/MenuItem.h"

// Moves dictionary entries between the outline and the clipboard as XML property list text.
// Copying and removing both take their rows from rowsConcerned, so they act on the same entries as
// long as the selection and highlightedRow stay unchanged between the two. Each row's tag supplies
// the container and key, and the dictionaries, not the cell texts, are what gets read and changed.
// Pasting merges into one dictionary and then rebuilds the rows from the data.
void embedableDictionaryEditor::AddMenuHandlers()
{
    menuHandlers().add(QStringLiteral("EditCopy"), [this](kx::ui::MenuItem&) { return _EditCopy_Action(); });
}

bool embedableDictionaryEditor::_EditCopy_Action()
{
    return meditor->copy();
}

// A highlighted row outside the selection stands alone; otherwise the selection counts. With rows
// 2 and 3 selected, highlighting 5 gives {5}, while highlighting 3 gives {2, 3}. The result is in
// ascending order, which editor_removeSelectedRows relies on.
QList<int> embedableDictionaryEditor::rowsConcerned() const
{
    if (highlightedRow >= 0 && highlightedRow < meditor->rowCount() && !meditor->selected(int(highlightedRow)))
        return {int(highlightedRow)};
    QList<int> rows;
    for (int row = 0; row < meditor->rowCount(); ++row) {
        if (meditor->selected(row))
            rows.append(row);
    }
    return rows;
}

bool embedableDictionaryEditor::editor_copyToClipboard()
{
    const kx::ns::Ref<kx::ns::Dictionary> copied = kx::ns::Dictionary::makeMutable();
    for (int row : rowsConcerned()) {
        const RowTag tag = rowTagParts(meditor->rowTag(row));
        // Read afresh from the container; array elements are never copied.
        if (const auto dictionary = Foundation::NSDictionary::fromVariant(tag.container)) {
            const QString key = tag.locator.toString();
            // A key no longer in its dictionary yields null and is left out of the copy.
            if (kx::ns::Object* value = dictionary->objectForKey(key))
                copied->setObject(kx::ns::Ref<kx::ns::Object>(value), key);
        }
    }
    kx::ns::Ref<kx::ns::Error> error;
    const kx::MemoryBlock bytes = Foundation::NSDictionaryToString(copied.get(), Foundation::NSPropertyListXMLFormat_v1_0, error);
    if (bytes.isNull()) {
        // Nothing went onto the clipboard, so a Cut must remove nothing.
        Tarnkit::log(QStringLiteral("embedableDictionaryEditor.editor.copyToClipboard ")
                     + (error ? error->localizedDescription() : QString()));
        beep();
        return false;
    }
    kx::ui::Clipboard clipboard;
    clipboard.setText(QString::fromUtf8(bytes.toByteArray()));
    clipboard.close();
    return true;
}

void embedableDictionaryEditor::editor_removeSelectedRows()
{
    const QList<int> rows = rowsConcerned();
    bool keptElements = false;
    // Bottom up, because removing a row shifts those below it: with rows 2 and 5, taking 5 first
    // leaves index 2 valid. A child selected along with its folder also goes before the folder
    // does.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const int row = *it;
        const RowTag tag = rowTagParts(meditor->rowTag(row));
        if (Foundation::NSArray::fromVariant(tag.container)) {
            // Only what the copy took may go: an array element never reaches
            // the clipboard, so Cut leaves it where it is.
            keptElements = true;
            continue;
        }
        if (const auto dictionary = Foundation::NSMutableDictionary::fromVariant(tag.container)) {
            dictionary->remove(tag.locator.toString());
            modified.raise(*this);
        }
        // editor_ExpandRow inserts children as rows of their own from row + 1, so an open folder
        // is closed before its single row is removed.
        if (meditor->rowIsFolder(row) && meditor->expanded(row))
            meditor->setExpanded(row, false);
        meditor->RemoveRow(row);
    }
    if (keptElements)
        beep();
}

void embedableDictionaryEditor::editor_pasteFromClipboard()
{
    kx::ui::Clipboard clipboard;
    if (!clipboard.textAvailable()) {
        clipboard.close();
        return;
    }
    kx::ns::Ref<kx::ns::Error> error;
    const kx::ns::Ref<kx::ns::Object> root =
        Foundation::NSDictionaryFromString(clipboard.text(), true, Foundation::NSPropertyListXMLFormat_v1_0, error);
    // Text that does not parse as a property list ends here, with the dictionary untouched.
    if (!root) {
        clipboard.close();
        return;
    }
    // A property list's root may also be an array or a single value, which has no keys to merge.
    if (!root->isKindOfClass(kx::ns::Class::NSDictionary())) {
        Tarnkit::log(QStringLiteral("embedableDictionaryEditor.editor.pasteFromClipboard Unkown data ") + root->description());
        clipboard.close();
        return;
    }
    std::shared_ptr<Foundation::NSDictionary> target = mdictionary;
    // The target is the container of the highlighted row, not the row's own value, so pasting on a
    // folder row adds entries beside it. For an array element the target becomes null and nothing
    // is merged.
    if (highlightedRow >= 0 && highlightedRow < meditor->rowCount())
        target = Foundation::NSDictionary::fromVariant(rowTagParts(meditor->rowTag(int(highlightedRow))).container);
    if (std::dynamic_pointer_cast<Foundation::NSMutableDictionary>(target)) {
        // Straight into the native dictionary: whole values, no wrapper events.
        kx::ns::Dictionary* native = target->nativeDictionary();
        // Pasted keys replace equal ones: {A=1, B=2} merged with {B=3, C=4} gives {A=1, B=3, C=4}.
        if (const auto* pasted = dynamic_cast<const kx::ns::Dictionary*>(root.get()); native && pasted)
            native->addEntriesFromDictionary(*pasted);
    }
    // The native write bypassed the rows, so they are rebuilt; folders recorded in expandedRows
    // open again.
    updateDictionary();
    modified.raise(*this);
    clipboard.close();
}

// Returns true only when Tab has opened the Value cell for editing.
bool embedableDictionaryEditor::editor_CellKeyDown(int row, int column, const QString& key)
{
    if (key != QString(QChar(9)))
        return false;
    const RowTag tag = rowTagParts(meditor->rowTag(row));
    if (Foundation::NSArray::fromVariant(tag.container) || column == 1)
        return false;
    // The cell tag holds what captionOf chose, not the painted caption. Dates and data carry the
    // number caption there, so Tab opens them too, while folders and checkbox rows fall through.
    const QString caption = meditor->cellTag(row, 0).toString();
    if (caption.compare(kCaptionString(), Qt::CaseInsensitive) == 0
        || caption.compare(kCaptionNumber(), Qt::CaseInsensitive) == 0) {
        meditor->EditCell(row, column + 1);
        return true;
    }
    return false;
}

// Items are only switched on here; when a condition fails, an item keeps the state it had.
void embedableDictionaryEditor::editor_EnableMenuItems()
{
    kx::ui::Application* app = kx::ui::Application::instance();
    kx::ui::MenuBar* bar = app ? app->menuBar().get() : nullptr;
    if (!bar)
        return;
    if (meditor->selectedRowCount() > 0 || highlightedRow >= 0) {
        if (kx::ui::MenuItem* copy = bar->findByName(QStringLiteral("EditCopy")))
            copy->setEnabled(true);
    }
    kx::ui::Clipboard clipboard;
    if (clipboard.textAvailable()) {
        if (kx::ui::MenuItem* paste = bar->findByName(QStringLiteral("EditPaste")))
            paste->setEnabled(true);
    }
    clipboard.close();
}
