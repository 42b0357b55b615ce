// The state display: which controls a row shows for each job, task, channel
// and automatic submission, the action code and caption, the bar, and the
// right-hand column's tops; the error layout and what carries over.
#include "tests/app/progress/rows/RowsFixture.h"

#include "app/controls/wrappers/TWPushButton.h"
#include "app/core/appkit/iconWell.h"

#include "platform/ui/controls/Label.h"
#include "platform/ui/menus/PopupMenu.h"
#include "platform/ui/controls/ProgressBar.h"
#include "platform/ui/controls/ProgressWheel.h"
#include "platform/ui/controls/PushButton.h"

#include <QLabel>

#include <cmath>

namespace kxtest {
namespace {

// None leaves the record's file as the fixture made it; App and Pkg create a real file in the
// sandbox, which the completed and cancelled states need before they offer the menu.
enum class FileKind { None, App, Pkg };

// One table row: what is set on the record, then what the row must show. The table fills it by
// position, so a field added in the middle shifts every value after it.
struct StateCase {
    const char* name;
    qint64 job;
    qint64 task;
    quint64 channel;
    bool autoSubmit;
    FileKind file;
    // expected
    bool progress;          // wheel and bar
    // Compared within 1e-9, so the table writes the fraction itself, such as 200.0 / 3, and not a
    // rounded 66.67.
    double bar;             // when progress
    bool action;
    // Expected on the button even while it is hidden: 0 where the state offers no action.
    qint64 tag;
    const char* caption;
    bool menu;
    bool test;
    bool cancel;
    int cancelTop;
    int menuTop;            // -1: not checked
    int actionTop;
    int testTop;
};

// The column stacks in steps of 20 from 9. A completed package has its menu at 9, the test button
// at 29 and cancel at 49; a queued submit on channel 1 has the action at 9 and cancel at 29. With
// nothing above it, cancel sits at 9.
const StateCase kStates[] = {
    {"wrap at task 2", 1, 2, 1, false, FileKind::App, true, 200.0 / 3, false, 0, "Notarize", false, false, true, 9, -1, -1, -1},
    {"wrap not started", 1, 0, 1, false, FileKind::App, false, 0, false, 0, "Notarize", false, false, true, 9, -1, -1, -1},
    {"queued submit, channel 1", 3, 8, 1, false, FileKind::None, false, 0, true, 1, "Notarize", false, false, true, 29, -1, 9, -1},
    {"queued submit, channel 2", 3, 8, 2, false, FileKind::None, false, 0, true, 4, "Send", false, false, true, 29, -1, 9, -1},
    {"queued submit, channel 8", 3, 8, 8, false, FileKind::None, false, 0, false, 0, "Notarize", false, false, true, 9, -1, -1, -1},
    {"queued submit, automatic", 3, 8, 1, true, FileKind::None, false, 0, false, 0, "Notarize", false, false, true, 9, -1, -1, -1},
    {"new submit, channel 1", 3, 0, 1, false, FileKind::None, false, 0, true, 1, "Notarize", false, false, true, 29, -1, 9, -1},
    {"ready to submit, channel 1", 2, -3, 1, true, FileKind::None, false, 0, true, 1, "Notarize", false, false, true, 29, -1, 9, -1},
    {"ready to submit, channel 2", 2, -3, 2, true, FileKind::None, false, 0, true, 4, "Send", false, false, true, 29, -1, 9, -1},
    {"ready to submit, channel 8", 2, -3, 8, false, FileKind::None, false, 0, false, 0, "Notarize", false, false, true, 9, -1, -1, -1},
    {"ready to check", 2, -4, 1, false, FileKind::None, false, 0, true, 16, "Check", false, false, true, 29, -1, 9, -1},
    {"uploading", 3, 9, 1, true, FileKind::None, false, 0, false, 0, "Notarize", false, false, true, 9, -1, -1, -1},
    {"completed package", 5, -1, 1, false, FileKind::Pkg, false, 0, false, 0, "Notarize", true, true, false, 49, 9, -1, 29},
    {"completed application", 1, -1, 1, false, FileKind::App, false, 0, false, 0, "Notarize", true, false, false, 29, 9, -1, -1},
    {"cancelled application", 1, -5, 1, false, FileKind::App, false, 0, false, 0, "Notarize", true, false, false, 29, 9, -1, -1},
    {"completed, file gone", 1, -1, 1, false, FileKind::None, false, 0, false, 0, "Notarize", false, false, false, 9, -1, -1, -1},
    {"error", 1, -2, 1, false, FileKind::App, false, 0, true, 8, "Help...", false, false, false, 29, -1, 9, -1},
};

class ProgressRowStateTest : public RowsTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(ProgressRowStateTest, ShowsControlsCodeAndColumnForTheState)
{
    const StateCase& c = GetParam();
    // "uploading" is job 3's working task: the wheel and bar show.
    const bool working = c.task > 0 && c.task != 8;
    std::shared_ptr<kxdProgressItem> item;
    // Jobs 2, 3 and 5 come from archive(), whose result carries autoSubmit; the others come from
    // job(). The table's autoSubmit therefore has an effect only for those three.
    if (c.job == 3 || c.job == 2 || c.job == 5) {
        auto made = archive(c.job);
        made->autoSubmit = c.autoSubmit;
        item = made;
    } else {
        item = job(c.job);
    }
    // Channel and file are in place before the task changes, because the task change is what makes
    // the row choose its controls from them.
    item->channel = c.channel;
    if (c.file == FileKind::App)
        item->file = kx::FileItem(makeApp(QStringLiteral("Sample.app")));
    else if (c.file == FileKind::Pkg)
        item->file = kx::FileItem(makeFile(QStringLiteral("Sample.pkg"), "xar!"));
    progressRow* row = bind(item);
    item->setCurrentTask(c.task);
    settle();

    SCOPED_TRACE(c.name);
    // The two sources are joined: "uploading" is task 9, so working is true although its table
    // entry says false, while a queued submit is task 8 and shows neither wheel nor bar.
    EXPECT_EQ(row->ProgressWheel1->visible(), working || c.progress);
    EXPECT_EQ(row->ProgressBar1->visible(), working || c.progress);
    // The value is checked only where the table gives one; "uploading" shows the bar without
    // fixing its value here.
    if (c.progress) {
        EXPECT_NEAR(row->ProgressBar1->value(), c.bar, 1e-9);
    }
    EXPECT_EQ(row->actionButton->visible(), c.action);
    // Tag and caption are read whether or not the button shows, so a state without an action must
    // still leave 0 and "Notarize" on a fresh row.
    EXPECT_EQ(row->actionButton->tag.toInt64(), c.tag);
    EXPECT_EQ(row->actionButton->caption(), QString::fromUtf8(c.caption));
    EXPECT_EQ(row->actionMenu->visible(), c.menu);
    EXPECT_EQ(row->testInstallerButton->visible(), c.test);
    EXPECT_EQ(row->cancelButton->visible(), c.cancel);
    // The top is checked for a hidden cancel button too: in the error state it is invisible and
    // still placed at 29, below the action button.
    EXPECT_EQ(row->cancelButton->top(), c.cancelTop);
    if (c.menuTop >= 0) {
        EXPECT_EQ(row->actionMenu->top(), c.menuTop);
    }
    if (c.actionTop >= 0) {
        EXPECT_EQ(row->actionButton->top(), c.actionTop);
    }
    if (c.testTop >= 0) {
        EXPECT_EQ(row->testInstallerButton->top(), c.testTop);
    }
}

// Tests are named by index because googletest allows only letters, digits and underscores there,
// and the names in the table hold spaces and commas. A failure shows the readable name through the
// trace. Inserting an entry renumbers the tests after it.
INSTANTIATE_TEST_SUITE_P(States, ProgressRowStateTest, ::testing::ValuesIn(kStates),
                         [](const ::testing::TestParamInfo<StateCase>& info) { return std::to_string(info.index); });

class ProgressRowLayoutTest : public RowsTest {};

TEST_F(ProgressRowLayoutTest, ErrorLayoutPlacesNameVersionAndTextAndSizesTheRow)
{
    // The heights fit the label's top of 28, plus the text, plus 12 below it, with a floor of 80:
    // 28 + 60 + 12 = 100, while 28 + 16 + 12 = 56 is raised to 80.
    for (const auto& [needed, rowHeight] : {std::pair{16.0, 80}, std::pair{60.0, 100}}) {
        scriptFittedHeight(needed);
        auto item = job(1);
        // Gives the version text something to leave out; an ordinary binding would append the
        // architecture after "1.2".
        item->bundleArchitecture = QStringLiteral("arm64");
        progressRow* row = bind(item);
        item->setCurrentTask(kxdProgressItem::error);
        settle();
        SCOPED_TRACE(needed);
        EXPECT_EQ(row->iconWell1->frame(), QRect(48, 10, 16, 16));
        EXPECT_EQ(row->itemName->left(), 70);
        EXPECT_EQ(row->itemInfo->top(), row->itemName->top());
        EXPECT_GT(row->itemInfo->left(), row->itemName->left());
        EXPECT_EQ(row->itemInfo->text(), QStringLiteral("1.2"));   // no architecture in the error layout
        // The version label is stretched to end 12 before the action button, so a long text cannot
        // run under it.
        EXPECT_EQ(row->itemInfo->left() + row->itemInfo->width(), row->actionButton->left() - 12);
        EXPECT_EQ(row->progressLabel->left(), 48);
        EXPECT_EQ(row->progressLabel->top(), 28);
        EXPECT_EQ(row->progressLabel->height(), int(needed));
        EXPECT_EQ(row->height(), rowHeight);
        EXPECT_FALSE(row->cancelButton->visible());
    }
}

// An error of several lines is shown whole: the label is as high as the
// label itself needs at its width, so no last line is cut off at the row's
// bottom, however the label lays out its (selectable) text.
TEST_F(ProgressRowLayoutTest, ALongErrorIsShownWhole)
{
    // The trailing space separates the sentences when the text is repeated; trimming removes the
    // last one, so the shown text still ends in "are not expired."
    const QString sentence = QStringLiteral(
        "Error: HTTP status code: 403. A required agreement is missing or has expired. This request requires an "
        "in-effect agreement that has not been signed or has expired. Ensure your team has signed the necessary legal "
        "agreements and that they are not expired. ");
    for (const int sentences : {1, 2, 3, -3}) {
        // Negative: a package that was made (its row shows its end state
        // first) and then failed in its submission.
        SCOPED_TRACE(sentences);
        auto item = archive(kxdProgressItem::submit);
        progressRow* row = bind(item);
        if (sentences < 0) {
            item->file = kx::FileItem(makeFile(QStringLiteral("Sample.pkg"), "xar!"));
            // The job goes to pkg and completed so that the row has already laid itself out for an
            // end state, then back to submit, so the error layout has to replace that earlier one.
            item->setCurrentJob(kxdProgressItem::pkg);
            item->setCurrentTask(kxdProgressItem::completed);
            settle();
            item->setCurrentJob(kxdProgressItem::submit);
        }
        item->setError(std::make_shared<kxErrorObject>(-1, QStringLiteral("t"), sentence.repeated(std::abs(sentences)).trimmed(),
                                                       QString(), QString()),
                       QStringLiteral("test"));
        settle();
        // The Qt label itself is asked for its height at its actual width. This test scripts no
        // fitted height, so the comparison is with what the label really needs.
        auto* label = qobject_cast<QLabel*>(row->progressLabel->widget());
        ASSERT_TRUE(label);
        ASSERT_TRUE(label->text().endsWith(QStringLiteral("are not expired.")));
        EXPECT_GE(row->progressLabel->height(), label->heightForWidth(label->width()))
            << "label " << label->width() << " wide";
        // A label that is high enough is not sufficient; its bottom edge must also lie inside the
        // row.
        EXPECT_GE(row->height(), row->progressLabel->top() + row->progressLabel->height());
    }
}

TEST_F(ProgressRowLayoutTest, RowKeepsErrorLayoutAndHelpCaptionAfterANewJob)
{
    auto item = archive(2);
    item->channel = 1;
    item->autoSubmit = true;   // so the new job writes no code of its own
    progressRow* row = bind(item);
    item->setCurrentTask(kxdProgressItem::error);
    settle();
    // The job changes before the task, so the upload is shown as a step of the new job.
    item->setCurrentJob(kxdProgressItem::submit);
    item->setCurrentTask(kxdProgressItem::uploading);
    settle();

    // The working state only hides the button. On a fresh row the same state leaves tag 0 and
    // "Notarize", but here 8 and "Help..." survive from the error, as do the small icon and the
    // label's left edge.
    EXPECT_FALSE(row->actionButton->visible());
    EXPECT_EQ(row->actionButton->caption(), QStringLiteral("Help..."));
    EXPECT_EQ(row->actionButton->tag.toInt64(), 8);
    EXPECT_EQ(row->iconWell1->width(), 16);
    EXPECT_EQ(row->progressLabel->left(), 48);
    EXPECT_TRUE(row->ProgressWheel1->visible());
}

TEST_F(ProgressRowLayoutTest, WorkingStateMovesShowInFinderBackOnlyWhenVisible)
{
    auto item = archive(2);
    // A path alone makes the reveal button visible, which is what lets the working state move it.
    item->setFilePath(m_sandbox.scratch() + QStringLiteral("/Later.zip"));
    progressRow* row = bind(item);
    item->setCurrentTask(kxdProgressItem::readyToSubmit);
    ASSERT_EQ(row->showInFinder->top(), 32);
    item->setCurrentJob(kxdProgressItem::submit);
    item->setCurrentTask(kxdProgressItem::uploading);
    // Read without settling first: the move from 32 to 10 happens within the task change itself.
    EXPECT_EQ(row->showInFinder->top(), 10);

    // The second record has no path, so its button is hidden and the same sequence of states must
    // leave it at 32.
    auto hidden = archive(2);
    progressRow* other = bind(hidden);
    ASSERT_FALSE(other->showInFinder->visible());
    hidden->setCurrentTask(kxdProgressItem::readyToCheck);
    hidden->setCurrentJob(kxdProgressItem::submit);
    hidden->setCurrentTask(kxdProgressItem::uploading);
    EXPECT_EQ(other->showInFinder->top(), 32);
}

// Waiting for the notary service's verdict, and checking for it, has no
// fraction: the bar shows busy; the steps before and after show their share.
TEST_F(ProgressRowLayoutTest, ABarThatOnlyWaitsShowsBusy)
{
    auto item = archive(3);
    item->setCurrentJob(kxdProgressItem::submit);
    progressRow* row = bind(item);
    const struct {
        qint64 task;
        bool busy;
    } steps[] = {
        {kxdProgressItem::uploading, false},
        {kxdProgressItem::waiting, true},
        {kxdProgressItem::checking, true},
        {kxdProgressItem::stapling, false},
    };
    // One record runs through the steps in order, so stapling also proves that the busy display is
    // switched off again after checking.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.task);
        item->setCurrentTask(step.task);
        EXPECT_TRUE(row->ProgressBar1->visible());
        EXPECT_EQ(row->ProgressBar1->indeterminate(), step.busy);
    }
}

TEST_F(ProgressRowLayoutTest, EmptyTaskListShowsAnEmptyBar)
{
    auto item = job(1);
    // Without tasks there is no share to work out. The bar must still show and read exactly 0; a
    // NaN from dividing by an empty count would fail the comparison.
    item->tasks.clear();
    progressRow* row = bind(item);
    item->setCurrentTask(kxdProgressItem::sign);
    EXPECT_TRUE(row->ProgressBar1->visible());
    EXPECT_EQ(row->ProgressBar1->value(), 0.0);
}

TEST_F(ProgressRowLayoutTest, WorkingStatesMeasureNoText)
{
    auto item = job(1);
    progressRow* row = bind(item);
    settle();
    // Taken after settling, so the measuring done for the binding is not counted against the
    // working states.
    const auto before = labelMeasuring::count.load();
    // Nine task changes, each with a new warning, must not measure text once; otherwise each
    // progress step would pay for a text layout.
    for (int pass = 0; pass < 3; ++pass) {
        for (qint64 task : {kxdProgressItem::modify, kxdProgressItem::sign, kxdProgressItem::verify}) {
            item->setCurrentTask(task);
            item->warningAdd(QStringLiteral("warning %1").arg(task));
        }
    }
    EXPECT_EQ(labelMeasuring::count.load(), before);
    const int height = row->height();
    // The end state does measure. The rising count also shows that the counter works, without
    // which the equality above would prove nothing. The row may grow here but not shrink.
    item->setCurrentTask(kxdProgressItem::completed);
    EXPECT_GT(labelMeasuring::count.load(), before);
    EXPECT_GE(row->height(), height);
}

} // namespace
} // namespace kxtest
