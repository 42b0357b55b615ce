// The packing page beyond its naming: what the format, builder, destination
// and auto-pack controls store and what a fill shows per channel; one format
// only by Option-click; DropDMG's configurations fetched through its script
// (denied, missing, empty, not a list, and shared with the other windows'
// pages); the required marks of the builders' inputs; the destination
// chooser; the window's notifications and the installer identity row.
#include "tests/shared/kit/WorkspaceRecord.h"
#include "tests/support/PageFixture.h"

#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/small/pathField.h"
#include "app/controls/small/requiredIcon.h"
#include "app/core/services/FileTypes1.h"
#include "app/core/services/sharedStrings.h"
#include "app/document/header/pageIdentityRow.h"
#include "app/pages/base/identityRowSlot.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/pages/packing/cGroupPackingFormats_45.h"

#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdCodeSigning.h"
#include "shared/document/kxdPacking.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/UniformTypeIdentifiers.h"
#include "shared/kit/gui/InteractionDialogs.h"
#include "shared/signing/DocumentSigningAdapter.h"

#include "platform/foundation/Array.h"
#include "platform/foundation/DropDMGScripting.h"
#include "platform/foundation/String.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/system/AutomationConsent.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/PagePanel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/RadioButton.h"
#include "platform/ui/interaction/DragItem.h"
#include "platform/ui/kernel/InputState.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <functional>
#include <optional>

namespace kxtest {
namespace {

using PackingFormatsPage = cGroupPackingFormats_45;
using Stored = std::optional<QString>; // as text; none: absent

// The page keeps the names it fetched in the standard user defaults under this key. Tests seed it
// to give a page its rows and read it back through cachedNames().
const QString kListKey = QStringLiteral("dropDMGConfiguration.list");
const QString kListUpdated = QStringLiteral("com.tarnwell.KX4.cGroupPacking.dropDMGUpdateButton.listUpdated");
// This notification and the next carry a document as their object, and a page reacts only when
// that document is its own.
const QString kChannelChanged = QStringLiteral("com.tarnwell.kestrix4.scriptEditor.channelChanged");
const QString kArchitectureChanged = QStringLiteral("com.tarnwell.kestrix4.compatibility.architecture.changed");
// Opened when the system refuses to let the application script DropDMG.
const QString kPrivacy = QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Automation");

// Runs the packing page against a sandboxed machine. page() builds the page under test in the main
// window, and pageInAnotherWindow() adds a second page with its own document for the tests about
// shared state. Dialog answers are queued through interaction(), opened addresses are collected in
// record, and stored() reads the packing section back as text so that one table can compare
// numbers, flags and paths.
class PackingFormatsTest : public PageTest {
protected:
    void SetUp() override
    {
        // The base class goes first because the record below needs its sandbox.
        PageTest::SetUp();
        Tarnkit::installInteractionDialogs();
        FileTypes1::start();
        pageIdentityRow::install();
        record = std::make_unique<WorkspaceRecord>(m_sandbox);
    }
    // Undoes SetUp in roughly the reverse order and ends with the base class, since the windows
    // and services released here were built on top of what it set up.
    void TearDown() override
    {
        // The scripted key state is global, so it is released here too and cannot reach the next
        // test.
        kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, false);
        for (const auto& other : others) {
            // Some windows may have been closed already, and only open ones are closed here.
            if (other->isOpen())
                other->Close();
        }
        others.clear();
        identityRowSlot::install({});
        Tarnkit::removeInteractionDialogs();
        PageTest::TearDown();
    }

    // A new document in the window on the channel, prepared, then clean; a
    // new page, filled.
    PackingFormatsPage* page(quint64 channel = 1, const std::function<void(kestrixDocument&)>& prepare = {})
    {
        // The channel is set before prepare runs, so prepare sees it and may still change it. An
        // empty prepare is skipped, because calling an empty std::function throws.
        return freshPage<PackingFormatsPage>([&](kestrixDocument& made) {
            made.setChannel(channel);
            if (prepare)
                prepare(made);
        });
    }
    // A page in another document window, with a document of its own.
    PackingFormatsPage* pageInAnotherWindow(const std::shared_ptr<kestrixDocument>& itsDocument)
    {
        // The window is shared because others has to keep it after this method returns, while the
        // caller gets only a plain pointer to the page.
        auto window = std::make_shared<PageTestWindow>();
        window->setBounds(700, 60, 580, 500);
        auto made = std::make_unique<TWStackView>();
        made->setFrame(0, 0, 580, 500);
        // Ownership of the stack moves to the window here, and the returned pointer is used to add
        // the page.
        TWStackView* otherStack = window->addControl(std::move(made));
        window->setDocument(itsDocument);
        window->Show();
        settle();
        auto* otherPage = new PackingFormatsPage();
        otherStack->append(otherPage, false);
        settle();
        // The page joins its stack and events settle before the first fill, so that its controls
        // are in place when the data arrives.
        otherPage->displayData(itsDocument);
        // Keeps the window, and with it the returned page, alive. Once others is cleared, that
        // pointer must not be used.
        others.push_back(window);
        return otherPage;
    }

    // A number under a key of the packing section, as the section stores them.
    static void setNumber(kestrixDocument& d, const QString& key, qint64 value)
    {
        // Keys are matched one by one because each has its own setter, and DMGCanvasOptions goes
        // through the general set(). A key not listed here fails the test instead of being
        // dropped, which would leave a case running on an unprepared document.
        if (key == "formats")
            d.packing()->setDeveloperIDFormats(value);
        else if (key == "internalAppStoreFormats")
            d.packing()->setInternalAppStoreFormats(value);
        else if (key == "destinationOptions")
            d.packing()->setDestinationOptions(value);
        else if (key == "DMGCanvasOptions")
            d.packing()->set(DocumentSettingsKeys::Packing::kDMGCanvasOptions, value);
        else
            ADD_FAILURE() << "no setter for " << key.toStdString();
    }
    static QString packingValue(kestrixDocument& d, const QString& key)
    {
        // Everything is compared as text: the number 7 reads "7" and a set flag reads "True".
        return d.packing()->value(key).toString();
    }
    static Stored stored(kestrixDocument& d, const QString& key)
    {
        // Absence is checked first, because a removed key and a key holding an empty text are
        // different results and the tables expect them to be told apart.
        if (!d.packing()->objectForKey(key))
            return std::nullopt;
        return packingValue(d, key);
    }
    // Plays a click with Option held. The value is toggled as a click would do it, so on a ticked
    // box the page first receives false and has to tick the box again by itself.
    static void optionClick(kx::ui::CheckBox* box)
    {
        // The key must be down while setValue() runs, because the page's handler runs inside that
        // call.
        kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, true);
        box->setValue(!box->value());
        kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, false);
    }
    static QStringList rows(kx::ui::ComboBox* box)
    {
        QStringList texts;
        for (int index = 0; index < box->RowCount(); ++index)
            texts << box->RowValueAt(index);
        return texts;
    }

    // DropDMG as an application of the emulated machine, with these
    // configuration names in its own defaults (none: the key is absent).
    void installDropDMG(const std::optional<QStringList>& names)
    {
        // A folder with an Info.plist is enough for the emulated machine to find the application
        // by its bundle identifier.
        const QString contents = m_sandbox.root() + "/Applications/DropDMG.app/Contents";
        QDir().mkpath(contents);
        QFile plist(contents + "/Info.plist");
        ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
        plist.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                    "<key>CFBundleIdentifier</key><string>com.c-command.DropDMG</string>"
                    "<key>CFBundleName</key><string>DropDMG</string></dict></plist>\n");
        plist.close();
        // Without names a null object is passed on, which leaves the key absent; an empty list
        // would be stored as a list without entries.
        setDropDMGNames(names ? kx::ns::Ref<kx::ns::Object>(textArray(*names)) : nullptr);
    }
    static void setDropDMGNames(const kx::ns::Ref<kx::ns::Object>& value)
    {
        // These are DropDMG's own defaults, the source its script answers from. The page's cache
        // lives in the standard defaults, so a test can change one and leave the other as it was.
        const auto defaults = kx::ns::UserDefaults::make(kx::ns::dropdmg::kBundleIdentifier);
        ASSERT_TRUE(defaults->setObject(value, kx::ns::dropdmg::kNamesKey).has_value());
    }
    static kx::ns::Ref<kx::ns::Array> textArray(const QStringList& texts)
    {
        QList<kx::ns::Ref<kx::ns::Object>> items;
        for (const QString& text : texts)
            items << kx::ns::String::make(text);
        return kx::ns::Array::make(items);
    }
    static std::optional<QStringList> cachedNames()
    {
        // No list at all gives nullopt and a stored empty list gives an empty QStringList, so a
        // test can insist that the cache was removed and not just emptied.
        const auto names = kx::ns::UserDefaults::standard().arrayForKey(kListKey);
        if (!names)
            return std::nullopt;
        QStringList texts;
        for (std::uint64_t index = 0; index < names->count(); ++index)
            texts << names->objectAtIndex(index)->description();
        return texts;
    }
    QStringList opened() const
    {
        QStringList urls;
        for (const auto& action : record->actions()) {
            // Other kinds of recorded action are left out, and the arguments of all opens are
            // joined in one list in the order they were recorded.
            if (action.action == QStringLiteral("open"))
                urls << action.arguments;
        }
        return urls;
    }

    std::unique_ptr<WorkspaceRecord> record;
    // Owns the extra windows; tests that build several clear it between cases.
    std::vector<std::shared_ptr<PageTestWindow>> others;
};

TEST_F(PackingFormatsTest, EachControlStoresItsValue)
{
    struct Case {
        const char* what;
        quint64 channel;
        std::function<void(kestrixDocument&)> prepare;
        std::function<void(PackingFormatsPage&)> input;
        // May also name keys that the input must leave alone, such as the template path when the
        // builder changes.
        QList<std::pair<QString, Stored>> expected;
    };
    // Builds a prepare function that stores one number. The key and value are captured by copy
    // because the function runs later, inside page().
    const auto set = [](const QString& key, qint64 value) {
        return [key, value](kestrixDocument& d) { setNumber(d, key, value); };
    };
    // Zip File is bit 1, Installer bit 2 and DMG File bit 4. A plain click changes one bit: 6 with
    // Zip File ticked becomes 7, and 2 with Installer cleared becomes 0, which removes the key.
    // Option-click replaces the whole set: 5 becomes 2 when Installer is clicked.
    const Case cases[] = {
        {"Zip File", 1, {}, [](PackingFormatsPage& p) { p.formatZip()->setValue(true); }, {{"formats", "1"}}},
        {"a plain click changes only its bit", 1, set("formats", 6), [](PackingFormatsPage& p) { p.formatZip()->setValue(true); },
         {{"formats", "7"}}},
        {"the last format cleared removes the set", 1, set("formats", 2),
         [](PackingFormatsPage& p) { p.formatPKG()->setValue(false); }, {{"formats", std::nullopt}}},
        {"internal release keeps its own set", 8, set("formats", 1), [](PackingFormatsPage& p) { p.formatPKG()->setValue(true); },
         {{"internalAppStoreFormats", "2"}, {"formats", "1"}}},
        {"Option-click on Installer: the only format", 1, set("formats", 5),
         [](PackingFormatsPage& p) { optionClick(p.formatPKG()); }, {{"formats", "2"}}},
        {"Option-click on DMG File, internal release", 8,
         [](kestrixDocument& d) {
             // Channel 8 works on its own set. Both sets start at 3, so a write to the wrong one
             // would show: only internalAppStoreFormats may become 4.
             setNumber(d, "formats", 3);
             setNumber(d, "internalAppStoreFormats", 3);
         },
         [](PackingFormatsPage& p) { optionClick(p.formatDMG()); }, {{"internalAppStoreFormats", "4"}, {"formats", "3"}}},
        {"Option-click on a ticked Zip File keeps it", 1, set("formats", 3),
         [](PackingFormatsPage& p) { optionClick(p.formatZip()); }, {{"formats", "1"}}},
        {"DropDMG", 1, {}, [](PackingFormatsPage& p) { p.DMGGenerator(1)->setValue(true); }, {{"DMGGenerator", "1"}}},
        {"DMG Canvas again removes the key, keeps template and configuration", 1,
         [](kestrixDocument& d) {
             // Builder 0 is the default and is stored as no key at all. The other builder's inputs
             // stay in the document, so switching back and forth loses nothing.
             d.packing()->setDMGGenerator(1);
             d.packing()->setDMGCanvasTemplate("/t.dmgcanvas");
             d.packing()->setDropDMGConfiguration("Mine");
         },
         [](PackingFormatsPage& p) { p.DMGGenerator(0)->setValue(true); },
         {{"DMGGenerator", std::nullopt}, {"DMGCanvasTemplate", "/t.dmgcanvas"}, {"DROPDMGConfiguration", "Mine"}}},
        {"a template path keeps its blanks", 1, {}, [](PackingFormatsPage& p) { p.DMGTemplate()->nativePath(" /x/T.dmgcanvas "); },
         {{"DMGCanvasTemplate", " /x/T.dmgcanvas "}}},
        {"a template path of blanks removes the key", 1, [](kestrixDocument& d) { d.packing()->setDMGCanvasTemplate("/t"); },
         [](PackingFormatsPage& p) { p.DMGTemplate()->nativePath("   "); }, {{"DMGCanvasTemplate", std::nullopt}}},
        {"a configuration not among the rows", 1, {}, [](PackingFormatsPage& p) { p.DropDMGConfiguration()->setText("Not listed"); },
         {{"DROPDMGConfiguration", "Not listed"}}},
        {"a configuration of blanks removes the key", 1, [](kestrixDocument& d) { d.packing()->setDropDMGConfiguration("A"); },
         [](PackingFormatsPage& p) { p.DropDMGConfiguration()->setText("  "); }, {{"DROPDMGConfiguration", std::nullopt}}},
        {"Force cleared sets bit 1", 1, {}, [](PackingFormatsPage& p) { p.DMGCanvasForceApplication()->setValue(false); },
         {{"DMGCanvasOptions", "1"}}},
        {"Force ticked clears bit 1 only", 1, set("DMGCanvasOptions", 5),
         [](PackingFormatsPage& p) { p.DMGCanvasForceApplication()->setValue(true); }, {{"DMGCanvasOptions", "4"}}},
        {"both per-architecture boxes", 1, set("formats", 3),
         [](PackingFormatsPage& p) {
             // Member 0 stands for bit 1 and member 1 for bit 2, so ticking both stores 3. Formats
             // 3 is prepared because each box depends on its own format being ticked.
             p.ubsplitting(0)->setValue(true);
             p.ubsplitting(1)->setValue(true);
         },
         {{"universalBinarySplittingFormats", "3"}}},
        {"per-architecture boxes cleared remove the key", 1,
         [](kestrixDocument& d) {
             setNumber(d, "formats", 3);
             d.packing()->setUniversalBinarySplittingFormats(3);
         },
         [](PackingFormatsPage& p) {
             // The set goes from 3 to 2 to 0, and at 0 the key is removed.
             p.ubsplitting(0)->setValue(false);
             p.ubsplitting(1)->setValue(false);
         },
         {{"universalBinarySplittingFormats", std::nullopt}}},
        {"Specific Location keeps the other bits", 1, set("destinationOptions", 6),
         [](PackingFormatsPage& p) { p.destinationSelector(1)->setValue(true); }, {{"destinationOptions", "7"}}},
        {"Same as application keeps the path", 1,
         [](kestrixDocument& d) {
             // 3 is bit 1, the specific location, plus bit 2, which this control does not own.
             // Choosing "Same as application" clears only bit 1 and leaves 2, and the path stays
             // for a later switch back.
             d.packing()->setDestinationOptions(3);
             d.packing()->setDestinationPath("/out");
         },
         [](PackingFormatsPage& p) { p.destinationSelector(0)->setValue(true); }, {{"destinationOptions", "2"}, {"destinationPath", "/out"}}},
        {"a path with surrounding blanks", 1, {}, [](PackingFormatsPage& p) { p.destinationPath()->nativePath(" /out "); },
         {{"destinationPath", " /out "}}},
        {"a path of blanks removes the key", 1, [](kestrixDocument& d) { d.packing()->setDestinationPath("/out"); },
         [](PackingFormatsPage& p) { p.destinationPath()->nativePath("  "); }, {{"destinationPath", std::nullopt}}},
        {"Auto-Pack cleared", 1, {}, [](PackingFormatsPage& p) { p.autoPack()->setValue(false); }, {{"autoPackDisabled", "True"}}},
        {"Auto-Pack ticked removes the key", 1, [](kestrixDocument& d) { d.packing()->setAutoPackDisabled(true); },
         [](PackingFormatsPage& p) { p.autoPack()->setValue(true); }, {{"autoPackDisabled", std::nullopt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own document and page, so values stored by one cannot reach the next.
        PackingFormatsPage* p = page(c.channel, c.prepare);
        c.input(*p);
        for (const auto& [key, value] : c.expected)
            EXPECT_EQ(stored(*document, key), value) << key.toStdString();
        // The mark stays at 1 even for the cases that set two boxes, so it tells that something
        // changed and not how often.
        EXPECT_EQ(document->needsSaving(), 1);
    }
}

TEST_F(PackingFormatsTest, AFillShowsTheDocumentForItsChannel)
{
    struct Case {
        const char* what;
        quint64 channel;
        std::function<void(kestrixDocument&)> prepare;
        std::function<void(PackingFormatsPage&)> check;
    };
    const Case cases[] = {
        {"a new document, website", 1, {},
         [](PackingFormatsPage& p) {
             // The website channel lets the user choose, so the boxes are enabled though none is
             // ticked yet.
             for (auto* box : {p.formatZip(), p.formatPKG(), p.formatDMG()}) {
                 EXPECT_FALSE(box->value());
                 EXPECT_TRUE(box->enabled());
             }
             // Each per-architecture box follows its format: member 0 needs Zip File and member 1
             // needs Installer. With neither ticked, both are disabled.
             EXPECT_FALSE(p.ubsplitting(0)->enabled());
             EXPECT_FALSE(p.ubsplitting(1)->enabled());
             // The default builder is selected even while its button is disabled, because DMG File
             // is not ticked.
             EXPECT_TRUE(p.DMGGenerator(0)->value());
             EXPECT_FALSE(p.DMGGenerator(0)->enabled());
             EXPECT_FALSE(p.DMGGenerator(1)->enabled());
             EXPECT_FALSE(p.DMGOptions()->enabled());
             // The options panel has value 1 for DMG Canvas and 2 for DropDMG, as the next case
             // shows.
             EXPECT_EQ(p.DMGOptions()->value(), 1);
             EXPECT_TRUE(p.DMGCanvasForceApplication()->value());
             EXPECT_TRUE(p.autoPack()->value());
             EXPECT_TRUE(p.destinationSelector(0)->value());
             EXPECT_FALSE(p.destinationPath()->enabled());
             // The template and the configuration are both empty here, but without DMG File
             // nothing needs them, so neither is marked.
             EXPECT_FALSE(p.reqIcon(0)->visible());
             EXPECT_FALSE(p.reqIcon(1)->visible());
         }},
        {"DMG File with DropDMG", 1,
         [](kestrixDocument& d) {
             setNumber(d, "formats", 4);
             d.packing()->setDMGGenerator(1);
             d.packing()->setDropDMGConfiguration("Mine");
         },
         [](PackingFormatsPage& p) {
             EXPECT_TRUE(p.formatDMG()->value());
             EXPECT_TRUE(p.DMGGenerator(1)->value());
             EXPECT_TRUE(p.DMGGenerator(0)->enabled());
             EXPECT_TRUE(p.DMGOptions()->enabled());
             EXPECT_EQ(p.DMGOptions()->value(), 2);
             EXPECT_EQ(p.DropDMGConfiguration()->text(), "Mine");
             // A configuration name is present, so the required mark stays off.
             EXPECT_FALSE(p.reqIcon(1)->visible());
         }},
        {"App Store: an installer package only", 2,
         [](kestrixDocument& d) { setNumber(d, "formats", 5); },
         [](PackingFormatsPage& p) {
             // The document stores 5, Zip File and DMG File, yet the App Store channel shows
             // Installer alone and locks the boxes. The stored set belongs to the other channel
             // and is not shown.
             EXPECT_FALSE(p.formatZip()->value());
             EXPECT_TRUE(p.formatPKG()->value());
             EXPECT_FALSE(p.formatDMG()->value());
             for (auto* box : {p.formatZip(), p.formatPKG(), p.formatDMG(), p.ubsplitting(0), p.ubsplitting(1)})
                 EXPECT_FALSE(box->enabled());
         }},
        {"internal release with zip and installer split", 8,
         [](kestrixDocument& d) {
             // Channel 8 reads this set instead of "formats". 3 ticks Zip File and Installer, and
             // that in turn enables both per-architecture boxes.
             setNumber(d, "internalAppStoreFormats", 3);
             d.packing()->setUniversalBinarySplittingFormats(3);
         },
         [](PackingFormatsPage& p) {
             EXPECT_TRUE(p.formatZip()->value());
             EXPECT_TRUE(p.formatPKG()->value());
             EXPECT_TRUE(p.ubsplitting(0)->value());
             EXPECT_TRUE(p.ubsplitting(0)->enabled());
             EXPECT_TRUE(p.ubsplitting(1)->value());
             EXPECT_TRUE(p.ubsplitting(1)->enabled());
         }},
        {"a specific location", 1,
         [](kestrixDocument& d) {
             d.packing()->setDestinationOptions(1);
             d.packing()->setDestinationPath("/out");
             d.packing()->setAutoPackDisabled(true);
             // The bit works in reverse: 1 means that the box is not ticked, and without the key
             // it is ticked, as on a new document.
             d.packing()->set(DocumentSettingsKeys::Packing::kDMGCanvasOptions, 1);
         },
         [](PackingFormatsPage& p) {
             EXPECT_TRUE(p.destinationSelector(1)->value());
             EXPECT_TRUE(p.destinationPath()->enabled());
             EXPECT_EQ(p.destinationPath()->nativePath(), "/out");
             EXPECT_FALSE(p.autoPack()->value());
             EXPECT_FALSE(p.DMGCanvasForceApplication()->value());
         }},
        {"an unknown builder leaves the buttons and the options", 1,
         [](kestrixDocument& d) { d.packing()->setDMGGenerator(7); },
         [](PackingFormatsPage& p) {
             // 7 matches no builder, so the buttons keep the state they had before the fill. The
             // options panel stays at 0, where a new document gives 1.
             EXPECT_TRUE(p.DMGGenerator(0)->value());
             EXPECT_FALSE(p.DMGGenerator(1)->value());
             EXPECT_EQ(p.DMGOptions()->value(), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackingFormatsPage* p = page(c.channel, c.prepare);
        // Only the page's controls are checked here; the writing side has its own table above.
        c.check(*p);
    }
}

TEST_F(PackingFormatsTest, OptionClickKeepsOneFormatAndItsDependents)
{
    // 5 is Zip File and DMG File, so the per-architecture box for Zip File and the builder buttons
    // start enabled. The click on Installer has to turn both off.
    PackingFormatsPage* p = page(1, [](kestrixDocument& d) { setNumber(d, "formats", 5); });
    EXPECT_TRUE(p->ubsplitting(0)->enabled());
    EXPECT_TRUE(p->DMGGenerator(0)->enabled());
    optionClick(p->formatPKG());
    EXPECT_FALSE(p->formatZip()->value());
    EXPECT_TRUE(p->formatPKG()->value());
    EXPECT_FALSE(p->formatDMG()->value());
    // The page changes the other boxes itself, so what depends on them must be refreshed too: no
    // DMG File disables the builders and their options, and the per-architecture boxes swap
    // places.
    EXPECT_FALSE(p->DMGGenerator(0)->enabled());
    EXPECT_FALSE(p->DMGGenerator(1)->enabled());
    EXPECT_FALSE(p->DMGOptions()->enabled());
    EXPECT_FALSE(p->ubsplitting(0)->enabled());
    EXPECT_TRUE(p->ubsplitting(1)->enabled());
    EXPECT_EQ(document->packing()->value("formats").toInt64(), 2);
    // The flag must be down again after the page has changed its own boxes, or the next click
    // would not be written.
    EXPECT_FALSE(p->updating);
    // A later plain click writes again.
    p->formatZip()->setValue(true);
    // 2 from the Option-click plus bit 1 gives 3.
    EXPECT_EQ(document->packing()->value("formats").toInt64(), 3);
}

// The same with the pointer: the Option key comes with the click itself.
TEST_F(PackingFormatsTest, ClicksWithAndWithoutOptionFromThePointer)
{
    PackingFormatsPage* p = page(1, [](kestrixDocument& d) { setNumber(d, "formats", 5); });
    // Sends a real mouse click near the left edge at half height, where the box or triangle is
    // drawn. The modifiers travel with the event, so scriptKey() is not needed here.
    const auto click = [this](kx::ui::Control* control, Qt::KeyboardModifiers modifiers) {
        ASSERT_NE(control->widget(), nullptr);
        QTest::mouseClick(control->widget(), Qt::LeftButton, modifiers, QPoint(8, control->height() / 2));
        settle();
    };
    click(p->formatPKG(), Qt::AltModifier);
    EXPECT_FALSE(p->formatZip()->value());
    EXPECT_TRUE(p->formatPKG()->value());
    EXPECT_FALSE(p->formatDMG()->value());
    EXPECT_EQ(stored(*document, "formats"), Stored("2"));
    EXPECT_FALSE(p->DMGOptions()->enabled());
    EXPECT_TRUE(p->ubsplitting(1)->enabled());
    // One click unticks two boxes and ticks a third, and the document is simply marked as changed.
    EXPECT_EQ(document->needsSaving(), 1);

    // A plain click adds its bit; Option on the ticked box keeps it alone.
    click(p->formatZip(), Qt::NoModifier);
    EXPECT_EQ(stored(*document, "formats"), Stored("3"));
    // The click itself unticks Zip File before the page handles it. The page has to tick it again
    // and drop Installer, which takes 3 to 1.
    click(p->formatZip(), Qt::AltModifier);
    EXPECT_TRUE(p->formatZip()->value());
    EXPECT_FALSE(p->formatPKG()->value());
    EXPECT_EQ(stored(*document, "formats"), Stored("1"));

    // The triangle collapses the page and expands it again.
    const int expanded = p->height();
    // The expanded height is taken from the page just before this, so the test does not depend on
    // a fixed number; only the collapsed height of 44 is fixed.
    click(p->madeFrame()->triangle(), Qt::NoModifier);
    run(600);
    settle();
    EXPECT_TRUE(p->collapsed());
    EXPECT_EQ(p->height(), 44);
    click(p->madeFrame()->triangle(), Qt::NoModifier);
    run(600);
    settle();
    EXPECT_FALSE(p->collapsed());
    EXPECT_EQ(p->height(), expanded);
}

TEST_F(PackingFormatsTest, UpdateAsksDropDMGForItsConfigurations)
{
    struct Case {
        const char* what;
        // Puts the emulated machine in the state of the case. It runs after the common reset in
        // the loop, so it can override what the reset set.
        std::function<void()> machine;
        QString dialog;          // message of the one dialog; empty: none
        QString explanation;     // part of its explanation
        bool openedPrivacy;
    };
    // Three ways in which Update can fail. Each must show exactly one dialog and leave rows,
    // cache, texts and documents as they were.
    const Case cases[] = {
        {"Automation denied",
         [this] {
             // A usable name is installed, so the refused permission is the only thing that stops
             // the fetch.
             installDropDMG(QStringList{"A"});
             ASSERT_TRUE(kx::system::automation::setAllowed(kx::ns::dropdmg::kBundleIdentifier, false));
         },
         Tarnkit::infoLocalizedAppName()
             + " is not approved to do some Apple script with the DropDMG.\n\nPlease approve it, by selecting the target "
               "checkbox in the \"Automation\" section of the \"Privacy\" tab on the \"Security & Privacy\" Preference "
               "pane, within the System Preferences.",
         {}, true},
        {"DropDMG not installed", [] {}, "There was an error tryign to communicate with DropDMG", "-1728", false},
        {"an answer that is not a list", [this] { installDropDMG(std::nullopt);
                                                  // The names key holds a plain text where a list
                                                  // belongs. "utxt" in the expected message is the
                                                  // AppleScript type code for Unicode text.
                                                  setDropDMGNames(kx::ns::String::make("Only")); },
         "There was an error tryign to communicate with DropDMG", "Results came back in a unexpected format \"utxt\".",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The application folder, the permission, the cache and the recorded dialogs outlive a
        // single pass, so all are reset before the case sets up its own machine.
        QDir(m_sandbox.root() + "/Applications/DropDMG.app").removeRecursively();
        ASSERT_TRUE(kx::system::automation::setAllowed(kx::ns::dropdmg::kBundleIdentifier, true));
        // The seeded name gives both pages the row "Old", so a page that cleared or replaced its
        // rows on failure would be noticed.
        ASSERT_TRUE(kx::ns::UserDefaults::standard().setObject(textArray({"Old"}), kListKey).has_value());
        interaction().clear();
        c.machine();
        PackingFormatsPage* p = page(1, [](kestrixDocument& d) { d.packing()->setDropDMGConfiguration("Old"); });
        PackingFormatsPage* other = pageInAnotherWindow(kestrixDocument::create());
        // Counting from here ignores anything opened while the pages were built.
        const int before = int(record->actions().size());
        p->DropDMGConfigurationsUpdateList()->Action.raise(*p->DropDMGConfigurationsUpdateList());
        // Leaves time for a notification to arrive, so that the checks below would catch a failed
        // fetch that still informed the other page.
        run(50);
        // An ASSERT, because first() below needs a dialog to exist.
        ASSERT_EQ(interaction().dialogs().size(), 1);
        const kx::MessageDialog& dialog = interaction().dialogs().first();
        if (c.openedPrivacy) {
            EXPECT_EQ(dialog.message, c.dialog);
            EXPECT_EQ(opened(), QStringList{kPrivacy});
        } else {
            EXPECT_EQ(dialog.message, c.dialog);
            EXPECT_TRUE(dialog.explanation.contains(c.explanation)) << dialog.explanation.toStdString();
            // The explanation names the page, the control and the event, which tells a user's
            // report where the failure came from.
            EXPECT_TRUE(dialog.explanation.contains("cGroupPackingFormats_45.DropDMGConfigurationsUpdateList.Action"))
                << dialog.explanation.toStdString();
            EXPECT_EQ(int(record->actions().size()), before);
        }
        // Nothing else changed, nowhere.
        EXPECT_EQ(rows(p->DropDMGConfiguration()), QStringList{"Old"});
        EXPECT_EQ(rows(other->DropDMGConfiguration()), QStringList{"Old"});
        EXPECT_EQ(cachedNames(), QStringList{"Old"});
        EXPECT_EQ(p->DropDMGConfiguration()->text(), "Old");
        EXPECT_EQ(document->needsSaving(), 0);
        // The second window goes before the next pass builds its own; otherwise several extra
        // pages would listen at once.
        for (const auto& window : others)
            window->Close();
        others.clear();
        record = std::make_unique<WorkspaceRecord>(m_sandbox);
        QFile::remove(m_sandbox.path("workspace-record.jsonl"));
    }
}

TEST_F(PackingFormatsTest, FetchedConfigurationsReachEveryOtherPackingPage)
{
    // An ampersand and a letter outside ASCII show that names come through the script unchanged.
    installDropDMG(QStringList{"Retina", "Plain & Simple", "Mój"});
    auto otherDocument = kestrixDocument::create();
    // The two documents hold different names, neither in the fetched list, so a page that took its
    // text from the rows or from the other window would be noticed.
    otherDocument->packing()->setDropDMGConfiguration("Theirs");
    otherDocument->setNeedsSaving(0);
    PackingFormatsPage* p = page(1, [](kestrixDocument& d) { d.packing()->setDropDMGConfiguration("Typed"); });
    PackingFormatsPage* other = pageInAnotherWindow(otherDocument);

    p->DropDMGConfigurationsUpdateList()->Action.raise(*p->DropDMGConfigurationsUpdateList());
    const QStringList names{"Retina", "Plain & Simple", "Mój"};
    // The page that asked has its rows, and the cache is written, before any event runs; only the
    // other pages wait for the notification.
    EXPECT_EQ(rows(p->DropDMGConfiguration()), names);
    EXPECT_EQ(cachedNames(), names);
    // The notification comes later; the sending page is not filled again.
    p->DropDMGConfiguration()->DeleteAllRows();
    // The rows were emptied by hand first. If the sending page reacted to its own notification
    // they would be back after this, so the empty list below proves that it does not.
    run(50);
    EXPECT_TRUE(rows(p->DropDMGConfiguration()).isEmpty());
    EXPECT_EQ(rows(other->DropDMGConfiguration()), names);
    // Rows only: texts and documents stay.
    EXPECT_EQ(p->DropDMGConfiguration()->text(), "Typed");
    EXPECT_EQ(other->DropDMGConfiguration()->text(), "Theirs");
    EXPECT_EQ(document->needsSaving(), 0);
    EXPECT_EQ(otherDocument->needsSaving(), 0);
    EXPECT_TRUE(interaction().dialogs().isEmpty());

    // A new page takes the cached names without asking DropDMG.
    setDropDMGNames(textArray({"Changed meanwhile"}));
    // DropDMG would now answer with another name. The rows still match the cached list, so
    // building and filling a page does not ask DropDMG. From here on p is replaced and must not be
    // used.
    PackingFormatsPage* later = page();
    EXPECT_EQ(rows(later->DropDMGConfiguration()), names);

    // No configuration: rows removed, an empty list sent, the cache removed.
    setDropDMGNames(nullptr);
    // The names key is gone now. Unlike an answer of the wrong kind, this counts as a valid result
    // without configurations, so the old rows must go everywhere while a typed text stays.
    later->DropDMGConfiguration()->setText("Kept");
    later->DropDMGConfigurationsUpdateList()->Action.raise(*later->DropDMGConfigurationsUpdateList());
    run(50);
    EXPECT_TRUE(rows(later->DropDMGConfiguration()).isEmpty());
    EXPECT_TRUE(rows(other->DropDMGConfiguration()).isEmpty());
    // The cache key must be absent, not an empty list.
    EXPECT_EQ(cachedNames(), std::nullopt);
    EXPECT_EQ(later->DropDMGConfiguration()->text(), "Kept");
}

TEST_F(PackingFormatsTest, TheBuildersInputsAreMarkedWithTheReason)
{
    // A template is a folder on disk too, so a plain folder, a text file and a folder with the
    // right extension show that the type decides and not merely being a folder.
    const QString folder = m_sandbox.path("x/Folder");
    const QString text = m_sandbox.path("x/notes.txt");
    const QString valid = m_sandbox.path("x/Good.dmgcanvas");
    QDir().mkpath(folder);
    QDir().mkpath(valid);
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("notes");
    file.close();
    // The expected text is built with the same type description the page's message contains, so
    // the test does not depend on how the system words it.
    const auto described = [](const QString& path) {
        return QStringLiteral("Template appears to be the wrong format \"%1\".")
            .arg(Tarnkit::UTIDescription(kx::FileItem(path)));
    };
    struct Case {
        const char* what;
        QString path;
        QString message; // empty: no mark
    };
    // The cases follow the order in which a path can fail: no text, not absolute, not on disk,
    // wrong type. A path of blanks counts as none.
    const Case cases[] = {
        {"empty", "  ", "No template specified"},
        {"not a whole path", "relative/T.dmgcanvas", "Invalid path"},
        {"missing", m_sandbox.path("x/Gone.dmgcanvas"), "File doesn't exist"},
        {"a folder", folder, described(folder)},
        {"another kind of file", text, described(text)},
        {"a valid template", valid, {}},
    };
    // DMG File alone with the default builder, DMG Canvas, so the template is the only required
    // input.
    PackingFormatsPage* p = page(1, [](kestrixDocument& d) { setNumber(d, "formats", 4); });
    EXPECT_TRUE(p->reqIcon(0)->visible()) << "a ticked DMG File needs a template";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All paths go through the same page, so a mark and its help text must be replaced each
        // time, and the last case has to remove them.
        p->DMGTemplate()->nativePath(c.path);
        EXPECT_EQ(p->reqIcon(0)->visible(), !c.message.isEmpty());
        EXPECT_EQ(p->reqIcon(0)->helpTag(), c.message);
        EXPECT_FALSE(p->reqIcon(1)->visible());
    }
    // An empty type description would leave a pair of quotes with nothing between them in the
    // message.
    EXPECT_FALSE(described(folder).contains("\"\""));

    // DropDMG: the configuration is required, the template is not.
    p->DMGTemplate()->nativePath("");
    // The template was just emptied, which would be marked under DMG Canvas. Choosing DropDMG has
    // to remove that mark and its help text and move the requirement to the configuration.
    p->DMGGenerator(1)->setValue(true);
    EXPECT_FALSE(p->reqIcon(0)->visible());
    EXPECT_EQ(p->reqIcon(0)->helpTag(), "");
    EXPECT_TRUE(p->reqIcon(1)->visible());
    EXPECT_EQ(p->reqIcon(1)->helpTag(), "Must be a valid configuration, please click on \"Update\" to refresh the list.");
    p->DropDMGConfiguration()->setText("Mine");
    EXPECT_FALSE(p->reqIcon(1)->visible());
    // Blanks count as no configuration, just as they do when the value is stored.
    p->DropDMGConfiguration()->setText(" ");
    EXPECT_TRUE(p->reqIcon(1)->visible());
    // DMG File cleared: nothing is required.
    p->formatDMG()->setValue(false);
    // The configuration is still blank, but without DMG File no builder runs, so both marks go.
    EXPECT_FALSE(p->reqIcon(0)->visible());
    EXPECT_FALSE(p->reqIcon(1)->visible());
}

TEST_F(PackingFormatsTest, TheTemplateIsChosenOrDroppedAsADMGCanvasTemplate)
{
    const QString valid = m_sandbox.path("x/Good.dmgcanvas");
    const QString other = m_sandbox.path("x/notes.txt");
    QDir().mkpath(valid);
    // Opening the temporary file for writing creates an empty file, and that is enough here since
    // its type comes from the name.
    QFile(other).open(QIODevice::WriteOnly);
    PackingFormatsPage* p = page(1, [](kestrixDocument& d) { setNumber(d, "formats", 4); });

    // The sheet offers templates only; cancelled, nothing changes.
    interaction().cancelPanel();
    // The scripted answer has to be queued before the chooser is raised, because the chooser takes
    // it from there. The same holds for the second round.
    p->DMGTemplate()->selectPath.raise(*p->DMGTemplate());
    run(50);
    // An ASSERT, because the panel is read from the first question.
    ASSERT_EQ(interaction().questions().size(), 1);
    const kx::ui::OpenPanel& panel = interaction().questions().first().openPanel;
    EXPECT_FALSE(interaction().questions().first().waits) << "a sheet";
    EXPECT_EQ(panel.allowedFileTypes, QStringList{"DMG Canvas Template"});
    EXPECT_EQ(panel.message, "Select the DMGCanvas template to use for this application.");
    EXPECT_EQ(document->packing()->DMGCanvasTemplate(), "");
    EXPECT_EQ(document->needsSaving(), 0);

    // Queued for the next chooser, which must store the path and remove the required mark.
    interaction().choose({valid});
    p->DMGTemplate()->selectPath.raise(*p->DMGTemplate());
    run(50);
    EXPECT_EQ(p->DMGTemplate()->nativePath(), valid);
    EXPECT_EQ(document->packing()->DMGCanvasTemplate(), valid);
    EXPECT_FALSE(p->reqIcon(0)->visible());

    // Drops: another kind of file changes nothing, a template is taken.
    document->packing()->setDMGCanvasTemplate("");
    // The document and the field are both emptied first, so a path found later can come only from
    // a drop.
    p->DMGTemplate()->nativePath("");
    kx::ui::DragItem fileDrag;
    fileDrag.setFolderItem(kx::FileItem(other));
    EXPECT_FALSE(p->DMGTemplate_dragEnter(fileDrag, kx::ui::DragItem::ActionLink));
    // The drop is called although the drag was refused: the handler has to check the type by
    // itself and leave the document alone.
    p->DMGTemplate_dropObject(fileDrag, kx::ui::DragItem::ActionLink);
    EXPECT_EQ(document->packing()->DMGCanvasTemplate(), "");
    kx::ui::DragItem templateDrag;
    templateDrag.setFolderItem(kx::FileItem(valid));
    p->DMGTemplate_dropObject(templateDrag, kx::ui::DragItem::ActionLink);
    EXPECT_EQ(document->packing()->DMGCanvasTemplate(), valid);

    // With DropDMG stored, a path in the field is not the document's.
    p->DMGGenerator(1)->setValue(true);
    // The document stores DropDMG now. The field still accepts a text, but the template in the
    // document must stay the one that was dropped.
    p->DMGTemplate()->nativePath("/elsewhere.dmgcanvas");
    EXPECT_EQ(document->packing()->DMGCanvasTemplate(), valid);
}

TEST_F(PackingFormatsTest, CollapsingHidesTheBodyAndAutoPack)
{
    PackingFormatsPage* p = page();
    const auto expanded = p->height();
    // Going through the triangle tests the same path as a user's click, including the change of
    // height.
    p->madeFrame()->triangle()->setValue(false);
    run(600);
    settle();
    EXPECT_TRUE(p->collapsed());
    EXPECT_EQ(p->height(), 44);
    // Auto-Pack and the naming part have to be hidden along with the body and come back with it.
    EXPECT_FALSE(p->autoPack()->visible());
    EXPECT_FALSE(p->naming()->visible());
    p->madeFrame()->triangle()->setValue(true);
    run(600);
    settle();
    EXPECT_EQ(p->height(), expanded);
    EXPECT_TRUE(p->autoPack()->visible());
    EXPECT_TRUE(p->naming()->visible());
    EXPECT_EQ(document->needsSaving(), 0);
}

TEST_F(PackingFormatsTest, TheDestinationIsChosenCheckedAndLogged)
{
    const QString trashed = QDir::homePath() + "/.Trash/Old";
    QDir().mkpath(trashed);
    QString findings;
    // Fixes what the test relies on: this folder makes the check return 2, the result that leads
    // to the dialog about concerns. The findings text is kept for the expected log line.
    ASSERT_EQ(sharedStrings::destinationCheck(kx::FileItem(trashed), findings), 2);
    PackingFormatsPage* p = page(1, [](kestrixDocument& d) {
        d.packing()->setDestinationOptions(1);
        d.packing()->setDestinationPath("/before");
    });
    using Button = ScriptedInteraction::Button;

    // Concerns, cancelled: nothing changes.
    interaction().choose({trashed});
    // The answers are queued in the order they are asked for: first the folder for the chooser,
    // then Cancel for the dialog about the folder.
    interaction().press(Button::Cancel);
    p->destinationPath()->selectPath.raise(*p->destinationPath());
    // Cancelling the second step has to undo the first, so field, document, log and save mark all
    // stay as they were.
    EXPECT_EQ(p->destinationPath()->nativePath(), "/before");
    EXPECT_EQ(document->packing()->destinationPath(), "/before");
    EXPECT_TRUE(host->log.isEmpty());
    EXPECT_EQ(document->needsSaving(), 0);
    ASSERT_EQ(interaction().dialogs().size(), 1);
    EXPECT_EQ(interaction().dialogs().first().message, "Checked the folder \"Old\" and have some concerns.");

    // Concerns, used: stored and logged.
    interaction().clear();
    interaction().choose({trashed});
    // The button carries the folder's name, so it is picked by its caption.
    interaction().pressCaption("Use \"Old\"");
    p->destinationPath()->selectPath.raise(*p->destinationPath());
    EXPECT_EQ(document->packing()->destinationPath(), trashed);
    // The log keeps what the check found, since the user went on in spite of it.
    EXPECT_EQ(host->log, QStringList{"checked destination: \"Old\" with " + findings});
    EXPECT_EQ(document->needsSaving(), 1);

    // Drops: a folder is taken unchecked, a file changes nothing.
    const QString plain = m_sandbox.path("x/Out");
    // A drop skips the check that the chooser runs, so no dialog is answered here and the log has
    // to stay empty.
    const QString file = m_sandbox.path("x/file.txt");
    QDir().mkpath(plain);
    QFile(file).open(QIODevice::WriteOnly);
    host->log.clear();
    kx::ui::DragItem fileDrag;
    fileDrag.setFolderItem(kx::FileItem(file));
    EXPECT_FALSE(p->destinationPath_dragEnter(fileDrag, kx::ui::DragItem::ActionLink));
    // Called in spite of the refused drag, because the drop has to turn a file away by itself.
    p->destinationPath_dropObject(fileDrag, kx::ui::DragItem::ActionLink);
    EXPECT_EQ(document->packing()->destinationPath(), trashed);
    kx::ui::DragItem folderDrag;
    folderDrag.setFolderItem(kx::FileItem(plain));
    p->destinationPath_dropObject(folderDrag, kx::ui::DragItem::ActionLink);
    EXPECT_EQ(document->packing()->destinationPath(), plain);
    EXPECT_TRUE(host->log.isEmpty());
}

TEST_F(PackingFormatsTest, TheWindowsNotificationsRefreshOnlyItsOwnDocument)
{
    auto team = codesigningTeam::create(codesigningTeam::Build::Application, codesigningTeam::Listening::quiet);
    // The test tells the two identities apart by channel, so it needs a team that has both.
    ASSERT_TRUE(team->developerIDInstaller && team->appStoreInstaller);
    // Channel 2 shows the App Store identity and locks the formats. The stored Zip File is not
    // shown as a choice until the channel changes.
    PackingFormatsPage* p = page(2, [&](kestrixDocument& d) {
        setNumber(d, "formats", 1);
        d.codesigning()->setTeam(std::make_shared<Security::DocumentTeam>(team));
    });
    ASSERT_NE(p->installerCert(), nullptr);
    EXPECT_EQ(identityRowSlot::identity(*p->installerCert()), team->appStoreInstaller);
    EXPECT_FALSE(p->formatZip()->enabled());

    // Another document's notification changes nothing.
    auto otherDocument = kestrixDocument::create();
    // The document moves to the website channel without telling the page, so the page is now out
    // of date on purpose. It must stay that way until its own document is announced.
    document->setChannel(1);
    document->setNeedsSaving(0);
    // Both notifications name the other document. If the page ignored the object, it would refresh
    // here and the two checks below would fail.
    twNotificationCenter::send(kChannelChanged, kx::Variant::fromObject(otherDocument));
    twNotificationCenter::send(kArchitectureChanged, kx::Variant::fromObject(otherDocument));
    run(50);
    EXPECT_FALSE(p->formatZip()->enabled());
    EXPECT_EQ(identityRowSlot::identity(*p->installerCert()), team->appStoreInstaller);

    // Its own: the website's options and identity at once, nothing written.
    twNotificationCenter::send(kChannelChanged, kx::Variant::fromObject(document));
    // Now its own document is named. The Zip File stored before the first fill appears ticked,
    // because the App Store channel showed its own choice without changing the stored one.
    run(50);
    EXPECT_TRUE(p->formatZip()->enabled());
    EXPECT_TRUE(p->formatZip()->value());
    EXPECT_TRUE(p->ubsplitting(0)->enabled());
    // The same team gives another identity once the channel is the website.
    EXPECT_EQ(identityRowSlot::identity(*p->installerCert()), team->developerIDInstaller);
    EXPECT_EQ(document->needsSaving(), 0);
    EXPECT_FALSE(p->updating);

    // No team: the row's default label.
    document->codesigning()->setTeam(nullptr);
    // The channel notification was used above; the architecture one has to refresh the identity
    // row as well.
    twNotificationCenter::send(kArchitectureChanged, kx::Variant::fromObject(document));
    run(50);
    EXPECT_EQ(identityRowSlot::identity(*p->installerCert()), nullptr);
}

TEST_F(PackingFormatsTest, ThePageInAWindow)
{
    installDropDMG(QStringList{"Retina"});
    useSourceApp(QStringLiteral("MyApp.app"));
    const QString valid = m_sandbox.path("x/Good.dmgcanvas");
    QDir().mkpath(valid);
    auto team = codesigningTeam::create(codesigningTeam::Build::Application, codesigningTeam::Listening::quiet);
    // page() replaces the document, so the source application is taken from the old one first and
    // handed to the new one in prepare.
    auto source = document->sourceApp;
    PackingFormatsPage* p = page(1, [&](kestrixDocument& d) {
        d.sourceApp = source;
        // 7 ticks all three formats, which enables as much of the page as possible for the
        // picture.
        setNumber(d, "formats", 7);
        d.packing()->setUniversalBinarySplittingFormats(1);
        d.packing()->setDestinationOptions(1);
        d.packing()->setDestinationPath(m_sandbox.path("x"));
        // The path is valid but nothing exists there, so the picture includes a required mark.
        d.packing()->setDMGCanvasTemplate(m_sandbox.path("x/Missing.dmgcanvas"));
        d.codesigning()->setTeam(std::make_shared<Security::DocumentTeam>(team));
    });
    run(400);
    settle();
    EXPECT_TRUE(p->reqIcon(0)->visible());
    const QImage image = screenshot(host->widget(), QStringLiteral("page-packing-formats"));
    // Only checks that the page was drawn; its look is not compared with anything.
    EXPECT_TRUE(hasContent(image));
    EXPECT_EQ(document->needsSaving(), 0);
}

} // namespace
} // namespace kxtest
