// The outline's rows: what each value shows, the top-level order, the labels
// of array elements, and the expanded names that outlive rebuilds.
#include "EditorTestSupport.h"

#include "shared/kit/NSArray.h"

#include "platform/core/RuntimeException.h"

#include <QStringList>

#include <vector>

namespace {

using kxtest::EditorTest;

struct Row {
    QString key;
    QString caption;
    QString value;
    int check;   // -1: no check box
    int depth;
    bool folder;
    friend bool operator==(const Row&, const Row&) = default;
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << '{' << row.key.toStdString() << " | " << row.caption.toStdString() << " | '" << row.value.toStdString()
         << "' | " << row.check << " | " << row.depth << " | " << (row.folder ? "folder" : "leaf") << '}';
}

constexpr int kNone = -1;

std::vector<Row> rowsOf(copyHackedListbox& list)
{
    std::vector<Row> rows;
    for (int r = 0; r < list.rowCount(); ++r) {
        const bool box = list.cellType(r, 1) == kx::ui::ListBoxCellType::CheckBox;
        rows.push_back({list.cell(r, 0), list.cellTag(r, 0).toString(), list.cell(r, 1),
                        box ? int(list.cellCheck(r, 1)) : kNone, list.rowDepth(r), list.rowIsFolder(r)});
    }
    return rows;
}

void open(copyHackedListbox& list, const QStringList& names)
{
    for (const QString& name : names) {
        for (int r = 0; r < list.rowCount(); ++r) {
            if (list.cell(r, 0) == name && list.rowIsFolder(r) && !list.expanded(r)) {
                list.setExpanded(r, true);
                break;
            }
        }
    }
}

struct Case {
    const char* name;
    QString python;   // empty: a nil dictionary
    QStringList opened;
    std::vector<Row> rows;
};

const QString S = QStringLiteral("String");
const QString N = QStringLiteral("Number");
const QString B = QStringLiteral("Boolean");
const QString D = QStringLiteral("Dictionary");
const QString A = QStringLiteral("Array");

std::vector<Case> cases()
{
    return {
        {"nil", {}, {}, {}},
        {"top level sorted ignoring case, code points between equals",
         "{'LSMinimumSystemVersion': '10.13', 'CFBundleVersion': '1', 'CFBundleName': 'App', 'bundle': 'x', "
         "'a': 'lower', 'A': 'upper'}",
         {},
         {{"A", S, "upper", kNone, 0, false},
          {"a", S, "lower", kNone, 0, false},
          {"bundle", S, "x", kNone, 0, false},
          {"CFBundleName", S, "App", kNone, 0, false},
          {"CFBundleVersion", S, "1", kNone, 0, false},
          {"LSMinimumSystemVersion", S, "10.13", kNone, 0, false}}},
        {"nested keys keep the dictionary's order",
         "{'Inner': {'Zed': 1, 'apple': 2}, 'Zed': 1, 'apple': 2}",
         {"Inner"},
         {{"apple", N, "2", kNone, 0, false},
          {"Inner", D, " ", kNone, 0, true},
          {"Zed", N, "1", kNone, 1, false},
          {"apple", N, "2", kNone, 1, false},
          {"Zed", N, "1", kNone, 0, false}}},
        {"array of strings",
         "{'Types': ['public.png', 'public.jpeg']}",
         {"Types"},
         {{"Types", A, " ", kNone, 0, true},
          {"public.png", S, " ", kNone, 1, false},
          {"public.jpeg", S, " ", kNone, 1, false}}},
        {"array of dictionaries",
         "{'Docs': [{'CFBundleTypeName': 'Document', 'CFBundleURLName': 'Viewer'}, {'Other': 1}, "
         "{'UTTypeIdentifier': 'public.plain-text'}, {'CFBundleURLName': 'Viewer'}, [1]]}",
         {"Docs"},
         {{"Docs", A, " ", kNone, 0, true},
          {"Document", D, " ", kNone, 1, true},
          {"item 2", D, " ", kNone, 1, true},
          {"public.plain-text", D, " ", kNone, 1, true},
          {"Viewer", D, " ", kNone, 1, true},
          {"item 5", A, " ", kNone, 1, true}}},
        {"array of Booleans",
         "{'Flags': [True, False]}",
         {"Flags"},
         {{"Flags", A, " ", kNone, 0, true},
          {"item 1", B, " ", 1, 1, false},
          {"item 2", B, " ", 0, 1, false}}},
        {"Boolean against integer 1",
         "{'Nested': {'On': True, 'One': 1}, 'Top': True}",
         {"Nested"},
         {{"Nested", D, " ", kNone, 0, true},
          {"On", B, " ", 1, 1, false},
          {"One", N, "1", kNone, 1, false},
          {"Top", B, " ", 1, 0, false}}},
        {"dates, data and reals",
         "{'When': datetime.datetime(2025, 3, 3, 14, 5, 9), 'Blob': b'\\x00\\x01\\x02', 'Pi': 3.25, 'Big': -12}",
         {},
         {{"Big", N, "-12", kNone, 0, false},
          {"Blob", N, "3 bytes", kNone, 0, false},
          {"Pi", N, "3.25", kNone, 0, false},
          {"When", N, "2025-03-03T14:05:09Z", kNone, 0, false}}},
        {"the empty string at the top and one level down",
         "{'Empty': '', 'Inner': {'Empty': ''}, 'List': ['']}",
         {"Inner", "List"},
         {{"Empty", S, "", kNone, 0, false},
          {"Inner", D, " ", kNone, 0, true},
          {"Empty", S, " ", kNone, 1, false},
          {"List", A, " ", kNone, 0, true},
          {"", S, " ", kNone, 1, false}}},
    };
}

TEST_F(EditorTest, RowsShowEachValueAsTheTableSays)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        auto fresh = std::make_unique<embedableDictionaryEditor>();
        embedableDictionaryEditor* e = window->addControl(std::move(fresh));
        int events = 0;
        e->modified.attach([&](embedableDictionaryEditor&) { ++events; });
        e->viewChanged.attach([&](embedableDictionaryEditor&) { ++events; });
        if (c.python.isEmpty())
            e->setDictionary(nullptr);
        else
            e->setDictionary(plist(c.python));
        open(*e->editor(), c.opened);
        EXPECT_EQ(rowsOf(*e->editor()), c.rows);
        EXPECT_FALSE(e->updating);
        EXPECT_TRUE(e->editor()->visible());
        EXPECT_EQ(events, 0) << "building rows raises no event";
        e->Close();
    }
}

TEST_F(EditorTest, BinaryPlistsShowTheSameRows)
{
    editor->setDictionary(plist("{'Types': ['public.png'], 'On': True}", kxtest::plistlib::Format::Binary));
    open(list(), {"Types"});
    const std::vector<Row> expected{{"On", B, " ", 1, 0, false},
                                    {"Types", A, " ", kNone, 0, true},
                                    {"public.png", S, " ", kNone, 1, false}};
    EXPECT_EQ(rowsOf(list()), expected);
}

TEST_F(EditorTest, RowTagsPointIntoTheEditedDictionary)
{
    auto dictionary = plist("{'Inner': {'k': 'v'}, 'List': ['a', 'b']}");
    editor->setDictionary(dictionary);
    open(list(), {"Inner", "List"});
    // Top level: the container is the edited dictionary itself.
    const auto top = embedableDictionaryEditor::rowTagParts(list().rowTag(0));
    EXPECT_EQ(Foundation::NSDictionary::fromVariant(top.container)->Handle(), dictionary->Handle());
    EXPECT_EQ(top.locator.toString(), "Inner");
    EXPECT_EQ(Foundation::NSDictionary::fromVariant(top.value)->Handle(), dictionary->objectForKey("Inner"));
    // An array element: the array of the dictionary, located by its object's address.
    const auto element = embedableDictionaryEditor::rowTagParts(list().rowTag(4));
    const auto array = Foundation::NSArray::fromVariant(element.container);
    ASSERT_TRUE(array);
    EXPECT_EQ(array->Handle(), dictionary->objectForKey("List"));
    EXPECT_EQ(quint64(element.locator.toInt64()), quint64(quintptr(array->nativeArray()->objectAtIndex(1).get())));
    EXPECT_EQ(element.value.toString(), "b");
}

TEST_F(EditorTest, ExpandedNamesReopenAtAnyDepthAndOutliveDictionaries)
{
    editor->setDictionary(plist("{'Info': {'Info': {'x': 1}, 'y': 2}, 'Other': {'z': 3}}"));
    open(list(), {"Info"});
    // The inner row was made before its name was recorded, so it stays closed.
    EXPECT_EQ(list().rowCount(), 4);
    EXPECT_TRUE(editor->expandedRows.hasKey("Info"));

    editor->updateDictionary();
    // Now the top row opens again, and the inner one, of the same name, with it.
    const std::vector<Row> reopened{{"Info", D, " ", kNone, 0, true},
                                    {"Info", D, " ", kNone, 1, true},
                                    {"x", N, "1", kNone, 2, false},
                                    {"y", N, "2", kNone, 1, false},
                                    {"Other", D, " ", kNone, 0, true}};
    EXPECT_EQ(rowsOf(list()), reopened);
    EXPECT_FALSE(editor->updating);

    // Another dictionary: a row of the recorded name opens at once.
    editor->setDictionary(plist("{'Info': {'k': 'v'}}"));
    const std::vector<Row> other{{"Info", D, " ", kNone, 0, true}, {"k", S, "v", kNone, 1, false}};
    EXPECT_EQ(rowsOf(list()), other);

    // Names equal but for letter case share the entry.
    editor->setDictionary(plist("{'INFO': {'k': 'v'}}"));
    EXPECT_EQ(list().rowCount(), 2);

    // Closing forgets the name, but not those of open rows below it.
    editor->setDictionary(plist("{'Info': {'Deep': {'x': 1}}}"));
    open(list(), {"Deep"});
    EXPECT_EQ(list().rowCount(), 3);
    list().setExpanded(0, false);
    EXPECT_FALSE(editor->expandedRows.hasKey("Info"));
    EXPECT_TRUE(editor->expandedRows.hasKey("Deep"));
    list().setExpanded(0, true);
    EXPECT_EQ(list().rowCount(), 3) << "the open child comes back with its parent";
}

TEST_F(EditorTest, ARebuildReadsOnlyTheTopLevelAndRecordedRows)
{
    // Nested levels that nobody opened make no rows at all.
    editor->setDictionary(plist("{'A': {'B': {'C': {'D': 1}}}, 'E': [[1, 2], [3]]}"));
    EXPECT_EQ(list().rowCount(), 2);
    open(list(), {"A"});
    EXPECT_EQ(list().rowCount(), 3);
    EXPECT_FALSE(list().expanded(1)) << "B was not opened";
}

// A dictionary that counts its reads and fails on one key, as a bridge error would.
class CountingDictionary : public Foundation::NSMutableDictionary {
public:
    using NSMutableDictionary::NSMutableDictionary;
    using NSMutableDictionary::value;
    kx::Variant value(const QString& key) const override
    {
        ++reads;
        if (key == failing)
            throw kx::RuntimeException(QStringLiteral("cannot read ") + key);
        return NSMutableDictionary::value(key);
    }
    mutable int reads = 0;
    QString failing;
};

TEST_F(EditorTest, ARebuildReadsEachTopLevelKeyOnceAndSurvivesAnError)
{
    auto source = plist("{'A': {'B': {'C': 1}}, 'D': [1, 2], 'E': 'e', 'Boom': 'x'}");
    auto counting = std::make_shared<CountingDictionary>(source->Handle(), true);
    editor->setDictionary(counting);
    EXPECT_EQ(counting->reads, 4) << "one read per top-level key, none of deeper levels";
    EXPECT_EQ(list().rowCount(), 4);

    counting->failing = "Boom";
    EXPECT_THROW(editor->updateDictionary(), kx::RuntimeException);
    EXPECT_FALSE(editor->updating);
    EXPECT_TRUE(list().visible()) << "the list's visibility comes back";

    // An expansion that fails clears updating too.
    counting->failing.clear();
    editor->updateDictionary();
    auto nested = std::make_shared<CountingDictionary>(source->objectForKey("A"), true);
    nested->failing = "B";
    list().setRowTag(0, embedableDictionaryEditor::makeRowTag(kx::Variant::fromObject(std::shared_ptr<Foundation::NSMutableDictionary>(nested)),
                                                              embedableDictionaryEditor::containerValue(counting), "A"));
    EXPECT_THROW(list().setExpanded(0, true), kx::RuntimeException);
    EXPECT_FALSE(editor->updating);
}

TEST_F(EditorTest, CaptionsComeFromTheLocalisationTable)
{
    kx::LocalizedText::addTranslations("de", {{"embedableDictionaryEditor.kCaptionDictionary", "Verzeichnis"}});
    EXPECT_EQ(embedableDictionaryEditor::kCaptionDictionary("de"), "Verzeichnis");
    EXPECT_EQ(embedableDictionaryEditor::kCaptionArray("de"), "Array");
    EXPECT_EQ(embedableDictionaryEditor::kCaptionNumber(), "Number");
    kx::LocalizedText::removeAllTranslations();
}

} // namespace
