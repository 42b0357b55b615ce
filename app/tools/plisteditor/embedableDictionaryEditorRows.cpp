// The outline's rows: the rebuild of the top level, the filling of a
// container row when it opens, and what a row shows of its value.
#include "app/tools/plisteditor/embedableDictionaryEditor.h"

#include "shared/kit/LetterCase.h"
#include "shared/kit/NSArray.h"
#include "shared/kit/NSMutableArray.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/core/MemoryBlock.h"
#include "platform/core/Pair.h"
#include "platform/foundation/Array.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Clears `updating` (and gives the list back its visibility) however the
// work ends, so an error from the bridge leaves no half-built state behind.
class UpdatingScope {
public:
    UpdatingScope(bool& updating, kx::ui::ListBox* list = nullptr, bool visible = false)
        : m_updating(updating), m_list(list), m_visible(visible)
    {
        m_updating = true;
    }
    ~UpdatingScope()
    {
        m_updating = false;
        if (m_list)
            m_list->setVisible(m_visible);
    }
    UpdatingScope(const UpdatingScope&) = delete;
    UpdatingScope& operator=(const UpdatingScope&) = delete;

private:
    bool& m_updating;
    kx::ui::ListBox* m_list;
    bool m_visible;
};

bool isContainer(const kx::Variant& value)
{
    return Foundation::NSDictionary::fromVariant(value) || Foundation::NSArray::fromVariant(value);
}

// Keys ignoring letter case; keys equal but for case in code-point order, so
// the order never depends on where a key came from.
bool keyBefore(const QString& a, const QString& b)
{
    const int folded = Tarnkit::compareText(a, b);
    return folded != 0 ? folded < 0 : a < b;
}

} // namespace

// ---- the row model ----

kx::Variant embedableDictionaryEditor::makeRowTag(const kx::Variant& value, const kx::Variant& container,
                                                  const kx::Variant& locator, kx::ns::Ref<kx::ns::Object> keep)
{
    // The parent pair holds the kept object through its deleter: the pair is
    // still a plain Pair to every reader.
    std::shared_ptr<kx::Pair> parent(new kx::Pair{container, locator}, [keep = std::move(keep)](kx::Pair* pair) {
        delete pair;
    });
    return kx::Variant::fromObject(std::make_shared<kx::Pair>(kx::Pair{value, kx::Variant::fromObject(parent)}));
}

embedableDictionaryEditor::RowTag embedableDictionaryEditor::rowTagParts(const kx::Variant& tag)
{
    RowTag parts;
    const std::shared_ptr<kx::Pair> pair = tag.toObject<kx::Pair>();
    if (!pair)
        return parts;
    parts.value = pair->left;
    if (const std::shared_ptr<kx::Pair> parent = pair->right.toObject<kx::Pair>()) {
        parts.container = parent->left;
        parts.locator = parent->right;
    }
    return parts;
}

kx::Variant embedableDictionaryEditor::containerValue(const std::shared_ptr<Foundation::OSObject>& container)
{
    if (auto dictionary = std::dynamic_pointer_cast<Foundation::NSMutableDictionary>(container))
        return kx::Variant::fromObject(dictionary);
    if (auto dictionary = std::dynamic_pointer_cast<Foundation::NSDictionary>(container))
        return kx::Variant::fromObject(dictionary);
    if (auto array = std::dynamic_pointer_cast<Foundation::NSMutableArray>(container))
        return kx::Variant::fromObject(array);
    if (auto array = std::dynamic_pointer_cast<Foundation::NSArray>(container))
        return kx::Variant::fromObject(array);
    return kx::Variant::fromObject(container);
}

QString embedableDictionaryEditor::valueText(const kx::Variant& value)
{
    switch (value.kind()) {
    case kx::Variant::String:
        return value.toString();
    case kx::Variant::Int32:
    case kx::Variant::Int64:
        return value.isUnsigned() ? QString::number(value.toUInt64()) : QString::number(value.toInt64());
    case kx::Variant::Single:
    case kx::Variant::Double: {
        const double real = value.toDouble();
        // A NaN's sign is one of its bits, which Qt's text leaves out; the
        // cell reads "-nan" back with it.
        if (std::isnan(real))
            return std::signbit(real) ? QStringLiteral("-nan") : QStringLiteral("nan");
        // So is a zero's, which Qt's text also drops.
        if (real == 0 && std::signbit(real))
            return QStringLiteral("-0.0");
        QString text = QString::number(real, 'g', QLocale::FloatingPointShortest);
        // A whole real keeps its point, so that it does not read as an integer.
        if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1String("n")))
            text += QStringLiteral(".0");
        return text;
    }
    case kx::Variant::Date:
        if (const std::optional<kx::DateTime> date = value.toDate()) {
            // A fraction of a second (binary lists hold one) is shown, in the
            // form the cell reads back; a whole second as the cell always did.
            const QDateTime moment = QDateTime::fromMSecsSinceEpoch(date->msecsSinceEpoch(), Qt::UTC);
            const int milliseconds = moment.time().msec();
            QString text = moment.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
            if (milliseconds != 0) {
                QString fraction = QStringLiteral(".%1").arg(milliseconds, 3, 10, QLatin1Char('0'));
                while (fraction.endsWith(QLatin1Char('0')))
                    fraction.chop(1);
                text += fraction;
            }
            return text + QLatin1Char('Z');
        }
        return {};
    default:
        break;
    }
    if (value.isMemoryBlock())
        return QString::number(value.toMemoryBlock().size()) + QStringLiteral(" bytes");
    return value.toString();
}

QString embedableDictionaryEditor::captionOf(const kx::Variant& value)
{
    if (Foundation::NSDictionary::fromVariant(value))
        return kCaptionDictionary();
    if (Foundation::NSArray::fromVariant(value))
        return kCaptionArray();
    if (value.kind() == kx::Variant::Boolean)
        return kCaptionBoolean();
    if (value.kind() == kx::Variant::String)
        return kCaptionString();
    return kCaptionNumber();
}

QString embedableDictionaryEditor::shownCaption(const QString& caption, const kx::Variant& value)
{
    if (caption != kCaptionNumber())
        return caption;
    switch (value.kind()) {
    case kx::Variant::Int32:
    case kx::Variant::Int64:
        return kKindInteger();
    case kx::Variant::Single:
    case kx::Variant::Double:
        return kKindReal();
    case kx::Variant::Date:
        return kKindDate();
    default:
        break;
    }
    return value.isMemoryBlock() ? kKindData() : caption;
}

kx::ui::ListBoxRow embedableDictionaryEditor::makeRow(const QString& keyText, int depth, const kx::Variant& value,
                                                     const kx::Variant& container, const kx::Variant& locator,
                                                     kx::ns::Ref<kx::ns::Object> keep, bool inContainer)
{
    kx::ui::ListBoxRow row;
    row.cells.resize(2);
    row.depth = depth;
    row.folder = isContainer(value);
    row.cells[0].text = keyText;
    row.cells[0].tag = captionOf(value);
    kx::ui::ListBoxCell& valueCell = row.cells[1];
    if (row.folder) {
        valueCell.text = QStringLiteral(" ");
    } else if (value.kind() == kx::Variant::Boolean) {
        valueCell.text = QStringLiteral(" ");
        valueCell.type = kx::ui::ListBoxCellType::CheckBox;
        valueCell.check = value.toBool() ? kx::ui::ListBoxCheckState::Checked : kx::ui::ListBoxCheckState::Unchecked;
    } else if (!Foundation::NSArray::fromVariant(container)) {
        valueCell.text = valueText(value);
    }
    row.tag = makeRowTag(value, container, locator, std::move(keep));
    // Below the top level an empty Value cell still shows one space.
    if (inContainer && valueCell.text.isEmpty())
        valueCell.text = QStringLiteral(" ");
    return row;
}

// ---- rebuild ----

// The rows go in together and the recorded ones open afterwards, from the
// bottom up, which leaves the same rows as opening each while appending but
// moves no row more than once.
void embedableDictionaryEditor::updateDictionary()
{
    UpdatingScope scope(updating, meditor, meditor->visible());
    meditor->setVisible(false);
    meditor->DeleteAllRows();
    if (!mdictionary)
        return;
    const std::shared_ptr<Foundation::NSArray> keyList = mdictionary->allKeys();
    QStringList keys;
    const std::uint64_t count = keyList ? keyList->count() : 0;
    keys.reserve(qsizetype(count));
    for (std::uint64_t i = 0; i < count; ++i)
        keys.append(keyList->stringAtIndex(std::int64_t(i)));
    std::sort(keys.begin(), keys.end(), keyBefore);
    const kx::Variant container = containerValue(mdictionary);
    std::vector<kx::ui::ListBoxRow> rows;
    rows.reserve(size_t(keys.size()));
    std::vector<int> toOpen;
    for (const QString& key : keys) {
        rows.push_back(makeRow(key, 0, mdictionary->value(key), container, key, {}, false));
        if (rows.back().folder && expandedRows.hasKey(key))
            toOpen.push_back(int(rows.size()) - 1);
    }
    meditor->InsertRows(0, std::move(rows));
    for (auto it = toOpen.rbegin(); it != toOpen.rend(); ++it)
        meditor->setExpanded(*it, true);
}

// ---- expansion and collapse ----

void embedableDictionaryEditor::editor_ExpandRow(int row)
{
    UpdatingScope scope(updating);
    const int depth = meditor->rowDepth(row) + 1;
    std::vector<int> toOpen;
    std::vector<kx::ui::ListBoxRow> children;
    const kx::Variant shown = rowTagParts(meditor->rowTag(row)).value;
    if (const auto dictionary = Foundation::NSDictionary::fromVariant(shown)) {
        const std::shared_ptr<Foundation::NSArray> keys = dictionary->allKeys();
        const kx::Variant container = containerValue(dictionary);
        const std::uint64_t count = keys ? keys->count() : 0;
        children.reserve(size_t(count));
        for (std::uint64_t i = 0; i < count; ++i) {
            const int at = row + int(i) + 1;
            const QString key = keys->stringAtIndex(std::int64_t(i));
            children.push_back(makeRow(key, depth, dictionary->value(key), container, key, {}, true));
            if (children.back().folder && expandedRows.hasKey(key))
                toOpen.push_back(at);
        }
    } else if (const auto array = Foundation::NSArray::fromVariant(shown)) {
        const kx::Variant container = containerValue(array);
        const std::uint64_t count = array->count();
        children.reserve(size_t(count));
        for (std::uint64_t i = 0; i < count; ++i) {
            const int at = row + int(i) + 1;
            const QString position = QStringLiteral("item ") + QString::number(i + 1);
            const kx::Variant value = array->objectAtIndex(std::int64_t(i));
            kx::ns::Ref<kx::ns::Object> element = array->nativeArray()->objectAtIndex(i);
            QString label;
            bool opens = false;
            if (const auto inner = Foundation::NSDictionary::fromVariant(value)) {
                label = position;
                for (const char* name : {"CFBundleTypeName", "CFBundleURLName", "UTTypeIdentifier"}) {
                    const kx::Variant named = inner->value(QString::fromLatin1(name));
                    if (!named.isNil()) {
                        label = valueText(named);
                        break;
                    }
                }
                opens = true;
            } else if (Foundation::NSArray::fromVariant(value)) {
                label = position;
                opens = true;
            } else if (value.kind() == kx::Variant::Boolean) {
                label = position;
            } else {
                label = valueText(value);
            }
            if (opens && expandedRows.hasKey(label))
                toOpen.push_back(at);
            const qint64 address = qint64(quintptr(element.get()));
            children.push_back(makeRow(label, depth, value, container, address, std::move(element), true));
        }
    }
    // All children at once: one at a time would move the rows below each time.
    meditor->InsertRows(row + 1, std::move(children));
    expandedRows.setValue(meditor->cell(row, 0), true);
    // Bottom up, so the rows still to open keep their indexes.
    for (auto it = toOpen.rbegin(); it != toOpen.rend(); ++it)
        meditor->setExpanded(*it, true);
}

void embedableDictionaryEditor::editor_CollapseRow(int row)
{
    expandedRows.remove(meditor->cell(row, 0));
}
