/*
 * Checks the error box: its text, its buttons, and its way from a worker thread to the main
 * thread. ScriptedInteraction collects the dialogs and presses the button a test has chosen, and
 * the workspace record shows whether a file was revealed. On the main thread the box has been
 * answered when msgBoxError returns. From a worker the call returns first, and the box appears
 * once the main thread has run its events and timers.
 */
#include "shared/kit/MessageBoxError.h"

#include "shared/kit/AppKit.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/MessageDialog.h"
#include "shared/kit/gui/InteractionDialogs.h"

#include "platform/core/ManualClock.h"
#include "platform/core/Pair.h"
#include "platform/core/SystemLog.h"

#include "tests/shared/kit/WorkspaceRecord.h"
#include "tests/support/Sandbox.h"
#include "tests/support/ScriptedInteraction.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <thread>

namespace Tarnkit {
namespace {

using Button = MessageDialog::Button;

class MessageBox : public kxtest::SandboxTest {
protected:
    void SetUp() override
    {
        kxtest::SandboxTest::SetUp();
        AppKit::consoleInit();
        record.emplace(sandbox());
        dialogs = kxtest::ScriptedInteraction::install();
        installInteractionDialogs();
        notes = kx::FileItem(sandbox().path("Notes.txt"));
        QFile out(notes.nativePath());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    }
    void TearDown() override
    {
        removeInteractionDialogs();
        kx::ui::Interaction::install(nullptr);
        // One test installs a sink that writes to a list local to its body, so the sink must not
        // stay in place for later tests.
        kx::SystemLog::setSink({});
        kxtest::SandboxTest::TearDown();
    }
    // Builds the expected layout: explanation, location, an empty line, then the program and
    // system versions. The system text begins with "Version", which becomes "macOS", as in "macOS
    // 14.5 (Build 23F79)". The QString copy is there because replace changes its object.
    QString expectedExplanation(const QString& explanation, const QString& location) const
    {
        return explanation + '\n' + location + "\n\nApp Version: " + infoVersionString() + '\n'
               + QString(infoOSVersion()).replace("Version", "macOS");
    }

    std::optional<kxtest::WorkspaceRecord> record;
    std::shared_ptr<kxtest::ScriptedInteraction> dialogs;
    kx::FileItem notes;
};

TEST_F(MessageBox, WithoutAFileItOffersOnlyDarnIt)
{
    // A null item and a path with no file behind it must give the same box. The dialogs are
    // cleared on each pass so that the count is for that pass alone.
    for (const kx::FileItem& file : {kx::FileItem(), kx::FileItem(sandbox().path("no longer there.txt"))}) {
        dialogs->clear();
        msgBoxError("Could not save", "The disk is full.", "App.Save", file);
        ASSERT_EQ(dialogs->dialogs().size(), 1);
        const MessageDialog& box = dialogs->dialogs().first();
        EXPECT_EQ(box.title, infoLocalizedAppName());
        EXPECT_EQ(box.icon, MessageDialog::Icon::Caution);
        EXPECT_EQ(box.message, "Could not save");
        EXPECT_EQ(box.explanation, expectedExplanation("The disk is full.", "App.Save"));
        EXPECT_EQ(kxtest::ScriptedInteraction::visibleCaptions(box), QStringList{"Darn It"});
        EXPECT_EQ(dialogs->dialogParents().first(), nullptr) << "application-modal, never a sheet";
    }
    EXPECT_TRUE(record->actions().isEmpty());
}

TEST_F(MessageBox, AnExistingFileCanBeShown)
{
    // The answer has to be set before the call, since the box is answered while msgBoxError runs.
    // Cancel must reveal nothing.
    dialogs->press(Button::Cancel);
    msgBoxError("Could not open", "Broken.", "App.Open", notes);
    ASSERT_EQ(dialogs->dialogs().size(), 1);
    EXPECT_EQ(kxtest::ScriptedInteraction::visibleCaptions(dialogs->dialogs().first()),
              (QStringList{"Show \"Notes.txt\"", "Cancel"}));
    EXPECT_TRUE(record->actions().isEmpty());

    dialogs->press(Button::Action);
    msgBoxError("Could not open", "Broken.", "App.Open", notes);
    const auto actions = record->actions();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.first().action, "reveal");
    EXPECT_EQ(actions.first().arguments, QStringList{notes.nativePath()});
}

// An empty part still takes up its line. With no location, "Why." is followed by its own line
// break and the two that set off the versions, which makes three.
TEST_F(MessageBox, EmptyPartsKeepTheLayoutAndTheSystemIsNamed)
{
    msgBoxError("m", "", "App.Here");
    msgBoxError("m", "Why.", "");
    ASSERT_EQ(dialogs->dialogs().size(), 2);
    EXPECT_TRUE(dialogs->dialogs()[0].explanation.startsWith("\nApp.Here\n\nApp Version: "));
    EXPECT_TRUE(dialogs->dialogs()[1].explanation.startsWith("Why.\n\n\nApp Version: "));
    EXPECT_TRUE(dialogs->dialogs()[1].explanation.endsWith("\nmacOS 14.5 (Build 23F79)")) << dialogs->dialogs()[1].explanation.toStdString();
}

TEST_F(MessageBox, AWorkerThreadHandsTheBoxToTheMainThread)
{
    // The manual clock is in place before the worker starts, so the delayed box waits until the
    // test moves time on.
    kx::ManualClock clock;
    QStringList logged;
    kx::SystemLog::setSink([&](const QString& line) { logged << line; });
    std::thread worker([&] { msgBoxError("From a worker", "Why.", "Worker.run", notes); });
    worker.join();
    EXPECT_TRUE(dialogs->dialogs().isEmpty()) << "the worker returns at once";

    // The file goes before the main thread gets to the box: no Show button then.
    ASSERT_TRUE(QFile::remove(notes.nativePath()));
    // The hand-off takes two steps: the main thread's event queue runs first, then the clock moves
    // on by one millisecond to release the box.
    QCoreApplication::processEvents();
    clock.advanceMilliseconds(1);
    ASSERT_EQ(dialogs->dialogs().size(), 1);
    EXPECT_EQ(dialogs->dialogs().first().message, "From a worker");
    EXPECT_EQ(dialogs->dialogs().first().explanation, expectedExplanation("Why.", "Worker.run"));
    // Whether the file exists is decided when the box is shown, not when the worker asked for it.
    EXPECT_EQ(kxtest::ScriptedInteraction::visibleCaptions(dialogs->dialogs().first()), QStringList{"Darn It"});
    EXPECT_TRUE(logged.contains("Tarnkit.msgBoxErrorDelayed"));

    // A hand-off value that is no chain of pairs shows nothing.
    msgBoxErrorDelayed(kx::Variant(QStringLiteral("not a pair")));
    // A pair, but its second part is a number where the chain should go on, so it is turned down
    // as well.
    msgBoxErrorDelayed(kx::Variant::fromObject(std::make_shared<kx::Pair>(kx::Pair{"m", 3})));
    EXPECT_EQ(dialogs->dialogs().size(), 1);
}

TEST_F(MessageBox, WithoutADialogServiceNothingHappens)
{
    // Takes away the dialog service that SetUp installed, as in a program with no user interface.
    setDialogService(nullptr);
    kx::ManualClock clock;
    msgBoxError("Helper", "Nobody to see it.", "Helper.run", notes);
    std::thread worker([&] { msgBoxError("Helper", "Nobody.", "Helper.run", notes); });
    worker.join();
    QCoreApplication::processEvents();
    // No alarm is waiting, so the worker's call did not leave a box to be shown later.
    EXPECT_EQ(clock.pendingAlarms(), 0);
    EXPECT_TRUE(record->actions().isEmpty());
}

} // namespace
} // namespace Tarnkit
