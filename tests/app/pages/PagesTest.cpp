// The page base (filling, opening, closing, the window's document), the
// message row, and the least page classes the page builder makes.
#include "tests/app/pages/PageHostWindow.h"
#include "tests/app/pages/PageStackFixture.h"

#include "app/pages/advanced/advancedOptions.h"
#include "app/pages/base/controlsHolder.h"
#include "app/pages/bundlemods/cGroupBundleMods2.h"
#include "app/pages/general/cGroupCompatibility.h"
#include "app/pages/provisioning/cGroupProvisioningProfile.h"
#include "app/pages/rows/genericMessage.h"
#include "app/core/appkit/iconWell.h"
#include "app/core/kit/ShellDocumentWindow.h"
#include "app/core/services/icons.h"

#include "shared/document/kestrixDocument.h"

#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/TabPanel.h"

#include <QStringList>

namespace kxtest {
namespace {

// A page that writes down its events and whether it was filling then.
class RecordingPage : public controlsHolder {
public:
    // The two handlers and the three overrides write into the same list, so seen keeps opening,
    // closing, filling and layout in the order in which they were raised.
    RecordingPage()
    {
        setFrame(0, 0, 578, 64);
        Open.attach([this](kx::ui::Control&) { seen << "Open"; });
        Closing.attach([this](kx::ui::Control&) { seen << "Close"; });
    }
    void Event_displayData(const std::shared_ptr<kestrixDocument>& document) override
    {
        // The flag is written as a number, so a fill that gets a document while updating is on
        // records "displayData document 1".
        seen << QStringLiteral("displayData %1 %2").arg(document ? "document" : "none").arg(updating);
    }
    void Event_updateRequiredFields(bool animate) override
    {
        seen << QStringLiteral("updateRequiredFields %1 %2").arg(animate).arg(updating);
    }
    void Event_updateLayout() override { seen << "updateLayout"; }

    QStringList seen;
};

class PagesTest : public PageStackTest {};

TEST_F(PagesTest, DisplayDataFillsWhileUpdatingThenClearsTheFlag)
{
    auto* page = new RecordingPage();
    view->append(page, false);
    settle();
    // Opening has already recorded events; they are dropped so that the comparison below covers
    // the two fills alone.
    page->seen.clear();

    page->updating = true;
    page->displayData(kestrixDocument::create());
    // The first fill has switched the flag off again, so the 1 recorded by this second one shows
    // that displayData raises the flag itself, with or without a document.
    page->displayData(nullptr);
    EXPECT_EQ(page->seen, (QStringList{"displayData document 1", "updateRequiredFields 0 1", "displayData none 1",
                                       "updateRequiredFields 0 1"}));
    // Off, not back to what it was before.
    EXPECT_FALSE(page->updating);

    // A page that handles neither event still ends its fill.
    auto* bare = new controlsHolder();
    view->append(bare, false);
    bare->displayData(nullptr);
    EXPECT_FALSE(bare->updating);
}

TEST_F(PagesTest, OpeningAndResizingLayThePageOutAndClosingRaisesClose)
{
    auto* page = new RecordingPage();
    view->append(page, false);
    settle();
    ASSERT_GE(page->seen.size(), 2);
    // Just the first two entries are compared: laying out again while the window settles is
    // allowed, laying out before Open is not.
    EXPECT_EQ(page->seen.mid(0, 2), (QStringList{"Open", "updateLayout"}));

    page->seen.clear();
    page->setWidth(500);
    settle();
    EXPECT_TRUE(page->seen.contains("updateLayout"));

    page->seen.clear();
    // The page is read once more after its removal, so the test relies on the stack not destroying
    // the object within this call.
    view->deleteAllItems();
    EXPECT_EQ(page->seen, QStringList{"Close"});
}

TEST_F(PagesTest, APageFindsItsDocumentThroughItsWindow)
{
    auto* outside = new controlsHolder();
    view->append(outside, false);
    // The two lookups differ for a page outside a document window: scriptEditor answers null,
    // while document throws.
    EXPECT_EQ(outside->scriptEditor(), nullptr);
    // A page is only ever in a document window; elsewhere it has no document.
    EXPECT_THROW(outside->document(), kx::NilObjectException);

    auto documentWindow = std::make_shared<kxtest::PageHostWindow>();
    documentWindow->setBounds(100, 100, 578, 300);
    auto* stack = documentWindow->addControl(std::make_unique<TWStackView>());
    stack->setFrame(0, 0, 578, 300);
    auto* page = new controlsHolder();
    stack->append(page, false);
    EXPECT_EQ(page->scriptEditor(), documentWindow.get());
    // In a document window that holds no document yet the answer is null, not an exception as for
    // the page outside.
    EXPECT_EQ(page->document(), nullptr);
    // Read anew on every use.
    auto document = kestrixDocument::create();
    documentWindow->setDocument(document);
    EXPECT_EQ(page->document(), document);
    documentWindow->Close();
}

TEST_F(PagesTest, MessageRowShowsItsTextAndPictureAtOneHeight)
{
    kx::ns::Object* caution = icons::caution();
    ASSERT_NE(caution, nullptr);
    // The picture may have other holders, so the count is taken before the row exists and compared
    // by difference: one more reference for the new row.
    const auto references = caution->retainCount();
    auto* row = new genericMessage(QStringLiteral("A text much longer than the row is wide, so that the label has to cut "
                                                  "it off at its right edge instead of wrapping it."),
                                   caution);
    EXPECT_EQ(caution->retainCount(), references + 1);
    auto* empty = new genericMessage({}, nullptr);
    view->append(row, false);
    view->append(empty, false);
    settle();
    EXPECT_EQ(row->height(), 28);
    EXPECT_EQ(empty->height(), 28);
    EXPECT_EQ(row->rowIcon()->NSImage(), caution);
    EXPECT_EQ(empty->rowIcon()->NSImage(), nullptr);
    EXPECT_EQ(row->width(), view->content()->width());
    EXPECT_EQ(row->message()->width(), row->width() - 52);
    screenshot(window->widget(), QStringLiteral("pages-genericMessage"));

    // The separator runs along the bottom edge; the rest of the row stays
    // transparent, so the top and the line above the separator match.
    const QImage grab = row->widget()->grab().toImage();
    const int x = grab.width() - 5;
    // At a scale of 1 the grab is 28 pixels high, so this compares pixel rows 27 and 26. The
    // separator has to be exactly one pixel row high for both checks to hold.
    EXPECT_NE(grab.pixel(x, grab.height() - 1), grab.pixel(x, grab.height() - 2));
    EXPECT_EQ(grab.pixel(x, 0), grab.pixel(x, grab.height() - 2));

    view->deleteAllItems();
    // The row has let go of its picture once it is removed. It is read before the settle below,
    // for the same reason as in the closing test.
    EXPECT_EQ(row->icon(), nullptr);
    settle();
}

TEST_F(PagesTest, LeastPagesShowTheirTitleAndKeepTheirParts)
{
    // These pages are built on the stack and never put into a view, so identifier, title and width
    // must be in place when the constructor returns.
    cGroupCompatibility compatibility;
    EXPECT_EQ(compatibility.identifier, "applicationCompatibility");
    auto* title = dynamic_cast<kx::ui::Label*>(compatibility.findControl(QStringLiteral("sectionTitle")));
    // The cast gives null both for a missing control and for one of another type, so this stops
    // the test before the pointer is used in either case.
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Compatibility");
    EXPECT_EQ(compatibility.width(), 578);

    cGroupProvisioningProfile profile;
    EXPECT_EQ(profile.sectionTitle()->text(), "Provisioning Profile");
    profile.customize(8);
    EXPECT_EQ(profile.channel(), 8);
    // The title is compared with the document's own name for the channel, so renaming a channel
    // does not break this test.
    EXPECT_EQ(profile.sectionTitle()->text(), kestrixDocument::channelDisplayName(8));

    cGroupBundleMods2 contents;
    EXPECT_EQ(contents.thePanel()->PanelCount(), 5);
    // Panels count from 0, so this is the fourth of the five.
    EXPECT_EQ(contents.thePanel()->Caption(3), "Build Help");

    advancedOptions options;
    EXPECT_EQ(options.TabPanel1()->PanelCount(), 3);
    EXPECT_EQ(options.TabPanel1()->Caption(1), "Code Signing");
    auto document = kestrixDocument::create();
    // The document is handed to the sheet directly and read back from it, without the window being
    // opened.
    options.setDocument(document);
    EXPECT_EQ(options.document(), document);
}

} // namespace
} // namespace kxtest
