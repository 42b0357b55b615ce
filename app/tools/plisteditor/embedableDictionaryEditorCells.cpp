// Cell edits and cell clicks: a committed Key or Value cell or a clicked
// check box written back into its container; the context menu (Cut, Copy,
// Paste, Change Type to, Remove) and the Add menu of container rows.
#include "app/tools/plisteditor/embedableDictionaryEditor.h"

#include "app/core/services/sharedStrings.h"

#include "shared/kit/FoundationConversions.h"
#include "shared/kit/Log.h"
#include "shared/kit/NSMutableArray.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/RadoValue.h"

#include "platform/core/NumberText.h"
#include "platform/core/Pair.h"
#include "platform/core/RuntimeException.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/listbox/ListBoxView.h"
#include "platform/ui/menus/ContextualMenu.h"
#include "platform/ui/menus/MenuBar.h"
#include "platform/ui/menus/MenuItem.h"

#include <cmath>
#include <limits>

namespace {

using kx::ui::MenuItem;

// The fraction cut off, within what a 64-bit integer holds.
std::int64_t truncated(double number)
{
    if (std::isnan(number))
        return 0;
    constexpr double top = 9223372036854775807.0;
    if (number >= top)
        return std::numeric_limits<std::int64_t>::max();
    if (number <= -top)
        return std::numeric_limits<std::int64_t>::min();
    return std::int64_t(std::trunc(number));
}

// A value read as a Boolean: Booleans as they are, numbers when not zero,
// text when it says true or yes or begins with a number that is not zero.
bool readAsBoolean(const kx::Variant& value)
{
    if (value.kind() == kx::Variant::Boolean)
        return value.toBool();
    if (value.isNumeric())
        return value.toDouble() != 0;
    if (value.kind() == kx::Variant::String) {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
            || text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
            return true;
        return kx::numberFromText(text, QLocale::c()) != 0;
    }
    return false;
}

kx::ns::Ref<kx::ns::Object> asObject(const kx::ns::Ref<kx::ns::Number>& number)
{
    return kx::ns::Ref<kx::ns::Object>(number.get());
}

} // namespace

// ---- the row model ----

std::uint64_t embedableDictionaryEditor::elementIndex(const Foundation::NSArray& array, const kx::Variant& locator)
{
    const kx::ns::Array* native = array.nativeArray();
    if (!native || !locator.isNumeric())
        return kx::ns::kNotFound;
    return native->indexOfObjectIdenticalTo(kx::ns::objectOfHandle(locator.toUInt64()));
}

kx::ns::Ref<kx::ns::Object> embedableDictionaryEditor::valueFromText(const QString& caption, const QString& text)
{
    if (caption == kCaptionString())
        return kx::ns::Ref<kx::ns::Object>(Foundation::NSString(text).get());
    if (caption == kCaptionNumber()) {
        // Integer or real by the full stop alone, whatever the decimal separator.
        const double number = kx::numberFromText(text);
        if (text.contains(QLatin1Char('.')))
            return asObject(kx::ns::Number::withDouble(number));
        return asObject(kx::ns::Number::withInteger(truncated(number)));
    }
    return {};
}

bool embedableDictionaryEditor::storeRowValue(int row, const RowTag& tag, const kx::ns::Ref<kx::ns::Object>& value)
{
    if (const auto dictionary = Foundation::NSMutableDictionary::fromVariant(tag.container)) {
        dictionary->value(tag.locator.toString(), value.get());
        return true;
    }
    if (const auto array = Foundation::NSMutableArray::fromVariant(tag.container)) {
        const std::uint64_t index = elementIndex(*array, tag.locator);
        if (index == kx::ns::kNotFound) {
            // The row's element has left the array: nothing of it to replace.
            beep();
            return true;
        }
        array->replaceObjectAtIndex(index, value.get());
        // A vetoed replacement leaves the old element, which the row still names.
        if (array->nativeArray()->objectAtIndex(index).get() == value.get()) {
            const qint64 address = qint64(quintptr(value.get()));
            meditor->setRowTag(row, makeRowTag(Foundation::NSMutableDictionary::toRadoValue(value.get()), tag.container,
                                               address, value));
        }
        return true;
    }
    return false;
}

// ---- committing an edit ----

void embedableDictionaryEditor::editor_CellAction(int row, int column)
{
    const kx::Variant rowTag = meditor->rowTag(row);
    if (!rowTag.toObject<kx::Pair>())
        throw kx::NilObjectException(QStringLiteral("embedableDictionaryEditor.editor_CellAction: the row has no row tag"));
    const RowTag tag = rowTagParts(rowTag);
    kx::ns::Ref<kx::ns::Object> value;
    if (meditor->cellType(row, column) == kx::ui::ListBoxCellType::CheckBox) {
        if (!mmutable) {
            // Undo the user's click; the list takes this for no action of its own.
            const bool was = updating;
            updating = true;
            meditor->setCellCheck(row, column, !meditor->cellCheck(row, column));
            updating = was;
            return;
        }
        value = asObject(kx::ns::Number::withBool(meditor->cellCheck(row, column)));
    } else if (column == 1 && cellEdited) {
        value = valueFromText(meditor->cellTag(row, 0).toString(), meditor->cell(row, 1));
        if (!value)
            return;
    } else if (column == 0 && cellEdited) {
        if (Foundation::NSMutableDictionary::fromVariant(tag.container)) {
            renameRow(row, tag, meditor->cell(row, 0));
            return;
        }
        if (!Foundation::NSMutableArray::fromVariant(tag.container))
            return;
        // An array's text or number element: its Key cell shows its value.
        value = valueFromText(meditor->cellTag(row, 0).toString(), meditor->cell(row, 0));
        if (!value)
            return;
    } else {
        return;
    }
    if (storeRowValue(row, tag, value))
        modified.raise(*this);
}

void embedableDictionaryEditor::renameRow(int row, const RowTag& tag, const QString& newKey)
{
    const auto dictionary = Foundation::NSMutableDictionary::fromVariant(tag.container);
    const QString oldKey = tag.locator.toString();
    if (newKey == oldKey) {
        // Storing and removing the same key would lose the entry.
        modified.raise(*this);
        return;
    }
    if (dictionary->hasKey(newKey)) {
        // Another entry holds that key: taking it would drop that entry's
        // value while its row still shows it.
        beep();
        meditor->setCell(row, 0, oldKey);
        return;
    }
    // The object held while it moves: removing the old key may release it.
    const kx::ns::Ref<kx::ns::Object> object(dictionary->objectForKey(oldKey));
    if (object)
        dictionary->value(newKey, object.get());
    dictionary->remove(oldKey);
    meditor->setRowTag(row, makeRowTag(tag.value, tag.container, newKey));
    modified.raise(*this);
}

// ---- clicks ----

bool embedableDictionaryEditor::editor_CellClick(int row, int column, int x, int)
{
    const kx::Variant rowTag = meditor->rowTag(row);
    if (!rowTag.toObject<kx::Pair>())
        throw kx::NilObjectException(QStringLiteral("embedableDictionaryEditor.editor_CellClick: the row has no row tag"));
    const RowTag tag = rowTagParts(rowTag);
    lastrow = row;
    if (kx::ui::InputState::isContextualClick())
        return showContextMenu(row, tag);
    if (!mmutable || column != 1)
        return false;
    const QString caption = meditor->cellTag(row, 0).toString();
    if (caption == kCaptionString() || caption == kCaptionNumber()) {
        cellEdited = false;
        meditor->EditCell(row, 1);
        return false;
    }
    if ((caption == kCaptionDictionary() || caption == kCaptionArray()) && x < 18)
        return showAddMenu(row, tag);
    return false;
}

namespace {

// Pops the menu up at the mouse in the list; the chosen item is kept alive.
std::shared_ptr<MenuItem> popUpAtMouse(MenuItem& menu, copyHackedListbox& list)
{
    QWidget* at = list.view() ? static_cast<QWidget*>(list.view()) : list.widget();
    const QPoint mouse = at ? at->mapFromGlobal(kx::ui::InputState::pointerPosition()) : QPoint();
    MenuItem* chosen = kx::ui::ContextualMenu::popUp(menu, at, mouse);
    return chosen ? chosen->shared_from_this() : nullptr;
}

} // namespace

bool embedableDictionaryEditor::showContextMenu(int row, const RowTag& tag)
{
    highlightedRow = row;
    meditor->Refresh();
    const std::shared_ptr<MenuItem> menu = MenuItem::create();
    if (mmutable)
        menu->append(kx::ui::Application::barItemCopy(QStringLiteral("EditCut"), QStringLiteral("Cu&t")));
    menu->append(kx::ui::Application::barItemCopy(QStringLiteral("EditCopy"), QStringLiteral("&Copy")));
    if (mmutable) {
        menu->append(kx::ui::Application::barItemCopy(QStringLiteral("EditPaste"), QStringLiteral("&Paste")));
        if (Foundation::NSMutableDictionary::fromVariant(tag.container) && tag.value.kind() != kx::Variant::Object) {
            const QString caption = meditor->cellTag(row, 0).toString();
            menu->append(QStringLiteral("-"));
            MenuItem* types = menu->append(QStringLiteral("Change Type to"));
            Tarnkit::log(QStringLiteral("embedableDictionaryEditor.editor.CellClick \"") + caption + QStringLiteral("\"."));
            if (caption != kCaptionString())
                types->append(QStringLiteral("String"), QStringLiteral("changeToString"));
            if (caption != kCaptionNumber())
                types->append(QStringLiteral("Number"), QStringLiteral("changeToNumber"));
            if (caption != kCaptionBoolean())
                types->append(QStringLiteral("Boolean"), QStringLiteral("changeToBoolean"));
        }
        menu->append(QStringLiteral("-"));
        menu->append(sharedStrings::kCaptionRemove(), QStringLiteral("rem"));
    }
    const std::shared_ptr<MenuItem> chosen = popUpAtMouse(*menu, *meditor);
    if (chosen) {
        const QString choice = chosen->Tag().toString();
        if (choice == QLatin1String("rem"))
            removeRow(row, tag);
        else if (choice == QLatin1String("changeToString") || choice == QLatin1String("changeToNumber")
                 || choice == QLatin1String("changeToBoolean"))
            changeType(row, tag, choice);
        else if (!chosen->Name().isEmpty())
            // Cut, Copy and Paste: the list's own commands, run while the row
            // is still the highlighted one.
            kx::ui::dispatchMenuCommand(*chosen);
    }
    return endHandledClick();
}

bool embedableDictionaryEditor::endHandledClick()
{
    highlightedRow = -1;
    meditor->InvalidateRect();
    return true;
}

void embedableDictionaryEditor::removeRow(int row, const RowTag& tag)
{
    if (const auto dictionary = Foundation::NSMutableDictionary::fromVariant(tag.container)) {
        dictionary->remove(tag.locator.toString());
        modified.raise(*this);
    } else if (const auto array = Foundation::NSMutableArray::fromVariant(tag.container)) {
        const std::uint64_t index = elementIndex(*array, tag.locator);
        if (index == kx::ns::kNotFound)
            beep();
        else
            array->removeObjectAtIndex(index);
        modified.raise(*this);
    }
    if (meditor->rowIsFolder(row) && meditor->expanded(row))
        meditor->setExpanded(row, false);
    meditor->RemoveRow(row);
}

void embedableDictionaryEditor::changeType(int row, const RowTag& tag, const QString& target)
{
    const auto dictionary = Foundation::NSMutableDictionary::fromVariant(tag.container);
    if (!dictionary)
        return;
    const QString key = tag.locator.toString();
    // The value as it is now: an edit since the row was made changed the
    // container, not the row tag.
    kx::Variant old = dictionary->value(key);
    if (old.isNil())
        old = tag.value;
    kx::ns::Ref<kx::ns::Object> value;
    kx::Variant shown;
    if (target == QLatin1String("changeToString")) {
        const QString text = valueText(old);
        value = kx::ns::Ref<kx::ns::Object>(Foundation::NSString(text).get());
        shown = text;
    } else if (target == QLatin1String("changeToNumber")) {
        const kx::Variant number = old.kind() == kx::Variant::Boolean
            ? kx::Variant(qint64(old.toBool() ? 1 : 0))
            : kx::Variant(kx::numberFromText(valueText(old), QLocale::c()));
        value = asObject(Foundation::NSNumberFromRado(number));
        shown = number;
    } else {
        const bool flag = readAsBoolean(old);
        value = asObject(kx::ns::Number::withBool(flag));
        shown = flag;
    }
    dictionary->remove(key);
    dictionary->value(key, value.get());
    modified.raise(*this);
    if (target == QLatin1String("changeToBoolean")) {
        meditor->setCellTag(row, 0, kCaptionBoolean());
        meditor->setCellType(row, 0, kx::ui::ListBoxCellType::CheckBox);
        meditor->setCellCheck(row, 0, shown.toBool());
        meditor->setCellType(row, 1, kx::ui::ListBoxCellType::Default);
        meditor->setCell(row, 1, QString());
    } else {
        const bool toString = target == QLatin1String("changeToString");
        meditor->setCellTag(row, 0, toString ? kCaptionString() : kCaptionNumber());
        meditor->setCellType(row, 0, kx::ui::ListBoxCellType::TextField);
        meditor->setCellType(row, 1, kx::ui::ListBoxCellType::TextField);
        meditor->setCell(row, 1, toString ? shown.toString() : valueText(Tarnkit::RadoValue(value)));
    }
    meditor->setRowTag(row, makeRowTag(shown, tag.container, tag.locator));
}

// ---- adding ----

bool embedableDictionaryEditor::showAddMenu(int row, const RowTag& tag)
{
    highlightedRow = row;
    meditor->Refresh();
    const std::shared_ptr<MenuItem> menu = MenuItem::create(QStringLiteral("Add"));
    menu->append(QStringLiteral("String"), QStringLiteral("addString"));
    menu->append(QStringLiteral("Number"), QStringLiteral("addNumber"));
    menu->append(QStringLiteral("Boolean"), QStringLiteral("addBool"));
    menu->append(QStringLiteral("-"));
    menu->append(QStringLiteral("Dictionary"), QStringLiteral("addDict"));
    menu->append(QStringLiteral("Array"), QStringLiteral("addArray"));
    if (const std::shared_ptr<MenuItem> chosen = popUpAtMouse(*menu, *meditor))
        addToContainer(row, tag.value, chosen->Tag().toString());
    return endHandledClick();
}

void embedableDictionaryEditor::addToContainer(int row, const kx::Variant& container, const QString& choice)
{
    const auto [value, caption] = newEntry(choice);
    if (!value)
        return;
    const auto dictionary = Foundation::NSMutableDictionary::fromVariant(container);
    const auto array = Foundation::NSMutableArray::fromVariant(container);
    if (!dictionary && !array) {
        // A container that cannot change: nothing to store, and no row
        // without an item.
        beep();
        return;
    }
    if (meditor->rowIsFolder(row) && !meditor->expanded(row))
        meditor->setExpanded(row, true);
    QString text;
    kx::Variant locator;
    if (dictionary) {
        text = firstFreeKey(*dictionary);
        dictionary->value(text, value.get());
        locator = text;
    } else {
        array->addObject(value.get());
        text = QStringLiteral("item ") + QString::number(array->count());
        locator = qint64(quintptr(value.get()));
    }
    modified.raise(*this);
    const int depth = meditor->rowDepth(row) + 1;
    if (caption == kCaptionDictionary() || caption == kCaptionArray())
        meditor->InsertFolder(row + 1, text, depth);
    else
        meditor->InsertRow(row + 1, text, depth);
    completeAdd(std::uint64_t(quintptr(value.get())), caption, container, locator);
}
