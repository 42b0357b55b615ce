// The page builder: which pages make up each sidebar page and under which
// document flags, the caution rows, the full-size page kept between visits,
// the rows hidden for the App Store, the installer compatibility row, and a
// page that cannot read a stored value.
#include "tests/app/document/pagebuild/PageBuildFixture.h"

#include "app/pages/bundlemods/cGroupBundleMods2.h"
#include "app/pages/provisioning/cGroupProvisioningProfile.h"
#include "app/pages/rows/genericMessage.h"
#include "app/progress/rows/progressMessage.h"

#include "platform/core/RuntimeException.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/TabPanel.h"

#include <cxxabi.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <typeinfo>

namespace kxtest {

// typeid on the dereferenced pointer gives the row's dynamic class, so a row held as
// TWStackViewItem still reports the class of its page. Classes in the global namespace come out as
// plain names such as cGroupPublisher, the form the lists below use.
QString PageBuildTest::className(const TWStackViewItem* row)
{
    int status = 0;
    // On success the name is a buffer from malloc, so it is released with free once copied. On
    // failure it is null: the mangled name is used instead, and free of null does nothing.
    char* name = abi::__cxa_demangle(typeid(*row).name(), nullptr, nullptr, &status);
    const QString result = QString::fromLatin1(status == 0 ? name : typeid(*row).name());
    std::free(name);
    return result;
}

namespace {

// The lists serve twice: as the classes the builder makes, in that order, and as the rows of the
// stack from top to bottom.
const QStringList kGeneral{"cGroupCompatibility", "cGroupApplicationInfo4_5_alt2", "cGroupMacUpdater",
                           "cGroupPublisher", "cGroupURLTypes", "cGroupDestination"};
// The profile class stands here three times. Class names can't tell these rows apart, so
// ProfilePagesServeTheirChannelsInOrder checks them by channel.
const QStringList kProvisionProfiles{"cGroupProvisioningProfile", "cGroupProvisioningProfile",
                                     "cGroupProvisioningAppStoreWarning", "cGroupProvisioningProfile",
                                     "cGroupProvisioningEntitlements", "cGroupProvisioningManage"};
const QStringList kCapabilities{"cGroupAccessFiles", "cGroupAppSandboxFiles", "cGroupAccessPersonalData",
                                "cGroupAccessNetworking", "cGroupAccessHardware", "cGroupHardenedRuntime",
                                "cGroupCapabilitiesNotifications", "cGroupAccessAppleScript",
                                "cGroupAppleOnlineServices", "cGroupAccessApplicationGroups",
                                "cGroupAccessKeychainGroups"};
const QStringList kPacking{"cGroupPackingFormats_45", "cGroupPackingAdditionalFiles", "cGroupPackingAppStoreEncryption",
                           "cGroupPackingSubmitToApple", "cGroupPackingOnCompletion"};

// none leaves the host's document null, and plain is a newly created one. singleFileWithIdentifier
// meets both conditions for extra General pages: the single-file options' show flag, and a
// CFBundleIdentifier key, which makes the host's showCoreOptions true.
enum class Doc { none, plain, singleFileWithIdentifier };

struct Composition {
    const char* name;
    std::int64_t page;
    Doc document;
    QStringList made;
    int panel;
    // The page list's row that ends selected; -1: left as it was (row 1).
    int selectedRow;
};

// GoogleTest finds this through the argument's namespace and prints the name in place of the
// struct's bytes, so it must stay in the namespace of Composition.
void PrintTo(const Composition& c, std::ostream* os)
{
    *os << c.name;
}

class PageBuilderComposition : public PageBuildTest, public ::testing::WithParamInterface<Composition> {};

TEST_P(PageBuilderComposition, BuildsThePagesOfTheSidebarPageInOrderAndFillsThemFromTheDocument)
{
    const Composition& c = GetParam();
    // Below Big Sur the installer compatibility row is not made. On a later system the Packing
    // case would gain one, because its document has no minimum system, and the list would no
    // longer match.
    runningSystem("10.15.7");
    if (c.document != Doc::none) {
        auto document = makeDocument();
        if (c.document == Doc::singleFileWithIdentifier) {
            document->singleFileOptions()->setShouldShow(true);
            setInfo(*document, QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.replaced"));
        }
    }
    // Row 1 is a known start, so a page without a row in the list can be seen to leave the
    // selection alone. Whatever this change records comes from the test and not from the build, so
    // the record is emptied after it.
    host.list->setListIndex(1);
    changesSeen.clear();

    build(c.page);

    EXPECT_EQ(builder->made, c.made);
    const bool fullSize = c.page == documentPageBuilder::BundleContents || c.page == documentPageBuilder::Scripting;
    EXPECT_EQ(rowClasses(), fullSize ? QStringList() : c.made);
    EXPECT_EQ(host.panel->value(), c.panel);
    // Rows go by tag, not by page number: page 7 is the tag of row 5, so Scripting ends with row 5
    // selected. Page 42 is no row's tag, so the starting row 1 stays.
    EXPECT_EQ(host.list->listIndex(), c.selectedRow < 0 ? 1 : c.selectedRow);
    EXPECT_EQ(host.current, c.page);
    // The selection is made while the window says it is updating, so the
    // list's change handler does not build again; the flag is back after.
    EXPECT_FALSE(changesSeen.contains(false));
    EXPECT_FALSE(host.isUpdating);

    // Every page is filled once when there is a document; none without. A
    // new full-size page is filled also without one.
    for (TWStackViewItem* row : host.stack->items)
        EXPECT_EQ(fills()[static_cast<controlsHolder*>(row)], c.document == Doc::none ? 0 : 1) << className(row).toStdString();
    if (fullSize) {
        EXPECT_EQ(fills()[host.held], 1);
    }
}

// Pages are given by number, the value used as tag in the page list. 2, 6 and 42 are tags of no
// row: such a build makes no pages, shows panel page 0 and keeps the selection. The lambda makes
// each name part of a test's name, so names must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    EachPage, PageBuilderComposition,
    ::testing::Values(Composition{"GeneralWithoutDocument", 0, Doc::none, kGeneral, 0, 0},
                      Composition{"GeneralPlainDocument", 0, Doc::plain, kGeneral, 0, 0},
                      Composition{"GeneralSingleFileWithIdentifier", 0, Doc::singleFileWithIdentifier,
                                  QStringList{"cGroupSingleFileOptions1", "cGroupBundleIdentifier"} + kGeneral, 0, 0},
                      Composition{"ProvisionProfiles", 9, Doc::plain, kProvisionProfiles, 0, 1},
                      Composition{"Capabilities", 1, Doc::plain, kCapabilities, 0, 2},
                      Composition{"CapabilitiesWithoutDocument", 1, Doc::none, kCapabilities, 0, 2},
                      Composition{"Packing", 4, Doc::plain, kPacking, 0, 4},
                      Composition{"BundleContents", 3, Doc::plain, {"cGroupBundleMods2"}, 1, 3},
                      Composition{"BundleContentsWithoutDocument", 3, Doc::none, {"cGroupBundleMods2"}, 1, 3},
                      Composition{"Scripting", 7, Doc::plain, {"scriptingOptions401"}, 1, 5},
                      Composition{"Results", 5, Doc::plain, {}, 2, 6},
                      Composition{"Notes", 8, Doc::plain, {}, 3, 7},
                      Composition{"NoRowTwo", 2, Doc::plain, {}, 0, -1},
                      Composition{"NoRowSix", 6, Doc::plain, {}, 0, -1},
                      Composition{"NoRowAtAll", 42, Doc::plain, {}, 0, -1}),
    [](const ::testing::TestParamInfo<Composition>& info) { return std::string(info.param.name); });

TEST_F(PageBuildTest, ProfilePagesServeTheirChannelsInOrder)
{
    makeDocument();
    build(documentPageBuilder::ProvisionProfiles);
    std::vector<std::int64_t> channels;
    for (TWStackViewItem* row : host.stack->items) {
        if (auto* profile = dynamic_cast<cGroupProvisioningProfile*>(row)) {
            channels.push_back(profile->channel());
            EXPECT_EQ(profile->sectionTitle()->text(), kestrixDocument::channelDisplayName(profile->channel()));
        }
    }
    EXPECT_EQ(channels, (std::vector<std::int64_t>{1, 2, 8}));
}

// Pages are designed at several widths and follow the stack's: at the
// window's width every section title still has room for its whole text.
TEST_F(PageBuildTest, EverySectionTitleHasRoomForItsTextAtTheStacksWidth)
{
    makeDocument();
    for (std::int64_t page : {documentPageBuilder::General, documentPageBuilder::ProvisionProfiles,
                              documentPageBuilder::Capabilities, documentPageBuilder::Packing}) {
        build(page);
        int titles = 0;
        for (TWStackViewItem* row : host.stack->items) {
            auto* title = dynamic_cast<kx::ui::Label*>(static_cast<controlsHolder*>(row)->findControl(QStringLiteral("sectionTitle")));
            if (!title)
                continue;
            ++titles;
            ASSERT_TRUE(title->widget());
            // A doubled ampersand in a caption is drawn as a single one, so the text is reduced
            // before it is measured; "A && B" would otherwise ask for one character too many. The
            // copy is needed because replace works in place.
            const QString text = QString(title->text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
            const int needed = title->widget()->fontMetrics().horizontalAdvance(text);
            EXPECT_GE(title->width(), needed) << className(row).toStdString() << " at " << row->width();
            EXPECT_LE(title->left() + title->width(), row->width()) << className(row).toStdString();
        }
        // Without this the test would pass on a page where no title was found.
        EXPECT_GT(titles, 0) << page;
    }
}

TEST_F(PageBuildTest, GeneralFollowsTheDocumentAtEachBuild)
{
    // A fresh document has no CFBundleIdentifier, so showCoreOptions is false for the first build.
    // Once the key is set on the same document, the second build has to ask again and replace the
    // old rows, not add to them.
    auto document = makeDocument();
    build(documentPageBuilder::General);
    EXPECT_EQ(rowClasses(), kGeneral);
    setInfo(*document, QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.replaced"));
    build(documentPageBuilder::General);
    EXPECT_EQ(rowClasses(), QStringList{"cGroupBundleIdentifier"} + kGeneral);
}

TEST_F(PageBuildTest, NotarytoolCautionLeadsEveryPageUntilTheToolIsFound)
{
    makeDocument();
    const QString caution = QStringLiteral("Big Sur and Xcode 13 will be required for Notarization from Nov, 1st 2023.");
    for (int status : {0, 1}) {
        workplace::notaryToolStatus = status;
        // These are the tags of the sidebar and 6, which has no row there. For the full-size pages
        // 3 and 7 the caution still goes into the stack, although the panel shows another page.
        for (std::int64_t page : {0, 9, 1, 3, 4, 7, 5, 8, 6}) {
            build(page);
            ASSERT_GE(host.stack->count, 1) << page;
            auto* row = dynamic_cast<genericMessage*>(host.stack->item(0));
            ASSERT_NE(row, nullptr) << status << " " << page;
            EXPECT_EQ(row->message()->text(), caution);
            EXPECT_EQ(row->icon(), icons::caution());
            EXPECT_EQ(row->height(), 28);
        }
    }
    workplace::notaryToolStatus = 2;
    build(documentPageBuilder::Results);
    EXPECT_EQ(host.stack->count, 0);
    build(documentPageBuilder::General);
    EXPECT_EQ(rowClasses(), kGeneral);
}

TEST_F(PageBuildTest, ResultsAndNotesCloseTheStackPages)
{
    makeDocument();
    build(documentPageBuilder::Capabilities);
    // A copy of the list, because the next build empties the stack's own and the loop below would
    // then have nothing to check.
    const auto before = host.stack->items;
    build(documentPageBuilder::Notes);
    for (TWStackViewItem* row : before)
        EXPECT_TRUE(row->isClosed());
    EXPECT_EQ(host.stack->count, 0);
    EXPECT_EQ(host.panel->value(), 3);
}

TEST_F(PageBuildTest, FullSizePageIsKeptUntilTheOtherOneIsAskedFor)
{
    makeDocument();
    host.contentsTab = 2;
    build(documentPageBuilder::BundleContents);
    auto* contents = dynamic_cast<cGroupBundleMods2*>(host.held);
    ASSERT_NE(contents, nullptr);
    EXPECT_EQ(host.panel->panelIndexOf(*contents), 1);
    // The page fills the area below the band: it starts at 38, the band's height, and takes the
    // remaining 662 - 38 = 624.
    EXPECT_EQ(contents->frame(), QRect(0, 38, 578, 662 - 38));
    EXPECT_TRUE(contents->visible());
    EXPECT_EQ(contents->thePanel()->value(), 2);

    // The user's tab goes to the window; General and back shows the same
    // page on that tab, neither rebuilt nor filled again.
    contents->thePanel()->setValue(4);
    EXPECT_EQ(host.contentsTab, 4);
    build(documentPageBuilder::General);
    build(documentPageBuilder::BundleContents);
    // The pointer, the list of made pages and the fill count are checked together, since a new
    // page could by chance lie at the old address.
    EXPECT_EQ(host.held, contents);
    EXPECT_EQ(builder->made.count("cGroupBundleMods2"), 1);
    EXPECT_EQ(fills()[contents], 1);
    EXPECT_EQ(contents->thePanel()->value(), 4);
    EXPECT_EQ(host.panel->value(), 1);

    // Scripting closes it (and the loop then lets go of it, so it is watched
    // through its guard); coming back makes a new one on the stored tab.
    const std::weak_ptr<kx::ui::Control> closing = contents->guard();
    build(documentPageBuilder::Scripting);
    // The order matters: when the guard has expired the pointer must not be followed, and the
    // short circuit keeps isClosed from being called.
    EXPECT_TRUE(closing.expired() || contents->isClosed());
    EXPECT_EQ(className(host.held), "scriptingOptions401");
    build(documentPageBuilder::BundleContents);
    auto* again = dynamic_cast<cGroupBundleMods2*>(host.held);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->thePanel()->value(), 4);
    // The whole history in one list: contents once, the six General pages, Scripting, then
    // contents anew. The return from General adds nothing, because the kept page was shown.
    EXPECT_EQ(builder->made, (QStringList{"cGroupBundleMods2"} + kGeneral + QStringList{"scriptingOptions401", "cGroupBundleMods2"}));
}

TEST_F(PageBuildTest, CompatibilityRowStaysHiddenWhileTheChannelIsTheAppStore)
{
    // Three conditions meet here: a system of Big Sur or later and a minimum of 10.9 cause the
    // row, and channel 2, the App Store, hides it.
    runningSystem("13.0");
    auto document = makeDocument();
    setInfo(*document, QStringLiteral("LSMinimumSystemVersion"), QStringLiteral("10.9"));
    document->setChannel(2);
    build(documentPageBuilder::Packing);

    EXPECT_EQ(rowClasses(), QStringList{"progressMessage"} + kPacking);
    auto* issue = dynamic_cast<progressMessage*>(host.stack->item(0));
    ASSERT_NE(issue, nullptr);
    EXPECT_FALSE(issue->visible());
    ASSERT_EQ(host.hidden.size(), 1u);
    EXPECT_EQ(host.hidden[0].lock().get(), issue);
    EXPECT_GT(issue->height(), 28);
    // These are the five pages of kPacking. The message row is not counted, as it does not come
    // from makePage, where the counter is attached. Looking up an uncounted page with operator[]
    // would add an entry and spoil this size.
    EXPECT_EQ(fills().size(), 5u);

    // A change of channel shows it without building the page again.
    builder->applyChannelToHiddenRows(1);
    EXPECT_TRUE(issue->visible());
    EXPECT_EQ(host.stack->item(0), issue);
    builder->applyChannelToHiddenRows(2);
    EXPECT_FALSE(issue->visible());

    // The next build closes the row; the one after prunes its entry.
    document->setChannel(1);
    build(documentPageBuilder::Packing);
    // The new row is registered although channel 1 shows it from the start, so that a later switch
    // to the App Store can hide it.
    ASSERT_EQ(host.hidden.size(), 1u);
    auto* shown = dynamic_cast<progressMessage*>(host.stack->item(0));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->visible());
    EXPECT_EQ(host.hidden[0].lock().get(), shown);
    build(documentPageBuilder::General);
    EXPECT_TRUE(host.hidden.empty());
}

// `minimum` without a value leaves the key out of the document. In `shown`, a value is the version
// the text must name; an empty QString still expects a row, one that names no version.
struct Minimum {
    const char* name;
    const char* system;
    std::optional<QString> minimum;
    // Empty: no row.
    std::optional<QString> shown;
};

void PrintTo(const Minimum& m, std::ostream* os)
{
    *os << m.name;
}

class InstallerCompatibility : public PageBuildTest, public ::testing::WithParamInterface<Minimum> {};

TEST_P(InstallerCompatibility, RowOnlyOnBigSurOrLaterForOldMinimumSystems)
{
    const Minimum& m = GetParam();
    runningSystem(m.system);
    auto document = makeDocument();
    if (m.minimum)
        setInfo(*document, QStringLiteral("LSMinimumSystemVersion"), *m.minimum);
    // The row is asked for directly and not placed in a stack, so the test owns it and must delete
    // it.
    std::unique_ptr<progressMessage> issue(builder->installerCompatibilityIssue());
    if (!m.shown) {
        EXPECT_FALSE(issue);
        return;
    }
    ASSERT_NE(issue, nullptr);
    EXPECT_EQ(issue->message()->text(), "Installers made on macOS 11 or newer, do not work on Mac OS X 10.11 or lower.");
    EXPECT_EQ(issue->explaination()->text(),
              "The minimum OS is \"Mac OS X " + *m.shown
                  + "\". Consider using a DMG, Zip file, or macOS 10.15 (or lower) to create signed installers. Only "
                    "applies to Website distribution.");
    EXPECT_EQ(issue->icon(), icons::caution());
    EXPECT_TRUE(issue->hasBackgroundColor());
    EXPECT_NE(issue->backgroundColorUser(), nullptr);
}

// 10.11 still brings the row and 10.12 does not. A missing minimum counts as old. " 10.9.0 " loses
// its blanks and its last ".0" and is shown as 10.9. On 10.15.7 neither an old nor a missing
// minimum gives a row, because the running system is checked as well.
INSTANTIATE_TEST_SUITE_P(
    Minimums, InstallerCompatibility,
    ::testing::Values(Minimum{"Ventura_10_11", "13.0", QStringLiteral("10.11"), QStringLiteral("10.11")},
                      Minimum{"Ventura_10_12", "13.0", QStringLiteral("10.12"), std::nullopt},
                      Minimum{"Ventura_11_0", "13.0", QStringLiteral("11.0"), std::nullopt},
                      Minimum{"Ventura_absent", "13.0", std::nullopt, QString()},
                      Minimum{"Ventura_10_9_0", "13.0", QStringLiteral(" 10.9.0 "), QStringLiteral("10.9")},
                      Minimum{"Catalina_10_11", "10.15.7", QStringLiteral("10.11"), std::nullopt},
                      Minimum{"Catalina_absent", "10.15.7", std::nullopt, std::nullopt}),
    [](const ::testing::TestParamInfo<Minimum>& info) { return std::string(info.param.name); });

TEST_F(PageBuildTest, WithoutADocumentNoCompatibilityRow)
{
    runningSystem("13.0");
    EXPECT_EQ(builder->installerCompatibilityIssue(), nullptr);
    build(documentPageBuilder::Packing);
    EXPECT_EQ(rowClasses(), kPacking);
}

// A page whose fill meets a stored value of another kind than it reads.
class UnreadableValuePage : public controlsHolder {
public:
    void Event_displayData(const std::shared_ptr<kestrixDocument>&) override
    {
        throw kx::TypeMismatchException(QStringLiteral("\"LSMinimumSystemVersion\" holds a dictionary, not a text"));
    }
};

TEST_F(PageBuildTest, APageThatCannotReadAStoredValueStaysUsableAndTheOthersBuild)
{
    makeDocument();
    // RecordingBuilder looks up the maker by the entry's class name, so this page takes the place
    // of the third General page, index 2. The name put in `made` stays cGroupMacUpdater.
    builder->replace["cGroupMacUpdater"] = [] { return new UnreadableValuePage(); };
    LogCapture log;
    build(documentPageBuilder::General);

    EXPECT_EQ(host.stack->count, kGeneral.size());
    auto* failed = dynamic_cast<UnreadableValuePage*>(host.stack->item(2));
    ASSERT_NE(failed, nullptr);
    // The failed fill must still reset this flag; otherwise the page would go on as if it were
    // being filled.
    EXPECT_FALSE(failed->updating);
    ASSERT_EQ(log.lines.size(), 1) << log.lines.join('\n').toStdString();
    // The page base reports it, naming the page.
    EXPECT_TRUE(log.lines[0].startsWith("controlsHolder.displayData ")) << log.lines[0].toStdString();
    EXPECT_TRUE(log.lines[0].endsWith("UnreadableValuePage: TypeMismatchException: \"LSMinimumSystemVersion\" holds a "
                                      "dictionary, not a text"))
        << log.lines[0].toStdString();
    // Index 2 is left out, being the page that failed. Indexes 3 to 5 come after it and show that
    // the fills went on.
    for (int index : {0, 1, 3, 4, 5})
        EXPECT_EQ(fills()[static_cast<controlsHolder*>(host.stack->item(index))], 1) << index;
    EXPECT_EQ(host.current, 0);
    EXPECT_EQ(host.list->listIndex(), 0);
}

TEST_F(PageBuildTest, OtherFailuresEndTheBuildWhereTheyHappen)
{
    makeDocument();
    // A value that a finished build of General would replace with 0, so the check at the end can
    // tell whether the build got as far as recording its page.
    host.current = 4;
    struct Failing : controlsHolder {
        void Event_displayData(const std::shared_ptr<kestrixDocument>&) override { throw kx::NilObjectException(); }
    };
    builder->replace["cGroupPublisher"] = [] { return new Failing(); };
    // Calls the builder directly, without the settle of build(). Unlike the type mismatch above,
    // this exception leaves buildPage.
    EXPECT_THROW(builder->buildPage(documentPageBuilder::General), kx::NilObjectException);
    // The failing page is the fourth of six, yet six rows are there: the rows are placed before
    // the fill that throws, and the page number is stored only after it.
    EXPECT_EQ(host.stack->count, kGeneral.size());
    EXPECT_EQ(host.current, 4);
}

TEST_F(PageBuildTest, EachSidebarPageRendered)
{
    runningSystem("13.0");
    // Status 1 puts the caution on each page. System 13.0, the minimum 10.10.0 and channel 1
    // together make the compatibility row visible on Packing, so the pictures include both
    // messages.
    workplace::notaryToolStatus = 1;
    auto document = makeDocument();
    setInfo(*document, QStringLiteral("LSMinimumSystemVersion"), QStringLiteral("10.10.0"));
    document->setChannel(1);
    const std::vector<std::pair<std::int64_t, const char*>> pages{
        {0, "General"}, {9, "ProvisionProfiles"}, {1, "Capabilities"}, {3, "BundleContents"}, {4, "Packing"}, {7, "Scripting"}};
    for (const auto& [page, name] : pages) {
        build(page);
        run(500);
        settle();
        const QImage image = screenshot(window->widget(), QStringLiteral("pagebuild-") + name);
        EXPECT_TRUE(hasContent(image)) << name;
    }
}

} // namespace
} // namespace kxtest
