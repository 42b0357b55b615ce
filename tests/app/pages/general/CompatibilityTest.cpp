// The compatibility page: what the minimum-version field and the four
// switches store in the Info.plist overrides, what a fill shows, the
// minimum-version mark and the field's width beside it, the architecture
// boxes per channel (stored text, ticks, enabled boxes, the bus post), and
// the page's answers to its window's channel change and a new source
// application.
#include "tests/shared/bridge/LogCapture.h"
#include "tests/support/CountingDocument.h"
#include "tests/support/PageFixture.h"

#include "app/controls/small/darkSegmentedControl.h"
#include "app/controls/small/requiredIcon.h"
#include "app/controls/wrappers/TWCheckBox.h"
#include "app/pages/general/cGroupCompatibility.h"

#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCleaning.h"

#include "platform/foundation/Class.h"
#include "platform/foundation/Dictionary.h"
#include "platform/foundation/Number.h"
#include "platform/foundation/String.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/kernel/InputState.h"

#include <QComboBox>
#include <QDir>
#include <QFile>

#include <array>
#include <functional>
#include <optional>

namespace kxtest {
namespace {

using CompatibilityPage = cGroupCompatibility;

// Ends in a blank because the tests append the version and a period: "10.4" gives "... this
// version is 10.4.". The wording has to match the page's tooltip letter for letter.
const QString kMarker = QStringLiteral("The Mac App Store requires a minium of macOS 10.6.6 or newer, and this version is ");
const QString kLayoutTooltip = QStringLiteral("The Mac App Store requires a minium of macOS 10.6.6 or newer");
// The field's hint as long as no source application supplies a minimum version; with one, the hint
// is that version.
const QString kPlaceholder = QStringLiteral("Min ver \"10.6.6\"");

// Every notification the page posts.
struct Posts : twNotificationListener {
    // Holds what came with a post, so value and sender can be compared after the sending is over.
    struct Post {
        QString name;
        kx::Variant value;
        kx::Variant sender;
    };
    QList<Post> seen;
    void notificationReceived(const QString& name, const kx::Variant& value, const kx::Variant& sender) override
    {
        seen.append({name, value, sender});
    }
};

// A stored value as the test states it: none is absent.
using Stored = std::optional<kx::Variant>;

// Tests prepare a document through page(), store() and architectures(), act on the page with
// click() and pick(), and read the result back with info(), web() and appStore(). Those readers
// use the fixture's current document, so they follow the latest page() call.
class CompatibilityTest : public PageTest {
protected:
    // The scripted key state belongs to InputState and not to the fixture, so it's reset here even
    // when a test stopped early with Option held down.
    void TearDown() override
    {
        kx::ui::InputState::resetScript();
        PageTest::TearDown();
    }

    // A new document on this channel, prepared, clean; a new page, filled.
    CompatibilityPage* page(quint64 channel = 1, const std::function<void(kestrixDocument&)>& prepare = {})
    {
        // The fixture hands over the new document before the page is filled. The channel is set
        // first, so what prepare writes meets the channel the page will read. Channel 1 is the web
        // channel; the tests use 2 for the App Store and 8 for internal.
        return freshPage<CompatibilityPage>([&](kestrixDocument& made) {
            made.setChannel(channel);
            if (prepare)
                prepare(made);
        });
    }

    Stored info(const QString& key) const
    {
        // Presence is asked for separately because an absent key and a stored NO mean different
        // things: Auto removes the key, while On stores NO for three of the four switches.
        if (!document->infoPlist()->objectForKey(key))
            return std::nullopt;
        return document->infoPlist()->value(key);
    }
    static void store(kestrixDocument& document, const QString& key, const kx::Variant& value)
    {
        // The variant's kind picks the stored object, and whatever is neither a Boolean nor a text
        // goes in as an integer. So store(d, key, 0) and store(d, key, false) differ, which the
        // "numbers read as Booleans" case depends on.
        if (value.kind() == kx::Variant::Boolean)
            document.infoPlist()->value(key, kx::ns::Number::withBool(value.toBool()).get());
        else if (value.kind() == kx::Variant::String)
            document.infoPlist()->value(key, kx::ns::String::make(value.toString()).get());
        else
            document.infoPlist()->value(key, kx::ns::Number::withLongLong(value.toInt64()).get());
    }
    // The architecture texts of both keys; none: the key is taken out.
    static void architectures(kestrixDocument& document, std::optional<QString> web, std::optional<QString> appStore)
    {
        // An absent key and an empty text are two separate starting points here: none removes the
        // key, while an empty string is stored as such.
        if (web)
            document.cleaning()->setAllowedArchitecturesWeb(*web);
        else
            document.cleaning()->remove(QStringLiteral("allowedArchitecturesWeb"));
        if (appStore)
            document.cleaning()->setAllowedArchitecturesAppStore(*appStore);
        else
            document.cleaning()->remove(QStringLiteral("allowedArchitecturesAppStore"));
    }

    // "1101": box 0, 1, 2, 3 ticked or not; likewise for enabled.
    static QString ticks(CompatibilityPage& p)
    {
        // The text reads from left to right, so "0110" means that boxes 1 and 2 are ticked and
        // boxes 0 and 3 are not.
        QString text;
        for (int index = 0; index < 4; ++index)
            text += p.Arch(index)->value() ? u'1' : u'0';
        return text;
    }
    static QString enabled(CompatibilityPage& p)
    {
        QString text;
        for (int index = 0; index < 4; ++index)
            text += p.Arch(index)->enabled() ? u'1' : u'0';
        return text;
    }
    // A click as the user makes it: the box changes, then Action runs.
    static void click(CompatibilityPage& p, int index, bool option = false)
    {
        // Option has to be scripted before the value changes, since the box's action runs within
        // setValue and looks at the key then. It's released afterwards so that the next click is a
        // plain one; passing false also scripts the key as up.
        kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, option);
        p.Arch(index)->setValue(!p.Arch(index)->value());
        kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, false);
    }
    // Both readers go through the document's cleaning section, so they can't be used in a test
    // that has taken it out.
    QString web() const { return document->cleaning()->allowedArchitecturesWeb(); }
    QString appStore() const { return document->cleaning()->allowedArchitecturesAppStore(); }

    // Gives the document the sample application with this minimum version
    // in its Info.plist (none: the key taken out).
    void sourceWithMinimum(std::optional<QString> version)
    {
        // The counter gives each call its own bundle name, such as Sample1.app and then
        // Sample2.app. A failed assertion leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(useSourceApp(QStringLiteral("Sample%1.app").arg(++m_apps)));
        const auto plist = document->sourceApp->info();
        ASSERT_TRUE(plist);
        if (version)
            plist->value(QStringLiteral("LSMinimumSystemVersion"), kx::ns::String::make(*version).get());
        else
            plist->remove(QStringLiteral("LSMinimumSystemVersion"));
    }

    // The sample application after its Info.plist went away: the model reads
    // the file again and finds none.
    void brokenSource()
    {
        const QString name = QStringLiteral("Broken%1.app").arg(++m_apps);
        ASSERT_TRUE(useSourceApp(name));
        // The file goes first and the loaded dictionary second. In the other order, anything
        // asking for info() in between could load the file again, and the source would still count
        // as readable.
        ASSERT_TRUE(QFile::remove(m_sandbox.path("x/" + name + "/Contents/Info.plist")));
        const auto application = std::dynamic_pointer_cast<TWSourceApplication>(document->sourceApp);
        ASSERT_TRUE(application);
        application->setInfo(nullptr);
        EXPECT_FALSE(document->sourceApp->info());
    }
    // Picks a row of the version list as the user does, through the list
    // itself (also the row that the field's list still has selected).
    static void pick(CompatibilityPage& p, int row)
    {
        // Goes to the Qt combo box underneath, so the choice takes the list's path and not that of
        // typed text.
        auto* list = qobject_cast<QComboBox*>(p.LSMinimumSystemVersion()->widget());
        ASSERT_NE(list, nullptr);
        list->setCurrentIndex(row);
    }

    std::shared_ptr<Posts> listen()
    {
        auto posts = std::make_shared<Posts>();
        // Subscribes to the architecture post alone, so the size of seen counts those posts and
        // leaves out the channel and source posts the tests send themselves.
        twNotificationCenter::listen(posts, {QString::fromLatin1(CompatibilityPage::kArchitectureChanged)});
        return posts;
    }
    void post(const char* name, const kx::Variant& sender)
    {
        // The document travels as the value and the window as the sender, which is how a page can
        // tell its own window's posts from others. The short run afterwards lets the post arrive,
        // so callers can check the page at once.
        twNotificationCenter::send(QString::fromLatin1(name), kx::Variant::fromObject(document), sender);
        run(40);
    }

    // Numbers the sample bundles, so that several sources within one test don't share a name.
    int m_apps = 0;
};

TEST_F(CompatibilityTest, TheVersionFieldAndTheSwitchesWriteTheirKeys)
{
    struct Case {
        const char* what;
        std::function<void(kestrixDocument&)> prepare;
        std::function<void(CompatibilityPage&)> input;
        QString key;
        Stored stored;
    };
    const QString version = QStringLiteral("LSMinimumSystemVersion");
    // Used by the cases that remove the key: without a stored version to begin with, finding none
    // at the end would prove nothing.
    const auto withVersion = [](kestrixDocument& d) { store(d, QStringLiteral("LSMinimumSystemVersion"), "10.13"); };
    // Three of the keys ask for the older behaviour, so their switches are reversed: On stores NO
    // and Off stores YES for Theming, Notch and Glass. Retina's key states the ability itself, so
    // On stores YES. Segment 0 is Auto for all four and removes the key. The version is stored as
    // typed, blanks included; only a blank text or "Do not change", in upper or lower case,
    // removes it.
    const Case cases[] = {
        {"a typed version", {}, [](CompatibilityPage& p) { p.LSMinimumSystemVersion()->setText("10.13"); }, version, kx::Variant("10.13")},
        {"blanks around it are kept", {}, [](CompatibilityPage& p) { p.LSMinimumSystemVersion()->setText(" 10.13 "); }, version,
         kx::Variant(" 10.13 ")},
        {"any text", {}, [](CompatibilityPage& p) { p.LSMinimumSystemVersion()->setText("soon"); }, version, kx::Variant("soon")},
        {"a row of the list", {}, [](CompatibilityPage& p) { pick(p, 5); }, version,
         kx::Variant("10.15")},
        {"the \"Do not change\" row removes it", withVersion,
         [](CompatibilityPage& p) { pick(p, 0); }, version, std::nullopt},
        {"\"Do not change\" typed in other case removes it", withVersion,
         [](CompatibilityPage& p) { p.LSMinimumSystemVersion()->setText("DO NOT CHANGE"); }, version, std::nullopt},
        {"blanks remove it", withVersion, [](CompatibilityPage& p) { p.LSMinimumSystemVersion()->setText("   "); }, version,
         std::nullopt},
        {"emptied", withVersion, [](CompatibilityPage& p) { p.LSMinimumSystemVersion()->setText(""); }, version, std::nullopt},

        {"Theming On stores NO", {}, [](CompatibilityPage& p) { p.darkMode()->clickSegment(1); }, "NSRequiresAquaSystemAppearance",
         kx::Variant(false)},
        {"Theming Off stores YES", {}, [](CompatibilityPage& p) { p.darkMode()->clickSegment(2); }, "NSRequiresAquaSystemAppearance",
         kx::Variant(true)},
        {"Theming Auto removes it", [](kestrixDocument& d) { store(d, "NSRequiresAquaSystemAppearance", true); },
         [](CompatibilityPage& p) { p.darkMode()->clickSegment(0); }, "NSRequiresAquaSystemAppearance", std::nullopt},
        {"Notch On stores NO", {}, [](CompatibilityPage& p) { p.notchSupport()->clickSegment(1); },
         "NSPrefersDisplaySafeAreaCompatibilityMode", kx::Variant(false)},
        {"Notch Off stores YES", {}, [](CompatibilityPage& p) { p.notchSupport()->clickSegment(2); },
         "NSPrefersDisplaySafeAreaCompatibilityMode", kx::Variant(true)},
        {"Notch Auto removes it", [](kestrixDocument& d) { store(d, "NSPrefersDisplaySafeAreaCompatibilityMode", false); },
         [](CompatibilityPage& p) { p.notchSupport()->clickSegment(0); }, "NSPrefersDisplaySafeAreaCompatibilityMode", std::nullopt},
        {"Glass On stores NO", {}, [](CompatibilityPage& p) { p.glassSupport()->clickSegment(1); }, "UIDesignRequiresCompatibility",
         kx::Variant(false)},
        {"Glass Off stores YES", {}, [](CompatibilityPage& p) { p.glassSupport()->clickSegment(2); }, "UIDesignRequiresCompatibility",
         kx::Variant(true)},
        {"Glass Auto removes it", [](kestrixDocument& d) { store(d, "UIDesignRequiresCompatibility", true); },
         [](CompatibilityPage& p) { p.glassSupport()->clickSegment(0); }, "UIDesignRequiresCompatibility", std::nullopt},
        {"Retina On stores YES", {}, [](CompatibilityPage& p) { p.retinaSupport()->clickSegment(1); }, "NSHighResolutionCapable",
         kx::Variant(true)},
        {"Retina Off stores NO", {}, [](CompatibilityPage& p) { p.retinaSupport()->clickSegment(2); }, "NSHighResolutionCapable",
         kx::Variant(false)},
        {"Retina Auto removes it", [](kestrixDocument& d) { store(d, "NSHighResolutionCapable", true); },
         [](CompatibilityPage& p) { p.retinaSupport()->clickSegment(0); }, "NSHighResolutionCapable", std::nullopt},
        {"a segment pressed again stores again", [](kestrixDocument& d) { store(d, "NSHighResolutionCapable", false); },
         [](CompatibilityPage& p) { p.retinaSupport()->clickSegment(2); }, "NSHighResolutionCapable", kx::Variant(false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CompatibilityPage* p = page(1, c.prepare);
        c.input(*p);
        const Stored stored = info(c.key);
        // Both must agree on presence before either is read, because taking the value of an empty
        // optional is undefined.
        ASSERT_EQ(stored.has_value(), c.stored.has_value());
        if (c.stored) {
            // The kind is compared on its own, so that a Boolean kept as a text or a plain number
            // fails here whatever the equality below accepts.
            EXPECT_EQ(stored->kind(), c.stored->kind()) << "Booleans as Booleans, the version as a text";
            EXPECT_EQ(*stored, *c.stored);
        }
        EXPECT_EQ(document->needsSaving(), 1);
        // This is the text a new document starts with, and no case prepares another, so a
        // different text could only come from the page.
        EXPECT_TRUE(document->cleaning()->allowedArchitecturesWeb() == "i386 x86_64 arm64")
            << "the architectures are left alone";
    }
}

TEST_F(CompatibilityTest, TheSwitchesAreBuiltAsDesigned)
{
    CompatibilityPage* p = page();
    struct Case {
        darkSegmentedControl* control;
        const char* key;
        int top;
    };
    // The Retina switch sits at -93, above the page's top edge. It's out of sight but built like
    // the others, and clicking it from code works, as the storing cases show.
    const Case cases[] = {
        {p->darkMode(), "NSRequiresAquaSystemAppearance", 53},
        {p->notchSupport(), "NSPrefersDisplaySafeAreaCompatibilityMode", 79},
        {p->glassSupport(), "UIDesignRequiresCompatibility", 104},
        {p->retinaSupport(), "NSHighResolutionCapable", -93},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.control->controlTag, QString::fromLatin1(c.key));
        ASSERT_EQ(c.control->SegmentCount(), 3);
        EXPECT_EQ(c.control->segmentCaption(0), "Auto");
        EXPECT_EQ(c.control->segmentCaption(1), "On");
        EXPECT_EQ(c.control->segmentCaption(2), "Off");
        EXPECT_EQ(c.control->segmentWidth(0), 42);
        EXPECT_EQ(c.control->segmentWidth(1), 32);
        EXPECT_EQ(c.control->segmentWidth(2), 34);
        EXPECT_EQ(c.control->controlSize, 1);
        EXPECT_EQ(c.control->top(), c.top);
        EXPECT_TRUE(c.control->enabled());
        EXPECT_EQ(c.control->selectedSegmentIndex(), 0) << "a new document overrides none";
    }
    // Of the switches checked for help, Notch has a text on each segment, while Theming's stays
    // empty.
    EXPECT_EQ(p->notchSupport()->segmentHelpTag(0), "The user can choose to use the Notch area or not when in Full Screen");
    EXPECT_EQ(p->notchSupport()->segmentHelpTag(1), "Full Screen Apps can use the Notch area");
    EXPECT_EQ(p->notchSupport()->segmentHelpTag(2), "Apps in Full Screen should not use the Notch area");
    EXPECT_EQ(p->darkMode()->segmentHelpTag(1), "");
    EXPECT_EQ(p->tLabel(1)->text(), "Retina");
    EXPECT_EQ(p->tLabel(1)->top(), -93);

    // The hidden box is there, never shown, and nothing of the page touches
    // its key.
    EXPECT_FALSE(p->NSSupportsAutomaticGraphicsSwitching()->visible());
    EXPECT_EQ(p->NSSupportsAutomaticGraphicsSwitching()->top(), -47);
    // The box is changed as a click would change it, and neither the key nor the mark may follow.
    p->NSSupportsAutomaticGraphicsSwitching()->setValue(true);
    EXPECT_FALSE(info("NSSupportsAutomaticGraphicsSwitching").has_value());
    EXPECT_EQ(document->needsSaving(), 0);

    EXPECT_EQ(p->identifier, "applicationCompatibility");
    EXPECT_EQ(p->sectionTitle()->text(), "Compatibility");
    EXPECT_EQ(p->height(), 140);
    // Row positions matter to pick(): row 0 removes the key and row 5 stores 10.15, so a row put
    // in or moved changes what those cases choose.
    EXPECT_EQ(p->LSMinimumSystemVersion()->RowCount(), 8);
    EXPECT_EQ(p->LSMinimumSystemVersion()->RowValueAt(0), "Do not change");
    EXPECT_EQ(p->LSMinimumSystemVersion()->RowValueAt(7), "10.13.6");
    EXPECT_EQ(p->tLabel(5)->text(), QString::fromUtf8("Intel\xC2\xAE"));
}

TEST_F(CompatibilityTest, AFillShowsTheStoredValues)
{
    struct Case {
        const char* what;
        std::function<void(kestrixDocument&)> prepare;
        QString version;
        std::array<int, 4> segments; // Theming, Notch, Glass, Retina
    };
    // The segments mirror what the switches store: YES selects Off (2) for the three reversed keys
    // but On (1) for Retina, and NO the other way round. A number counts as a Boolean, so 0 under
    // the Theming key selects On (1). An absent key selects Auto (0), and an absent version shows
    // "Do not change".
    const Case cases[] = {
        {"nothing overridden", {}, "Do not change", {0, 0, 0, 0}},
        {"a version", [](kestrixDocument& d) { store(d, "LSMinimumSystemVersion", "10.13"); }, "10.13", {0, 0, 0, 0}},
        {"a version stored as a number", [](kestrixDocument& d) { store(d, "LSMinimumSystemVersion", 14); }, "14",
         {0, 0, 0, 0}},
        {"YES everywhere",
         [](kestrixDocument& d) {
             for (const char* key : {"NSRequiresAquaSystemAppearance", "NSPrefersDisplaySafeAreaCompatibilityMode",
                                     "UIDesignRequiresCompatibility", "NSHighResolutionCapable"})
                 store(d, key, true);
         },
         "Do not change", {2, 2, 2, 1}},
        {"NO everywhere",
         [](kestrixDocument& d) {
             for (const char* key : {"NSRequiresAquaSystemAppearance", "NSPrefersDisplaySafeAreaCompatibilityMode",
                                     "UIDesignRequiresCompatibility", "NSHighResolutionCapable"})
                 store(d, key, false);
         },
         "Do not change", {1, 1, 1, 2}},
        {"numbers read as Booleans",
         [](kestrixDocument& d) {
             store(d, "NSRequiresAquaSystemAppearance", 0);
             store(d, "NSHighResolutionCapable", 1);
         },
         "Do not change", {1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CompatibilityPage* p = page(1, c.prepare);
        // A version stored as a number shows its digits, so 14 appears as "14".
        EXPECT_EQ(p->LSMinimumSystemVersion()->text(), c.version);
        EXPECT_EQ(p->darkMode()->selectedSegmentIndex(), c.segments[0]);
        EXPECT_EQ(p->notchSupport()->selectedSegmentIndex(), c.segments[1]);
        EXPECT_EQ(p->glassSupport()->selectedSegmentIndex(), c.segments[2]);
        EXPECT_EQ(p->retinaSupport()->selectedSegmentIndex(), c.segments[3]);
    }

    // A refill after the overrides lost their keys shows them absent again.
    CompatibilityPage* p = page(1, cases[3].prepare);
    // Starts from the "YES everywhere" case and changes the dictionary behind the page's back. The
    // Theming switch has to fall from Off (2) to Auto (0), which fails if a fill skips keys it
    // doesn't find.
    document->infoPlist()->remove(QStringLiteral("NSRequiresAquaSystemAppearance"));
    store(*document, "LSMinimumSystemVersion", "11");
    // Clears the marks of the two direct changes, so the 0 checked at the end speaks for the
    // refill alone.
    document->setNeedsSaving(0);
    fill(p);
    EXPECT_EQ(p->darkMode()->selectedSegmentIndex(), 0);
    EXPECT_EQ(p->LSMinimumSystemVersion()->text(), "11");
    EXPECT_EQ(document->needsSaving(), 0);
}

TEST_F(CompatibilityTest, ValuesOfTheWrongKindAreLoggedAndKept)
{
    // Declared outside the block because the page is still used after the log capture has ended.
    CompatibilityPage* p = nullptr;
    {
        // Captures only while the page is made and filled, so later edits can't add to the count.
        LogCapture log;
        p = page(1, [](kestrixDocument& d) {
            // A dictionary can't be read as a version or as a Boolean. Two such values give the
            // two expected lines, and the valid Retina value shows that the fill carries on past
            // them.
            d.infoPlist()->value(QStringLiteral("LSMinimumSystemVersion"), kx::ns::Dictionary::makeMutable().get());
            d.infoPlist()->value(QStringLiteral("NSRequiresAquaSystemAppearance"), kx::ns::Dictionary::makeMutable().get());
            store(d, "NSHighResolutionCapable", true);
        });
        EXPECT_EQ(log.lines.size(), 2) << log.lines.join('\n').toStdString();
    }
    // The flag is back to false only when a fill reaches its end, so this catches one that broke
    // off at a bad value.
    EXPECT_FALSE(p->updating);
    // Empty, and not the "Do not change" shown for an absent key: something is stored here that
    // can't be displayed.
    EXPECT_EQ(p->LSMinimumSystemVersion()->text(), "");
    EXPECT_EQ(p->darkMode()->selectedSegmentIndex(), 0);
    EXPECT_EQ(p->retinaSupport()->selectedSegmentIndex(), 1) << "the rows after them still fill";
    EXPECT_TRUE(document->infoPlist()
                    ->objectForKey(QStringLiteral("LSMinimumSystemVersion"))
                    ->isKindOfClass(kx::ns::Class::NSDictionary()))
        << "a fill rewrites nothing";
    // The user's choice replaces them.
    p->darkMode()->clickSegment(1);
    // The click stores a Boolean in place of the dictionary, so a bad value doesn't block the
    // switch.
    EXPECT_EQ(*info("NSRequiresAquaSystemAppearance"), kx::Variant(false));
    p->LSMinimumSystemVersion()->setText("12");
    EXPECT_EQ(*info("LSMinimumSystemVersion"), kx::Variant("12"));
}

TEST_F(CompatibilityTest, TheMarkShowsVersionsBelow1066AndFitsTheField)
{
    struct Case {
        const char* what;
        int source;          // 0 none, 1 with its own minimum, 2 without one, 3 unreadable Info.plist
        QString sourceVersion;
        std::optional<QString> typed; // none: the fill's "Do not change"
        bool shown;
        std::optional<QString> tooltipVersion; // none: the layout's tooltip kept
        QString hint;
    };
    // The typed text decides, and the source's minimum counts only while the field says "Do not
    // change". With source 10.5 and 11 typed, 11 is tested and the mark hides, but the hint stays
    // 10.5. Parts compare as numbers: 10.13.6 passes although it sorts before 10.6.6 as text. An
    // emptied field isn't "Do not change": its empty version falls below the limit and shows the
    // mark. With no readable source there's nothing to test, so the mark hides and the layout's
    // tooltip stays.
    const Case cases[] = {
        {"no source, Do not change", 0, {}, std::nullopt, false, std::nullopt, kPlaceholder},
        {"no source, emptied", 0, {}, QString(), true, QString(), kPlaceholder},
        {"no source, 10.6", 0, {}, QString("10.6"), true, QString("10.6"), kPlaceholder},
        {"10.6.6", 0, {}, QString("10.6.6"), false, QString("10.6.6"), kPlaceholder},
        {"10.13.6", 0, {}, QString("10.13.6"), false, QString("10.13.6"), kPlaceholder},
        {"14", 0, {}, QString("14"), false, QString("14"), kPlaceholder},
        {"blanks around 10.13 are trimmed for the mark", 0, {}, QString(" 10.13 "), false, QString("10.13"), kPlaceholder},
        {"not a version reads as 0.0.0", 0, {}, QString("soon"), true, QString("soon"), kPlaceholder},
        {"source 10.5, Do not change", 1, "10.5", std::nullopt, true, QString("10.5"), "10.5"},
        {"source 10.5, 11 typed", 1, "10.5", QString("11"), false, QString("11"), "10.5"},
        {"source 10.13, 10.6 typed", 1, "10.13", QString("10.6"), true, QString("10.6"), "10.13"},
        {"source 10.13, Do not change", 1, "10.13", std::nullopt, false, QString("10.13"), "10.13"},
        {"source without a minimum, Do not change", 2, {}, std::nullopt, true, QString(), kPlaceholder},
        {"unreadable source Info.plist", 3, {}, std::nullopt, false, std::nullopt, kPlaceholder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built by hand instead of with page(), because the source helpers work on the fixture's
        // document member. That must already be the new document, and the source must be in place
        // before the first fill.
        stack->deleteAllItems();
        settle();
        document = kestrixDocument::create();
        document->setChannel(1);
        if (c.source == 1)
            sourceWithMinimum(c.sourceVersion);
        else if (c.source == 2)
            sourceWithMinimum(std::nullopt);
        else if (c.source == 3)
            brokenSource();
        host->setDocument(document);
        CompatibilityPage* p = add(new CompatibilityPage());
        fill(p);
        // Typed only after the fill, since a fill would put the stored value back in the field.
        if (c.typed)
            p->LSMinimumSystemVersion()->setText(*c.typed);
        // A typed change moves the field's width over time, so the width is only read once that
        // has had time to finish.
        run(400);
        EXPECT_EQ(p->reqIcon(0)->visible(), c.shown);
        // An empty version and none at all are different: the first gives a tooltip ending in "is
        // .", the second leaves the layout's own text in place.
        EXPECT_EQ(p->reqIcon(0)->helpTag(), c.tooltipVersion ? kMarker + *c.tooltipVersion + "." : kLayoutTooltip);
        // The mark takes 32 points from the field: 192 - 32 = 160.
        EXPECT_EQ(p->LSMinimumSystemVersion()->width(), c.shown ? 160 : 192);
        EXPECT_EQ(p->LSMinimumSystemVersion()->hint(), c.hint);
    }
}

TEST_F(CompatibilityTest, AFillSetsTheMarkAndTheWidthAtOnce)
{
    CompatibilityPage* p = page(1, [](kestrixDocument& d) { store(d, "LSMinimumSystemVersion", "10.4"); });
    // Nothing runs between the fill and these checks, so a width still on its way to 160 would be
    // caught.
    EXPECT_TRUE(p->reqIcon(0)->visible());
    EXPECT_EQ(p->LSMinimumSystemVersion()->width(), 160) << "no animation while filling";
    EXPECT_EQ(p->reqIcon(0)->helpTag(), kMarker + "10.4.");

    // Typing a version the store accepts widens the field again.
    p->LSMinimumSystemVersion()->setText("10.9");
    // Unlike the fill, an edit animates the width. 10.9 passes because 9 is greater than 6 as a
    // number.
    run(400);
    EXPECT_FALSE(p->reqIcon(0)->visible());
    EXPECT_EQ(p->LSMinimumSystemVersion()->width(), 192);
}

TEST_F(CompatibilityTest, TheArchitectureBoxesShowTheChannelsText)
{
    struct Case {
        const char* what;
        quint64 channel;
        std::optional<QString> web;
        std::optional<QString> appStore;
        const char* ticks;   // boxes 0 (32), 1 (Intel 64), 2 (Arm 64), 3 (all)
        const char* enabled;
    };
    // On the web channel an empty or absent text means all architectures: the four boxes are
    // ticked and only the "all" box can be changed. Otherwise a box is ticked when its name occurs
    // anywhere in the text, so "x86_64arm64e" ticks both. A box that is the only one ticked is
    // disabled, because clearing it would leave the empty text, which means "all". On channels 2
    // and 8 the "all" box is neither ticked nor enabled, and an empty text ticks the other three.
    const Case cases[] = {
        {"web, empty: all kept", 1, "", "x86_64 arm64", "1111", "0001"},
        {"web, key absent: all kept", 1, std::nullopt, "x86_64 arm64", "1111", "0001"},
        {"web, new document", 1, "i386 x86_64 arm64", "x86_64 arm64", "1110", "1111"},
        {"web, arm64 alone cannot be cleared", 1, "arm64", "", "0010", "1101"},
        {"web, i386 alone", 1, "i386", "", "1000", "0111"},
        {"web, an unknown name ticks nothing", 1, "ppc", "", "0000", "1111"},
        {"web, names need no blanks and longer words count", 1, "x86_64arm64e", "", "0110", "1111"},
        {"web, case ignored", 1, "X86_64 ARM64", "", "0110", "1111"},
        {"App Store, new document", 2, "", "x86_64 arm64", "0110", "1110"},
        {"App Store, x86_64 alone", 2, "", "x86_64", "0100", "1010"},
        {"internal reads the App Store text", 8, "arm64", "i386 x86_64", "1100", "1110"},
        {"App Store, empty: all three open", 2, "i386", "", "1110", "1110"},
        {"App Store, key absent", 2, "i386", std::nullopt, "1110", "1110"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both texts are set and differ in most cases, so a page that read the other channel's key
        // would show the wrong ticks.
        CompatibilityPage* p = page(c.channel, [&](kestrixDocument& d) { architectures(d, c.web, c.appStore); });
        EXPECT_EQ(ticks(*p), QString::fromLatin1(c.ticks));
        EXPECT_EQ(enabled(*p), QString::fromLatin1(c.enabled));
        // The tags are the names written to the stored text. The "all" box isn't checked here
        // because it adds no name of its own.
        EXPECT_EQ(p->Arch(0)->tag, kx::Variant("i386"));
        EXPECT_EQ(p->Arch(1)->tag, kx::Variant("x86_64"));
        EXPECT_EQ(p->Arch(2)->tag, kx::Variant("arm64"));
    }
}

TEST_F(CompatibilityTest, EachArchitectureClickStoresAndAnnouncesTheChannelsText)
{
    // One click on a box, with Option held if asked; a case plays its clicks in order on one page.
    struct Click {
        int box;
        bool option = false;
    };
    struct Case {
        const char* what;
        quint64 channel;
        QString web;
        QString appStore;
        std::vector<Click> clicks;
        QString stored;        // under the channel's key
        const char* ticks;
        const char* enabled;
    };
    // The stored text is rebuilt from the ticks at each click, in box order. From "arm64", clicks
    // on 0 and 1 give "i386 arm64" and then "i386 x86_64 arm64", and an unknown "ppc" is dropped.
    // Ticking "all" stores the empty text but leaves the other ticks, so clearing it brings
    // "x86_64 arm64" back. An Option-click on a ticked box first flips it off, yet the page ends
    // with that box alone: 1110 becomes 0100.
    const Case cases[] = {
        {"web: clearing \"all\" stores the three", 1, "", "x86_64 arm64", {{3}}, "i386 x86_64 arm64", "1110", "1111"},
        {"web: ticking \"all\" keeps the ticks and stores the empty text", 1, "x86_64 arm64", "", {{3}}, "", "0111",
         "0001"},
        {"web: clearing it again stores the ticks again", 1, "x86_64 arm64", "", {{3}, {3}}, "x86_64 arm64", "0110",
         "1111"},
        {"web: Option-click on 32 leaves it alone", 1, "x86_64 arm64", "", {{0, true}}, "i386", "1000", "0111"},
        {"web: Option-click on a ticked box keeps only it", 1, "i386 x86_64 arm64", "", {{1, true}}, "x86_64", "0100",
         "1011"},
        {"web: Option-click on \"all\" is a plain click", 1, "", "", {{3, true}}, "i386 x86_64 arm64", "1110", "1111"},
        {"web: an unknown name is lost at the next click", 1, "ppc", "", {{2}}, "arm64", "0010", "1101"},
        {"web: names are stored in their order", 1, "arm64", "", {{0}, {1}}, "i386 x86_64 arm64", "1110", "1111"},
        {"App Store: clearing x86_64 leaves arm64 fixed", 2, "", "x86_64 arm64", {{1}}, "arm64", "0010", "1100"},
        {"App Store: ticking 32", 2, "", "x86_64 arm64", {{0}}, "i386 x86_64 arm64", "1110", "1110"},
        {"App Store, empty: a click stores the ticked names", 2, "", "", {{2}}, "i386 x86_64", "1100", "1110"},
        {"internal stores under the App Store key", 8, "i386", "x86_64 arm64", {{2}}, "x86_64", "0100", "1010"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CompatibilityPage* p = page(c.channel, [&](kestrixDocument& d) { architectures(d, c.web, c.appStore); });
        // Listening starts after the fill, so only what the clicks post is collected.
        const auto posts = listen();
        for (const Click& each : c.clicks)
            click(*p, each.box, each.option);
        run(40);
        // Channel 1 has a key of its own, while 2 and 8 share the App Store key; the next check
        // makes sure the other key kept its text.
        EXPECT_EQ(c.channel == 1 ? web() : appStore(), c.stored);
        EXPECT_EQ(c.channel == 1 ? appStore() : web(), c.channel == 1 ? c.appStore : c.web) << "the other key stays";
        EXPECT_EQ(ticks(*p), QString::fromLatin1(c.ticks));
        EXPECT_EQ(enabled(*p), QString::fromLatin1(c.enabled));
        // Stays 1 after two clicks as well: it tells that the document is marked, not how often.
        EXPECT_EQ(document->needsSaving(), 1);
        // Stops here when nothing was posted, since the last element of an empty list can't be
        // read below.
        ASSERT_EQ(posts->seen.size(), qsizetype(c.clicks.size())) << "one post per click";
        EXPECT_EQ(posts->seen.back().value.toObject<kestrixDocument>(), document);
        // The sender is the box clicked last, not the page, so a listener can tell which
        // architecture was changed.
        EXPECT_EQ(posts->seen.back().sender, kx::Variant::fromGuardedObject(p->Arch(c.clicks.back().box)->guard()));
        // Ends this case's subscription, so its collector hears nothing of the next case's clicks.
        twNotificationCenter::stopListening(posts.get());
    }
}

TEST_F(CompatibilityTest, AnArchitectureClickMarksTheDocumentOnce)
{
    // The cleaning section marks its own change; without one the page does.
    for (const bool withSection : {true, false}) {
        SCOPED_TRACE(withSection ? "with the cleaning section" : "without it");
        stack->deleteAllItems();
        settle();
        // This document counts each marking, which needsSaving() can't show: marked once or twice,
        // it reads 1.
        const auto counting = CountingDocument::make();
        counting->setChannel(1);
        if (!withSection)
            counting->setCleaning(nullptr);
        counting->setNeedsSaving(0);
        // Both names refer to the same document: the fixture works through its own member, and
        // counting keeps the access to marks.
        document = counting;
        host->setDocument(counting);
        auto* p = add(new CompatibilityPage());
        fill(p);
        // Setting up has touched the count, so it starts again from 0 just before the click.
        counting->marks = 0;
        click(*p, 0);
        // A count of 2 would mean that section and page both marked the click, and 0 that each
        // left it to the other.
        EXPECT_EQ(counting->marks, 1);
        EXPECT_EQ(counting->needsSaving(), 1);
    }
}

TEST_F(CompatibilityTest, AClickThatChangesNothingStillStoresAndPosts)
{
    CompatibilityPage* p = page(1, [](kestrixDocument& d) { architectures(d, "x86_64 arm64", "x86_64 arm64"); });
    // The clicks below turn 32 on and off again: the text goes to "i386 x86_64 arm64" and back to
    // "x86_64 arm64". It ends as it began, yet both clicks must post and the document must be
    // marked.
    const auto posts = listen();
    click(*p, 0);
    click(*p, 0);
    run(40);
    EXPECT_EQ(web(), "x86_64 arm64");
    EXPECT_EQ(posts->seen.size(), 2);
    EXPECT_EQ(document->needsSaving(), 1);
}

TEST_F(CompatibilityTest, ItsOwnWindowsChannelChangeShowsTheOtherChannel)
{
    // The two keys are chosen to show differently, 1111 for the web text and 0110 for the App
    // Store text, so the ticks tell which one the page has read.
    CompatibilityPage* p = page(1, [](kestrixDocument& d) { architectures(d, "", "x86_64 arm64"); });
    ASSERT_EQ(ticks(*p), "1111");

    // Another window's change is not this page's.
    auto other = std::make_shared<PageTestWindow>();
    // Changing the channel on the document doesn't move the page by itself; it waits for the post.
    document->setChannel(2);
    // Clears the mark before the posts, so the 0 checked below speaks for the refill.
    document->setNeedsSaving(0);
    post(CompatibilityPage::kChannelChanged, kx::Variant::fromGuardedObject(other->guard()));
    EXPECT_EQ(ticks(*p), "1111");
    EXPECT_EQ(enabled(*p), "0001");

    // The same post as before with only the sender changed, now the page's own window, and this
    // time the page refills.
    post(CompatibilityPage::kChannelChanged, kx::Variant::fromGuardedObject(host->guard()));
    EXPECT_EQ(ticks(*p), "0110");
    EXPECT_EQ(enabled(*p), "1110");
    EXPECT_FALSE(p->updating);
    EXPECT_EQ(document->needsSaving(), 0) << "the refill writes nothing";

    // A click now stores under the App Store key.
    click(*p, 1);
    // Clearing Intel 64 from 0110 leaves arm64 alone, and the web key keeps its empty text.
    EXPECT_EQ(appStore(), "arm64");
    EXPECT_EQ(web(), "");
}

TEST_F(CompatibilityTest, ANewSourceApplicationMovesTheMark)
{
    CompatibilityPage* p = page();
    EXPECT_FALSE(p->reqIcon(0)->visible());
    // The source arrives after the page was filled, and at 10.5 it lies below the limit, so the
    // mark has to appear without another fill.
    sourceWithMinimum(QStringLiteral("10.5"));
    // Any window's announcement re-checks the mark.
    auto other = std::make_shared<PageTestWindow>();
    // Here the sender isn't the page's own window and the page must still answer, unlike with the
    // channel change.
    post(CompatibilityPage::kSourceFileSet, kx::Variant::fromGuardedObject(other->guard()));
    // Outside a fill the width animates, so the 160 below needs this wait.
    run(400);
    EXPECT_TRUE(p->reqIcon(0)->visible());
    EXPECT_EQ(p->reqIcon(0)->helpTag(), kMarker + "10.5.");
    EXPECT_EQ(p->LSMinimumSystemVersion()->hint(), "10.5");
    EXPECT_EQ(p->LSMinimumSystemVersion()->width(), 160);
    EXPECT_EQ(document->needsSaving(), 0);
}

TEST_F(CompatibilityTest, ThePageExpandedAndCollapsed)
{
    // Chosen so that the picture shows much at once: 10.6 is below 10.6.6 and brings up the mark,
    // Theming stands at On, Notch at Off, and channel 2 disables the "all" box.
    CompatibilityPage* p = page(2, [](kestrixDocument& d) {
        store(d, "LSMinimumSystemVersion", "10.6");
        store(d, "NSRequiresAquaSystemAppearance", false);
        store(d, "NSPrefersDisplaySafeAreaCompatibilityMode", true);
    });
    run(400);
    settle();
    EXPECT_TRUE(hasContent(screenshot(host->widget(), QStringLiteral("pages-general-compatibility"))));
    p->setCollapsed(true);
    // Waits for the collapse to finish before the height is read, down from 140 to 44.
    run(400);
    settle();
    EXPECT_EQ(p->height(), 44);
    EXPECT_TRUE(hasContent(screenshot(host->widget(), QStringLiteral("pages-general-compatibility-collapsed"))));
}

} // namespace
} // namespace kxtest
