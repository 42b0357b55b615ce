// The run header and the message row, and a picture of a whole list: a
// header, a message and rows working, failed, completed and ready to submit.
#include "tests/app/progress/rows/RowsFixture.h"

#include "app/core/appkit/iconWell.h"
#include "app/core/appkit/macOSThemeColors.h"
#include "app/progress/rows/progressHeader.h"
#include "app/progress/rows/progressMessage.h"
#include "app/core/services/icons.h"

#include "platform/ui/controls/Canvas.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/art/QtColor.h"
#include "platform/ui/appkit/NSImage.h"

namespace kxtest {
namespace {

// Checks the two text rows of the progress list, the floating header and the message, by their
// measured heights, their icon's retain counts and the pixels they draw. Rows are created with new
// and put into the fixture's view; the one row that never enters it is deleted by its own test.
// Geometry and pictures of rows in the view are read after settle(), because inserting and
// refreshing leave work pending. The last test mixes these rows with job rows in four states and
// renders the whole window.
class ProgressHeaderMessageTest : public RowsTest {};

TEST_F(ProgressHeaderMessageTest, HeaderFloatsAndDrawsAOnePointGridLineAlongItsTop)
{
    auto* header = new progressHeader();
    header->leftCaption()->setText(QStringLiteral("Thursday, 17 December 2026 at 16:00:00"));
    header->rightCaption()->setText(QStringLiteral("Wrap Sample"));
    view->insert(0, header, false);
    settle();
    // The colours are updated before the canvas is redrawn, so the gridColor read further down is
    // the one the line was painted with.
    macOSThemeColors::updateColors();
    header->Canvas1()->Refresh();
    settle();

    EXPECT_TRUE(header->isFloatingHeader());
    EXPECT_TRUE(header->hasBackgroundColor());
    // The canvas is one point wider than the row: a header 600 wide has a canvas of 601.
    EXPECT_EQ(header->Canvas1()->width(), header->width() + 1);
    const QImage image = header->widget()->grab().toImage();
    // The grabbed picture is measured in device pixels, so points are multiplied by this ratio. At
    // a ratio of 2, x = 5 reads pixel 10.
    const qreal scale = image.devicePixelRatio();
    const QColor grid = kx::ui::toQColor(macOSThemeColors::gridColor);
    // Left edge, middle and last column; width() itself would already lie outside the picture.
    for (int x : {0, header->width() / 2, header->width() - 1}) {
        EXPECT_EQ(image.pixelColor(int(x * scale), 0).rgb(), grid.rgb()) << x;
    }
    // Two points down must be another colour. Without this check a header filled entirely with the
    // grid colour would pass too.
    EXPECT_NE(image.pixelColor(int(5 * scale), int(2 * scale)).rgb(), grid.rgb());
}

TEST_F(ProgressHeaderMessageTest, MessageHeightFollowsTheExplanation)
{
    // The text is made to measure 30.7. The label takes 30, dropping the fraction, and the
    // explained row becomes 60, the label's height plus 30.
    scriptFittedHeight(30.7);
    auto* plain = new progressMessage(QStringLiteral("Automatic packing is switched off, so nothing was packed after the wrap."),
                                      {}, nullptr);
    EXPECT_EQ(plain->height(), 28);
    auto* explained = new progressMessage({}, {}, nullptr);
    view->append(plain, false);
    view->append(explained, false);
    settle();
    explained->explaination()->setText(QStringLiteral("A longer explanation that wraps onto further lines of text."));
    explained->updateHeight();
    EXPECT_EQ(explained->explaination()->height(), 30);
    EXPECT_EQ(explained->height(), 60);
    // The scripted 30.7 still applies here, yet a row without an explanation keeps its 28.
    plain->updateHeight();
    EXPECT_EQ(plain->height(), 28);
}

TEST_F(ProgressHeaderMessageTest, EmptyMessageMakesNoLayoutRequest)
{
    view->append(new progressMessage(QStringLiteral("first"), {}, nullptr), false);
    settle();
    // Taken after the first row has settled and compared with itself later, so the test does not
    // depend on the counter being zero.
    const int before = view->awaitingLayoutUpdate();
    auto* empty = new progressMessage({}, {}, nullptr);
    EXPECT_EQ(empty->height(), 28);
    EXPECT_EQ(view->awaitingLayoutUpdate(), before);
    // The view never received this row, so the test has to delete it.
    delete empty;
}

TEST_F(ProgressHeaderMessageTest, IconSetTwiceBeforeOpeningShowsTheSecondAndIsReleasedOnce)
{
    kx::ns::Ref<kx::ns::Object> first(icons::caution());
    kx::ns::Ref<kx::ns::Object> second(icons::note());
    settle();   // drains what the lookups handed out for the moment
    const int firstCount = first->retainCount();
    const int secondCount = second->retainCount();
    auto* row = new progressMessage(QStringLiteral("Note"), {}, nullptr);
    row->icon(first.get());
    row->icon(second.get());
    // Setting the second icon lets go of the first: its count is back where it started, while the
    // second is held once by the row.
    EXPECT_EQ(first->retainCount(), firstCount);
    EXPECT_EQ(second->retainCount(), secondCount + 1);
    view->append(row, false);
    settle();
    EXPECT_EQ(row->rowIcon()->NSImage(), second.get());
    // Set after opening: the picture shown stays.
    row->icon(first.get());
    EXPECT_EQ(row->rowIcon()->NSImage(), second.get());
    // Clearing the icon also gives up the one set after opening, so the first count ends at its
    // starting value.
    row->icon(nullptr);
    EXPECT_EQ(first->retainCount(), firstCount);
}

TEST_F(ProgressHeaderMessageTest, ListWithEveryKindOfRowRendersWithContent)
{
    // The window leaves 20 points around the 600 by 520 view. The size limits checked on the
    // picture at the end rest on these numbers.
    window->setBounds(100, 100, 620, 540);
    view->setFrame(0, 0, 600, 520);
    auto* header = new progressHeader();
    header->leftCaption()->setText(QStringLiteral("Thursday, 17 December 2026 at 16:00:00"));
    header->rightCaption()->setText(QStringLiteral("Wrap Sample.app"));
    view->append(header, false);
    // As the document window makes them: texts and icon set, inserted, then fitted.
    auto* message = new progressMessage({}, {}, nullptr);
    message->message()->setText(QStringLiteral("Automatic packing is off"));
    message->explaination()->setText(QStringLiteral("The application was wrapped; no archive was made because automatic "
                                                    "packing is switched off in the document's settings."));
    message->icon(icons::note());
    view->append(message, false);
    settle();
    message->updateHeight();

    auto working = job(kxdProgressItem::wrap, QStringLiteral("Sample.app"));
    working->bundleArchitecture = QStringLiteral("arm64, x86_64");
    working->file = kx::FileItem(makeApp(QStringLiteral("Sample.app")));
    bind(working);
    working->setCurrentTask(kxdProgressItem::sign);

    auto failed = archive(kxdProgressItem::pkg, QStringLiteral("Sample.pkg"));
    failed->file = kx::FileItem(makeFile(QStringLiteral("Sample.pkg"), "xar!"));
    bind(failed);
    // The long text is in place before the task changes to error, so the row already has it when
    // it shows the failure.
    failed->displayStatus = QStringLiteral("productbuild failed: the installer identity \"Developer ID Installer\" was not found in "
                                           "any keychain, so the package could not be signed.");
    failed->setCurrentTask(kxdProgressItem::error);

    auto done = archive(kxdProgressItem::dmg, QStringLiteral("Sample.dmg"));
    done->file = kx::FileItem(makeFile(QStringLiteral("Sample.dmg")));
    bind(done);
    done->setCurrentTask(kxdProgressItem::completed);

    auto ready = archive(kxdProgressItem::zip, QStringLiteral("Sample.zip"));
    ready->channel = 1;
    ready->file = kx::FileItem(makeFile(QStringLiteral("Sample.zip"), "PK\x05\x06"));
    bind(ready);
    ready->setCurrentTask(kxdProgressItem::readyToSubmit);
    settle();
    run(500);

    // Only the size and the presence of content are checked, with no stored picture to compare
    // against, so a change of colours or spacing alone does not fail here.
    const QImage image = screenshot(window->widget(), QStringLiteral("progress-list"));
    EXPECT_GE(image.width(), 600);
    EXPECT_GE(image.height(), 500);
    EXPECT_TRUE(hasContent(image));
}

} // namespace
} // namespace kxtest
