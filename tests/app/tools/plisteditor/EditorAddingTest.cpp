// New entries: the free "Untitled # n" key, each type's starting value as
// plistlib reads it back, the new row at the end, and the add icon.
#include "EditorTestSupport.h"

#include "shared/kit/NSMutableArray.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/ui/art/Picture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {

using kxtest::EditorTest;

// The starting values of the five types, as the add menus make them.
kx::ns::Ref<kx::ns::Object> startingValue(const QString& caption)
{
    if (caption == "String")
        return kx::ns::String::make(QStringLiteral("Hello there"));
    if (caption == "Number")
        return kx::ns::Number::withInteger(127);
    if (caption == "Boolean")
        return kx::ns::Number::withBool(true);
    if (caption == "Dictionary")
        return kx::ns::Dictionary::makeMutable();
    // "Array" has no test of its own. A caption that matches none of those above, a misspelt one
    // included, also ends here as an empty mutable array.
    return kx::ns::Array::makeMutable();
}

// The editor takes a new value as a number, which is the object's address. The number alone does
// not keep the object alive, so each caller holds the Ref in a local until the editor's call has
// returned. An empty Ref would give 0.
std::uint64_t handleOf(const kx::ns::Ref<kx::ns::Object>& object)
{
    return std::uint64_t(quintptr(object.get()));
}

// The free number is the lowest one not taken, not the highest plus one. With 1 and 3 taken the
// first add gets 2, and the second then skips 3 and gets 4.
TEST_F(EditorTest, TopLevelKeysFillTheGapsAndMatchExactly)
{
    auto dictionary = plist("{'Untitled # 1': 'a', 'Untitled # 3': 'b', 'untitled # 5': 'c', 'Zed': 'z'}");
    editor->setDictionary(dictionary);
    auto first = startingValue("String");
    editor->addItemToRoot(handleOf(first), "String");
    EXPECT_TRUE(dictionary->hasKey("Untitled # 2"));
    auto second = startingValue("String");
    editor->addItemToRoot(handleOf(second), "String");
    EXPECT_TRUE(dictionary->hasKey("Untitled # 4"));
    auto third = startingValue("String");
    editor->addItemToRoot(handleOf(third), "String");
    EXPECT_TRUE(dictionary->hasKey("Untitled # 5")) << "\"untitled # 5\" is another key";
    EXPECT_EQ(modifiedCount, 3);

    // Zero is no value: nothing happens.
    const int rows = list().rowCount();
    editor->addItemToRoot(0, "String");
    EXPECT_EQ(list().rowCount(), rows);
    EXPECT_EQ(modifiedCount, 3);
}

// Adds one value of each type to the same dictionary, one after another, and checks the row
// straight after each add. The written file and a rebuild are checked at the end, so the later
// parts depend on all five adds having worked.
TEST_F(EditorTest, EachTypeIsStoredAndShownAtTheEnd)
{
    struct Case {
        QString caption;
        QString valueCell;
        // Serves two checks at once: whether the Value cell is a check box at all (0 or more), and
        // whether it is ticked (1).
        int check;   // -1 no check box
        bool folder;
        QString pythonType;
    } cases[] = {
        {"String", "Hello there", -1, false, "str"},
        {"Number", "127", -1, false, "int"},
        {"Boolean", "", 1, false, "bool"},
        {"Dictionary", " ", -1, true, "dict"},
        {"Array", " ", -1, true, "list"},
    };
    // The rows are sorted, so Alpha is row 0 and Zed is row 1.
    auto dictionary = plist("{'Zed': {'open': 1}, 'Alpha': 'a'}");
    editor->setDictionary(dictionary);
    // An open last row: the new rows still come after its children.
    list().setExpanded(1, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        auto value = startingValue(c.caption);
        editor->addItemToRoot(handleOf(value), c.caption);
        // Opening Zed put its child "open" in row 2, so the five new rows are 3 to 7. An add
        // placed right after the last top-level row would land in row 2, among Zed's children.
        const int row = list().rowCount() - 1;
        EXPECT_EQ(list().lastIndex(), row);
        EXPECT_EQ(list().rowDepth(row), 0);
        EXPECT_EQ(list().rowIsFolder(row), c.folder);
        EXPECT_EQ(list().cellTag(row, 0).toString(), c.caption);
        EXPECT_EQ(list().cell(row, 1), c.valueCell);
        EXPECT_EQ(list().cellType(row, 1) == kx::ui::ListBoxCellType::CheckBox, c.check >= 0);
        if (c.check >= 0) {
            EXPECT_EQ(list().cellCheck(row, 1), bool(c.check));
        }
        EXPECT_EQ(list().listIndex(), row);
        EXPECT_EQ(list().editingRow(), row);
        EXPECT_EQ(list().editingColumn(), 0) << "the key can be renamed at once";
        // The tag's value is what the entry holds now.
        const auto tag = embedableDictionaryEditor::rowTagParts(list().rowTag(row));
        // Compared by Handle, so what counts is that both stand for the same underlying
        // dictionary.
        EXPECT_EQ(Foundation::NSDictionary::fromVariant(tag.container)->Handle(), dictionary->Handle());
        EXPECT_EQ(tag.locator.toString(), list().cell(row, 0));
    }
    EXPECT_EQ(modifiedCount, 5);
    // A new container row opens empty.
    list().setExpanded(list().rowCount() - 2, true);
    // The row opened is the Dictionary one, second from the end. It has no children, so the count
    // stays at Alpha, Zed and "open" plus the five new rows.
    EXPECT_EQ(list().rowCount(), 3 + 5);

    // plistlib reads every value back with its type.
    QString error;
    const QString file = m_sandbox.path("added.plist");
    ASSERT_TRUE(dictionary->writeToFile(kx::FileItem(file), 100, error)) << error.toStdString();
    const QJsonObject read = kxtest::plistlib::readWithTypes(file);
    const QJsonObject types = read.value("__types__").toObject();
    // The keys were numbered in the order of the adds, so "Untitled # n" belongs to cases[n - 1].
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(types.value(QStringLiteral("Untitled # %1").arg(n)).toString(), cases[n - 1].pythonType);
    EXPECT_EQ(read.value("Untitled # 1").toString(), "Hello there");
    EXPECT_EQ(read.value("Untitled # 2").toInt(), 127);
    EXPECT_EQ(read.value("Untitled # 3").toBool(), true);

    // The next rebuild puts them in their sorted places.
    editor->updateDictionary();
    // Until this rebuild row 1 was Zed and the new rows stood last. Now "Untitled # 1" sorts
    // between Alpha and Zed.
    EXPECT_EQ(list().cell(0, 0), "Alpha");
    EXPECT_EQ(list().cell(1, 0), "Untitled # 1");
}

// Plays the caller's part: the test itself puts the value in the array and inserts the row, then
// completeAdd has to tag the row, select it and, for a Number or String, open it for typing.
TEST_F(EditorTest, AddsIntoArraysOpenOnlyPlainElements)
{
    auto dictionary = plist("{'List': ['x']}");
    editor->setDictionary(dictionary);
    list().setExpanded(0, true);
    auto array = Foundation::NSMutableArray::fromVariant(embedableDictionaryEditor::rowTagParts(list().rowTag(0)).value);
    ASSERT_TRUE(array);
    struct Case {
        QString caption;
        bool opensKey;
    } cases[] = {{"Number", true}, {"String", true}, {"Boolean", false}, {"Dictionary", false}, {"Array", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        // Ends the edit the previous pass left open. Otherwise the String pass's editor could
        // still be open when the Boolean pass checks that row 1 is not being edited.
        if (list().editingRow() >= 0 && QApplication::focusWidget())
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        auto value = startingValue(c.caption);
        // The value goes to the end of the array while its row goes to the top, so a row's
        // position says nothing about the element's index. The first label is "item 2", because
        // 'x' is already there.
        array->addObject(value.get());
        // As the cell click does: one row below the container, then completeAdd.
        const QString label = QStringLiteral("item ") + QString::number(array->count());
        if (c.caption == "Dictionary" || c.caption == "Array")
            list().InsertFolder(1, label, 1);
        else
            list().InsertRow(1, label, 1);
        // The value's handle is passed twice, first as the new value and last as the locator. An
        // array element has no key, so its row names it by identity, which the last check of the
        // loop reads back from the tag.
        editor->completeAdd(handleOf(value), c.caption, embedableDictionaryEditor::containerValue(array),
                            qint64(handleOf(value)));
        EXPECT_EQ(list().listIndex(), 1);
        EXPECT_EQ(list().cellTag(1, 0).toString(), c.caption);
        EXPECT_EQ(list().cell(1, 0), label) << "an array's plain element keeps the caller's text";
        if (c.opensKey) {
            EXPECT_EQ(list().editingRow(), 1);
            EXPECT_EQ(list().editingColumn(), 0);
        } else {
            EXPECT_NE(list().editingRow(), 1);
        }
        EXPECT_EQ(embedableDictionaryEditor::rowTagParts(list().rowTag(1)).locator.toInt64(), qint64(handleOf(value)));
    }
}

TEST_F(EditorTest, TheAddIconIsOneTranslucentDiscWithThePlusCutOut)
{
    const auto icon = embedableDictionaryEditor::addIcon();
    EXPECT_EQ(icon, embedableDictionaryEditor::addIcon());
    EXPECT_EQ(icon->Width(), 14);
    EXPECT_EQ(icon->Height(), 14);
    // One image at 14 pixels and one at twice that. The pixel checks below use the larger one,
    // whose centre lies around (14, 14).
    ASSERT_EQ(icon->ImageCount(), 2);
    const QImage one = icon->ImageAt(0)->bitmap();
    const QImage two = icon->ImageAt(1)->bitmap();
    EXPECT_EQ(one.size(), QSize(14, 14));
    EXPECT_EQ(two.size(), QSize(28, 28));
    // This format is not premultiplied, so alpha and colour can be read straight from a pixel.
    const QImage pixels = two.convertToFormat(QImage::Format_ARGB32);
    // The disc, away from the plus: black at alpha 119.
    EXPECT_EQ(qAlpha(pixels.pixel(5, 9)), 119);
    EXPECT_EQ(qRed(pixels.pixel(5, 9)), 0);
    // The plus is cut out: its bars are transparent, its centre too.
    EXPECT_EQ(qAlpha(pixels.pixel(13, 13)), 0);
    EXPECT_EQ(qAlpha(pixels.pixel(9, 13)), 0);
    EXPECT_EQ(qAlpha(pixels.pixel(13, 9)), 0);
    // Outside the disc: nothing.
    EXPECT_EQ(qAlpha(pixels.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(pixels.pixel(27, 27)), 0);
}

} // namespace
