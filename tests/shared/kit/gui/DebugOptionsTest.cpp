#include "shared/bridge/Bundle.h"
#include "shared/bridge/Foundation.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/KitStartup.h"
#include "shared/kit/NativeRunningApplication.h"
#include "shared/kit/gui/DebugOptions.h"

#include "platform/core/SystemLog.h"
#include "platform/foundation/UserDefaults.h"

#include "tests/support/Sandbox.h"
#include "tests/support/Program.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

namespace Tarnkit {
namespace {

class DebugOptions : public kxtest::SandboxTest {
protected:
    void SetUp() override
    {
        kxtest::SandboxTest::SetUp();
        const QString bundle = sandbox().path("Example.app");
        QDir().mkpath(bundle + "/Contents/MacOS");
        QFile plist(bundle + "/Contents/Info.plist");
        ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
        plist.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                    "<key>CFBundleIdentifier</key><string>com.example.debug</string></dict></plist>\n");
        plist.close();
        Foundation::Bundle::setMainExecutablePath(bundle + "/Contents/MacOS/Example");
        AppKit::RunningApplication::currentApplication()->setLocalizedName(QString("My App"));
        useDetailedLogging = false;   // the process's; an earlier test may have turned it on
    }
    void choose(DebugOptionsChoice choice)
    {
        setDebugOptionsPrompt([this, choice](const QString& title, const QString& message, const QString& explanation) {
            shown = {title, message, explanation};
            return choice;
        });
    }
    QStringList shown;
};

TEST_F(DebugOptions, ResetRemovesTheProgramsDomain)
{
    kx::ns::UserDefaults::make("com.example.debug")->setBool(true, "someSetting");
    choose(DebugOptionsChoice::ResetPreferences);
    debugOptionsPresent();
    EXPECT_EQ(shown, (QStringList{"My App", "My App debug options",
                                  "These options can help to figure out the causes of some difficult to diagnose issues."}));
    initWithArguments(QList<kx::Pair>{{"NSApplicationCrashOnExceptions", true}});
    const auto domain = kx::ns::UserDefaults::persistentDomainForName("com.example.debug");
    EXPECT_EQ(domain->keys(), QStringList{"NSApplicationCrashOnExceptions"});
}

TEST_F(DebugOptions, CancelChangesNothing)
{
    kx::ns::UserDefaults::make("com.example.debug")->setBool(true, "someSetting");
    choose(DebugOptionsChoice::Cancel);
    debugOptionsPresent();
    EXPECT_TRUE(kx::ns::UserDefaults::make("com.example.debug")->boolForKey("someSetting"));
    EXPECT_FALSE(useDetailedLogging);
}

TEST_F(DebugOptions, EnableLoggingRecordsIntoADesktopFile)
{
    // The recording process is the process's, started once at launch: run
    // in a process of its own so it is the first.
    if (kxtest::ranAgainWith({}))
        return;
    choose(DebugOptionsChoice::EnableLogging);
    const QString file = sandbox().home() + "/Desktop/" + debugLogFileName("My App");
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith("My App_"));
    debugOptionsPresent();
    EXPECT_TRUE(useDetailedLogging);
    // The stand-in log tool prints its heading into the file made under the unescaped name.
    for (int i = 0; i < 200 && QFileInfo(file).size() == 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(QFileInfo::exists(file));
}

// A link planted at the recording's name (to a file of the user's) is passed
// over: the file it leads to is neither truncated nor written, and the
// recording goes to the next free name.
TEST_F(DebugOptions, EnableLoggingNeverWritesThroughALinkAtItsName)
{
    if (kxtest::ranAgainWith({}))
        return;
    choose(DebugOptionsChoice::EnableLogging);
    const QString desktop = sandbox().home() + "/Desktop";
    ASSERT_TRUE(QDir().mkpath(desktop));
    const QString victim = sandbox().path("thesis.txt");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("my thesis\n");
    }
    const QString name = debugLogFileName("My App");
    ASSERT_TRUE(QFile::link(victim, desktop + "/" + name));
    debugOptionsPresent();
    const QString next = desktop + "/" + name.chopped(4) + " 2.log";
    for (int i = 0; i < 200 && QFileInfo(next).size() == 0; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(50);
    }
    EXPECT_GT(QFileInfo(next).size(), 0) << "the recording reaches the new file";
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "my thesis\n");
    EXPECT_EQ(QFileInfo(desktop + "/" + name).symLinkTarget(), victim);
}

// A link in the Desktop's place (an unpacked archive can leave one) is not
// followed: no recording lands where it leads, and the system log says, naming
// ~/Desktop, that nothing was written there.
TEST_F(DebugOptions, EnableLoggingNeverWritesThroughALinkInTheDesktopsPlace)
{
    if (kxtest::ranAgainWith({}))
        return;
    choose(DebugOptionsChoice::EnableLogging);
    const QString desktop = sandbox().home() + "/Desktop";
    const QString victim = sandbox().path("victim");
    ASSERT_TRUE(QDir().mkpath(victim));
    QDir(desktop).removeRecursively();
    ASSERT_TRUE(QFile::link(victim, desktop));
    QStringList said;
    kx::SystemLog::setSink([&said](const QString& line) { said << line; });
    debugOptionsPresent();
    kx::SystemLog::setSink({});
    EXPECT_FALSE(useDetailedLogging);
    EXPECT_TRUE(QDir(victim).isEmpty());
    EXPECT_TRUE(said.filter("~/Desktop is a link, not the Desktop folder; nothing was written there").size() == 1)
        << said.join('\n').toStdString();
}

} // namespace
} // namespace Tarnkit
