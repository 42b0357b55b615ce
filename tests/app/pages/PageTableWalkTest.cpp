// Every settings page's control table, row by row: a value stored under the
// row's key shows in its control when the page is filled, and a change made
// in the control is stored under the key again; every key a row binds is a
// row of the table of stored kinds, and whatever its control stores opens
// again. A picture of each page is kept (KX_SCREENSHOT_DIR).
#include "tests/support/PageFixture.h"

#include "app/controls/small/TWSwitch.h"
#include "app/controls/wrappers/RadoCanvasDelegates.h"
#include "app/document/pagebuild/documentPageBuilder.h"
#include "app/pages/base/controlTable.h"
#include "app/pages/base/pageBinding.h"

#include "shared/document/DocumentSettings.h"
#include "shared/document/DocumentSettingsKeys.h"
#include "shared/document/StoredSettings.h"
#include "shared/kit/NSMutableDictionary.h"

#include "platform/core/Variant.h"
#include "platform/ui/controls/SegmentedControl.h"
#include "platform/ui/menus/PopupMenu.h"

#include <QSet>

#include <functional>
#include <string>
#include <typeinfo>

namespace kxtest {
namespace {

using Face = controlTable::Face;
using RuleKind = pageBinding::Rule::Kind;

// What the rules store for "nothing": nil, 0, NO and blank texts.
bool nothing(const kx::Variant& value)
{
    if (value.isNil())
        return true;
    if (value.kind() == kx::Variant::String)
        return value.toString().trimmed().isEmpty();
    if (value.kind() == kx::Variant::Boolean)
        return !value.toBool();
    return value.toInt64() == 0;
}

// The choices of a choice row: the rule's values, else the popup's tags.
QList<kx::Variant> choices(const controlTable::BoundRow& row)
{
    if (!row.binding->rule.values.isEmpty())
        return row.binding->rule.values;
    QList<kx::Variant> tags;
    for (int index = 0; index < row.face->popup->RowCount(); ++index)
        tags << row.face->popup->RowTagAt(index);
    return tags;
}

// The last choice that stores something and is the first of its value (a
// fill shows the first row of a value), and another one to change to.
bool pickTwo(const QList<kx::Variant>& values, bool bits, int& shown, int& changedTo)
{
    shown = -1;
    for (int index = int(values.size()) - 1; index >= 0 && shown < 0; --index) {
        if (values[index].isNil() || nothing(values[index]))
            continue;
        bool first = true;
        for (int before = 0; before < index; ++before)
            if (bits ? values[before].toUInt64() == values[index].toUInt64() : values[before] == values[index])
                first = false;
        if (first)
            shown = index;
    }
    changedTo = -1;
    for (int index = 0; index < values.size() && changedTo < 0; ++index)
        if (index != shown && !values[index].isNil()
            && (bits ? values[index].toUInt64() != values[shown].toUInt64() : !(values[index] == values[shown])))
            changedTo = index;
    return shown >= 0 && changedTo >= 0;
}

// Changes the control as a click would: a segmented control and a native
// switch raise their events only for the user, not for a value set by code.
void changeAsTheUser(const Face& face, const kx::Variant& value)
{
    if (auto* segments = dynamic_cast<kx::ui::SegmentedControl*>(face.control)) {
        segments->clickSegment(value.toInt());
        return;
    }
    if (auto* toggle = dynamic_cast<TWSwitch*>(face.control)) {
        toggle->value(value.toBool());
        if (TWSwitch::useNative)
            toggle->fireAction();
        return;
    }
    face.set(value);
}

// What opening says of the settings file the document would write now, as
// saving builds it; empty when every value fits its row.
QString misfitOfWritten(const kestrixDocument& document)
{
    const auto root =
        Foundation::NSMutableDictionary::createWithCapacity(quint64(DocumentSettingsKeys::kAllKeys.size()));
    for (const QString& key : DocumentSettingsKeys::kAllKeys)
        root->value(key, documentSetting(key)->write(document).get());
    return storedSettings::wrongKind(*root->nativeDictionary());
}

// Whether the table of stored kinds lists any key inside `container`.
bool listsKeysOf(const QString& container)
{
    for (const DocumentSettingsKeys::StoredValue& row : DocumentSettingsKeys::kStoredValues)
        if (row.container == container)
            return true;
    return false;
}

// Whether the opening check walks `value`: a row of its table with the same
// path, kind and domain.
bool listed(const DocumentSettingsKeys::StoredValue& value)
{
    for (const DocumentSettingsKeys::StoredValue& row : DocumentSettingsKeys::kStoredValues)
        if (row.path == value.path && row.kind == value.kind && row.domain.rule == value.domain.rule
            && row.domain.limit == value.domain.limit && row.domain.values == value.domain.values)
            return true;
    return false;
}

// Every state a control can be put in: a text, ticked and cleared, each row
// or member of a choice.
QList<kx::Variant> statesOf(const Face& face)
{
    switch (face.kind) {
    case Face::Kind::Text: return {kx::Variant(QStringLiteral("Typed 3"))};
    case Face::Kind::Check: return {kx::Variant(true), kx::Variant(false)};
    case Face::Kind::Choice: {
        QList<kx::Variant> rows;
        for (int index = 0; index < face.rowCount(); ++index)
            rows << kx::Variant(index);
        return rows;
    }
    }
    return {};
}

class PageTableWalkTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // As the program does at start: the confirmation popover's canvas needs it.
        RadoCanvasDelegates::init();
    }

    // Walks one row: stores a value, fills, reads the control; changes the
    // control, reads the key.
    void walk(controlsHolder& page, const controlTable::BoundRow& row)
    {
        const Face& face = *row.face;
        const pageBinding::Binding& binding = *row.binding;
        const pageBinding::Rule& rule = binding.rule;
        const pageBinding::Target& target = binding.target;
        kestrixDocument& stored = *document;
        const auto refill = [&] { fill(&page); };

        switch (rule.kind) {
        case RuleKind::Text: {
            target.write(stored, kx::Variant(QStringLiteral("Walked 1")));
            refill();
            EXPECT_EQ(face.get().toString(), QStringLiteral("Walked 1")) << "document to control";
            changeAsTheUser(face, kx::Variant(QStringLiteral("Typed 2")));
            EXPECT_EQ(target.read(stored).toString(), QStringLiteral("Typed 2")) << "control to document";
            break;
        }
        case RuleKind::Bits: {
            target.write(stored, kx::Variant(qint64(rule.mask)));
            refill();
            EXPECT_EQ(face.get().toBool(), !rule.inverted) << "document to control";
            changeAsTheUser(face, kx::Variant(rule.inverted));
            EXPECT_EQ(target.read(stored).toUInt64() & rule.mask, 0u) << "control to document";
            break;
        }
        case RuleKind::Entitlement: {
            target.write(stored, kx::Variant(true));
            refill();
            EXPECT_TRUE(face.get().toBool()) << "document to control";
            changeAsTheUser(face, kx::Variant(false));
            EXPECT_TRUE(nothing(target.read(stored))) << "control to document";
            break;
        }
        case RuleKind::ThreeState: {
            target.write(stored, kx::Variant(!rule.inverted));
            refill();
            EXPECT_EQ(face.get().toInt64(), 1) << "document to control: On";
            changeAsTheUser(face, kx::Variant(0));
            EXPECT_TRUE(target.read(stored).isNil()) << "control to document: Auto";
            break;
        }
        case RuleKind::RowValues:
        case RuleKind::RowBits: {
            const bool bits = rule.kind == RuleKind::RowBits;
            const QList<kx::Variant> values = choices(row);
            int shown = -1, changedTo = -1;
            ASSERT_TRUE(pickTwo(values, bits, shown, changedTo)) << "a choice row with two choices";
            target.write(stored, values[shown]);
            refill();
            EXPECT_EQ(face.get().toInt64(), shown) << "document to control";
            changeAsTheUser(face, kx::Variant(changedTo));
            const kx::Variant now = target.read(stored);
            if (bits) {
                quint64 all = 0;
                for (const kx::Variant& value : values)
                    all |= value.toUInt64();
                EXPECT_EQ(now.toUInt64() & all, values[changedTo].toUInt64()) << "control to document";
            } else if (nothing(values[changedTo])) {
                EXPECT_TRUE(nothing(now)) << "control to document: nothing stored";
            } else {
                EXPECT_EQ(now.toString(), values[changedTo].toString()) << "control to document";
            }
            break;
        }
        }
    }

    // A page as the page builder makes it (a channel's pages are made for
    // their channel), on a new document, filled.
    void walkPage(const documentPageBuilder::stackPage& entry)
    {
        SCOPED_TRACE(entry.className.toStdString());
        controlsHolder* page = freshPageMadeBy(entry.make);
        ASSERT_NE(page, nullptr);
        // One picture of each class of page (the first made: a channel's
        // page on the first channel).
        const QString pictureName = QStringLiteral("table-walk-") + entry.className;
        const bool keep = !pictured.contains(pictureName);
        const QImage picture = keep ? screenshot(page->widget(), pictureName) : page->widget()->grab().toImage();
        pictured.insert(pictureName);
        EXPECT_TRUE(hasContent(picture));
        for (const controlTable::BoundRow& row : page->table().boundRows()) {
            const std::string where = row.binding->target.describe().toStdString() + " " + row.binding->handler.toStdString()
                                      + " " + typeid(*row.face->control).name();
            SCOPED_TRACE(where);
            walk(*page, row);
            ++walked;
        }
    }

    // Binds no listed dictionary's key by name, and puts the page's controls
    // in every state each can take, the document written after each change
    // fitting the table of stored kinds.
    void storeEveryState(const documentPageBuilder::stackPage& entry)
    {
        SCOPED_TRACE(entry.className.toStdString());
        controlsHolder* page = freshPageMadeBy(entry.make);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(misfitOfWritten(*document).toStdString(), "") << "a new document";
        for (const controlTable::BoundRow& row : page->table().boundRows()) {
            const pageBinding::Target& target = row.binding->target;
            SCOPED_TRACE(target.describe().toStdString() + " " + row.binding->handler.toStdString());
            // A key by name is one of a dictionary whose keys may hold
            // anything (Info.plist, entitlements); a listed one is bound by
            // its row, which then is one of the table's.
            if (!target.key().isEmpty() && !target.row()) {
                EXPECT_FALSE(listsKeysOf(target.container())) << "a key of a listed dictionary bound by name";
            }
            if (const DocumentSettingsKeys::StoredValue* stored = target.row()) {
                ++bound;
                EXPECT_TRUE(listed(*stored)) << "a row the opening check does not walk: " << stored->path.toStdString();
            }
            for (const kx::Variant& state : statesOf(*row.face)) {
                SCOPED_TRACE("state " + state.toString().toStdString());
                changeAsTheUser(*row.face, state);
                ASSERT_EQ(misfitOfWritten(*document).toStdString(), "") << "the first value opening refuses";
            }
        }
    }

    int walked = 0;
    int bound = 0;
    QSet<QString> pictured;
};

// Every page the page builder makes, from its own table, so a new page is
// walked as soon as the window makes it. The bundle modifications page is
// left out: its rows are the chosen help book's manifest, which needs a saved
// package in a document window (its own tests walk them there).
TEST_F(PageTableWalkTest, EveryBoundRowCarriesItsValueFromTheDocumentToTheControlAndBack)
{
    int pages = 0;
    for (const documentPageBuilder::stackPage& entry : documentPageBuilder::allPages()) {
        if (entry.className == QLatin1String("cGroupBundleMods2"))
            continue;
        walkPage(entry);
        ++pages;
    }
    EXPECT_GE(pages, 30);
    // A page whose rows stopped being declared would leave its controls out
    // of the walk.
    EXPECT_GE(walked, 91);
}

// The pages and the opening check agree on what a document may hold: a page
// that stored a bit, a choice or a text its key's row does not admit would
// write a document that no longer opens. The bundle modifications page is
// walked too: its cleaning boxes are bound here, and its manifest rows write
// nothing without a saved package.
TEST_F(PageTableWalkTest, EveryBoundKeyIsARowOfTheStoredKindsAndAdmitsWhatItsControlStores)
{
    for (const documentPageBuilder::stackPage& entry : documentPageBuilder::allPages())
        storeEveryState(entry);
    // The rows bound to keys of the listed dictionaries (packing,
    // submission, destination, ...).
    EXPECT_GE(bound, 28);
}

} // namespace
} // namespace kxtest
