// The open panel sheet: every setting reaches the panel the user sees, the
// chosen items come back in the panel's order 2 ms after the sheet ended
// (never inside the completion), Cancel leaves no trace, answers of sheets
// that ended together go out in one run, and a callback that throws holds
// back nothing and is not called again.
#include "app/controls/small/NSOpenPanel.h"

#include "tests/support/GuiFixture.h"

#include "shared/bridge/Foundation.h"

#include "platform/core/ManualClock.h"
#include "platform/core/RuntimeException.h"
#include "platform/core/SystemLog.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/controls/ContainerControl.h"
#include "platform/ui/windows/Window.h"
#include "platform/ui/appkit/AppKitRuntime.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

namespace {

using Panel = std::shared_ptr<NSOpenPanel>;
using Kind = kxtest::ScriptedInteraction::Question::Kind;

// Gives each test a shown window to hang sheets on, a sandbox with three files and a folder, and a
// manual clock. The delay before an answer is delivered passes only when the test advances that
// clock, so both sides of the 2 ms limit can be checked exactly.
class OpenPanelTest : public kxtest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        Foundation::init();
        kx::ui::appkit::install();
        m_window = std::make_shared<kx::ui::Window>();
        m_window->Show();
        // Makes "in" along with "in/folder", so the files created next have a directory to go
        // into.
        QDir().mkpath(m_sandbox.path(QStringLiteral("in/folder")));
        for (const char* name : {"in/a.png", "in/b.txt", "in/c.zip"}) {
            QFile file(m_sandbox.path(QString::fromLatin1(name)));
            // Opening for writing is enough to create the file. It stays empty, since these tests
            // look only at names and paths.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    void TearDown() override
    {
        // Both lists are static and outlive a test. Clearing them keeps panels and callbacks of a
        // test that stopped halfway out of the next one, whose callbacks would otherwise refer to
        // locals that are gone.
        NSOpenPanel::responses().clear();
        NSOpenPanel::waitingArea().clear();
        GuiTest::TearDown();
    }
    // The sheets' completions run from the event loop.
    static void endSheets() { QCoreApplication::processEvents(); }
    QString in(const char* name) const { return m_sandbox.path(QStringLiteral("in/") + QString::fromLatin1(name)); }
    // Turns the items into plain strings in the same order, so that one comparison checks both
    // content and order.
    static QStringList paths(const QList<kx::FileItem>& files)
    {
        QStringList list;
        for (const kx::FileItem& file : files)
            list << file.nativePath();
        return list;
    }

    // Declared before the window and therefore destroyed after it.
    kx::ManualClock m_clock;
    std::shared_ptr<kx::ui::Window> m_window;
};

TEST_F(OpenPanelTest, SettingsReachThePanelAndTheChosenItemsComeBackInOrderLater)
{
    auto panel = std::make_shared<NSOpenPanel>();
    panel->setCanChooseDirectories(true);
    panel->setCanChooseFiles(true);
    panel->setResolvesAliases(false);
    panel->setAllowsMultipleSelection(true);
    panel->setCanDownloadUbiquitousContents(true);
    panel->setShowsHiddenFiles(true);
    panel->setActionButtonCaption(QStringLiteral("Import"));
    panel->setPromptText(QStringLiteral("Choose the files to add to the bundle."));
    panel->setTitle(QStringLiteral("Add Files"));
    panel->setInitialDirectory(kx::FileItem(in("folder")));
    // Read back from the native panel: the wrapper keeps no copy.
    EXPECT_TRUE(panel->canChooseDirectories() && panel->canChooseFiles() && panel->allowsMultipleSelection());
    EXPECT_TRUE(panel->canDownloadUbiquitousContents() && panel->showsHiddenFiles());
    // The one flag set to false, so a getter that answered true for everything would fail here.
    EXPECT_FALSE(panel->resolvesAliases());
    EXPECT_EQ(panel->ActionButtonCaption(), QStringLiteral("Import"));
    EXPECT_EQ(panel->PromptText(), QStringLiteral("Choose the files to add to the bundle."));
    EXPECT_EQ(panel->Title(), QStringLiteral("Add Files"));
    EXPECT_EQ(panel->InitialDirectory().nativePath(), in("folder"));

    QList<QStringList> delivered;
    bool insideCompletion = false;
    // The answer is scripted before the sheet is shown. The order c, folder, a is not
    // alphabetical, so any sorting on the way would show.
    interaction().choose({in("c.zip"), in("folder"), in("a.png")});
    panel->showWithin(*m_window, [&](const QList<kx::FileItem>& files, const Panel& answered) {
        // The flag is true only while endSheets runs, so this fails if the callback is called
        // directly from the sheet's completion.
        EXPECT_FALSE(insideCompletion);
        EXPECT_EQ(answered->Title(), QStringLiteral("Add Files"));
        delivered << paths(files);
    });
    // The test gives up its own reference, so from here the panel lives only as long as the sheet
    // or the pending answer holds it.
    std::weak_ptr<NSOpenPanel> watch = panel;
    panel.reset();
    ASSERT_FALSE(watch.expired());   // the sheet keeps it
    EXPECT_EQ(NSOpenPanel::waitingArea().size(), 1);

    const auto& asked = interaction().questions();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].kind, Kind::OpenPanel);
    // The sheet does not block: showWithin has returned although nobody has answered yet.
    EXPECT_FALSE(asked[0].waits);
    EXPECT_EQ(asked[0].parent, m_window->widget());
    const kx::ui::OpenPanel& shown = asked[0].openPanel;
    EXPECT_TRUE(shown.canChooseDirectories && shown.canChooseFiles && shown.allowsMultipleSelection);
    EXPECT_TRUE(shown.canDownloadUbiquitousContents && shown.showsHiddenFiles);
    EXPECT_FALSE(shown.resolvesAliases);
    // The names shift between the layers: the action button caption arrives as the prompt, and the
    // prompt text arrives as the message.
    EXPECT_EQ(shown.prompt, QStringLiteral("Import"));
    EXPECT_EQ(shown.message, QStringLiteral("Choose the files to add to the bundle."));
    EXPECT_EQ(shown.title, QStringLiteral("Add Files"));
    EXPECT_EQ(shown.directory, in("folder"));

    insideCompletion = true;
    endSheets();
    insideCompletion = false;
    // The completion moves the panel from the waiting area to the responses: one list goes from 1
    // to 0, the other from 0 to 1.
    EXPECT_TRUE(NSOpenPanel::waitingArea().isEmpty());
    EXPECT_EQ(NSOpenPanel::responses().size(), 1);
    // One of the two milliseconds has passed, so nothing may be delivered yet. The next step
    // reaches 2 ms and the answer goes out.
    m_clock.advanceMilliseconds(1);
    EXPECT_TRUE(delivered.isEmpty());
    m_clock.advanceMilliseconds(1);
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered[0], (QStringList{in("c.zip"), in("folder"), in("a.png")}));
    EXPECT_TRUE(NSOpenPanel::responses().isEmpty());
    EXPECT_TRUE(watch.expired()) << "delivered, nobody holds the panel";
}

TEST_F(OpenPanelTest, CancelAndAnEmptyOk)
{
    int calls = 0;
    QList<QStringList> delivered;
    interaction().cancelPanel();
    auto cancelled = std::make_shared<NSOpenPanel>();
    cancelled->showWithin(*m_window, [&](const QList<kx::FileItem>&, const Panel&) { ++calls; });
    std::weak_ptr<NSOpenPanel> watch = cancelled;
    cancelled.reset();
    endSheets();
    // Far beyond the 2 ms delay, so a late delivery would be caught as well.
    m_clock.advanceMilliseconds(100);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(NSOpenPanel::waitingArea().isEmpty());
    EXPECT_TRUE(NSOpenPanel::responses().isEmpty());
    // With neither list holding the panel and the test's reference dropped, it must be destroyed.
    EXPECT_TRUE(watch.expired());

    // Confirming with nothing chosen differs from cancelling: the callback does run, with an empty
    // list.
    interaction().choose({});
    auto empty = std::make_shared<NSOpenPanel>();
    empty->showWithin(*m_window, [&](const QList<kx::FileItem>& files, const Panel&) { delivered << paths(files); });
    endSheets();
    m_clock.advanceMilliseconds(2);
    // One delivery holding no files, as opposed to no delivery at all.
    EXPECT_EQ(delivered, QList<QStringList>{QStringList()});
}

TEST_F(OpenPanelTest, SheetsOnTwoWindowsEndingTogetherAreDeliveredInOneRunInCompletionOrder)
{
    auto other = std::make_shared<kx::ui::Window>();
    other->Show();
    // The window owns the box; the test keeps only a plain pointer to it.
    auto* box = other->addControl(std::make_unique<kx::ui::ContainerControl>());
    box->setFrame(10, 10, 200, 100);
    QStringList delivered;
    // value(0) gives a default item for an empty list where indexing would be out of range.
    auto record = [&](const QList<kx::FileItem>& files, const Panel&) { delivered << files.value(0).name(); };
    // Scripted answers are used in the order the sheets are shown: a.png goes to the first panel,
    // b.txt to the second.
    interaction().choose({in("a.png")});
    interaction().choose({in("b.txt")});
    auto first = std::make_shared<NSOpenPanel>();
    auto second = std::make_shared<NSOpenPanel>();
    first->showWithin(*m_window, record);
    second->showWithin(*box, record);   // a container: the sheet goes on its window
    ASSERT_EQ(interaction().questions().size(), 2);
    EXPECT_EQ(interaction().questions()[1].parent, other->widget());
    endSheets();
    // One pass of the event loop ended both sheets, so two answers are queued before the clock
    // moves.
    EXPECT_EQ(NSOpenPanel::responses().size(), 2);
    m_clock.advanceMilliseconds(2);   // both deferred runs fall due; the first delivers both
    EXPECT_EQ(delivered, (QStringList{QStringLiteral("a.png"), QStringLiteral("b.txt")}));
    m_clock.advanceMilliseconds(10);
    // The second deferred run finds the queue empty, so no answer is delivered twice.
    EXPECT_EQ(delivered.size(), 2);

    // A control placed in no window has no sheet to show.
    kx::ui::ContainerControl loose;
    auto third = std::make_shared<NSOpenPanel>();
    EXPECT_THROW(third->showWithin(loose, record), kx::NilObjectException);
    // The exception comes before any sheet is asked for, so the count stays at 2.
    EXPECT_EQ(interaction().questions().size(), 2);
}

TEST_F(OpenPanelTest, ThrowingCallbackHoldsBackNothingAndIsNotCalledAgain)
{
    kx::ui::Application app;
    QStringList errors;
    // Collects what the failing callback threw. The exception surfaces here and not in the test
    // body, which only moves the clock.
    app.UnhandledException.attach([&](kx::ui::Application&, const kx::RuntimeException& error) {
        errors << error.message();
        return true;
    });
    int thrown = 0;
    QStringList delivered;
    interaction().choose({in("a.png")});
    interaction().choose({in("b.txt")});
    auto failing = std::make_shared<NSOpenPanel>();
    auto fine = std::make_shared<NSOpenPanel>();
    failing->showWithin(*m_window, [&](const QList<kx::FileItem>&, const Panel&) {
        // Counted before the throw, so failed calls are included.
        ++thrown;
        throw kx::RuntimeException(QStringLiteral("import failed"));
    });
    fine->showWithin(*m_window, [&](const QList<kx::FileItem>& files, const Panel&) { delivered << files.value(0).name(); });
    endSheets();
    // The failing answer is first in the queue. Its exception ends that run, and the answer behind
    // it waits for another run with no delay, which advance(0) lets happen.
    m_clock.advanceMilliseconds(2);
    m_clock.advance(0);   // the run scheduled at once after the failure
    // A count of 2 would mean that the failed answer was still queued when the next run came.
    EXPECT_EQ(thrown, 1);
    EXPECT_EQ(delivered, QStringList{QStringLiteral("b.txt")});
    EXPECT_EQ(errors, QStringList{QStringLiteral("import failed")});
    EXPECT_TRUE(NSOpenPanel::responses().isEmpty());

    // The next sheet delivers its own answer only.
    interaction().choose({in("c.zip")});
    auto later = std::make_shared<NSOpenPanel>();
    later->showWithin(*m_window, [&](const QList<kx::FileItem>& files, const Panel&) { delivered << files.value(0).name(); });
    endSheets();
    m_clock.advanceMilliseconds(2);
    // The earlier failure leaves nothing behind: the new sheet adds only c.zip and the failing
    // callback stays at one call.
    EXPECT_EQ(thrown, 1);
    EXPECT_EQ(delivered, (QStringList{QStringLiteral("b.txt"), QStringLiteral("c.zip")}));
}

TEST_F(OpenPanelTest, InitialDirectoryTakesOnlyAFolderThatExists)
{
    auto panel = std::make_shared<NSOpenPanel>();
    // A fresh panel reports a null item, not some default folder.
    EXPECT_TRUE(panel->InitialDirectory().isNull());
    panel->setInitialDirectory(kx::FileItem(m_sandbox.path(QStringLiteral("missing"))));
    EXPECT_TRUE(panel->InitialDirectory().isNull());
    // A null item is ignored just like a missing folder, without an exception.
    panel->setInitialDirectory(kx::FileItem());
    EXPECT_TRUE(panel->InitialDirectory().isNull());
    panel->setInitialDirectory(kx::FileItem(in("folder")));
    EXPECT_EQ(panel->InitialDirectory().nativePath(), in("folder"));
    panel->setInitialDirectory(kx::FileItem(m_sandbox.path(QStringLiteral("missing"))));
    // A refused folder does not clear the setting; the last accepted one stays.
    EXPECT_EQ(panel->InitialDirectory().nativePath(), in("folder"));
}

} // namespace
