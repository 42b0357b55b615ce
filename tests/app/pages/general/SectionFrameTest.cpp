// The frame of the General entry's pages: the table of titles, icons,
// identifiers and heights every page makes its frame from, the section icons
// (a CoreTypes resource, a classic type code, named images, a system symbol,
// the program's own artwork) and an icon that cannot be found, collapsing
// with the header button fading through its view's animator, the collapse
// record, and the page that never collapses.
#include "tests/support/PageFixture.h"

#include "app/controls/small/TWDisclosureTriangle.h"
#include "app/controls/small/textFieldWithTag.h"
#include "app/controls/wrappers/TWGroupBox.h"
#include "app/core/appkit/AppKitImages.h"
#include "app/core/appkit/iconWell.h"
#include "app/controls/small/TWActionButton.h"
#include "app/core/kit/ControlHelpers.h"
#include "app/pages/appinfo/cGroupApplicationInfo4_5_alt2.h"
#include "app/pages/appinfo/cGroupMacUpdater.h"
#include "app/pages/appinfo/cGroupPublisher.h"
#include "app/pages/base/generalFrames.h"
#include "app/pages/general/cGroupBundleIdentifier.h"
#include "app/pages/general/cGroupCompatibility.h"
#include "app/pages/general/cGroupDestination.h"
#include "app/pages/general/cGroupSingleFileOptions1.h"
#include "app/pages/general/cGroupURLTypes.h"

#include "shared/document/kxdSingleFileOptions.h"
#include "shared/kit/NSMutableDictionary.h"

#include "shared/kit/KitStartup.h"

#include "platform/core/JSONItem.h"
#include "platform/foundation/Runtime.h"
#include "platform/foundation/String.h"
#include "platform/ui/appkit/AnimationContext.h"
#include "platform/ui/appkit/NSImage.h"
#include "platform/ui/art/ImageCatalogue.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"

#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <stdexcept>

namespace kxtest {
namespace {

// A page that is nothing but a frame of the table, with a header button
// when its row names one (as the URL schemes page has its add button).
class FramedPage : public controlsHolder {
public:
    // The design comes in apart from the class name, so a test can change one part of a row, such
    // as its icon, while the button's name is still looked up under pageClass. That name must
    // therefore be one of the table's rows, because the lookup throws for a name it doesn't hold.
    explicit FramedPage(const QString& pageClass, pageFrame::Design design)
    {
        // The frame is made before the button, because the button is registered with the frame
        // that makeFrame returns.
        pageFrame& made = makeFrame(design);
        const QString button = generalFrames::frame(pageClass).fadedButton;
        if (!button.isEmpty()) {
            header = addControl(std::make_unique<kx::ui::PushButton>());
            header->setName(button);
            header->setFrame(523, 20, 25, 20);
            // The Faded look is what ties the button's alpha to the collapse state. The collapse
            // tests read that alpha, so another look here would change what they measure.
            made.addHeaderControl(header, pageFrame::HeaderLook::Faded);
        }
    }
    explicit FramedPage(const QString& pageClass) : FramedPage(pageClass, generalFrames::design(pageClass)) {}
    // Stays null for a row without a faded button, so a test checks it before use. The page owns
    // the control, which was handed to addControl as a unique_ptr; this is only a pointer to look
    // at it.
    kx::ui::PushButton* header = nullptr;
};

class SectionFrameTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // The program's Resources, where the update catalogue's artwork lies.
        // The image helpers point the lookup at the main bundle once, on first
        // use: installed first, so the folder set here stays.
        AppKit::installImageHelpers();
        kx::ui::appkit::setResourceFolderProvider([] { return QStringLiteral(KX_WINDOW_IMAGES); });
    }
    void TearDown() override
    {
        // An empty provider replaces the one from SetUp before the base class tears down, so the
        // artwork folder chosen here is not left set for tests of other fixtures.
        kx::ui::appkit::setResourceFolderProvider({});
        PageTest::TearDown();
    }
    static kx::ui::appkit::NSImage* shown(controlsHolder& page)
    {
        // The cast gives null for an empty well and also for an object that is no NSImage. Tests
        // that go on to use the image assert that it is not null first.
        return dynamic_cast<kx::ui::appkit::NSImage*>(page.madeFrame()->sectionIcon()->NSImage());
    }
    bool recorded(const QString& identifier, bool& value) const
    {
        // The answer says whether the record has an entry for the identifier, and `value` is
        // written only when it does. A page recorded as expanded gives true with `value` false,
        // while a page that was not recorded gives false and leaves `value` alone.
        const kx::JSONItem record = stack->collapsed();
        if (record.isNull() || !record.hasKey(identifier))
            return false;
        value = record.value(identifier).toBool();
        return true;
    }
};

TEST_F(SectionFrameTest, TheTableHoldsTheEightPagesInBuildOrder)
{
    struct Row {
        const char* pageClass;
        const char* title;
        const char* identifier;
        int height;
        bool collapsible;
        const char* fadedButton;
    };
    // The rows are in the table's order, and the index is what pairs them with it, so a row moved
    // in the table fails here. The single-file page has an empty title because it sets its own
    // from the document's source.
    const Row expected[] = {
        {"cGroupSingleFileOptions1", "", "singleFileOptions", 348, true, ""},
        {"cGroupBundleIdentifier", "Replacement Bundle Identifier", "bundleIdentifier", 110, false, ""},
        {"cGroupCompatibility", "Compatibility", "applicationCompatibility", 140, true, ""},
        {"cGroupApplicationInfo4_5_alt2", "Information", "fullSizeApplicationInformation", 286, true, ""},
        {"cGroupMacUpdater", "MacUpdater information", "macUpdaterInformation", 248, true, "helpButton"},
        {"cGroupPublisher", "Publisher Information", "publisherInformation", 162, true, "optionsMenu"},
        {"cGroupURLTypes", "URL Schemes", "URLTypes", 201, true, "addButton"},
        {"cGroupDestination", "Destination", "wrappingDestination", 135, true, ""},
    };
    // The loop below reads the table with the indexes of `expected`, so a different size has to
    // end the test here, before an index could run past the table's end.
    ASSERT_EQ(generalFrames::all().size(), std::size(expected));
    for (std::size_t index = 0; index < std::size(expected); ++index) {
        const Row& row = expected[index];
        SCOPED_TRACE(row.pageClass);
        const generalFrames::Frame& frame = generalFrames::all()[index];
        EXPECT_EQ(frame.pageClass, QString::fromLatin1(row.pageClass));
        // Addresses are compared, not contents: looking a page up by its class must give the
        // table's own element and no copy of it.
        EXPECT_EQ(&generalFrames::frame(QString::fromLatin1(row.pageClass)), &frame);
        EXPECT_EQ(frame.fadedButton, QString::fromLatin1(row.fadedButton));

        // The frame a page makes from its row.
        auto* page = add(new FramedPage(frame.pageClass));
        EXPECT_EQ(page->madeFrame()->sectionTitle()->text(), QString::fromLatin1(row.title));
        EXPECT_EQ(page->identifier, QString::fromLatin1(row.identifier));
        EXPECT_EQ(page->height(), row.height);
        // The triangle exists exactly for the collapsible rows. In this table the bundle
        // identifier page is the one without it.
        EXPECT_EQ(page->madeFrame()->triangle() != nullptr, row.collapsible);
        const TWGroupBox* body = page->madeFrame()->body();
        EXPECT_EQ(body->left(), 20);
        EXPECT_EQ(body->top(), 46);
        // With 20 points free on the left, a width 40 less than the page's leaves 20 on the right
        // too: a page 580 wide has a box 540 wide.
        EXPECT_EQ(body->width(), page->width() - 40) << "the box follows the page's width";
    }
    // A class outside the eight rows is reported by an exception, not by an empty row, so a
    // misspelt name shows up at the lookup.
    EXPECT_THROW(generalFrames::frame(QStringLiteral("cGroupPackingFormats_45")), std::out_of_range);
}

TEST_F(SectionFrameTest, EachSectionIconComesFromItsSource)
{
    // Every row's icon is found on this system, drawn and at a size.
    for (const generalFrames::Frame& frame : generalFrames::all()) {
        SCOPED_TRACE(frame.pageClass.toStdString());
        auto* page = add(new FramedPage(frame.pageClass));
        kx::ui::appkit::NSImage* image = shown(*page);
        ASSERT_NE(image, nullptr);
        // An image object alone is not enough, as it could exist without a picture to draw, so the
        // best image is checked as well.
        EXPECT_FALSE(image->bestImage().isNull());
    }

    // The URL schemes icon is the CoreTypes bundle's resource, the one the
    // bundle at the system's path (here the staged one) holds.
    auto* url = add(new FramedPage(QStringLiteral("cGroupURLTypes")));
    EXPECT_FALSE(kx::ui::ImageCatalogue::coreTypesResourcePath(QStringLiteral("GenericURLIcon")).isEmpty());
    // This compares pointers, so it also relies on coreTypesImage giving the same object when the
    // same name is asked for again.
    EXPECT_EQ(url->madeFrame()->sectionIcon()->NSImage(), generalFrames::coreTypesImage(QStringLiteral("GenericURLIcon")));

    // The update catalogue's artwork is the program's own resource.
    auto* updater = add(new FramedPage(QStringLiteral("cGroupMacUpdater")));
    EXPECT_EQ(shown(*updater), kx::ui::appkit::NSImage::named(QStringLiteral("MacUpdater")));
    // Both the plain file and its @2x partner have to be in the folder that SetUp names as the
    // resource folder.
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(KX_WINDOW_IMAGES "/MacUpdater.png")));
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral(KX_WINDOW_IMAGES "/MacUpdater@2x.png")));
}

TEST_F(SectionFrameTest, ThePublisherIconIsASymbolFromBigSurOnAndTheInfoImageBefore)
{
    const bool saved = Tarnkit::operatingSystemisAtLeastBigSur;
    // The flag is set before the page is made, because the icon is chosen while the frame is
    // built. A second page is made after the flag changes instead of asking the first one again.
    Tarnkit::operatingSystemisAtLeastBigSur = true;
    auto* symbolPage = add(new FramedPage(QStringLiteral("cGroupPublisher")));
    ASSERT_NE(shown(*symbolPage), nullptr);
    EXPECT_EQ(shown(*symbolPage)->symbolName(), QStringLiteral("building.2.crop.circle"));

    Tarnkit::operatingSystemisAtLeastBigSur = false;
    auto* namedPage = add(new FramedPage(QStringLiteral("cGroupPublisher")));
    EXPECT_EQ(namedPage->madeFrame()->sectionIcon()->NSImage(), AppKit::NSImage_withName(QStringLiteral("NSImageNameInfo")));
    Tarnkit::operatingSystemisAtLeastBigSur = saved;
}

TEST_F(SectionFrameTest, AnIconThatCannotBeFoundLeavesTheWellEmpty)
{
    struct Case {
        const char* what;
        // The same kind of function as the design's own icon member, so a case can be put straight
        // into a design.
        std::function<kx::ns::Object*()> icon;
    };
    const Case cases[] = {
        {"no image of that name", [] { return AppKit::NSImage_withName(QStringLiteral("kxNoSuchSectionImage")); }},
        {"no such CoreTypes resource", [] { return generalFrames::coreTypesImage(QStringLiteral("kxNoSuchResource")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This is a copy of the row's design. Only the copy's icon is replaced below, and the
        // table stays as it is for later tests.
        pageFrame::Design design = generalFrames::design(QStringLiteral("cGroupURLTypes"));
        design.icon = c.icon;
        auto* page = add(new FramedPage(QStringLiteral("cGroupURLTypes"), design));
        // The well is asked directly instead of through shown(), which would also answer null for
        // an object of another type and so could not prove the well empty.
        EXPECT_EQ(page->madeFrame()->sectionIcon()->NSImage(), nullptr);
        EXPECT_EQ(page->height(), 201) << "the page is built all the same";
    }
}

TEST_F(SectionFrameTest, CollapsingFadesTheHeaderButtonAndIsRecorded)
{
    auto* page = add(new FramedPage(QStringLiteral("cGroupURLTypes")));
    ASSERT_NE(page->header, nullptr);
    EXPECT_DOUBLE_EQ(Tarnkit::alphaValue(*page->header), 1.0);

    // A click on the triangle (its Action, as setting its value raises it).
    page->madeFrame()->triangle()->setValue(false);
    // The state changes at once, while the alpha and the height take time to follow. Code that
    // needs the final layout can't go by collapsed() alone.
    EXPECT_TRUE(page->collapsed());
    run(60);
    // The animator is part way: neither the old nor the new alpha.
    const double midway = Tarnkit::alphaValue(*page->header);
    EXPECT_GT(midway, 0.0);
    EXPECT_LT(midway, 1.0);
    // An alpha between 0 and 1 could also be a fixed value, so the animation context is asked
    // whether the alpha of this very widget is still moving.
    EXPECT_TRUE(kx::ui::appkit::AnimationContext::isAnimating(page->header->widget(),
                                                              kx::ui::appkit::AnimationContext::Property::Alpha));
    run(400);
    settle();
    EXPECT_DOUBLE_EQ(Tarnkit::alphaValue(*page->header), 0.0);
    // 44 is the height of the header row alone, down from the 201 of the URL schemes row.
    EXPECT_EQ(page->height(), 44);
    EXPECT_FALSE(page->madeFrame()->triangle()->value());
    // Starts as the opposite of what is expected, so the check below can pass only if the record
    // really supplied true.
    bool value = false;
    ASSERT_TRUE(recorded(QStringLiteral("URLTypes"), value));
    EXPECT_TRUE(value);

    page->madeFrame()->triangle()->setValue(true);
    run(400);
    settle();
    EXPECT_FALSE(page->collapsed());
    EXPECT_EQ(page->height(), 201) << "the layout height, recorded by the first collapse";
    EXPECT_DOUBLE_EQ(Tarnkit::alphaValue(*page->header), 1.0);
    // `value` still holds true from the first read, so false can only come from the record.
    // Expanding keeps the entry and writes false to it; it does not remove the key.
    ASSERT_TRUE(recorded(QStringLiteral("URLTypes"), value));
    EXPECT_FALSE(value);

    // The same value again raises nothing and records nothing.
    int changes = 0;
    // Attached only now, so the collapse and the expansion above are not counted.
    page->collapsedChanged.attach([&](TWStackViewItem&, bool) { ++changes; });
    page->setCollapsed(false);
    EXPECT_EQ(changes, 0);
}

TEST_F(SectionFrameTest, WhileThePageIsUpdatingTheTriangleChangesNothing)
{
    auto* page = add(new FramedPage(QStringLiteral("cGroupDestination")));
    // Setting the triangle's value raises its action just as a click does. While `updating` is set
    // the page must ignore that action, or a fill would be taken for the user's choice.
    page->updating = true;
    page->madeFrame()->triangle()->setValue(false);
    // Cleared before time passes, so a reaction that was merely put off would still show in the
    // checks below.
    page->updating = false;
    run(400);
    EXPECT_FALSE(page->collapsed());
    EXPECT_EQ(page->height(), 135);
    bool value = false;
    // No entry at all is expected, which is different from an entry that says false.
    EXPECT_FALSE(recorded(QStringLiteral("wrappingDestination"), value));
}

TEST_F(SectionFrameTest, ARecordedCollapseIsRestoredAtOnceAndNotWrittenAgain)
{
    kx::JSONItem record = kx::JSONItem::newObject();
    record.setValue(QStringLiteral("publisherInformation"), true);
    // The record goes into the stack before the page is added, since the page takes up its
    // recorded state when it joins the stack. The counter is attached afterwards, so it sees only
    // what the page itself causes.
    stack->setCollapsed(record);
    int stored = 0;
    stack->itemCollapsedChanged.attach([&](TWStackView&, TWStackViewItem&) { ++stored; });

    auto* page = add(new cGroupPublisher());
    EXPECT_TRUE(page->collapsed());
    // Checked before run() is called, so 44 can't be the end of an animation that has already
    // played.
    EXPECT_EQ(page->height(), 44) << "without a height animation";
    EXPECT_FALSE(page->DisclosureTriangle1()->value());
    run(400);
    EXPECT_DOUBLE_EQ(Tarnkit::alphaValue(*page->optionsMenu()), 0.0);
    // Taking up a recorded state is not reported as a change; otherwise opening a document would
    // write the record back.
    EXPECT_EQ(stored, 0);

    // Expanding gives the layout height.
    page->DisclosureTriangle1()->setValue(true);
    run(400);
    settle();
    EXPECT_EQ(page->height(), 162);
    EXPECT_DOUBLE_EQ(Tarnkit::alphaValue(*page->optionsMenu()), 1.0);
    // One click counts once, however many steps the height and the fade go through.
    EXPECT_EQ(stored, 1);
}

TEST_F(SectionFrameTest, TheBundleIdentifierPageNeverCollapses)
{
    kx::JSONItem record = kx::JSONItem::newObject();
    // The record claims a collapse for a page whose row is not collapsible, and the row has to
    // win.
    record.setValue(QStringLiteral("bundleIdentifier"), true);
    stack->setCollapsed(record);
    auto* page = add(new FramedPage(QStringLiteral("cGroupBundleIdentifier")));
    EXPECT_EQ(page->madeFrame()->triangle(), nullptr);
    EXPECT_EQ(page->findControl(QStringLiteral("DisclosureTriangle1")), nullptr);
    run(400);
    EXPECT_EQ(page->height(), 110) << "a recorded state changes nothing";
    EXPECT_TRUE(page->madeFrame()->body()->visible());
}

TEST_F(SectionFrameTest, TheFadedHeaderLooksLikeTheHeaderWithoutTheButton)
{
    auto* page = add(new cGroupMacUpdater());
    QWidget* widget = page->widget();
    ASSERT_NE(widget, nullptr);
    // The help button's place in the header row.
    const QRect button(538, 12, 20, 30);
    // Taken before the collapse, as the picture to compare with once the button has faded.
    const QImage expanded = widget->grab(button).toImage();

    page->DisclosureTriangle1()->setValue(false);
    run(400);
    settle();
    const QImage faded = widget->grab(button).toImage();
    // This also proves that the rectangle really covers the button. Without it, the single-colour
    // check below would pass on an empty piece of the header.
    EXPECT_NE(expanded, faded) << "the button is drawn while expanded";
    // At alpha 0 the place shows the page's background only.
    const QColor background = faded.pixelColor(0, 0);
    for (int y = 0; y < faded.height(); ++y)
        for (int x = 0; x < faded.width(); ++x)
            ASSERT_EQ(faded.pixelColor(x, y), background) << x << "," << y;
    EXPECT_TRUE(page->helpButton()->visible()) << "faded, not hidden";
    screenshot(host->widget(), QStringLiteral("pages-general-frame-faded-header"));
}

TEST_F(SectionFrameTest, TheGeneralEntryOfASingleExecutableWithAnIdentifierOverride)
{
    // All eight pages, as the page builder stacks them for a single
    // executable whose document overrides "CFBundleIdentifier".
    host->setBounds(60, 20, 580, 1700);
    settle();
    QDir().mkpath(m_sandbox.path("x"));
    const QString tool = m_sandbox.path("x/my_tool");
    ASSERT_TRUE(QFile::copy(fixture(QStringLiteral("macho/exe-universal")), tool));
    // The execute bits are set before the source is created from the file, because the title
    // expected below is that of an executable.
    QFile::setPermissions(tool, QFile::permissions(tool) | QFile::ExeOwner | QFile::ExeUser);
    QString error;
    document->sourceApp = TWSourceApplication::createWithPath(tool, error);
    ASSERT_TRUE(document->sourceApp) << error.toStdString();
    document->singleFileOptions()->setShouldShow(true);
    document->singleFileOptions()->setIdentifierPrefix(QStringLiteral("com.example"));
    document->infoPlist()->value(QStringLiteral("CFBundleIdentifier"),
                                 kx::ns::String::make(QStringLiteral("com.example.mytool")).get());
    // Preparing the document may mark it as changed. The mark is cleared here so that the last
    // check sees only what the pages do.
    document->setNeedsSaving(0);

    // The elements of a braced list are evaluated from left to right, so the pages join the stack
    // in the order written. It must match the table's order, because the loops below pair both by
    // index.
    std::vector<controlsHolder*> pages{add(new cGroupSingleFileOptions1()), add(new cGroupBundleIdentifier()),
                                       add(new cGroupCompatibility()),      add(new cGroupApplicationInfo4_5_alt2()),
                                       add(new cGroupMacUpdater()),         add(new cGroupPublisher()),
                                       add(new cGroupURLTypes()),           add(new cGroupDestination())};
    for (controlsHolder* page : pages)
        fill(page);
    run(600);
    settle();
    ASSERT_EQ(pages.size(), generalFrames::all().size());
    int top = pages.front()->top();
    for (std::size_t index = 0; index < pages.size(); ++index) {
        SCOPED_TRACE(generalFrames::all()[index].pageClass.toStdString());
        EXPECT_EQ(pages[index]->identifier, generalFrames::all()[index].design.identifier);
        EXPECT_EQ(pages[index]->top(), top) << "one below the other";
        EXPECT_EQ(pages[index]->height(), generalFrames::all()[index].design.height);
        // Each page must start where the one before it ends: the second 348 below the first, the
        // third at 348 + 110 = 458.
        top += pages[index]->height();
    }
    // The casts here and below rest on the order of the list above. Moving a page there means
    // changing these indexes too.
    auto* single = static_cast<cGroupSingleFileOptions1*>(pages[0]);
    EXPECT_EQ(single->appName()->text(), ".mytool");
    EXPECT_EQ(single->sectionTitle()->text(), "Unix Executable File options");
    EXPECT_EQ(static_cast<cGroupBundleIdentifier*>(pages[1])->bundleIdentifier()->text(), "com.example.mytool");
    EXPECT_TRUE(hasContent(screenshot(host->widget(), QStringLiteral("pages-general-entry"))));

    // Collapsed, the pages with a triangle keep their header row only.
    for (controlsHolder* page : pages)
        page->setCollapsed(true);
    run(600);
    settle();
    for (std::size_t index = 0; index < pages.size(); ++index)
        EXPECT_EQ(pages[index]->height(), generalFrames::all()[index].design.collapsible ? 44 : 110) << index;
    EXPECT_TRUE(hasContent(screenshot(host->widget(), QStringLiteral("pages-general-entry-collapsed"))));
    EXPECT_EQ(document->needsSaving(), 0) << "showing and collapsing write nothing";
}

} // namespace
} // namespace kxtest
