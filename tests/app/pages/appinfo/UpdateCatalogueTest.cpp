// The update catalogue information page: what each text control and the
// check box write into the document's Info.plist overrides, what a fill
// shows (other kinds of stored values included), the enabling that follows
// the box, the help tag, the help page and the text area's focus ring.
#include "tests/shared/bridge/LogCapture.h"
#include "tests/support/PageFixture.h"

#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/small/textFieldWithTag.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/pages/appinfo/cGroupMacUpdater.h"

#include "shared/document/kestrixDocument.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/String.h"
#include "app/core/appkit/AppKitImages.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextArea.h"

#include <optional>

namespace kxtest {
namespace {

using UpdateCataloguePage = cGroupMacUpdater;

const QString kShort = QStringLiteral("AppInfo.ShortDescription");
const QString kHome = QStringLiteral("AppInfo.HomepageAddress");
const QString kLong = QStringLiteral("AppInfo.LongDescription");
// Unlike the three text keys, this one has no "AppInfo." prefix, and it holds a boolean instead of
// text.
const QString kSensitive = QStringLiteral("SensitiveCompanyInternalApp");

// Each test gets its document and filled page from page(). The helpers type() and stored() go by
// key, so one table can drive three controls of different kinds.
class UpdateCatalogueTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // The program's Resources, where the section's artwork lies.
        // The image helpers point the lookup at the main bundle once, on first
        // use: installed first, so the folder set here stays.
        AppKit::installImageHelpers();
        kx::ui::appkit::setResourceFolderProvider([] { return QStringLiteral(KX_WINDOW_IMAGES); });
    }
    void TearDown() override
    {
        // The viewer hook belongs to a program-wide registry, and the help page test puts a lambda
        // there that refers to its local list. Left in place, it would be called after that list
        // is gone, and the check for a missing viewer would depend on the order of the tests.
        WindowRegistry::instance().helpViewer.showPage = nullptr;
        // An empty function takes back the folder set in SetUp, before the base class clears up.
        kx::ui::appkit::setResourceFolderProvider({});
        PageTest::TearDown();
    }
    // A new document with these overrides, clean; a new page, filled.
    UpdateCataloguePage* page(const QList<std::pair<QString, kx::ns::Ref<kx::ns::Object>>>& overrides = {})
    {
        // The old page leaves before its document is replaced, so a page pointer from an earlier
        // call is not valid any more. The loops over cases therefore fetch a new pointer each
        // time.
        stack->deleteAllItems();
        settle();
        document = kestrixDocument::create();
        for (const auto& [key, value] : overrides)
            document->infoPlist()->value(key, value.get());
        // Cleared after the overrides are stored and before the fill, so that any mark found below
        // comes from the fill.
        document->setNeedsSaving(0);
        host->setDocument(document);
        auto* made = add(new UpdateCataloguePage());
        fill(made);
        EXPECT_EQ(document->needsSaving(), 0) << "a fill marks nothing";
        return made;
    }
    // Wraps a text as the object that an override holds, so tables can mix it with numbers and
    // dictionaries.
    static kx::ns::Ref<kx::ns::Object> text(const QString& value) { return kx::ns::String::make(value); }
    // nullopt means that the key is absent, which a blank control must lead to; a key with an
    // empty text gives an empty string instead and would fail those cases.
    std::optional<QString> stored(const QString& key) const
    {
        if (!document->infoPlist()->hasKey(key))
            return std::nullopt;
        return document->infoPlist()->textValue(key);
    }
    // Sets the text through the control, so its own change handling does the writing. Any key
    // other than the first two ends in the long description, so kSensitive must not be passed
    // here.
    static void type(UpdateCataloguePage& p, const QString& key, const QString& value)
    {
        if (key == kShort)
            p.shortDescription()->setText(value);
        else if (key == kHome)
            p.homepageAddress()->setText(value);
        else
            p.longDescription()->setText(value);
    }
};

TEST_F(UpdateCatalogueTest, EachTextControlWritesItsKey)
{
    // Well over the 80 characters that the field's hint speaks of, to show that the hint is no
    // limit and nothing is cut off.
    const QString twoHundred(200, u'x');
    struct Case {
        const char* what;
        QString key;
        std::optional<QString> before;
        QString typed;
        std::optional<QString> after;
        bool dirty;
    };
    // Three rules meet here. Text is kept with its outer spaces; text of only spaces or line
    // breaks removes the key, and marks the document only if there was one; line ends in the long
    // description become LF. In "One.\r\nTwo.\rThree." the pair \r\n turns into one \n, not two,
    // and the lone \r into another.
    const Case cases[] = {
        {"short description with its spaces", kShort, std::nullopt, "  Fast  ", "  Fast  ", true},
        {"200 characters whole", kShort, std::nullopt, twoHundred, twoHundred, true},
        {"only spaces remove a present key", kShort, "old", "   ", std::nullopt, true},
        {"only spaces over an absent key", kShort, std::nullopt, "   ", std::nullopt, false},
        {"home page, not checked as an address", kHome, std::nullopt, "not a url", "not a url", true},
        {"home page with a token", kHome, std::nullopt, "https://x.example/$(bundleName)",
         "https://x.example/$(bundleName)", true},
        {"long description of paragraphs", kLong, std::nullopt, "One.\n\nTwo.\nThree.", "One.\n\nTwo.\nThree.", true},
        {"long description stored with LF", kLong, std::nullopt, "One.\r\nTwo.\rThree.", "One.\nTwo.\nThree.", true},
        {"long description emptied", kLong, "old", "\n \n", std::nullopt, true},
        {"long description blank over an absent key", kLong, std::nullopt, " \n", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<std::pair<QString, kx::ns::Ref<kx::ns::Object>>> before;
        if (c.before)
            before.append({c.key, text(*c.before)});
        UpdateCataloguePage* p = page(before);
        type(*p, c.key, c.typed);
        EXPECT_EQ(stored(c.key), c.after);
        EXPECT_EQ(document->needsSaving() != 0, c.dirty);
        // The check box key is looked at too, although no case touches the box: typing a text must
        // not store a value for it.
        for (const QString& other : {kShort, kHome, kLong, kSensitive}) {
            if (other != c.key) {
                EXPECT_FALSE(document->infoPlist()->hasKey(other)) << other.toStdString();
            }
        }
    }
}

TEST_F(UpdateCatalogueTest, TheBoxStoresTrueOrNothingAndDisablesTheTexts)
{
    UpdateCataloguePage* p = page({{kShort, text(QStringLiteral("Short"))}, {kLong, text(QStringLiteral("Long"))}});
    EXPECT_TRUE(p->shortDescription()->enabled());
    p->sensitiveApps()->setValue(true);
    // The raw object is fetched, because a text form could not tell a boolean from the text
    // "true". isBoolean() further sets it apart from a plain number 1.
    auto* value = dynamic_cast<kx::ns::Number*>(document->infoPlist()->objectForKey(kSensitive));
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(value->isBoolean());
    EXPECT_TRUE(value->boolValue());
    EXPECT_NE(document->needsSaving(), 0);
    // The box disables all three texts at once, but their stored values remain, so unticking
    // brings back the same page without loss.
    EXPECT_FALSE(p->shortDescription()->enabled());
    EXPECT_FALSE(p->homepageAddress()->enabled());
    EXPECT_FALSE(p->longDescription()->enabled());
    EXPECT_EQ(stored(kShort), QStringLiteral("Short")) << "the texts stay";
    EXPECT_EQ(stored(kLong), QStringLiteral("Long"));

    p->sensitiveApps()->setValue(false);
    // Unticking removes the key instead of storing false. A document that was ticked and unticked
    // therefore has the same overrides as before, though a false from elsewhere can still be met
    // by a fill.
    EXPECT_FALSE(document->infoPlist()->hasKey(kSensitive)) << "false is never stored";
    EXPECT_TRUE(p->shortDescription()->enabled());
    EXPECT_TRUE(p->homepageAddress()->enabled());
    EXPECT_TRUE(p->longDescription()->enabled());
}

TEST_F(UpdateCatalogueTest, AFillShowsTheOverrides)
{
    struct Case {
        const char* what;
        QList<std::pair<QString, kx::ns::Ref<kx::ns::Object>>> overrides;
        QString shortText, home, longText;
        bool ticked;
        int logLines;
    };
    // Stored kinds the page does not write itself: the number 42 is shown as "42", a stored false
    // leaves the box unticked, and a dictionary cannot be shown as text, so the control stays
    // empty and one line is logged. The home page in that same case still shows "h", so one bad
    // value does not stop the fill. The dictionary case has to stay last, because the check after
    // the loop reads the document it leaves behind.
    const Case cases[] = {
        {"a new document", {}, "", "", "", false, 0},
        {"all four",
         {{kShort, text("Short")}, {kHome, text("https://h.example")}, {kLong, text("A\nB")},
          {kSensitive, kx::ns::Number::withBool(true)}},
         "Short", "https://h.example", "A\nB", true, 0},
        {"a number under a text key", {{kShort, kx::ns::Number::withInteger(42)}}, "42", "", "", false, 0},
        {"a stored false", {{kSensitive, kx::ns::Number::withBool(false)}}, "", "", "", false, 0},
        {"a dictionary under the long description",
         {{kLong, kx::ns::Dictionary::makeMutable()}, {kHome, text("h")}}, "", "h", "", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Started before page(), since the fill in there is what may log. A new capture for each
        // case keeps the line counts apart.
        LogCapture log;
        UpdateCataloguePage* p = page(c.overrides);
        EXPECT_EQ(p->shortDescription()->text(), c.shortText);
        EXPECT_EQ(p->homepageAddress()->text(), c.home);
        EXPECT_EQ(p->longDescription()->text(), c.longText);
        EXPECT_EQ(p->sensitiveApps()->value(), c.ticked);
        // The enabling must already be right after a fill, not only after a click on the box.
        EXPECT_EQ(p->shortDescription()->enabled(), !c.ticked);
        EXPECT_EQ(p->longDescription()->enabled(), !c.ticked);
        EXPECT_EQ(log.lines.size(), c.logLines) << log.lines.join('\n').toStdString();
        // The flag has to be down again after every fill, including the one that met a dictionary.
        EXPECT_FALSE(p->updating);
        // A new document gives the base count, and each override adds one key: with all four set,
        // base plus 4. This holds because a new document has none of these keys; a stored false
        // that the fill removed would make the count one too small.
        EXPECT_EQ(document->infoPlist()->count(), kestrixDocument::create()->infoPlist()->count() + std::int64_t(c.overrides.size()))
            << "nothing written or removed";
    }
    // The stored kinds stay as they were.
    EXPECT_NE(dynamic_cast<kx::ns::Dictionary*>(document->infoPlist()->objectForKey(kLong)), nullptr);
}

TEST_F(UpdateCatalogueTest, TheHelpTagShowsTheTextWithItsTokensReplaced)
{
    UpdateCataloguePage* p = page({{kShort, text(QStringLiteral("$(channel) build"))}});
    // The text came in through the fill here, while the two controls below are typed into; both
    // ways have to renew the tag.
    const QString tag = p->shortDescription()->helpTag();
    EXPECT_TRUE(tag.startsWith(QStringLiteral("This field supports dynamic text\n")));
    EXPECT_TRUE(tag.endsWith(QStringLiteral(" build")));
    // Only the last line is searched, as the token list further up may contain $(channel) itself.
    EXPECT_FALSE(tag.section(u'\n', -1).contains(QStringLiteral("$(channel)")));

    p->longDescription()->setText(QStringLiteral("Line one"));
    EXPECT_TRUE(p->longDescription()->helpTag().endsWith(QStringLiteral("\n\nLine one")));
    p->homepageAddress()->setText(QStringLiteral("https://h.example"));
    EXPECT_TRUE(p->homepageAddress()->helpTag().endsWith(QStringLiteral("\n\nhttps://h.example")));
}

TEST_F(UpdateCatalogueTest, TheHelpButtonOpensTheHelpPage)
{
    UpdateCataloguePage* p = page();
    {
        // The inner block ends this capture before a viewer is set. With no viewer, the click must
        // neither fail nor stay silent: it logs one line that names the page.
        LogCapture log;
        p->helpButton()->Push();
        ASSERT_EQ(log.lines.size(), 1) << "no help viewer yet: one line";
        EXPECT_TRUE(log.lines[0].contains(QStringLiteral("interface/macupdaterInfo.html")));
    }
    QStringList shown;
    // The list is captured by reference and lives only as long as this test; TearDown empties the
    // hook.
    WindowRegistry::instance().helpViewer.showPage = [&shown](const QString& path) { shown << path; };
    p->helpButton()->Push();
    EXPECT_EQ(shown, QStringList{QStringLiteral("interface/macupdaterInfo.html")});
}

TEST_F(UpdateCatalogueTest, TheLayoutAndTheCollapsedPage)
{
    UpdateCataloguePage* p = page({{kShort, text(QStringLiteral("Wraps and signs applications"))},
                    {kHome, text(QStringLiteral("https://tarn.example"))},
                    {kLong, text(QStringLiteral("Prepares a finished application for distribution.\n\nSigns, checks and packs."))}});
    EXPECT_EQ(p->identifier, QStringLiteral("macUpdaterInformation"));
    EXPECT_EQ(p->sectionTitle()->text(), QStringLiteral("MacUpdater information"));
    EXPECT_EQ(p->height(), 248);
    EXPECT_EQ(p->tLabel(6)->text(), QStringLiteral("Short Description"));
    EXPECT_EQ(p->tLabel(7)->text(), QStringLiteral("Home Page"));
    EXPECT_EQ(p->tLabel(8)->text(), QStringLiteral("Long Description"));
    EXPECT_EQ(p->shortDescription()->hint(), QStringLiteral("A short 80 Character description of the application"));
    EXPECT_EQ(p->homepageAddress()->hint(), QStringLiteral("The home page of your main website"));
    EXPECT_EQ(p->sensitiveApps()->caption(), QStringLiteral("Hide from public (sensitive or internal applications)"));
    // Asked of the native view behind the control by message, so it checks what the view itself
    // reports.
    EXPECT_EQ(kx::ns::sendMessage(p->longDescription()->handle(), "focusRingType").toInt(), 2);
    // The two fields, the text area and the box are meant to share one left edge; comparing them
    // with each other lets the column move as a whole.
    EXPECT_EQ(p->shortDescription()->left(), p->longDescription()->left());
    EXPECT_EQ(p->shortDescription()->left(), p->sensitiveApps()->left());
    settle();
    EXPECT_TRUE(hasContent(screenshot(host->widget(), QStringLiteral("pages-macupdater-expanded"))));

    p->DisclosureTriangle1()->setValue(false);
    // Time for the collapse to run to its end; before that, height and opacity could be values
    // from halfway.
    run(400);
    settle();
    EXPECT_EQ(p->height(), 44);
    // The help button has to be completely faded out when only the title part, 44 high, is left.
    EXPECT_DOUBLE_EQ(Tarnkit::alphaValue(*p->helpButton()), 0.0);
    EXPECT_TRUE(hasContent(screenshot(host->widget(), QStringLiteral("pages-macupdater-collapsed"))));
}

} // namespace
} // namespace kxtest
