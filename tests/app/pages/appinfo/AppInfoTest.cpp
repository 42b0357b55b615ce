// The Information page: the category rows and what each control stores, what
// a fill shows (and that it writes nothing), the copyright's help tag, the
// App Store marks, the version preview for each format, the credits editor
// and the About panel preview, help and the bus; and the About panel itself.
#include "tests/support/PageFixture.h"
#include "tests/shared/bridge/LogCapture.h"

#include "app/pages/appinfo/cGroupApplicationInfo4_5_alt2.h"
#include "app/pages/base/dynamicTextTooltip.h"

#include "app/controls/small/darkSegmentedControl.h"
#include "app/controls/small/requiredIcon.h"
#include "app/controls/small/textFieldWithTag.h"
#include "app/controls/wrappers/TWSegmentedControl.h"
#include "app/core/appkit/AppServices.h"
#include "app/core/kit/WindowRegistry.h"

#include "shared/document/DocumentDictionary.h"
#include "shared/document/dynamicTextReplacement.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/NotificationBus.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/String.h"
#include "platform/ui/appkit/AboutPanel.h"
#include "platform/ui/appkit/NSAttributedString.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ImageWell.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/StyledText.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/controls/TextView.h"
#include "platform/ui/menus/PopupMenu.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <optional>

namespace kxtest {
namespace {

using AppInfoPage = cGroupApplicationInfo4_5_alt2;
using kx::ui::appkit::AboutPanel;

const QString kCategory = QStringLiteral("LSApplicationCategoryType");
const QString kCopyright = QStringLiteral("NSHumanReadableCopyright");
const QString kKeywords = QStringLiteral("MDItemKeywords");

// A flat RTF file as a word processor saves one.
const QByteArray kCreditsRtf = "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2709\n"
                               "{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;}\n"
                               "\\f0\\b\\fs24 Thanks\\b0  to everyone who tested.}";

// A bundle whose Info.plist could not be read as a dictionary.
class UnreadableBundle : public DocumentSourceApplication {
public:
    // Only the path is kept; nothing here opens it, so the bundle does not have to exist on disk.
    explicit UnreadableBundle(const QString& path) : m_file(path) {}
    appTypeValue type() const override { return appBundle; }
    kx::FileItem file() const override { return m_file; }
    kx::FileItem resourcesFolder() const override { return m_file.child("Contents").child("Resources"); }
    // Null is the point of this class: the other members answer like an ordinary application, so a
    // test that uses it exercises a missing dictionary and nothing else.
    std::shared_ptr<Foundation::NSMutableDictionary> info() override { return nullptr; }
    QString identifier() override { return QString(); }
    QString name() override { return QStringLiteral("Broken"); }
    QString CPUArchitectures() const override { return QStringLiteral("arm64"); }
    std::shared_ptr<DocumentCertificate> signingCertificate() override { return nullptr; }

private:
    kx::FileItem m_file;
};

// The fixture keeps one source application across several documents. page() puts a new document in
// the window on each call and hands it `source` when `withSource` is set, so a test picks the
// source first and calls page() afterwards. `document` is then the new one, and anything set on an
// earlier document is gone.
class AppInfoTest : public PageTest {
protected:
    void TearDown() override
    {
        // The hooks live in a process-wide registry and hold lambdas that capture a test's locals
        // by reference. Left in place they would reach into a finished test.
        WindowRegistry::instance().creditsEditor.open = {};
        WindowRegistry::instance().helpViewer.showPage = {};
        // A test may have closed some of these windows itself, so only those still open are
        // closed.
        for (const auto& window : editors)
            if (window->isOpen())
                window->Close();
        // The About panel is shared by the whole process. Left open, it would be what
        // AboutPanel::shown() returns in the next test.
        if (AboutPanel* panel = AboutPanel::shown())
            panel->Close();
        PageTest::TearDown();
    }

    // A new document in the window, prepared, then clean; a new page, filled.
    AppInfoPage* page(const std::function<void(kestrixDocument&)>& prepare = {})
    {
        // The source goes in before prepare runs, so a prepare callback sees the document with its
        // application and has the last word on it.
        return freshPage<AppInfoPage>([&](kestrixDocument& made) {
            if (withSource)
                made.sourceApp = source;
            if (prepare)
                prepare(made);
        });
    }
    // Opens the sample application through the current document and keeps the pointer for the
    // documents that later page() calls make. A failed ASSERT leaves this helper alone, not the
    // calling test, and `withSource` then stays false.
    void withSampleApp()
    {
        ASSERT_TRUE(useSourceApp(QStringLiteral("MyApp.app")));
        source = document->sourceApp;
        withSource = true;
    }
    // The source application's own version strings, in memory.
    void sourceVersions(const QString& shortVersion, const QString& version)
    {
        // Needs withSampleApp() first, as `source` is null until then. The strings go into the
        // dictionary of the shared source object, so they last over later page() calls until they
        // are set again.
        source->info()->value(QStringLiteral("CFBundleShortVersionString"), kx::ns::String::make(shortVersion).get());
        source->info()->value(QStringLiteral("CFBundleVersion"), kx::ns::String::make(version).get());
    }
    // Gives the document a package folder.
    QString package()
    {
        // The folder is really made, because tests write credits files into it. Call this after
        // page(): it sets the file of the document now in the window, and the next page() brings
        // another document.
        const QString path = m_sandbox.path("Doc.kxproj");
        QDir().mkpath(path);
        document->setFile(kx::FileItem(path));
        return path;
    }
    // Tells an absent key from an empty text: no object under the key gives nullopt, an empty
    // string gives an empty QString. Reading value() alone would blur the two, and several cases
    // expect the key to be gone.
    std::optional<QString> stored(const QString& key) const
    {
        if (!document->infoPlist()->objectForKey(key))
            return std::nullopt;
        return document->infoPlist()->value(key).toString();
    }

    // Shared with each document that page() gives it to, so a change to its info() is seen by all
    // of them.
    std::shared_ptr<DocumentSourceApplication> source;
    bool withSource = false;
    // Owns the windows that the credits hook hands out as raw pointers; dropping one while a test
    // still clicks Edit would leave that pointer dangling.
    std::vector<std::shared_ptr<kx::ui::Window>> editors;
};

// The rows as the category menu must show them, written out here (not taken
// from the page).
struct ExpectedRow {
    // UTF-8 bytes. A doubled ampersand is the menu's way to show a single one, so it belongs to
    // the expected text.
    const char* caption;
    // Null for a row that carries no category: the prompt, the separators and the games heading.
    const char* value;
};
// The position in this table is the menu row, and other tests use those numbers directly: 0 is the
// prompt, 2 Business, 3 Developer Tools, 43 Other Games. A row put in the middle moves them all.
// The blank after the last hex escape is needed as well: an escape takes every hex digit that
// follows, so without it the B of Business would be read as part of the number.
const ExpectedRow kRows[44] = {
    {"Select a category", nullptr},
    {"-", nullptr},
    {"\xF0\x9F\x92\xBC Business", "public.app-category.business"},
    {"\xF0\x9F\x94\xA8 Developer Tools", "public.app-category.developer-tools"},
    {"\xF0\x9F\x8C\x8F Education", "public.app-category.education"},
    {"\xF0\x9F\x8D\xBF Entertainment", "public.app-category.entertainment"},
    {"\xF0\x9F\x92\xB5 Finance", "public.app-category.finance"},
    {"\xF0\x9F\x8C\x85 Graphics && Design", "public.app-category.graphics-design"},
    {"\xF0\x9F\x9A\xB2 Healthcare && Fitness", "public.app-category.healthcare-fitness"},
    {"\xF0\x9F\x9B\x80 Lifestyle", "public.app-category.lifestyle"},
    {"\xF0\x9F\xA9\xBA Medical", "public.app-category.medical"},
    {"\xF0\x9F\x8E\xB5 Music", "public.app-category.music"},
    {"\xF0\x9F\x93\xA1 News", "public.app-category.news"},
    {"\xF0\x9F\x93\xB7 Photography", "public.app-category.photography"},
    {"\xE2\x9C\x82\xEF\xB8\x8F Productivity", "public.app-category.productivity"},
    {"\xF0\x9F\x94\x8D Reference", "public.app-category.reference"},
    {"\xF0\x9F\x97\xA3 Social Networking", "public.app-category.social-networking"},
    {"\xE2\x9A\xBD\xEF\xB8\x8F Sports", "public.app-category.sports"},
    {"\xF0\x9F\x8F\x9D Travel", "public.app-category.travel"},
    {"\xF0\x9F\xA7\xB0 Utilities", "public.app-category.utilities"},
    {"\xF0\x9F\x93\xB9 Video", "public.app-category.video"},
    {"\xF0\x9F\x8C\xA6 Weather", "public.app-category.weather"},
    {"-", nullptr},
    {"GAMES", nullptr},
    {"\xF0\x9F\x95\xB9 Action Games", "public.app-category.action-games"},
    {"\xF0\x9F\xA7\xAD Adventure Games", "public.app-category.adventure-games"},
    {"\xF0\x9F\x91\xBE Arcade Games", "public.app-category.arcade-games"},
    {"\xF0\x9F\x80\x84\xEF\xB8\x8F Board Games", "public.app-category.board-games"},
    {"\xF0\x9F\x83\x8F Card Games", "public.app-category.card-games"},
    {"\xF0\x9F\x8E\xB0 Casino Games", "public.app-category.casino-games"},
    {"\xF0\x9F\x8E\xB2 Dice Games", "public.app-category.dice-games"},
    {"\xF0\x9F\x93\x9A Educational Games", "public.app-category.educational-games"},
    {"\xF0\x9F\x8E\xAF Family Games", "public.app-category.family-games"},
    {"\xF0\x9F\x8E\x88 Kids Games", "public.app-category.kids-games"},
    {"\xF0\x9F\x8E\xB6 Music Games", "public.app-category.music-games"},
    {"\xF0\x9F\xA7\xA9 Puzzle Games", "public.app-category.puzzle-games"},
    {"\xF0\x9F\x8F\x8E Racing Games", "public.app-category.racing-games"},
    {"\xF0\x9F\xA7\x9B\xE2\x80\x8D\xE2\x99\x82\xEF\xB8\x8F Role Playing Games", "public.app-category.role-playing-games"},
    {"\xE2\x9C\x88\xEF\xB8\x8F Simulation Games", "public.app-category.simulation-games"},
    {"\xF0\x9F\x8E\xB3 Sports Games", "public.app-category.sports-games"},
    {"\xF0\x9F\xA4\x94 Strategy Games", "public.app-category.strategy-games"},
    {"\xF0\x9F\xA7\xA0 Trivia Games", "public.app-category.trivia-games"},
    {"\xE2\x9C\x92\xEF\xB8\x8F Word Games", "public.app-category.word-games"},
    {"\xF0\x9F\x9A\x80 Other Games", "public.app-category.games"},
};

// Compares the page's menu with the table above, row by row: caption, tag and enabled state.
TEST_F(AppInfoTest, TheCategoryMenuHasItsFortyFourRowsByteForByte)
{
    AppInfoPage* p = page();
    kx::ui::PopupMenu& menu = *p->categoryMenu();
    // An ASSERT, so that the loop below never asks a shorter menu for rows it does not have.
    ASSERT_EQ(menu.RowCount(), 44);
    for (int row = 0; row < 44; ++row) {
        // Adds the row number to a failure message, which would otherwise not tell which of the 44
        // rows differs.
        SCOPED_TRACE(row);
        // Compared as bytes, so that two captions that look alike but are encoded differently
        // still count as different.
        EXPECT_EQ(menu.RowValueAt(row).toUtf8(), QByteArray(kRows[row].caption));
        if (kRows[row].value)
            EXPECT_EQ(menu.RowTagAt(row), kx::Variant(QString::fromLatin1(kRows[row].value)));
        else
            EXPECT_TRUE(menu.RowTagAt(row).isNil());
        // Rows without a value are disabled, except "Select a category".
        EXPECT_EQ(menu.rowEnabled(row), kRows[row].value != nullptr || row == 0);
    }
}

// Each case fills a new page from a prepared document, makes one input as a user would, and looks
// at the stored key.
TEST_F(AppInfoTest, EachControlStoresItsInfoPlistValue)
{
    struct Case {
        const char* what;
        // Left empty where a plain new document will do.
        std::function<void(kestrixDocument&)> prepare;
        std::function<void(AppInfoPage&)> input;
        QString key;
        std::optional<QString> value; // none: absent
    };
    const Case cases[] = {
        {"Business", {}, [](AppInfoPage& p) { p.categoryMenu()->setSelectedRowIndex(2); }, kCategory,
         "public.app-category.business"},
        {"Other Games", {}, [](AppInfoPage& p) { p.categoryMenu()->setSelectedRowIndex(43); }, kCategory,
         "public.app-category.games"},
        {"Select a category removes the key",
         [](kestrixDocument& d) { d.infoPlist()->value(kCategory, kx::ns::String::make("public.app-category.music").get()); },
         [](AppInfoPage& p) { p.categoryMenu()->setSelectedRowIndex(0); }, kCategory, std::nullopt},
        {"copyright of blanks, tabs and line ends removes the key", {},
         [](AppInfoPage& p) { p.copyrightField()->setText(" \t\n "); }, kCopyright, std::nullopt},
        {"copyright untrimmed", {}, [](AppInfoPage& p) { p.copyrightField()->setText("  \u00A92026 Me  "); }, kCopyright,
         "  \u00A92026 Me  "},
        {"copyright of two lines", {}, [](AppInfoPage& p) { p.copyrightField()->setText("One\nTwo"); }, kCopyright, "One\nTwo"},
        {"copyright tokens as typed", {}, [](AppInfoPage& p) { p.copyrightField()->setText("\u00A9$(dateYear) $(publisher)"); },
         kCopyright, "\u00A9$(dateYear) $(publisher)"},
        {"keywords: one text, commas kept", {}, [](AppInfoPage& p) { p.searchKeywords()->setText("zip, dmg,pkg"); }, kKeywords,
         "zip, dmg,pkg"},
        {"keywords: leading blanks kept", {}, [](AppInfoPage& p) { p.searchKeywords()->setText("  zip"); }, kKeywords, "  zip"},
        {"keywords of blanks remove the key",
         [](kestrixDocument& d) { d.infoPlist()->value(kKeywords, kx::ns::String::make("old").get()); },
         [](AppInfoPage& p) { p.searchKeywords()->setText("   "); }, kKeywords, std::nullopt},
    };
    // The page is made anew for each case, so no input leaks into the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppInfoPage* p = page(c.prepare);
        c.input(*p);
        EXPECT_EQ(stored(c.key), c.value);
        // page() leaves the document clean, so the 1 comes from the input alone. It also holds for
        // the cases that remove a key.
        EXPECT_EQ(document->needsSaving(), 1);
    }
    // The field keeps showing what was typed when the key goes.
    AppInfoPage* p = page();
    // Three blanks remove the key, as in the cases above, yet must not be cleared from under the
    // user's cursor.
    p->copyrightField()->setText("   ");
    EXPECT_EQ(p->copyrightField()->text(), "   ");
    // Keywords are stored as a text, never an array.
    p->searchKeywords()->setText("a, b");
    // The cast gives null for an absent key as well as for another type, so this one check covers
    // both.
    EXPECT_NE(dynamic_cast<kx::ns::String*>(document->infoPlist()->objectForKey(kKeywords)), nullptr);
}

// The segment index and the stored format differ: segment 0 stores 0, segment 1 stores 2 and
// segment 2 stores 3. These settings live in the document's own members, not in its Info.plist.
TEST_F(AppInfoTest, EachVersionControlStoresItsDocumentSetting)
{
    withSampleApp();
    struct Case {
        const char* what;
        std::function<void(kestrixDocument&)> prepare;
        std::function<void(AppInfoPage&)> input;
        qint64 format;
        bool includeStage;
        // First the template for the short version string, then the one for the version number.
        std::pair<QString, QString> templates;
    };
    // What a new document holds. Cases that leave the templates alone expect exactly this pair, so
    // a click that rewrote them would show.
    const std::pair<QString, QString> defaults{"$1.$2.$3", "$1.$2.$3"};
    const Case cases[] = {
        {"Custom", {}, [](AppInfoPage& p) { p.numberFormat()->clickSegment(2); }, 3, false, defaults},
        {"Apple Format", {}, [](AppInfoPage& p) { p.numberFormat()->clickSegment(1); }, 2, false, defaults},
        {"Auto Trim keeps the templates",
         [](kestrixDocument& d) {
             // A new page already shows Auto Trim, so the case starts from Custom to give the
             // click something to change, and uses templates unlike the defaults to show that they
             // survive.
             d.versionNumberFormat = 3;
             d.versionNumberCustomFormat = {"$1", "$2"};
         },
         [](AppInfoPage& p) { p.numberFormat()->clickSegment(0); }, 0, false, {"$1", "$2"}},
        {"Inc. Stage", [](kestrixDocument& d) { d.versionNumberFormat = 2; }, [](AppInfoPage& p) { p.includeStage()->setValue(true); },
         2, true, defaults},
        {"short-string template, untrimmed", [](kestrixDocument& d) { d.versionNumberFormat = 3; },
         [](AppInfoPage& p) { p.versionString()->setText(" $1.$2 "); }, 3, false, {" $1.$2 ", "$1.$2.$3"}},
        {"number template emptied", [](kestrixDocument& d) { d.versionNumberFormat = 3; },
         [](AppInfoPage& p) { p.versionNumber()->setText(""); }, 3, false, {"$1.$2.$3", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppInfoPage* p = page(c.prepare);
        c.input(*p);
        EXPECT_EQ(document->versionNumberFormat, c.format);
        EXPECT_EQ(document->versionNumberIncludeStage, c.includeStage);
        // Both templates are compared each time, so editing one must leave the other as it was:
        // the short-string case changes the first to \" $1.$2 \", blanks included, and still
        // expects the default second.
        EXPECT_EQ(document->versionNumberCustomFormat, c.templates);
        EXPECT_EQ(document->needsSaving(), 1);
    }
}

// Looks first at a plain new document, then at prepared ones. Each check runs right after the
// fill, with no input in between.
TEST_F(AppInfoTest, AFillShowsTheDocumentAndWritesNothing)
{
    withSampleApp();
    // A new document: its copyright, no category, Auto Trim, no template
    // fields, no stage box, the previews in the fields' place.
    AppInfoPage* p = page();
    EXPECT_EQ(p->copyrightField()->text(), "\u00A9$(dateYear) $(publisher)\nAll rights reserved");
    EXPECT_EQ(p->categoryMenu()->selectedRowIndex(), 0);
    EXPECT_EQ(p->numberFormat()->selectedSegmentIndex(), 0);
    EXPECT_FALSE(p->versionString()->visible());
    EXPECT_FALSE(p->versionNumber()->visible());
    EXPECT_FALSE(p->includeStage()->visible());
    // With the template fields hidden, the preview starts at the very place where the field would.
    EXPECT_EQ(p->versionPreviewShortString()->left(), p->versionString()->left());
    // The hidden field is filled all the same, so switching to Custom has its text ready.
    EXPECT_EQ(p->versionString()->text(), "$1.$2.$3");
    EXPECT_EQ(p->searchKeywords()->text(), "");

    struct Case {
        const char* what;
        std::function<void(kestrixDocument&)> prepare;
        // The checks that need the document capture `this`, not the document: page() replaces it
        // for each case, and the member has to be read when the check runs.
        std::function<void(AppInfoPage&)> check;
    };
    const Case cases[] = {
        {"a stored category", [](kestrixDocument& d) { d.infoPlist()->value(kCategory, kx::ns::String::make("public.app-category.games").get()); },
         [](AppInfoPage& p) { EXPECT_EQ(p.categoryMenu()->selectedRowIndex(), 43); }},
        {"no copyright", [](kestrixDocument& d) { d.infoPlist()->remove(kCopyright); },
         [](AppInfoPage& p) { EXPECT_EQ(p.copyrightField()->text(), ""); }},
        {"format 1 shows Custom, fields hidden", [](kestrixDocument& d) { d.versionNumberFormat = 1; },
         [](AppInfoPage& p) {
             // Formats 1 and 3 both select the Custom segment, but only 3 brings the template
             // fields, so their visibility has to follow the stored format and not the selected
             // segment.
             EXPECT_EQ(p.numberFormat()->selectedSegmentIndex(), 2);
             EXPECT_FALSE(p.versionString()->visible());
         }},
        {"format 3 shows both templates",
         [](kestrixDocument& d) {
             d.versionNumberFormat = 3;
             d.versionNumberCustomFormat = {"$1.$2", "$5"};
         },
         [](AppInfoPage& p) {
             EXPECT_TRUE(p.versionString()->visible());
             EXPECT_TRUE(p.versionNumber()->visible());
             // The two templates differ here, so fields filled the wrong way round would be
             // noticed.
             EXPECT_EQ(p.versionString()->text(), "$1.$2");
             EXPECT_EQ(p.versionNumber()->text(), "$5");
             // Beside a visible field the preview starts 147 points to the right of the field's
             // left edge; with the fields hidden the two edges are equal.
             EXPECT_EQ(p.versionPreviewShortString()->left(), p.versionString()->left() + 135 + 12);
             EXPECT_EQ(p.versionPreviewNumber()->left(), p.versionString()->left() + 135 + 12);
         }},
        {"a format outside 0 to 3 selects no segment", [](kestrixDocument& d) { d.versionNumberFormat = 7; },
         [](AppInfoPage& p) { EXPECT_EQ(p.numberFormat()->selectedSegmentIndex(), -1); }},
        {"Apple Format with the stage", [](kestrixDocument& d) {
             // The stage flag is set together with the format because the box is visible under
             // Apple Format alone.
             d.versionNumberFormat = 2;
             d.versionNumberIncludeStage = true;
         },
         [](AppInfoPage& p) {
             EXPECT_TRUE(p.includeStage()->visible());
             EXPECT_TRUE(p.includeStage()->enabled());
             EXPECT_TRUE(p.includeStage()->value());
         }},
        {"Apple Format on the App Store: the box disabled",
         [](kestrixDocument& d) {
             d.versionNumberFormat = 2;
             // The stage box stays in its row on this channel but cannot be changed, so visible
             // and enabled are checked apart.
             d.setChannel(2);
         },
         [](AppInfoPage& p) {
             EXPECT_TRUE(p.includeStage()->visible());
             EXPECT_FALSE(p.includeStage()->enabled());
         }},
        {"keywords as an array: joined, not rewritten",
         [](kestrixDocument& d) {
             // An array is another form these keywords can take in an Info.plist, so the field has
             // to show it without forcing it into a text.
             auto array = kx::ns::Array::make({kx::ns::Ref<kx::ns::Object>(kx::ns::String::make("zip")),
                                               kx::ns::Ref<kx::ns::Object>(kx::ns::String::make("dmg"))});
             d.infoPlist()->value(kKeywords, array.get());
         },
         [this](AppInfoPage& p) {
             // The two entries \"zip\" and \"dmg\" are joined with a comma and a blank.
             EXPECT_EQ(p.searchKeywords()->text(), "zip, dmg");
             // Still an array after the fill. Had filling the field counted as typing, the joined
             // text would have replaced it.
             EXPECT_NE(dynamic_cast<kx::ns::Array*>(document->infoPlist()->objectForKey(kKeywords)), nullptr);
         }},
        {"dictionaries under the text keys: shown empty, kept",
         [](kestrixDocument& d) {
             // A dictionary has no sensible text form, so it stands for any value that the text
             // controls cannot show.
             for (const QString& key : {kCategory, kCopyright, kKeywords})
                 d.infoPlist()->value(key, kx::ns::Dictionary::makeMutable().get());
         },
         [this](AppInfoPage& p) {
             EXPECT_EQ(p.copyrightField()->text(), "");
             EXPECT_EQ(p.searchKeywords()->text(), "");
             // Showing an empty field must not be taken for the user emptying it, which would
             // remove the key and lose the data.
             for (const QString& key : {kCategory, kCopyright, kKeywords})
                 EXPECT_NE(dynamic_cast<kx::ns::Dictionary*>(document->infoPlist()->objectForKey(key)), nullptr);
         }},
        {"a number under the keywords", [](kestrixDocument& d) { d.infoPlist()->value(kKeywords, kx::ns::Number::withLongLong(5).get()); },
         [](AppInfoPage& p) { EXPECT_EQ(p.searchKeywords()->text(), "5"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AppInfoPage* made = page(c.prepare);
        c.check(*made);
    }
}

TEST_F(AppInfoTest, AnUnknownStoredCategoryKeepsTheSelectionAndIsLogged)
{
    // Has to exist before page(), as the line is written while the page fills.
    LogCapture log;
    AppInfoPage* p = page([](kestrixDocument& d) {
        d.infoPlist()->value(kCategory, kx::ns::String::make("public.app-category.unheard-of").get());
    });
    // Row 0 is where a new menu stands, so the failed lookup left the selection alone.
    EXPECT_EQ(p->categoryMenu()->selectedRowIndex(), 0);
    // The text includes the menu's row count, so it changes along with the rows.
    EXPECT_TRUE(log.lines.contains("Tarnkit.selectViaTag tag wasn't found in categoryMenu's 44 items."));
    // The unknown value stays in the document; row 0 on screen does not mean that the key was
    // removed.
    EXPECT_EQ(stored(kCategory), "public.app-category.unheard-of");
    // The user's choice replaces it.
    p->categoryMenu()->setSelectedRowIndex(3);
    // Row 3 is Developer Tools in the table above.
    EXPECT_EQ(stored(kCategory), "public.app-category.developer-tools");
}

// The tag holds a fixed heading and the field's text with its tokens replaced, made once on
// display and again on each change.
TEST_F(AppInfoTest, TheCopyrightsHelpTagPreviewsItsTokensOnEveryChange)
{
    withSampleApp();
    AppInfoPage* p = page([](kestrixDocument& d) {
        d.infoPlist()->value(kCopyright, kx::ns::String::make("\u00A9$(dateYear) $(bundleName)").get());
    });
    // Ends in an empty line, which sets the list of tokens apart from the preview that follows it.
    const QString heading = QStringLiteral("This field supports dynamic text\n") + dynamicTextTooltip::tokenList() + "\n\n";
    // The replacer's own year (the test clock's).
    const QString year = document->textReplacer->replace(QStringLiteral("$(dateYear)"), QString());
    // Makes sure that the token was really replaced: left as it is, \"$(dateYear)\" has 11
    // characters, and the comparison below would then prove nothing.
    ASSERT_EQ(year.size(), 4);
    // Made while displaying.
    EXPECT_EQ(p->copyrightField()->helpTag(), heading + "\u00A9" + year + " Sample");
    // The sample application's version string is 1.2.3, so the new text previews as \"1.2.3 by
    // me\"; nothing of the old text may remain.
    p->copyrightField()->setText("$(bundleVerString) by me");
    EXPECT_EQ(p->copyrightField()->helpTag(), heading + "1.2.3 by me");
}

TEST_F(AppInfoTest, TheAppStoreMarksAMissingCategoryAndCopyright)
{
    // Neither an override nor an application to fall back on.
    AppInfoPage* p = page([](kestrixDocument& d) {
        d.setChannel(2);
        d.infoPlist()->remove(kCopyright);
    });
    EXPECT_TRUE(p->reqIcon(0)->visible());
    EXPECT_TRUE(p->reqIcon(1)->visible());
    // The fields end 12 points before their marks.
    EXPECT_EQ(p->categoryMenu()->left() + p->categoryMenu()->width(), p->reqIcon(0)->left() - 12);
    EXPECT_EQ(p->copyrightField()->left() + p->copyrightField()->width(), p->reqIcon(1)->left() - 12);

    p->categoryMenu()->setSelectedRowIndex(2);
    EXPECT_FALSE(p->reqIcon(0)->visible());
    p->copyrightField()->setText("\u00A9 Me");
    EXPECT_FALSE(p->reqIcon(1)->visible());
    // The field's new width is not there at once, so the layout gets time before it is measured.
    run(400);
    // The right edge was 12 points before the mark's left edge and is now 20 beyond it: with the
    // mark gone, the field has gained 32 points measured against it.
    EXPECT_EQ(p->categoryMenu()->left() + p->categoryMenu()->width(), p->reqIcon(0)->left() + 20);

    // The application's own copyright counts where the document has none.
    withSampleApp();
    // A new page is needed, because the source reaches a document through page().
    p = page([](kestrixDocument& d) {
        d.setChannel(2);
        d.infoPlist()->remove(kCopyright);
    });
    EXPECT_FALSE(p->reqIcon(1)->visible());
    EXPECT_TRUE(p->reqIcon(0)->visible());

    // The website needs neither.
    p = page([](kestrixDocument& d) {
        d.setChannel(1);
        d.infoPlist()->remove(kCopyright);
    });
    EXPECT_FALSE(p->reqIcon(0)->visible());
    EXPECT_FALSE(p->reqIcon(1)->visible());
}

// Each case sets the application's versions, the channel and the format, then compares both
// previews and both help tags with the expected strings.
TEST_F(AppInfoTest, ThePreviewShowsWhatProcessingWillWrite)
{
    withSampleApp();
    struct Case {
        const char* what;
        // False takes the application away; the page then works from sample version numbers.
        bool sourceApp;
        quint64 channel;
        qint64 format;
        bool stage;
        QString version; // the application's build version
        std::pair<QString, QString> templates;
        QString shortString;
        QString number;
    };
    const std::pair<QString, QString> defaults{"$1.$2.$3", "$1.$2.$3"};
    // A version such as 1.2.3.2.45 is read as five fields, $1 to $5. The fourth is the stage: 2
    // gives the word Beta, 3 is final and gives no word. The fifth is the build, hence \"45\"
    // under Apple Format. With \"$1.$2 $4w\" and 1.2.0.3.7 the word is empty, and the blank before
    // it must go too, which leaves \"1.2\". An exclamation mark drops a zero: \"$1.$2.$3!\" turns
    // 1.2.0 into \"1.2\".
    const Case cases[] = {
        {"Auto Trim, website: unchanged", true, 1, 0, false, "1.2.3.2.45", defaults, "1.2.3", "1.2.3.2.45"},
        {"Auto Trim, App Store: three fields", true, 2, 0, false, "1.2.3.2.45", defaults, "1.2.3", "1.2.3"},
        {"Apple Format", true, 1, 2, false, "1.2.3.2.45", defaults, "1.2.3", "45"},
        {"Apple Format with the stage", true, 1, 2, true, "1.2.3.2.45", defaults, "1.2.3 Beta", "45"},
        {"Apple Format, App Store: no stage word", true, 2, 2, true, "1.2.3.2.45", defaults, "1.2.3", "45"},
        {"$1.$2.$3! drops a zero field", true, 1, 3, false, "1.2.0.3.7", {"$1.$2.$3!", "$1.$2.$3!"}, "1.2", "1.2"},
        {"$4w: Beta", true, 1, 3, false, "1.2.0.2.7", {"$1.$2 $4w", "$1.$2.$3"}, "1.2 Beta", "1.2.0"},
        {"$4w: final, no trailing blank", true, 1, 3, false, "1.2.0.3.7", {"$1.$2 $4w", "$1.$2.$3"}, "1.2", "1.2.0"},
        {"empty number template: the short string", true, 1, 3, false, "1.2.3.2.45", {"$1.$2.$3", ""}, "1.2.3", "1.2.3"},
        {"both empty: the application's own number", true, 1, 3, false, "1.2.3.2.45", {"", ""}, "1.2.3.2.45",
         "1.2.3.2.45"},
        {"no source, Apple Format", false, 1, 2, false, {}, defaults, "1.0", "300"},
        {"no source, Apple Format with the stage", false, 1, 2, true, {}, defaults, "1.0 Beta", "300"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set on every round, as the last two rows run without the application and the others with
        // it.
        withSource = c.sourceApp;
        // Before page(), so that the first fill already sees the new numbers.
        if (c.sourceApp)
            sourceVersions(QStringLiteral("1.2.3"), c.version);
        AppInfoPage* p = page([&c](kestrixDocument& d) {
            d.setChannel(c.channel);
            d.versionNumberFormat = c.format;
            d.versionNumberIncludeStage = c.stage;
            d.versionNumberCustomFormat = c.templates;
        });
        EXPECT_EQ(p->versionPreviewShortString()->text(), c.shortString);
        EXPECT_EQ(p->versionPreviewNumber()->text(), c.number);
        // The tags sit on the template fields and name the Info.plist key each one ends up in.
        // They are checked for every format, also where the fields are hidden.
        EXPECT_EQ(p->versionString()->helpTag(), "CFBundleShortVersionString: \"" + c.shortString + "\"");
        EXPECT_EQ(p->versionNumber()->helpTag(), "CFBundleVersion: \"" + c.number + "\"");
    }
    // Edits show at once.
    withSource = true;
    // The last rows ran without the application, so it is switched on again and its numbers are
    // set afresh for the edits below.
    sourceVersions(QStringLiteral("1.2.3"), QStringLiteral("1.2.3.2.45"));
    AppInfoPage* p = page();
    p->numberFormat()->clickSegment(1);
    // The new document starts with Auto Trim, which would show the whole 1.2.3.2.45 here; the
    // click alone makes it 45.
    EXPECT_EQ(p->versionPreviewNumber()->text(), "45");
    EXPECT_TRUE(p->includeStage()->visible());
    // The stage field is 2, so ticking the box adds \"Beta\" to the short string.
    p->includeStage()->setValue(true);
    EXPECT_EQ(p->versionPreviewShortString()->text(), "1.2.3 Beta");
    p->numberFormat()->clickSegment(2);
    EXPECT_FALSE(p->includeStage()->visible());
    EXPECT_TRUE(p->versionString()->visible());
    // The default template would give 1.2.3, so 45, the fifth field, shows that the typed text was
    // used.
    p->versionNumber()->setText("$5");
    EXPECT_EQ(p->versionPreviewNumber()->text(), "45");
}

// Segment 0 of the credits control is Edit. The test puts its own hook in the registry and counts
// how often the page asks for a window and for which file.
TEST_F(AppInfoTest, EditReachesOneCreditsWindowPerFile)
{
    int made = 0;
    QString madeFor;
    // The hook makes the window and marks it with its file, but does not open it; that it is open
    // further down is the caller's work. `editors` keeps it alive behind the raw pointer.
    WindowRegistry::instance().creditsEditor.open = [&](const kx::FileItem& file) -> kx::ui::Window* {
        ++made;
        madeFor = file.nativePath();
        auto window = std::make_shared<kx::ui::Window>();
        window->setRepresentedFile(file.nativePath());
        editors.push_back(window);
        return window.get();
    };
    AppInfoPage* p = page();
    {
        // A document never saved has no package for the file: a log line.
        LogCapture log;
        p->creditsControl()->clickSegment(0);
        // Time for work put off to the event loop, so that a window asked for late would still be
        // counted.
        run(50);
        EXPECT_EQ(made, 0);
        // The capture lives in this block, so later log lines do not count here.
        EXPECT_EQ(log.lines.size(), 1);
    }
    // From here on the document has a folder, so the same click now leads to a file.
    const QString folder = package();
    p->creditsControl()->clickSegment(0);
    run(50);
    EXPECT_EQ(made, 1);
    // Neither kind of credits file exists yet, and the package form is the one offered for a new
    // one.
    EXPECT_EQ(madeFor, folder + "/Credits.rtfd");
    ASSERT_EQ(editors.size(), 1u);
    EXPECT_TRUE(editors[0]->isOpen());
    p->creditsControl()->clickSegment(0);
    run(50);
    EXPECT_EQ(made, 1) << "the open window is brought to the front";
    // Opening the editor changes nothing in the document itself.
    EXPECT_EQ(document->needsSaving(), 0);

    // An existing "Credits.rtf" is the file, never the package.
    editors[0]->Close();
    // Once this flat file exists it decides the path: the count goes from 1 to 2 and the name from
    // Credits.rtfd to Credits.rtf.
    QFile rtf(folder + "/Credits.rtf");
    ASSERT_TRUE(rtf.open(QIODevice::WriteOnly));
    rtf.write(kCreditsRtf);
    // Closed before the click, so that the content is on disk when the page looks for it.
    rtf.close();
    p->creditsControl()->clickSegment(0);
    run(50);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(madeFor, folder + "/Credits.rtf");

    // No credits editor in the program: a log line, no window.
    editors.back()->Close();
    // With the hook emptied the page has to notice that there is nothing to call, and say so in
    // the log.
    WindowRegistry::instance().creditsEditor.open = {};
    LogCapture log;
    p->creditsControl()->clickSegment(0);
    EXPECT_EQ(log.lines.size(), 1);
}

// Segment 1 of the credits control is Preview. One page and one panel are used throughout, while
// the credits file in the package changes from none to flat RTF, an RTFD package and plain text.
TEST_F(AppInfoTest, PreviewShowsTheAboutPanelOfTheProcessedApplication)
{
    // Preview finds its panel through this installation, so it comes before the first click.
    AppKit::installStandardAboutPanel();
    withSampleApp();
    AppInfoPage* p = page([](kestrixDocument& d) {
        d.infoPlist()->value(kCopyright, kx::ns::String::make("\u00A9 $(bundleName) && Co").get());
    });
    const QString folder = package();

    // No credits file: an empty text, the area hidden.
    p->creditsControl()->clickSegment(1);
    // Kept for the whole test: later previews must refill this same window.
    AboutPanel* panel = AboutPanel::shown();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->name()->text(), "Sample");
    // The short version comes first and the build version follows in brackets.
    EXPECT_EQ(panel->version()->text(), "Version 1.2.3 (123)");
    // displayText() gives what a reader sees. Both ampersands of the stored text have to reach the
    // screen, although a label normally reads an ampersand as a mnemonic mark.
    EXPECT_EQ(kx::ui::Label::displayText(panel->copyright()->text()), "\u00A9 Sample && Co");
    EXPECT_FALSE(panel->credits()->visible());
    ASSERT_NE(panel->icon()->image(), nullptr);

    // A flat RTF file: its styled text.
    QFile rtf(folder + "/Credits.rtf");
    ASSERT_TRUE(rtf.open(QIODevice::WriteOnly));
    rtf.write(kCreditsRtf);
    rtf.close();
    p->creditsControl()->clickSegment(1);
    EXPECT_EQ(AboutPanel::shown(), panel) << "one window for every Preview";
    EXPECT_TRUE(panel->credits()->visible());
    // The two blanks after \"\\b0\" in the RTF are not alike: the first ends the control word and
    // the second is text, so exactly one remains between \"Thanks\" and \"to\".
    EXPECT_EQ(panel->credits()->styledText()->document()->toPlainText(), "Thanks to everyone who tested.");
    run(100);
    screenshot(panel->widget(), QStringLiteral("appinfo-about-panel"));

    // An RTFD package.
    QFile::remove(folder + "/Credits.rtf");
    QDir().mkpath(folder + "/Credits.rtfd");
    // An RTFD is a folder, and its text lies in the file of this name.
    QFile txt(folder + "/Credits.rtfd/TXT.rtf");
    ASSERT_TRUE(txt.open(QIODevice::WriteOnly));
    txt.write("{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}\\f0 From the package.}");
    txt.close();
    p->creditsControl()->clickSegment(1);
    EXPECT_EQ(panel->credits()->styledText()->document()->toPlainText(), "From the package.");

    // A credits file that is no RTF leaves the credits out.
    QDir(folder + "/Credits.rtfd").removeRecursively();
    QFile bad(folder + "/Credits.rtf");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not styled text");
    bad.close();
    p->creditsControl()->clickSegment(1);
    // The credits were visible a moment ago, so this also shows that the old text does not linger
    // in the reused panel.
    EXPECT_FALSE(panel->credits()->visible());

    // Without an override the copyright is empty, whatever the application's
    // own Info.plist says.
    document->infoPlist()->remove(kCopyright);
    // Reset after the removal, so that the check below speaks for Preview alone.
    document->setNeedsSaving(0);
    p->creditsControl()->clickSegment(1);
    EXPECT_EQ(panel->copyright()->text(), "");
    EXPECT_EQ(document->needsSaving(), 0);

    // Counts About panels among all windows, which would also find a second one that
    // AboutPanel::shown() does not report.
    int windows = 0;
    for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack())
        windows += dynamic_cast<AboutPanel*>(window) ? 1 : 0;
    EXPECT_EQ(windows, 1);
}

// Two awkward starts for a preview: a document with no application at all, and an application that
// has no readable Info.plist.
TEST_F(AppInfoTest, PreviewWithoutASourceOrWithAnUnreadableInfoPlist)
{
    AppKit::installStandardAboutPanel();
    // No source application: the package's name, no copyright override.
    AppInfoPage* p = page([](kestrixDocument& d) {
        d.setChannel(1);
        d.infoPlist()->remove(kCopyright);
    });
    package();
    p->creditsControl()->clickSegment(1);
    AboutPanel* panel = AboutPanel::shown();
    ASSERT_NE(panel, nullptr);
    // Taken from the last part of the path that package() made.
    EXPECT_EQ(panel->name()->text(), "Doc.kxproj");
    EXPECT_EQ(panel->copyright()->text(), "");
    // The sample build with no short version.
    EXPECT_EQ(panel->version()->text(), "Version 1.0.0.2.300");

    // A bundle whose Info.plist is no dictionary (the reader then keeps nil,
    // and the bundle refuses to open, so the source stands in for one): the
    // generic icon.
    source = std::make_shared<UnreadableBundle>(m_sandbox.path("x/Broken.app"));
    withSource = true;
    // Started before the preview, whose log line is looked for at the end.
    LogCapture log;
    p = page();
    p->creditsControl()->clickSegment(1);
    // The panel of the first half is still open and has to be reused. An ASSERT, because the icon
    // is then read through the old pointer.
    ASSERT_EQ(AboutPanel::shown(), panel);
    EXPECT_NE(panel->icon()->image(), nullptr);
    EXPECT_FALSE(log.lines.filter("no application icon for the preview").isEmpty());
}

// Calls the panel directly with option maps, without the page in between.
TEST_F(AppInfoTest, TheAboutPanelShowsItsOptions)
{
    struct Case {
        const char* what;
        QVariantMap options;
        QString version;
        bool credits;
    };
    // Credits travel as a styled text object, so the string is wrapped as an object inside the
    // variant, not passed as a plain string.
    const auto attributed = [](const QString& text) {
        return kx::ns::objectValue(kx::ns::Ref<kx::ns::Object>(kx::ui::appkit::NSAttributedString::make(text)));
    };
    // Credits of two blanks count as none and hide the area. A map without any version leaves the
    // version line empty.
    const Case cases[] = {
        {"both versions", {{"ApplicationVersion", "2.0"}, {"Version", "200"}, {"Credits", attributed("Hi")}},
         "Version 2.0 (200)", true},
        {"short version only", {{"ApplicationVersion", "2.0"}, {"Credits", attributed("  ")}}, "Version 2.0", false},
        {"no versions, no credits", {}, "", false},
    };
    AboutPanel* first = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Another window in front first: the panel comes to the front.
        host->Show();
        // There is no panel to compete with on the first round, so the order is checked from the
        // second one on.
        if (first) {
            EXPECT_EQ(kx::ui::Window::frontmost(), host.get());
        }
        // The rounds share one panel, so an option left out must also clear what the round before
        // had shown: the last case expects an empty version after \"Version 2.0\".
        AboutPanel& panel = AboutPanel::orderFront(c.options);
        if (!first)
            first = &panel;
        EXPECT_EQ(&panel, first);
        EXPECT_EQ(kx::ui::Window::frontmost(), &panel);
        EXPECT_TRUE(panel.isOpen());
        EXPECT_EQ(panel.version()->text(), c.version);
        EXPECT_EQ(panel.credits()->visible(), c.credits);
        EXPECT_NE(panel.icon()->image(), nullptr) << "the generic icon when none is given";
    }
    // Closed, the next call makes the panel anew.
    first->Close();
    // Closing must clear the shared pointer. `first` is not used after this point.
    EXPECT_EQ(AboutPanel::shown(), nullptr);
    EXPECT_TRUE(AboutPanel::orderFront({}).isOpen());
}

TEST_F(AppInfoTest, HelpOpensTheVersionNumbersPage)
{
    QStringList shown;
    // Collects every page asked for, so the comparison below also fails if help opens twice.
    WindowRegistry::instance().helpViewer.showPage = [&](const QString& page) { shown << page; };
    AppInfoPage* p = page();
    // Raises the button's action directly, with the button as the sender, in place of a mouse
    // click.
    p->PushButton1()->Action.raise(*p->PushButton1());
    EXPECT_EQ(shown, QStringList{"interface/versionNumbers.html"});
    // Without a help viewer: a log line, nothing else.
    WindowRegistry::instance().helpViewer.showPage = {};
    // Started after the first press, so the one line expected belongs to the press without a
    // viewer.
    LogCapture log;
    p->PushButton1()->Action.raise(*p->PushButton1());
    EXPECT_EQ(log.lines.size(), 1);
}

// The page has to tell its own window and document from others, so each notification is sent once
// with the wrong partner and once with the right one.
TEST_F(AppInfoTest, ThePageFollowsItsOwnWindowsNotifications)
{
    withSampleApp();
    sourceVersions(QStringLiteral("1.2.3"), QStringLiteral("1.2.3.2.45"));
    // Apple Format makes the stage box visible and shows the build field alone, 45 here, which
    // gives both kinds of news something to change.
    AppInfoPage* p = page([](kestrixDocument& d) { d.versionNumberFormat = 2; });
    // Notifications name their window by this guarded object, and the page compares it with its
    // own.
    const kx::Variant own = kx::Variant::fromGuardedObject(host->guard());
    const QString channelChanged = QStringLiteral("com.tarnwell.kestrix4.scriptEditor.channelChanged");

    // Another window's channel change is not this page's.
    auto other = std::make_shared<PageTestWindow>();
    // The channel really changes on the page's own document, so a page that reacted to the other
    // window would disable the box here.
    document->setChannel(2);
    p->notificationReceived(channelChanged, kx::Variant::fromObject(document), kx::Variant::fromGuardedObject(other->guard()));
    EXPECT_TRUE(p->includeStage()->enabled());
    // Its own window's: displayed again, the box disabled, the marks checked.
    p->notificationReceived(channelChanged, kx::Variant::fromObject(document), own);
    EXPECT_FALSE(p->includeStage()->enabled());
    // No category is stored, so once the page has taken in the App Store channel the mark is due.
    EXPECT_TRUE(p->reqIcon(0)->visible());

    // A new source application of this document shows at once.
    sourceVersions(QStringLiteral("1.2.3"), QStringLiteral("1.2.3.2.46"));
    // The right window but a foreign document. The application already says 46, so any refresh
    // would show it; 45 proves that nothing was read again.
    p->notificationReceived(QStringLiteral("com.tarnwell.kestrix4.scriptEditor.sourceFileSet"),
                            kx::Variant::fromObject(kestrixDocument::create()), own);
    EXPECT_EQ(p->versionPreviewNumber()->text(), "45") << "another document's";
    // Through the bus, as the window posts it.
    twNotificationCenter::send(QStringLiteral("com.tarnwell.kestrix4.scriptEditor.sourceFileSet"),
                               kx::Variant::fromObject(document), own);
    // Delivery through the bus is given time before the preview is read, unlike the direct calls
    // above.
    run(50);
    settle();
    EXPECT_EQ(p->versionPreviewNumber()->text(), "46");

    // A saved Info.plist override of the version shows at once.
    document->infoPlist()->value(QStringLiteral("CFBundleVersion"), kx::ns::String::make("999").get());
    // Here the sender is the document's own dictionary and no window is given, so the page has to
    // know it by the dictionary.
    p->notificationReceived(QStringLiteral("NSDictionaryEditor.dictionary.saved"), kx::Variant::fromObject(document->infoPlist()),
                            {});
    // An override stands as it is: 999 has no fields to take apart, and neither the format nor the
    // application's 46 applies.
    EXPECT_EQ(p->versionPreviewNumber()->text(), "999");
}

// Takes a picture in each state and checks the page's height open and collapsed.
TEST_F(AppInfoTest, ThePageCollapsedAndExpanded)
{
    withSampleApp();
    // Custom format shows both template fields and the App Store channel brings a mark, so the row
    // is at its fullest for the first picture.
    AppInfoPage* p = page([](kestrixDocument& d) {
        d.versionNumberFormat = 3;
        d.setChannel(2);
        d.infoPlist()->value(kKeywords, kx::ns::String::make("wrap, sign, pack").get());
    });
    // Lets the layout come to rest, so that the picture does not catch it halfway.
    run(400);
    settle();
    // Taken now and checked further down, because the next click already changes the page.
    const QImage expanded = screenshot(host->widget(), QStringLiteral("appinfo-expanded"));
    // Apple Format: the stage box in the row, the previews in the fields' place.
    p->numberFormat()->clickSegment(1);
    run(400);
    settle();
    screenshot(host->widget(), QStringLiteral("appinfo-expanded-apple-format"));
    // The click above stored a new format and marked the document. Cleared here, the last check
    // shows that collapsing writes nothing.
    document->setNeedsSaving(0);
    EXPECT_TRUE(hasContent(expanded));
    EXPECT_EQ(p->height(), 286);
    // The stack view keeps the collapsed state under this name.
    EXPECT_EQ(p->identifier, "fullSizeApplicationInformation");
    // Asked of the control by property name, as these two styles are set on its handle.
    EXPECT_EQ(kx::ns::sendMessage(p->copyrightField()->handle(), "focusRingType").toInt(), 2) << "exterior ring";
    EXPECT_EQ(kx::ns::sendMessage(p->creditsControl()->handle(), "segmentStyle").toInt(), 8) << "separated segments";
    p->setCollapsed(true);
    // The new height is reached over time, so it is measured after this wait.
    run(600);
    settle();
    EXPECT_EQ(p->height(), 44);
    screenshot(host->widget(), QStringLiteral("appinfo-collapsed"));
    EXPECT_EQ(document->needsSaving(), 0);
}

} // namespace
} // namespace kxtest
