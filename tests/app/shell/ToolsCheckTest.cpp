// The launch-time tools check on the stand-ins: lipo probes this test's own
// executable; a broken developer-folder selection makes it fail as the shim
// does; Xcode counts as installed when the workspace finds it.
#include "tests/app/shell/AppFixture.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/interaction/AlertBox.h"
#include "shared/kit/ApplicationInfo.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QtTest/QTest>

namespace kxtest {
namespace {

// Each test sets up the machine state and scripted answer before the check runs, then reads the
// outcome from three places: the interaction's questions, the workspace record and the file of
// install arguments.
class ToolsCheckTest : public AppShellTest {
protected:
    void SetUp() override
    {
        AppShellTest::SetUp();
        m_sandbox.setEnv("KX_WORKSPACE_RECORD", m_sandbox.path("workspace.jsonl").toUtf8());
        // The stand-in for the install request records its arguments.
        m_sandbox.replaceTool("/usr/bin/xcode-select",
                              "#!/bin/sh\necho \"$@\" >> \"" + m_sandbox.path("xcode-select.txt").toUtf8() + "\"\n");
    }

    // Runs the check to its end; the probe's exit status.
    int runCheck()
    {
        quickToolCheck check;
        // Connected before check() starts, so a completion signalled from within that call is
        // caught too; the loop below then has nothing to wait for.
        bool done = false;
        QObject::connect(&check, &kx::Shell::completed, &check, [&] { done = true; });
        check.check();
        QDeadlineTimer deadline(60000);
        while (!done && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // A non-fatal expectation, since ASSERT_TRUE needs a void function. After 60 s without
        // completion the test is marked failed and the exit status is still returned.
        EXPECT_TRUE(done);
        return check.exitCode();
    }

    void breakSelection() { m_sandbox.setEnv("DEVELOPER_DIR", "/Applications/Gone.app/Contents/Developer"); }
    // A property list carrying the bundle identifier is enough here; the bundle has no executable.
    void installXcode()
    {
        writeFile(m_sandbox.root() + "/Applications/Xcode.app/Contents/Info.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                  "<key>CFBundleIdentifier</key><string>com.apple.dt.Xcode</string></dict></plist>\n");
    }
    // Questions of other kinds are skipped and the order is kept, so first() is the earliest
    // alert.
    QList<kx::ui::Alert> alerts() const
    {
        QList<kx::ui::Alert> found;
        for (const auto& question : m_interaction->questions()) {
            if (question.kind == ScriptedInteraction::Question::Kind::Alert)
                found << question.alert;
        }
        return found;
    }
    // A file that can't be opened reads as empty, so a tool that was never called compares equal
    // to "".
    QString file(const QString& name) const
    {
        QFile f(m_sandbox.path(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

TEST_F(ToolsCheckTest, OwnExecutablePassesOnASoundMachine)
{
    EXPECT_EQ(runCheck(), 0);
    EXPECT_TRUE(alerts().isEmpty());
}

TEST_F(ToolsCheckTest, BrokenSelectionWithXcodeInstalledShowsNothing)
{
    // The same broken selection brings up the alert in AlertTextsAndEachButton; the installed
    // Xcode is the only difference in setup.
    breakSelection();
    installXcode();
    EXPECT_EQ(runCheck(), 1);
    EXPECT_TRUE(alerts().isEmpty());
}

TEST_F(ToolsCheckTest, OtherFailuresShowNothing)
{
    // No Xcode is installed by this test either, so it is the exit status, 2 rather than 1, that
    // keeps the alert away.
    m_sandbox.replaceTool("/usr/bin/lipo", "#!/bin/sh\nexit 2\n");
    EXPECT_EQ(runCheck(), 2);
    EXPECT_TRUE(alerts().isEmpty());
}

TEST_F(ToolsCheckTest, AlertTextsAndEachButton)
{
    breakSelection();
    struct Case {
        int response;
        bool suppress;
        QString store;         // what the workspace was asked to open
        QString installCalls;  // what xcode-select was given
    };
    const QList<Case> cases = {
        {1000, false, "macappstore://apps.apple.com/gb/app/xcode/id497799835?mt=12", ""},
        {1001, false, "", ""},
        {1002, true, "", "--install\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.response);
        QFile::remove(m_sandbox.path("workspace.jsonl"));
        QFile::remove(m_sandbox.path("xcode-select.txt"));
        // The suppressing row leaves the flag set; resetting it lets the last check of each round
        // show what that round's answer did.
        quickToolCheck::setIgnore(false);
        interaction().clear();
        interaction().respond(c.response, c.suppress);
        EXPECT_EQ(runCheck(), 1);
        // Fatal, because first() on an empty list is undefined; the button count below guards the
        // indexing in the same way.
        ASSERT_EQ(alerts().size(), 1);
        const kx::ui::Alert alert = alerts().first();
        EXPECT_EQ(alert.messageText, Tarnkit::infoLocalizedAppName()
                                         + " has detected some required tools are not installed on this Mac");
        EXPECT_EQ(alert.informativeText,
                  "To distribute apps on the internet please download Xcode. For local development only, please "
                  "download the \"Command Line Tools\".");
        EXPECT_EQ(alert.style, kx::ui::Alert::Style::Critical);
        ASSERT_EQ(alert.buttons.size(), 3);
        EXPECT_EQ(alert.buttons[0].title, "Download Xcode");
        EXPECT_EQ(alert.buttons[1].title, "Cancel");
        EXPECT_EQ(alert.buttons[2].title, "Download Command Line Tools");
        EXPECT_TRUE(alert.showsSuppressionButton);
        EXPECT_EQ(alert.suppressionButtonTitle, "Do not ask me again");

        const QString opened = file("workspace.jsonl");
        if (c.store.isEmpty()) {
            EXPECT_TRUE(opened.isEmpty()) << opened.toStdString();
        } else {
            // The record holds one JSON object per line, and fromJson() rejects text after the
            // first object, so the first line is cut out before parsing.
            const QJsonObject record = QJsonDocument::fromJson(opened.section('\n', 0, 0).toUtf8()).object();
            EXPECT_EQ(record.value("action").toString(), "open");
            EXPECT_EQ(record.value("arguments").toVariant().toStringList(), QStringList{c.store});
        }
        EXPECT_EQ(file("xcode-select.txt"), c.installCalls);
        EXPECT_EQ(quickToolCheck::ignore(), c.suppress);
    }
}

TEST_F(ToolsCheckTest, AlertKeysAndLook)
{
    breakSelection();
    // Cancel is answered here just to capture the alert the check really builds; the boxes below
    // are made from that copy.
    interaction().respond(1001);
    runCheck();
    ASSERT_EQ(alerts().size(), 1);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* pressed;
    };
    for (const Case& c : {Case{Qt::Key_Escape, Qt::NoModifier, "Cancel"},
                          Case{Qt::Key_C, Qt::ControlModifier, "Download Command Line Tools"}}) {
        SCOPED_TRACE(c.pressed);
        // A fresh box for each key, so clickedButton() can't carry over from the previous round.
        kx::ui::AlertBox box(alerts().first(), nullptr);
        box.show();
        box.activateWindow();
        // Qt delivers shortcuts such as Ctrl+C only within the active window.
        QApplication::setActiveWindow(&box);
        // Taken in one round only, and before the key press that answers the box.
        if (c.key == Qt::Key_C)
            screenshot(&box, "shell-tools-check-alert");
        QTest::keyClick(&box, c.key, c.modifiers);
        ASSERT_TRUE(box.clickedButton());
        EXPECT_EQ(box.clickedButton()->text(), c.pressed);
    }
}

TEST_F(ToolsCheckTest, IgnoreFalseRemovesTheKey)
{
    auto& defaults = kx::ns::UserDefaults::standard();
    quickToolCheck::setIgnore(true);
    EXPECT_TRUE(defaults.boolForKey("quickToolCheck.ignore"));
    quickToolCheck::setIgnore(false);
    // boolForKey() would also be false for a stored false; asking for the object shows that the
    // key itself is gone.
    EXPECT_FALSE(defaults.objectForKey("quickToolCheck.ignore"));
}

TEST_F(ToolsCheckTest, SuppressedAtStartNoProbeRunsButNotarytoolIsStillProbed)
{
    breakSelection();
    // Set before the application is made, since the start is what reads it.
    quickToolCheck::setIgnore(true);
    makeApp();
    open();
    EXPECT_FALSE(app->quickCheck);
    // The broken selection makes this probe fail, so the status shows that it ran although the
    // tools check did not.
    EXPECT_EQ(quickToolCheck::notaryToolStatus, quickToolCheck::missing);
    // Gives an alert queued during the start its chance to appear before the list is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(alerts().isEmpty());
}

} // namespace
} // namespace kxtest
