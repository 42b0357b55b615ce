// The pre-flight parts the check launch needs: the inventory reader's reads
// one at a time with their events, the result row's configuration, and a
// checking thread over rows of which one has gone.
#include "tests/app/pages/PageStackFixture.h"

#include "app/core/appkit/iconWell.h"
#include "app/core/services/icons.h"
#include "app/document/preflight/checkingRow.h"
#include "shared/bundle/gui/halvaneLight.h"
#include "app/document/preflight/kx4CheckingThread.h"

#include "app/controls/small/taskProgress.h"
#include "app/controls/small/windowLog.h"

#include "shared/document/kestrixDocument.h"

#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/ProgressWheel.h"
#include "app/controls/wrappers/TWPushButton.h"
#include "platform/ui/controls/PushButton.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtTest/QTest>

namespace kxtest {
namespace {

// Drives three parts of the pre-flight page: a reader, a result row and a checking thread. The
// reader and the thread finish on work that goes on after the starting call returns, so their
// tests pump the event loop until the end is seen or a time limit runs out, and only then look at
// the results. The row test just settles the page and compares what configure() left in the row's
// controls.
class PreflightPartsTest : public PageStackTest {};

TEST_F(PreflightPartsTest, ReadsOneAtATimeInOrderNeverInsideTheCall)
{
    auto* reader = window->addControl(std::make_unique<halvaneLight>());
    QStringList events;
    reader->startedRead.attach([&](halvaneLight&) { events << "started"; });
    reader->completedRead.attach([&](halvaneLight&) { events << "completed"; });

    reader->read(kx::FileItem(m_sandbox.path("")), {});
    // Asked for while the first read is still under way, so it has to wait: after both calls the
    // events still hold one "started".
    reader->read(kx::FileItem(m_sandbox.path("")), "Contents/");
    EXPECT_EQ(events, QStringList{"started"}) << "a read that waits is not announced";
    EXPECT_TRUE(reader->isRunning());
    // The listing's processes end in real time, not on the test's clock.
    for (int i = 0; i < 2000 && events.size() < 2; ++i)
        QTest::qWait(5);
    // The wait above gives up after about 2000 times 5 ms, ten seconds. The two reads end with a
    // single pair of events.
    EXPECT_EQ(events, (QStringList{"started", "completed"}));
    EXPECT_FALSE(reader->isRunning());
}

TEST_F(PreflightPartsTest, RowShowsWhatItIsConfiguredWith)
{
    auto* row = new checkingRow();
    view->append(row, false);
    settle();
    row->configure("codesigning", "Notarization && Apple's malware checking", icons::stop(), "troubleshooting/x.html",
                   "why");
    EXPECT_EQ(row->identifier, "codesigning");
    EXPECT_EQ(row->helpIdentiier, "troubleshooting/x.html");
    EXPECT_EQ(row->itemName()->text(), "Notarization && Apple's malware checking");
    EXPECT_EQ(row->details(0)->text(), "why");
    EXPECT_EQ(row->icon()->NSImage(), icons::stop());
    EXPECT_FALSE(row->pWheel()->visible());
    EXPECT_FALSE(row->helpButton()->visible());
}

TEST_F(PreflightPartsTest, ThreadPassesOverARowThatHasGoneAndEndsTheUserTask)
{
    auto* busy = window->addControl(std::make_unique<taskProgress>());
    // The test adds this user task and never ends it itself, so the zero expected at the end has
    // to come from the thread's run.
    busy->userTaskAdd();
    auto log = std::make_shared<windowLog>();
    auto* kept = new checkingRow();
    auto* gone = new checkingRow();
    view->append(kept, false);
    view->append(gone, false);
    kept->configure("Tools", "Tools", nullptr, {});
    gone->configure("packin", "Packing", nullptr, {});
    auto thread = std::make_shared<kx4CheckingThread>();
    thread->scriptEditor({nullptr, window->guard(), busy, log, kestrixDocument::create()});
    thread->UIElements.append(kept);
    thread->UIElements.append(gone);
    // Removed only after it joined the thread's list. Its place stays and reads as null, so the
    // run meets an empty entry at index 1.
    view->remove(gone, true);
    settle();
    EXPECT_EQ(thread->UIElements.at(1), nullptr);

    ASSERT_TRUE(thread->start());
    // The main thread keeps serving the run: the Tools row's probe works there.
    QElapsedTimer patience;
    patience.start();
    // Each turn handles events for at most 10 ms, so the 60 second limit is looked at often.
    // Blocking here instead would starve the probe that needs the main thread.
    while (thread->isRunning() && patience.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_FALSE(thread->isRunning());
    run(10);
    EXPECT_EQ(busy->userTasks, 0);
    EXPECT_FALSE(kept->pWheel()->visible());
    EXPECT_EQ(thread->currentElement(), nullptr) << "the last row it reached has gone";
    EXPECT_TRUE(log->allData().contains("finished"));
}

} // namespace
} // namespace kxtest
