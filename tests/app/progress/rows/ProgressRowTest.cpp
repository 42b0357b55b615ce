// The row itself: binding, the file it shows, presses and drags on the icon,
// contextual clicks, cancel and the row height.
#include "tests/app/progress/rows/RowsFixture.h"

#include "app/core/appkit/iconWell.h"
#include "app/progress/rows/progressRowImages.h"
#include "shared/kit/KitStartup.h"

#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"

#include <QGuiApplication>
#include <QStyleHints>
#include <QTest>

namespace kxtest {
namespace {

using Kind = ScriptedInteraction::Question::Kind;

class ProgressRowTest : public RowsTest {
protected:
    // Totals run from the start of the test and are not reset between steps, so a second drag is
    // expected as 2, not 1.
    int count(Kind kind) const
    {
        int n = 0;
        for (const auto& question : m_interaction->questions())
            n += question.kind == kind ? 1 : 0;
        return n;
    }
    // Counts only the recorded actions named "open"; other recorded actions do not disturb it.
    int opens() const
    {
        int n = 0;
        for (const auto& action : record->actions())
            n += action.action == QStringLiteral("open") ? 1 : 0;
        return n;
    }
    // The point is relative to the control's own widget. Settling afterwards lets a menu that the
    // click opens be recorded before the caller counts.
    void rightClick(kx::ui::Control& control, QPoint at = {4, 4})
    {
        QTest::mousePress(control.widget(), Qt::RightButton, {}, at);
        QTest::mouseRelease(control.widget(), Qt::RightButton, {}, at);
        settle();
    }
};

TEST_F(ProgressRowTest, BindingShowsNameVersionAndArchitecture)
{
    const struct {
        const char* architecture;
        const char* info;
    } cases[] = {{"", "1.2"}, {"arm64, x86_64", "1.2, arm64, x86_64"}};
    // The comma belongs to the architecture: an empty one leaves "1.2" alone, with no trailing
    // separator.
    for (const auto& c : cases) {
        auto item = job(1, QStringLiteral("Sample.app"));
        item->bundleArchitecture = QString::fromLatin1(c.architecture);
        progressRow* row = bind(item);
        EXPECT_EQ(row->item(), item);
        EXPECT_EQ(row->itemName->text(), QStringLiteral("Sample.app"));
        EXPECT_EQ(row->itemInfo->text(), QString::fromLatin1(c.info));
        EXPECT_FALSE(row->showInFinder->visible());   // neither file nor path
        EXPECT_NE(row->iconWell1->NSImage(), nullptr);   // the extension's icon
        EXPECT_EQ(item->row().get() != nullptr, true);
    }
}

TEST_F(ProgressRowTest, PathWithNothingYetShowsItsNameAndTheRevealButton)
{
    auto item = archive(2, QStringLiteral("Sample.zip"));
    // Sets the path only, not the file reference, so the name must come from the path and replace
    // "Sample.zip".
    item->setFilePath(m_sandbox.scratch() + QStringLiteral("/Later Made.zip"));
    progressRow* row = bind(item);
    EXPECT_TRUE(row->showInFinder->visible());
    EXPECT_EQ(row->itemName->text(), QStringLiteral("Later Made.zip"));
    EXPECT_NE(row->iconWell1->NSImage(), nullptr);
    // No file reference yet: revealing does nothing.
    row->showInFinder->Push();
    EXPECT_TRUE(record->actions().isEmpty());
}

// The icon the rows make of a record: the file's own when it exists, else its
// type's by extension.
TEST_F(ProgressRowTest, FileIcon)
{
    auto item = job(kxdProgressItem::zip, QStringLiteral("Sample.zip"));
    EXPECT_FALSE(progressRowImages::fileIcon(*item).isNull());
    // The scratch folder serves as a path that exists; the first check had none, so only the
    // extension could give an icon.
    item->setFilePath(m_sandbox.scratch());
    item->updateFileInfo();
    EXPECT_FALSE(progressRowImages::fileIcon(*item).isNull());
}

TEST_F(ProgressRowTest, RecordLosesItsRowWhenTheRowGoes)
{
    auto item = job(1);
    progressRow* row = bind(item);
    // Both links are confirmed first; otherwise finding them empty after the removal would prove
    // nothing.
    ASSERT_TRUE(item->row());
    ASSERT_TRUE(item->window());
    view->remove(row, true);
    settle();
    QApplication::processEvents();
    // The link is cut: the record reaches neither the row nor its window.
    EXPECT_FALSE(item->row());
    EXPECT_FALSE(item->window());
    // The record outlives its row, so changing its task and printing a message must work with no
    // row to show them.
    item->setCurrentTask(kxdProgressItem::sign);
    item->printMessage(QStringLiteral("after the row"));
    EXPECT_FALSE(item->row());
}

TEST_F(ProgressRowTest, DoubleClickOpensOnceAndStartsNoDrag)
{
    // Fixes the interval at 400 ms whatever the platform's setting; the scripted clock then
    // decides what counts as a double click, without real waiting.
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(400);
    auto item = job(1);
    item->file = kx::FileItem(makeApp(QStringLiteral("Sample.app")));
    progressRow* row = bind(item);
    kx::ui::InputState::resetScript();
    clock.advanceSeconds(10);

    EXPECT_TRUE(row->iconWell1_MouseDown(10, 10));
    clock.advanceMilliseconds(200);
    // 200 ms after the first press is within 400, so this press opens the file and returns false.
    EXPECT_FALSE(row->iconWell1_MouseDown(10, 10));
    EXPECT_EQ(opens(), 1);
    // The second press was not taken, so no drag follows it.
    EXPECT_EQ(count(Kind::Drag), 0);

    clock.advanceMilliseconds(500);   // beyond the interval from the first press
    // Now 700 ms after the first press and 500 after the second, so it counts as a new single
    // press and opens nothing.
    EXPECT_TRUE(row->iconWell1_MouseDown(10, 10));
    EXPECT_EQ(opens(), 1);
}

TEST_F(ProgressRowTest, DragStartsBeyondFivePointsOncePerPress)
{
    auto item = job(1);
    item->file = kx::FileItem(makeApp(QStringLiteral("Sample.app")));
    progressRow* row = bind(item);
    kx::ui::InputState::resetScript();
    clock.advanceSeconds(10);

    ASSERT_TRUE(row->iconWell1_MouseDown(10, 10));
    // 3 across and 4 down make exactly 5, and the limit itself does not start a drag; the next
    // move is 6 across and does.
    row->iconWell1_MouseDrag(13, 14);   // exactly 5 points away
    EXPECT_EQ(count(Kind::Drag), 0);
    // The answer to a drag is scripted before the move that starts it.
    interaction().drop(Qt::CopyAction);
    row->iconWell1_MouseDrag(16, 10);
    EXPECT_EQ(count(Kind::Drag), 1);
    row->iconWell1_MouseDrag(30, 30);
    EXPECT_EQ(count(Kind::Drag), 1);
    EXPECT_TRUE(m_interaction->questions().last().dragFormats.contains(QStringLiteral("text/uri-list")));
    // The shared drag helper must be released once the drag ends, so that nothing carries over to
    // the next one.
    EXPECT_TRUE(Tarnkit::dragHelper.isNil());

    // Long enough that the next press is not taken as the second half of a double click.
    clock.advanceSeconds(2);
    ASSERT_TRUE(row->iconWell1_MouseDown(10, 10));
    // A refused drop still counts as a drag, hence the total of 2.
    interaction().drop(Qt::IgnoreAction);
    row->iconWell1_MouseDrag(20, 10);
    EXPECT_EQ(count(Kind::Drag), 2);
}

TEST_F(ProgressRowTest, PressOnIconWithoutAnExistingFileIsNotTaken)
{
    auto item = job(1);
    item->file = kx::FileItem(m_sandbox.scratch() + QStringLiteral("/Gone.app"));
    progressRow* row = bind(item);
    kx::ui::InputState::resetScript();
    EXPECT_FALSE(row->iconWell1_MouseDown(10, 10));
}

TEST_F(ProgressRowTest, ContextualClicksOpenTheMenuOnlyFromRowAndLabel)
{
    auto item = job(1);
    item->file = kx::FileItem(makeApp(QStringLiteral("Sample.app")));
    progressRow* row = bind(item);
    item->setCurrentTask(kxdProgressItem::completed);
    settle();

    // No menu answer is scripted here because none may open: the icon keeps the right click to
    // itself.
    rightClick(*row->iconWell1);
    EXPECT_EQ(count(Kind::ContextMenu) + count(Kind::Menu), 0);
    EXPECT_EQ(opens(), 0);

    interaction().dismissMenu();
    rightClick(*row, QPoint(300, 5));
    // Both kinds are added up, so the test does not depend on which of the two the row uses.
    EXPECT_EQ(count(Kind::ContextMenu) + count(Kind::Menu), 1);
    EXPECT_FALSE(row->highlighted());

    interaction().dismissMenu();
    rightClick(*row->progressLabel);
    EXPECT_EQ(count(Kind::ContextMenu) + count(Kind::Menu), 2);

    // Without the file nothing opens.
    QDir(item->file.nativePath()).removeRecursively();
    rightClick(*row, QPoint(300, 5));
    EXPECT_EQ(count(Kind::ContextMenu) + count(Kind::Menu), 2);
}

TEST_F(ProgressRowTest, CancelLogsSetsCancelledAndTakesTheJobOffTheQueue)
{
    auto item = job(1);
    progressRow* row = bind(item);
    // The record is put on the queue by hand so that there is something for cancel to take off.
    queuedItems(jobs()).append(item);
    row->cancelButton->Push();

    EXPECT_EQ(item->currentTask(), kxdProgressItem::cancelled);
    EXPECT_FALSE(jobs().items().contains(item));
    EXPECT_TRUE(host->m_log->data.join(u'\n').contains(QStringLiteral("Cancelled by user clicking Cancel Button in the GUI")));
    EXPECT_FALSE(row->cancelButton->visible());
    // A cancelled record stays cancelled whatever its runner reports.
    item->setCurrentTask(kxdProgressItem::completed);
    EXPECT_EQ(item->currentTask(), kxdProgressItem::cancelled);
}

TEST_F(ProgressRowTest, RowHeightFollowsTheStateText)
{
    // The row adds 56 to the text with a floor of 80: 60 gives 116, while 20 would give 76 and is
    // raised to 80. The error layout needs only 40 around the same text, hence 100 there.
    for (const auto& [needed, expected] : {std::pair{20.0, 80}, std::pair{60.0, 116}}) {
        scriptFittedHeight(needed);
        auto item = job(1);
        progressRow* row = bind(item);
        item->setCurrentTask(kxdProgressItem::completed);
        settle();
        EXPECT_EQ(row->progressLabel->height(), int(needed));
        EXPECT_EQ(row->height(), expected) << needed;
    }
}

} // namespace
} // namespace kxtest
