#include "app/pages/rows/NSArrayStringListForAqua.h"

#include "app/controls/chrome/TWConfirmDeletePopover.h"
#include "app/core/kit/AnimationPreferences.h"
#include "app/core/kit/SaveChangesPrompt.h"

#include "shared/bridge/OSObject.h"
#include "shared/kit/FoundationConversions.h"
#include "shared/kit/Log.h"
#include "shared/kit/NSMutableArray.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/RadoValue.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/String.h"
#include "platform/ui/interaction/Clipboard.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/listbox/ListBoxView.h"
#include "platform/ui/menus/MenuItem.h"

#include <QLineEdit>
#include <QWidget>

namespace {

using Foundation::NSMutableArray;
using Foundation::OSObject;

// What the log calls a value found where the array belongs.
QString kindOf(const kx::ns::Object* object)
{
    namespace ns = kx::ns;
    if (!object)
        return QStringLiteral("nothing");
    if (object->isKindOfClass(ns::Class::NSString()))
        return QStringLiteral("a string");
    if (object->isKindOfClass(ns::Class::NSNumber()))
        return QStringLiteral("a number");
    if (object->isKindOfClass(ns::Class::NSDictionary()))
        return QStringLiteral("a dictionary");
    if (object->isKindOfClass(ns::Class::NSArray()))
        return QStringLiteral("an array that cannot change");
    if (object->isKindOfClass(ns::Class::NSDate()))
        return QStringLiteral("a date");
    if (object->isKindOfClass(ns::Class::NSData()))
        return QStringLiteral("data");
    return object->className();
}

// The native element a row tag or an objectAdd value holds.
kx::ns::Object* heldObject(const kx::Variant& value)
{
    const std::shared_ptr<OSObject> held = value.toObject<OSObject>();
    return held ? held->Handle() : nullptr;
}

kx::Variant holding(kx::ns::Object* object)
{
    return kx::Variant::fromObject(std::make_shared<OSObject>(object, true));
}

} // namespace

NSArrayStringListForAqua::NSArrayStringListForAqua()
{
    // The layout every page gives its list.
    setColumnCount(2);
    setColumnWidths(QStringLiteral("*, 24"));
    setRemoveColumnIndex(1);
    setRowHeight(24);
    setHasHeading(false);
    setSelectionType(kx::ui::ListBox::SelectionType::Multiple);
    setHasBorder(true);
    setHasVerticalScrollbar(true);
    setHasHorizontalScrollbar(false);

    CellAction.seal();
    CellGotFocus.seal();
    CellTextChange.seal();
    editCopy.attach([this](TWListboxAquaContentList&) { onEditCopy(); });
    editPasteAvailable.attach([this](TWListboxAquaContentList&, kx::ui::Clipboard& clipboard, kx::ui::MenuItem& item) {
        onEditPasteAvailable(clipboard, item);
    });
    editPaste.attach([this](TWListboxAquaContentList&) { onEditPaste(); });
    objectAdd.attach([this](TWListboxAquaContentList&, const kx::Variant& value) { onObjectAdd(value); });
    cancelRemove.attach([this](TWListboxAquaContentList&, int row) { return onCancelRemove(row); });
    confirmDelete.attach([this](TWListboxAquaContentList&) { onConfirmDelete(); });
}

NSArrayStringListForAqua::~NSArrayStringListForAqua()
{
    // A popover still open answers no list that is gone.
    if (m_popover)
        m_popover->action = nullptr;
}

// ---- properties ----

QString NSArrayStringListForAqua::key() const
{
    return tag.toString();
}

void NSArrayStringListForAqua::setKey(const QString& key)
{
    tag = kx::Variant(key);
}

void NSArrayStringListForAqua::setDictionary(const std::shared_ptr<Foundation::NSMutableDictionary>& dictionary)
{
    mdictionary = dictionary;
    mmaArray.reset();
    DeleteAllRows();
    if (!mdictionary)
        throw kx::NilObjectException(QStringLiteral("NSArrayStringListForAqua.dictionary: no dictionary"));
    const kx::Variant value = mdictionary->value(key());
    if (value.isNil())
        return;
    mmaArray = NSMutableArray::fromVariant(value);
    if (!mmaArray) {
        logUnusableValue(value);
        return;
    }
    const std::uint64_t count = mmaArray->count();
    kx::ns::Array* native = mmaArray->nativeArray();
    for (std::uint64_t index = 0; native && index < count; ++index)
        addObject(holding(native->objectAtIndex(index).get()));
}

void NSArrayStringListForAqua::logUnusableValue(const kx::Variant&) const
{
    Tarnkit::log(QStringLiteral("NSArrayStringListForAqua.dictionary the value under \"") + key() +
                 QStringLiteral("\" is ") + kindOf(mdictionary->objectForKey(key())) +
                 QStringLiteral(", not a list of strings; the list shows no entries until one is added."));
}

// ---- rows and elements ----

void NSArrayStringListForAqua::onObjectAdd(const kx::Variant& value)
{
    kx::ns::Object* element = heldObject(value);
    AddRow({Tarnkit::RadoValue(element).toString(), QStringLiteral(" ")});
    setRowTag(lastIndex(), holding(element));
}

kx::ns::Object* NSArrayStringListForAqua::elementOfRow(int row) const
{
    return heldObject(rowTag(row));
}

NSMutableArray& NSArrayStringListForAqua::arrayForAdding()
{
    if (!mmaArray) {
        if (!mdictionary)
            throw kx::NilObjectException(QStringLiteral("NSArrayStringListForAqua: no dictionary"));
        // Through the dictionary, so the document records the new key (and
        // a value of another kind under it is replaced).
        mmaArray = NSMutableArray::createWithCapacity(1);
        mdictionary->value(key(), mmaArray->Handle());
    }
    return *mmaArray;
}

void NSArrayStringListForAqua::appendElement(kx::ns::Object* element)
{
    arrayForAdding().addObject(element);
    addObject(holding(element));
}

void NSArrayStringListForAqua::addnewEntry(const QString& text, bool edit)
{
    arrayForAdding();
    const kx::ns::Ref<kx::ns::String> element = Foundation::NSString(text);
    appendElement(element.get());
    if (edit) {
        const int row = rowCount() - 1;
        setScrollPosition(row);
        EditCell(row, 0);
        if (view()) {
            if (auto* line = qobject_cast<QLineEdit*>(view()->indexWidget(model().index(row, 0))))
                line->setCursorPosition(int(text.size()));
        }
    }
    updated.raise(*this);
}

// ---- editing in place ----

void NSArrayStringListForAqua::Event_CellGotFocus(int, int)
{
    cellChanged = false;
}

void NSArrayStringListForAqua::Event_CellTextChange(int, int)
{
    cellChanged = true;
}

void NSArrayStringListForAqua::Event_CellAction(int row, int column)
{
    if (row < 0 || row >= rowCount() || !cellChanged)
        return;
    kx::ns::Object* old = elementOfRow(row);
    const kx::ns::Ref<kx::ns::String> replacement = Foundation::NSString(cell(row, column));
    if (mmaArray && old) {
        const std::uint64_t index = mmaArray->indexOfObject(old);
        // An element no longer in the array: the row keeps its new text only.
        if (index != kx::ns::kNotFound)
            mmaArray->replaceObjectAtIndex(index, replacement.get());
    }
    setRowTag(row, holding(replacement.get()));
    cellChanged = false;
    updated.raise(*this);
}

// ---- removal ----

void NSArrayStringListForAqua::onConfirmDelete()
{
    const QList<int> rows = selectedRowIDs();
    if (rows.isEmpty())
        return;
    if (m_popover)
        m_popover->action = nullptr;
    const QString message =
        rows.size() == 1
            ? QStringLiteral("Are you sure you wish to delete the ") + displayName + QStringLiteral(" \"") + cell(rows.first(), 0) +
                  QStringLiteral("\"?")
            : QStringLiteral("Are you sure you wish to delete all of the selected ") + displayName + QStringLiteral("s?");
    m_popover = TWConfirmDeletePopover::asking(
        {message, QStringLiteral("This operation cannot be undone."), Tarnkit::kCaptionDelete(), {},
         [this](TWConfirmDeletePopover& popover, kx::ui::PushButton& button) { deleteConfirmed(popover, button); }});

    // Pointing at the remove cell of the first row asked about.
    const QRectF cell = removeCellRect(rows.first());
    m_popover->showPopover(*this, 3, cell.x(), cell.y(), cell.width(), cell.height());
}

void NSArrayStringListForAqua::deleteConfirmed(TWConfirmDeletePopover& popover, kx::ui::PushButton& button)
{
    if (&button == popover.deleteButton())
        removeSelectedRows();
    setHighlightRowID(-1);
}

bool NSArrayStringListForAqua::onCancelRemove(int row)
{
    kx::ns::Object* element = row >= 0 && row < rowCount() ? elementOfRow(row) : nullptr;
    if (mmaArray && element) {
        const std::uint64_t index = mmaArray->indexOfObject(element);
        // An element no longer in the array: only the row goes.
        if (index != kx::ns::kNotFound)
            mmaArray->removeObjectAtIndex(index);
        if (mmaArray->count() == 0) {
            if (mdictionary)
                mdictionary->remove(key());
            mmaArray.reset();
        }
    }
    updated.raise(*this);
    return false;
}

// ---- the clipboard ----

QString NSArrayStringListForAqua::joinedTexts(const QList<int>& rows) const
{
    QStringList texts;
    for (int row : rows)
        texts << cell(row, 0);
    return texts.join(QChar(kLineEnd));
}

void NSArrayStringListForAqua::onEditCopy()
{
    QList<int> rows;
    for (int row = 0; row < rowCount(); ++row) {
        if (selected(row) || row == highlightRowID())
            rows << row;
    }
    if (rows.isEmpty())
        return;
    kx::ui::Clipboard clipboard;
    clipboard.setText(joinedTexts(rows));
    clipboard.close();
}

QString NSArrayStringListForAqua::pasteCaption(const QString& caption, const QString& clipboardText)
{
    QByteArray bytes = clipboardText.toUtf8();
    if (bytes.size() > kPasteCaptionBytes) {
        int end = kPasteCaptionBytes;
        // Back to the start of the character the cut falls into (continuation
        // bytes are 10xxxxxx).
        while (end > 0 && (static_cast<unsigned char>(bytes.at(end)) & 0xC0) == 0x80)
            --end;
        bytes.truncate(end);
    }
    return caption + QStringLiteral(" \"") + QString::fromUtf8(bytes) + QStringLiteral("\".");
}

void NSArrayStringListForAqua::onEditPasteAvailable(kx::ui::Clipboard& clipboard, kx::ui::MenuItem& pasteItem)
{
    const bool hasText = clipboard.textAvailable();
    if (hasText)
        pasteItem.setText(pasteCaption(pasteItem.Text(), clipboard.text()));
    pasteItem.setEnabled(hasText);
}

void NSArrayStringListForAqua::onEditPaste()
{
    QString text;
    {
        kx::ui::Clipboard clipboard;
        if (clipboard.textAvailable())
            text = clipboard.text();
    }
    // Only the list's own line end splits; other line-end characters stay
    // inside the entries.
    if (text.isEmpty())
        return;
    const QStringList pieces = text.split(QChar(kLineEnd));
    arrayForAdding();
    for (const QString& piece : pieces) {
        const kx::ns::Ref<kx::ns::String> element = Foundation::NSString(piece);
        appendElement(element.get());
    }
    updated.raise(*this);
}
