// The publisher information page: what each field writes into the
// document's Info.plist overrides, what a fill shows, the dynamic-text help
// tag, and the options menu: "Set as defaults" (the standard user defaults
// and the bus post) and "Revert to defaults" (the confirmation sheet, then
// the fields and keys of another document).
//
// The keys are the ones a new document is seeded with from the defaults
// and that $(publisher) reads: TWKXPublisherName and its three siblings.
#include "tests/support/PageFixture.h"

#include "app/controls/small/TWActionButton.h"
#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/small/textFieldWithTag.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/pages/appinfo/cGroupPublisher.h"

#include "shared/document/kestrixDocument.h"
#include "shared/kit/NotificationBus.h"

#include "platform/foundation/Dictionary.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controls/Label.h"

#include <optional>

namespace kxtest {
namespace {

using PublisherPage = cGroupPublisher;

// The index is the shared link between the arrays: 0 name, 1 main address, 2 support address, 3
// support e-mail. The same number picks kDefaults[i], the page's field(i) and the argument of
// stored(i), so a reordering here has to be made in all of them.
const char* const kKeys[] = {"TWKXPublisherName", "TWKXPublisherURL", "TWKXPublisherSupportURL",
                             "TWKXPublisherSupportEmail"};
// The user defaults keys, parallel to kKeys by index. SetUp clears exactly these, so a key that is
// missing here would carry its value from one test into the next.
const char* const kDefaults[] = {"defaultPublisherInformation.name", "defaultPublisherInformation.url",
                                 "defaultPublisherInformation.supportSite", "defaultPublisherInformation.supportEmail"};
const QString kPosted = QStringLiteral("com.tarnwell.kestrix4RG3.publisherDefaultsUpdated");

// Keeps each post in order of arrival, with its value and sender, so that a test can check both
// that nothing has come yet and what came later.
struct Posted : twNotificationListener {
    struct Seen {
        QString name;
        kx::Variant value;
        kx::Variant sender;
    };
    QList<Seen> seen;
    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override
    {
        seen.append({name, value, sender});
    }
};

class PublisherTest : public PageTest {
protected:
    // The standard defaults are shared by all tests of the process. Without this clearing, a name
    // saved by one test would turn up in the confirmation text of another, where a blank is
    // expected. The result of the removal is dropped because a key that was never set is the
    // normal case.
    void SetUp() override
    {
        PageTest::SetUp();
        for (const char* key : kDefaults)
            (void)defaults().removeObjectForKey(QString::fromLatin1(key));
    }
    static kx::ns::UserDefaults& defaults() { return kx::ns::UserDefaults::standard(); }

    // A new document without publisher keys, then these (key index, value),
    // clean; a new page in the window, filled.
    PublisherPage* page(const QList<std::pair<int, QString>>& stored = {})
    {
        // The pages of an earlier call go first, before the document they show is replaced. A page
        // pointer from that earlier call must not be used afterwards; tests that need the old
        // document keep their own reference to it.
        stack->deleteAllItems();
        settle();
        document = kestrixDocument::create();
        // Whatever create() put under these keys is taken out, so that "absent" in a test really
        // means no key, not a key with an empty text.
        for (const char* key : kKeys)
            document->infoPlist()->remove(QString::fromLatin1(key));
        for (const auto& [index, value] : stored)
            document->infoPlist()->value(QString::fromLatin1(kKeys[index]), kx::ns::String::make(value).get());
        // Storing the starting values may itself mark the document as changed. The mark is cleared
        // after them and before the fill, so the check below measures the fill alone.
        document->setNeedsSaving(0);
        host->setDocument(document);
        auto* made = add(new PublisherPage());
        fill(made);
        EXPECT_EQ(document->needsSaving(), 0) << "a fill marks nothing";
        return made;
    }
    // Tells an absent key (nullopt) from a key that holds an empty text, a difference that a plain
    // QString would hide. It reads the current document, that is, the one made by the latest
    // page() call.
    std::optional<QString> stored(int index) const
    {
        const QString key = QString::fromLatin1(kKeys[index]);
        if (!document->infoPlist()->hasKey(key))
            return std::nullopt;
        return document->infoPlist()->textValue(key);
    }
    // Picks a row of the options menu, as the user does.
    static void choose(PublisherPage& p, int row) { p.optionsMenu()->setSelectedRowIndex(row); }
};

TEST_F(PublisherTest, EachFieldWritesItsOwnKey)
{
    struct Case {
        const char* what;
        int field;
        std::optional<QString> before; // none: the key is absent
        QString typed;
        std::optional<QString> after; // none: the key is absent
        bool dirty;
    };
    const Case cases[] = {
        {"a name", 0, std::nullopt, "Tarn & Co", "Tarn & Co", true},
        {"an address kept with its spaces", 1, std::nullopt, " https://example.com ", " https://example.com ", true},
        {"tokens stored unreplaced", 2, "old", "$(bundleName) support", "$(bundleName) support", true},
        {"blank removes a present key", 3, "help@example.com", "   ", std::nullopt, true},
        {"blank leaves an absent key alone", 3, std::nullopt, "  \t", std::nullopt, false},
        {"the name field blank over an absent key", 0, std::nullopt, " ", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<std::pair<int, QString>> before;
        if (c.before)
            before.append({c.field, *c.before});
        PublisherPage* p = page(before);
        // The tag carries the Info.plist key of the field, which ties the page's field order to
        // the order of kKeys.
        EXPECT_EQ(p->field(c.field)->tag, QString::fromLatin1(kKeys[c.field]));
        p->field(c.field)->setText(c.typed);
        EXPECT_EQ(stored(c.field), c.after);
        EXPECT_EQ(document->needsSaving() != 0, c.dirty);
        // page() seeded the tested field at most, so a key found under another index can only have
        // come from this one write.
        for (int other = 0; other < 4; ++other) {
            if (other != c.field) {
                EXPECT_FALSE(stored(other)) << "field " << other << " untouched";
            }
        }
    }

    // Typing a character and deleting it again writes twice and leaves the
    // document changed, although the value is back.
    PublisherPage* p = page({{0, QStringLiteral("Acme")}});
    // Two separate writes: the stored text goes from "Acme" to "Acme!" and back, yet nothing
    // compares it with the value the document started from.
    p->publisherName()->setText(QStringLiteral("Acme!"));
    p->publisherName()->setText(QStringLiteral("Acme"));
    EXPECT_EQ(stored(0), QStringLiteral("Acme"));
    EXPECT_NE(document->needsSaving(), 0);
}

TEST_F(PublisherTest, AFillShowsTheOverridesOnly)
{
    // Two of the four keys are present, with a gap between them, so a field that took its
    // neighbour's value would show here.
    PublisherPage* p = page({{0, QStringLiteral("Acme")}, {2, QStringLiteral("https://example.com/support")}});
    EXPECT_EQ(p->publisherName()->text(), QStringLiteral("Acme"));
    EXPECT_EQ(p->publisherURL()->text(), QString());
    EXPECT_EQ(p->publisherSupportSite()->text(), QStringLiteral("https://example.com/support"));
    EXPECT_EQ(p->publisherSupportemail()->text(), QString());

    // The defaults are not consulted, and a refill follows the document.
    ASSERT_TRUE(defaults().setString(QStringLiteral("Default Ltd"), QString::fromLatin1(kDefaults[1])));
    // The key is removed behind the page's back. The name field follows only through the next
    // fill, and the default set for index 1 must not appear in the empty address field.
    document->infoPlist()->remove(QString::fromLatin1(kKeys[0]));
    document->setNeedsSaving(0);
    fill(p);
    EXPECT_EQ(p->publisherName()->text(), QString());
    EXPECT_EQ(p->publisherURL()->text(), QString());
    EXPECT_EQ(document->needsSaving(), 0);
    EXPECT_FALSE(stored(0)) << "a fill writes nothing";
}

TEST_F(PublisherTest, TheLabelsHintsAndHelpTagFollowTheText)
{
    // The token stands at the start and plain text after it, so the checks below can see the
    // replacement without knowing the channel's name: the line must still end in " Tarn" but no
    // longer hold $(channel).
    PublisherPage* p = page({{0, QStringLiteral("$(channel) Tarn")}});
    const char* labels[] = {"Name", "Main Website", "Support Site", "Support e-mail"};
    const char* hints[] = {"Your name or company name", "The home page of your main website",
                           "The main support section of your site",
                           "An e-mail address that customers can use to contact support"};
    for (int row = 0; row < 4; ++row) {
        // The labels of the four fields sit at indexes 6 to 9 of the page's labels, in the same
        // order as the fields: row 2 pairs tLabel(8) with field(2).
        EXPECT_EQ(p->tLabel(6 + row)->text(), QString::fromLatin1(labels[row]));
        EXPECT_EQ(p->field(row)->hint(), QString::fromLatin1(hints[row]));
    }

    // Filled: the help tag shows the stored text with its tokens replaced.
    const QString tag = p->publisherName()->helpTag();
    EXPECT_TRUE(tag.startsWith(QStringLiteral("This field supports dynamic text\n$(bundleArch)")));
    // Section -1 is the last line of the tag, the replaced text. The token has to be looked for in
    // that line alone, because the list of supported tokens above it may name $(channel) as well.
    const QString replaced = tag.section(u'\n', -1);
    EXPECT_TRUE(replaced.endsWith(QStringLiteral(" Tarn")));
    EXPECT_FALSE(replaced.contains(QStringLiteral("$(channel)")));
    EXPECT_EQ(tag.section(u'\n', -2, -2), QString()) << "an empty line before the text";

    // Typed: renewed on every change.
    p->publisherURL()->setText(QStringLiteral("https://example.com"));
    EXPECT_TRUE(p->publisherURL()->helpTag().endsWith(QStringLiteral("\n\nhttps://example.com")));
}

TEST_F(PublisherTest, DefaultsSetOnOneDocumentAreRevertedOnAnother)
{
    auto listener = std::make_shared<Posted>();
    twNotificationCenter::listen(listener, {kPosted});

    // Document A: three values typed, the support address left blank.
    PublisherPage* a = page();
    // The trailing space is deliberate test data: it has to survive the way through the defaults,
    // the confirmation text and the second document without being trimmed.
    a->publisherName()->setText(QStringLiteral("Tarn & Co "));
    a->publisherURL()->setText(QStringLiteral("https://tarn.example"));
    a->publisherSupportSite()->setText(QStringLiteral("$(bundleName) help"));
    choose(*a, 1);
    EXPECT_EQ(defaults().stringForKey(QString::fromLatin1(kDefaults[0])), QStringLiteral("Tarn & Co "));
    EXPECT_EQ(defaults().stringForKey(QString::fromLatin1(kDefaults[1])), QStringLiteral("https://tarn.example"));
    EXPECT_EQ(defaults().stringForKey(QString::fromLatin1(kDefaults[2])), QStringLiteral("$(bundleName) help"));
    // An empty and a null QString compare equal, so this accepts both a missing key and a stored
    // empty text. It only says that no address was saved.
    EXPECT_EQ(defaults().stringForKey(QString::fromLatin1(kDefaults[3])), QString());
    EXPECT_TRUE(interaction().dialogs().isEmpty()) << "no confirmation";

    // The post comes later, with no value and the options button as sender.
    EXPECT_TRUE(listener->seen.isEmpty());
    // The post is not sent within the menu choice itself, as the empty list above shows. Running
    // the event loop for a moment lets it arrive.
    run(100);
    ASSERT_EQ(listener->seen.size(), 1);
    EXPECT_TRUE(listener->seen[0].value.isNil());
    // Both sides are brought to the same base type before the pointers are compared, so the check
    // is for identity of the control, not for an equal value.
    EXPECT_EQ(listener->seen[0].sender.toObject<kx::ui::Control>().get(), static_cast<kx::ui::Control*>(a->optionsMenu()));
    // Holds document A, since the next page() call puts another one into the member. It is needed
    // at the end to show that the revert left A alone.
    const auto documentA = document;

    // Document B holds other values; "Revert to defaults" asks first.
    PublisherPage* b = page({{0, QStringLiteral("Other")}, {3, QStringLiteral("b@example.com")}});
    // The answer has to be lined up before the row is chosen: the sheet is asked and answered
    // within choose(), and the checks that follow already find the result.
    interaction().pressCaption(QStringLiteral("Reset"));
    choose(*b, 2);
    ASSERT_EQ(interaction().dialogs().size(), 1);
    const kx::MessageDialog& asked = interaction().dialogs()[0];
    EXPECT_EQ(asked.message, QStringLiteral("Are you sure you wish to reset the publisher information to the defaults?"));
    // The sheet lists the defaults, not B's present values. The token in the support site is shown
    // unreplaced, and the blank e-mail leaves its label with nothing after it.
    EXPECT_EQ(asked.explanation, QStringLiteral("Name: Tarn & Co \nMain Website: https://tarn.example\n"
                                                "Support Site: $(bundleName) help\nSupport e-mail: "));
    EXPECT_EQ(ScriptedInteraction::visibleCaptions(asked), (QStringList{QStringLiteral("Reset"), QStringLiteral("Cancel")}));

    EXPECT_EQ(b->publisherName()->text(), QStringLiteral("Tarn & Co "));
    EXPECT_EQ(stored(0), QStringLiteral("Tarn & Co "));
    EXPECT_EQ(stored(1), QStringLiteral("https://tarn.example"));
    EXPECT_EQ(stored(2), QStringLiteral("$(bundleName) help"));
    EXPECT_FALSE(stored(3)) << "a blank default removes the key";
    EXPECT_NE(document->needsSaving(), 0);
    EXPECT_TRUE(b->publisherName()->helpTag().startsWith(QStringLiteral("This field supports dynamic text")));

    // A is not touched, and the revert posted nothing.
    EXPECT_EQ(documentA->infoPlist()->textValue(QString::fromLatin1(kKeys[0])), QStringLiteral("Tarn & Co "));
    EXPECT_FALSE(documentA->infoPlist()->hasKey(QString::fromLatin1(kKeys[3])));
    // Waits as long as the first post was given, so that a late second one would be counted. The
    // one entry still comes from "Set as defaults".
    run(100);
    EXPECT_EQ(listener->seen.size(), 1);
    // The listener is taken off the bus before the test ends, so later tests do not post to it.
    twNotificationCenter::stopListening(listener.get());
}

TEST_F(PublisherTest, RevertWritesEvenWhereTheFieldAlreadyShowsTheDefault)
{
    // The default and the stored name are made equal on purpose. Setting the same text could pass
    // without a change event, so this case fails if the revert relies on the field noticing a
    // difference.
    ASSERT_TRUE(defaults().setString(QStringLiteral("Acme"), QString::fromLatin1(kDefaults[0])));
    PublisherPage* p = page({{0, QStringLiteral("Acme")}});
    interaction().pressCaption(QStringLiteral("Reset"));
    choose(*p, 2);
    EXPECT_EQ(stored(0), QStringLiteral("Acme"));
    EXPECT_NE(document->needsSaving(), 0) << "the field's write ran although its text did not change";
    EXPECT_FALSE(stored(1)) << "a blank default over an absent key writes nothing";
}

TEST_F(PublisherTest, CancellingTheRevertChangesNothing)
{
    ASSERT_TRUE(defaults().setString(QStringLiteral("Acme"), QString::fromLatin1(kDefaults[0])));
    PublisherPage* p = page({{0, QStringLiteral("Mine")}, {1, QStringLiteral("https://mine.example")}});
    // Chosen by button role here, not by caption as in the other revert tests.
    interaction().press(kx::MessageDialog::Button::Cancel);
    choose(*p, 2);
    ASSERT_EQ(interaction().dialogs().size(), 1);
    // Only the name has a default. The three others appear as bare labels, although the document
    // itself has a main website, which again shows that the text comes from the defaults.
    EXPECT_EQ(interaction().dialogs()[0].explanation,
              QStringLiteral("Name: Acme\nMain Website: \nSupport Site: \nSupport e-mail: "));
    EXPECT_EQ(p->publisherName()->text(), QStringLiteral("Mine"));
    EXPECT_EQ(stored(0), QStringLiteral("Mine"));
    EXPECT_EQ(stored(1), QStringLiteral("https://mine.example"));
    // A cancelled sheet must leave the document clean as well as unchanged; rewriting the same
    // values would already fail here.
    EXPECT_EQ(document->needsSaving(), 0);
}

TEST_F(PublisherTest, TheOptionsMenuRowsAndTheirImages)
{
    PublisherPage* p = page();
    TWActionButton& menu = *p->optionsMenu();
    ASSERT_EQ(menu.RowCount(), 3);
    // Row 0 is the title row with an empty text, so the first command is row 1. The calls to
    // choose() with 1 and 2 rest on this order.
    EXPECT_EQ(menu.RowValueAt(0), QString());
    EXPECT_EQ(menu.RowValueAt(1), QStringLiteral("Set as defaults"));
    EXPECT_EQ(menu.RowValueAt(2), QStringLiteral("Revert to defaults"));
    EXPECT_FALSE(menu.rowImage(1).isNull());
    EXPECT_FALSE(menu.rowImage(2).isNull());

    // The title row does nothing.
    choose(*p, 0);
    // Gives a delayed effect the time to show before the checks that nothing happened.
    run(100);
    EXPECT_TRUE(interaction().dialogs().isEmpty());
    EXPECT_TRUE(defaults().stringForKey(QString::fromLatin1(kDefaults[0])).isEmpty());
    // stringForKey gives an empty text for a missing key too, so only the object tells that
    // nothing was written.
    EXPECT_FALSE(defaults().objectForKey(QString::fromLatin1(kDefaults[0])));
}

TEST_F(PublisherTest, ThePageCollapsedAndExpanded)
{
    PublisherPage* p = page({{0, QStringLiteral("Tarn & Co")}, {1, QStringLiteral("https://tarn.example")},
                    {2, QStringLiteral("https://tarn.example/support")}});
    EXPECT_EQ(p->identifier, QStringLiteral("publisherInformation"));
    EXPECT_EQ(p->sectionTitle()->text(), QStringLiteral("Publisher Information"));
    // Expanded, the page is 162 high; collapsed, 44. The pictures are only checked for having
    // content, so these numbers are what guards the layout.
    EXPECT_EQ(p->height(), 162);
    settle();
    EXPECT_TRUE(hasContent(screenshot(host->widget(), QStringLiteral("pages-publisher-expanded"))));

    p->DisclosureTriangle1()->setValue(false);
    // The collapse needs time to run; height and opacity are read only once it has ended.
    run(400);
    settle();
    EXPECT_EQ(p->height(), 44);
    // The options button is judged by its opacity: it has to be fully faded out on a collapsed
    // page.
    EXPECT_DOUBLE_EQ(Tarnkit::alphaValue(*p->optionsMenu()), 0.0);
    EXPECT_TRUE(hasContent(screenshot(host->widget(), QStringLiteral("pages-publisher-collapsed"))));
}

} // namespace
} // namespace kxtest
