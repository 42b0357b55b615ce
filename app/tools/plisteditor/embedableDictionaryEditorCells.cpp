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

#include "platform/core/HexDigits.h"
#include "platform/core/MessageDialog.h"
#include "platform/core/NumberText.h"
#include "platform/core/Pair.h"
#include "platform/core/RuntimeException.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/listbox/ListBoxView.h"
#include "platform/ui/menus/ContextualMenu.h"
#include "platform/ui/menus/MenuBar.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/windows/Window.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

using kx::ui::MenuItem;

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

// A number typed into a Number cell, read whole in the C form the cell shows
// numbers in (a full stop before the fraction, an optional exponent), the
// same in every locale, and by the kind of number the row holds: a real row
// keeps a real whatever digits were typed, an integer row takes whole
// numbers only, signed or above 2^63 - 1 unsigned, as the property list
// keeps them. A number the Add menu has just made has no kind of its own
// yet: the first number typed into it gives it one. Anything else is
// refused with its reason.
enum class NumberKind { Integer, Real, Open };

kx::ns::Ref<kx::ns::Object> numberFromCellText(const QString& typed, NumberKind kind, QString& refusal)
{
    const kx::TypedNumberReading reading = kx::readTypedNumber(
        typed, kind == NumberKind::Real ? kx::TypedNumberForm::Real
               : kind == NumberKind::Integer ? kx::TypedNumberForm::Whole
                                             : kx::TypedNumberForm::Either);
    const QString text = typed.trimmed();
    if (!reading) {
        // The reader's words, with what a property list holds and what this
        // row's type allows where they differ.
        switch (reading.refusal) {
        case kx::TypedNumberRefusal::RealNotWhole:
            refusal = QStringLiteral("\"%1\" is not a whole number, and this row holds an integer. To keep a real "
                                     "number here, change the row's type to String, type the number, and change "
                                     "the type back to Number.")
                          .arg(text);
            break;
        case kx::TypedNumberRefusal::WholeOutOfRange:
            refusal = QStringLiteral("\"%1\" is beyond the whole numbers a property list holds, "
                                     "-9223372036854775808 to 18446744073709551615.")
                          .arg(text);
            break;
        case kx::TypedNumberRefusal::RealOutOfRange:
            refusal = QStringLiteral("\"%1\" is beyond the real numbers a property list holds: it is too large, "
                                     "or too close to zero.")
                          .arg(text);
            break;
        default:
            refusal = reading.reason;
            break;
        }
        return {};
    }
    const kx::TypedNumber& number = *reading.number;
    switch (number.kind) {
    case kx::TypedNumber::Kind::Real: return asObject(kx::ns::Number::withDouble(number.real));
    case kx::TypedNumber::Kind::UnsignedInteger: return asObject(kx::ns::Number::withUnsignedLongLong(number.unsignedInteger));
    case kx::TypedNumber::Kind::Integer: break;
    }
    return asObject(kx::ns::Number::withInteger(number.integer));
}

// A date typed in ISO 8601's extended form, the form the cell shows
// ("2022-03-04T05:06:07Z"): a date alone, or with a time to the minute or
// second and an optional fraction, and a zone, Z or an offset. A time without
// a zone is read in UTC, the zone the cell shows, whatever the Mac's own is.
kx::ns::Ref<kx::ns::Object> dateFromCellText(const QString& typed, QString& refusal)
{
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})"
        "(?:[Tt ](\\d{2}):(\\d{2})(?::(\\d{2})([.,]\\d+)?)?\\s*(?:([Zz])|([+-])(\\d{2})(?::?(\\d{2}))?)?)?$"));
    const QString text = typed.trimmed();
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) {
        refusal = QStringLiteral("\"%1\" is not a date. Type it as 2022-03-04T05:06:07Z: year, month and day, "
                                 "then the time and its zone (Z for UTC, or an offset such as +01:00).")
                      .arg(text);
        return {};
    }
    const auto field = [&match](int n) { return match.captured(n).toInt(); };
    const auto outOfRange = [&](const char* part) {
        refusal = QStringLiteral("\"%1\" is not a date: its %2 is out of range.").arg(text, QLatin1String(part));
        return kx::ns::Ref<kx::ns::Object>();
    };
    const QDate date(field(1), field(2), field(3));
    if (field(1) < 1)
        return outOfRange("year");
    if (field(2) < 1 || field(2) > 12)
        return outOfRange("month");
    if (!date.isValid())
        return outOfRange("day");
    if (field(4) > 23)
        return outOfRange("hour");
    if (field(5) > 59)
        return outOfRange("minute");
    if (field(6) > 59)
        return outOfRange("second");
    if (field(10) > 23 || field(11) > 59)
        return outOfRange("zone offset");
    double seconds = double(QDateTime(date, QTime(field(4), field(5), field(6)), Qt::UTC).toSecsSinceEpoch());
    if (match.hasCaptured(7))
        seconds += (QStringLiteral("0.") + match.captured(7).mid(1)).toDouble();
    if (match.hasCaptured(9)) {
        const int offset = field(10) * 3600 + field(11) * 60;
        seconds += match.captured(9) == QLatin1String("-") ? offset : -offset;
    }
    return kx::ns::Ref<kx::ns::Object>(kx::ns::Date::withTimeIntervalSince1970(seconds).get());
}

// Data typed as hexadecimal digits, two a byte, blanks anywhere between
// them, optionally within the angle brackets Foundation writes data in.
kx::ns::Ref<kx::ns::Object> dataFromCellText(const QString& text, QString& refusal)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && text.at(begin).isSpace())
        ++begin;
    while (end > begin && text.at(end - 1).isSpace())
        --end;
    if (end - begin >= 2 && text.at(begin) == QLatin1Char('<') && text.at(end - 1) == QLatin1Char('>')) {
        ++begin;
        --end;
    }
    QByteArray bytes;
    int high = -1;
    qsizetype digits = 0;
    for (qsizetype i = begin; i < end; ++i) {
        const QChar c = text.at(i);
        if (c.isSpace())
            continue;
        const int value = c.unicode() < 128 ? kx::hexDigitValue(char(c.unicode())) : -1;
        if (value < 0) {
            refusal = QStringLiteral("The data is not hexadecimal: \"%1\" (character %2) is not a hexadecimal digit.")
                          .arg(c)
                          .arg(i + 1);
            return {};
        }
        ++digits;
        if (high < 0) {
            high = value;
        } else {
            bytes.append(char(high << 4 | value));
            high = -1;
        }
    }
    if (high >= 0) {
        refusal = QStringLiteral("The data has an odd number of hexadecimal digits (%1): each byte takes two.").arg(digits);
        return {};
    }
    return kx::ns::Ref<kx::ns::Object>(kx::ns::Data::make(bytes).get());
}

// Two digits a byte and a blank after every fourth, as Foundation groups them.
QString hexText(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size() * 2 + bytes.size() / 4);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i > 0 && i % 4 == 0)
            text += QLatin1Char(' ');
        text += QString::asprintf("%02x", unsigned(quint8(bytes.at(i))));
    }
    return text;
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

kx::ns::Ref<kx::ns::Object> embedableDictionaryEditor::valueFromText(const QString& caption, const QString& text,
                                                                      const kx::Variant& current, bool newNumber,
                                                                      QString& refusal)
{
    if (caption == kCaptionString())
        return kx::ns::Ref<kx::ns::Object>(Foundation::NSString(text).get());
    if (caption != kCaptionNumber())
        return {};
    if (current.kind() == kx::Variant::Date)
        return dateFromCellText(text, refusal);
    if (current.isMemoryBlock())
        return dataFromCellText(text, refusal);
    NumberKind kind = NumberKind::Open;
    if (!newNumber && (current.kind() == kx::Variant::Int32 || current.kind() == kx::Variant::Int64))
        kind = NumberKind::Integer;
    else if (!newNumber && (current.kind() == kx::Variant::Single || current.kind() == kx::Variant::Double))
        kind = NumberKind::Real;
    return numberFromCellText(text, kind, refusal);
}

kx::ns::Object* embedableDictionaryEditor::currentObject(const RowTag& tag)
{
    if (const auto dictionary = Foundation::NSDictionary::fromVariant(tag.container))
        return dictionary->objectForKey(tag.locator.toString());
    if (const auto array = Foundation::NSArray::fromVariant(tag.container))
        if (elementIndex(*array, tag.locator) != kx::ns::kNotFound)
            return kx::ns::objectOfHandle(tag.locator.toUInt64());
    return nullptr;
}

kx::Variant embedableDictionaryEditor::currentValue(const RowTag& tag)
{
    if (const auto dictionary = Foundation::NSDictionary::fromVariant(tag.container)) {
        const kx::Variant value = dictionary->value(tag.locator.toString());
        if (!value.isNil())
            return value;
    } else if (const auto array = Foundation::NSArray::fromVariant(tag.container)) {
        const std::uint64_t index = elementIndex(*array, tag.locator);
        if (index != kx::ns::kNotFound)
            return array->objectAtIndex(std::int64_t(index));
    }
    return tag.value;
}

int embedableDictionaryEditor::valueColumn(const RowTag& tag)
{
    return Foundation::NSArray::fromVariant(tag.container) ? 0 : 1;
}

void embedableDictionaryEditor::editor_CellGotFocus(int row, int column)
{
    const RowTag tag = rowTagParts(meditor->rowTag(row));
    if (column != valueColumn(tag))
        return;
    const kx::Variant value = currentValue(tag);
    if (value.isMemoryBlock())
        meditor->setCell(row, column, hexText(value.toMemoryBlock().toByteArray()));
}

void embedableDictionaryEditor::editor_CellLostFocus(int row, int column)
{
    if (row < 0 || row >= meditor->rowCount())
        return;
    const RowTag tag = rowTagParts(meditor->rowTag(row));
    if (column != valueColumn(tag))
        return;
    const kx::Variant value = currentValue(tag);
    if (value.isMemoryBlock())
        meditor->setCell(row, column, valueText(value));
}

void embedableDictionaryEditor::refuseEdit(int row, int column, const RowTag& tag, const QString& refusal)
{
    const bool keyCell = column != valueColumn(tag);
    meditor->setCell(row, column, keyCell ? tag.locator.toString() : valueText(currentValue(tag)));
    beep();
    // Not while the list is still ending the edit: the dialog would take the
    // focus from the cell's editor inside its own commit.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [alive = guard(), refusal, keyCell] {
            kx::ui::Application::atBoundary([&] {
                const std::shared_ptr<kx::ui::Control> editor = alive.lock();
                if (!editor)
                    return;
                kx::MessageDialog dialog;
                dialog.icon = kx::MessageDialog::Icon::Caution;
                dialog.message = refusal;
                dialog.explanation = keyCell ? QStringLiteral("The key was left as it was.")
                                             : QStringLiteral("The value was left as it was.");
                QWidget* parent = editor->window() ? editor->window()->widget() : nullptr;
                kx::ui::Interaction::current()->showMessageDialog(dialog, parent);
            });
        },
        Qt::QueuedConnection);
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
    } else if (cellEdited && (column == 1 || column == 0)) {
        if (column == 0 && Foundation::NSMutableDictionary::fromVariant(tag.container)) {
            renameRow(row, tag, meditor->cell(row, 0));
            return;
        }
        // An array's text or number element: its Key cell shows its value.
        if (column == 0 && !Foundation::NSMutableArray::fromVariant(tag.container))
            return;
        const kx::Variant current = currentValue(tag);
        const QString caption = meditor->cellTag(row, 0).toString();
        kx::ns::Object* const object = currentObject(tag);
        const auto added = std::find_if(newNumbers.begin(), newNumbers.end(),
                                        [object](const kx::ns::Ref<kx::ns::Object>& held) { return held.get() == object; });
        const bool newNumber = object && added != newNumbers.end();
        QString refusal;
        value = valueFromText(caption, meditor->cell(row, column), current, newNumber, refusal);
        if (const auto* date = dynamic_cast<const kx::ns::Date*>(value.get()); date && msavedAsXml) {
            const double seconds = date->timeIntervalSinceReferenceDate();
            if (seconds != std::floor(seconds))
                refusal = QStringLiteral("\"%1\" has a fraction of a second, which this property list, saved as XML, cannot "
                                         "hold: type the date to the second.")
                              .arg(meditor->cell(row, column).trimmed());
        }
        if (!refusal.isEmpty()) {
            refuseEdit(row, column, tag, refusal);
            return;
        }
        if (!value)
            return;
        if (newNumber)
            newNumbers.erase(added);
        // What was stored, in the form the cell reads: a number, date or data
        // shows its own form, not the typed one.
        if (caption != kCaptionString())
            meditor->setCell(row, column, valueText(Foundation::NSMutableDictionary::toRadoValue(value.get())));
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
        refuseEdit(row, 0, tag,
                   QStringLiteral("Another entry is already named \"%1\". Each key of a dictionary names one entry: "
                                  "choose a name no other entry here has.")
                       .arg(newKey));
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
        if (old.kind() == kx::Variant::Boolean) {
            value = asObject(kx::ns::Number::withInteger(old.toBool() ? 1 : 0));
        } else {
            // Read as the cell reads what is typed into a new number: an
            // integer when whole, a real otherwise; the text is refused, and
            // the row left as it is, when it is neither.
            QString refusal;
            value = numberFromCellText(valueText(old), NumberKind::Open, refusal);
            if (!value) {
                refuseEdit(row, valueColumn(tag), tag, refusal);
                return;
            }
        }
        shown = Tarnkit::RadoValue(value);
    } else {
        const bool flag = readAsBoolean(old);
        value = asObject(kx::ns::Number::withBool(flag));
        shown = flag;
    }
    dictionary->remove(key);
    dictionary->value(key, value.get());
    modified.raise(*this);
    if (target == QLatin1String("changeToBoolean")) {
        // The check box goes where a Boolean row made from the list has it:
        // in the Value cell, beside the key it belongs to.
        meditor->setCellTag(row, 0, kCaptionBoolean());
        meditor->setCellType(row, 0, kx::ui::ListBoxCellType::Default);
        meditor->setCellType(row, 1, kx::ui::ListBoxCellType::CheckBox);
        meditor->setCell(row, 1, QStringLiteral(" "));
        meditor->setCellCheck(row, 1, shown.toBool());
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
