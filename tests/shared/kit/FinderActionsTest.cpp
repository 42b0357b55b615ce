/*
 * Checks that Finder, help and AppleScript requests reach the system with the right arguments and
 * that refusals are reported to the caller. The fixture sets up a sandbox, a workspace record and
 * one real file with an awkward name. Tests call a kit function and then compare the recorded
 * actions, dialogs or help requests with what was asked. Services, dialogs and the main executable
 * path are shared by the whole process, so TearDown resets them.
 */
#include "shared/kit/FinderActions.h"

#include "shared/bridge/Bundle.h"
#include "shared/bridge/Foundation.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/HelpManager.h"
#include "shared/kit/MessageDialog.h"
#include "shared/kit/gui/InteractionDialogs.h"

#include "platform/core/RuntimeException.h"
#include "platform/foundation/AppleScript.h"
#include "platform/foundation/Exception.h"
#include "platform/foundation/String.h"

#include "tests/shared/kit/WorkspaceRecord.h"
#include "tests/support/Sandbox.h"
#include "tests/support/ScriptedInteraction.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <thread>

namespace Tarnkit {
namespace {

// The leading dash, quotes, command substitutions, newline, backslash and non-ASCII letter would
// each be altered or misread if the path went through a shell or an option parser. The tests
// expect it back unchanged from the record.
const QString kHostileFinderName = QStringLiteral("-n \"x\" $(rm y) `z`;\n\u00DCber\\Read Me.rtf");

class FinderActions : public kxtest::SandboxTest {
protected:
    void SetUp() override
    {
        kxtest::SandboxTest::SetUp();
        Foundation::init();
        AppKit::consoleInit();
        record.emplace(sandbox());
        file = kx::FileItem(sandbox().path(kHostileFinderName));
        QFile out(file.nativePath());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    }
    void TearDown() override
    {
        // These settings outlive the fixture object, so each is put back before the sandbox goes.
        // The empty executable path undoes what the help test sets.
        removeInteractionDialogs();
        kx::ui::Interaction::install(nullptr);
        AppKit::registerServices(nullptr);
        Foundation::Bundle::setMainExecutablePath({});
        kxtest::SandboxTest::TearDown();
    }

    // Optional because the record needs the sandbox, which the base SetUp has to prepare first.
    std::optional<kxtest::WorkspaceRecord> record;
    kx::FileItem file;
};

TEST_F(FinderActions, ShowInFinderRevealsTheItemOrWhereItWouldBe)
{
    showInFinder(file);
    // Nothing creates this file, so the second reveal is expected to name its parent, "sub
    // folder", instead of the item itself.
    const kx::FileItem missing(sandbox().path("sub folder/not yet.txt"));
    showInFinder(missing);
    const auto actions = record->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0].action, "reveal");
    EXPECT_EQ(actions[0].arguments, QStringList{file.nativePath()});
    EXPECT_EQ(actions[1].arguments, QStringList{sandbox().path("sub folder")});
}

TEST_F(FinderActions, ShowInFinderWithoutAnItemTellsTheUserAndRevealsNothing)
{
    const auto dialogs = kxtest::ScriptedInteraction::install();
    installInteractionDialogs();
    showInFinder({});
    ASSERT_EQ(dialogs->dialogs().size(), 1);
    EXPECT_EQ(dialogs->dialogs().first().message, "Cannot show the file");
    // Only the beginning is compared, because the explanation goes on after the line that names
    // the location.
    EXPECT_TRUE(dialogs->dialogs().first().explanation.startsWith(
        "The file reference is null and broken, we don't even know what it is called at this point :(\n"
        "Tarnkit.showInFinder\n"));
    EXPECT_TRUE(record->actions().isEmpty());
}

TEST_F(FinderActions, OpenWithApplicationReportsWhatTheSystemRefuses)
{
    const QString application = sandbox().root() + "/Applications/TextEdit.app";
    ASSERT_TRUE(QDir().mkpath(application + "/Contents"));
    // The preset text shows that a successful call leaves the error string alone.
    QString error = QStringLiteral("untouched");
    EXPECT_TRUE(openWithApplication(file, kx::ns::Url::fileURLWithPath(application, true).get(), error));
    EXPECT_EQ(error, "untouched");
    const auto actions = record->actions();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0].action, "openWithApplication");
    EXPECT_EQ(actions[0].arguments, (QStringList{application, file.nativePath()}));

    // This bundle is never created, so the call has to fail and name it in the error. A null
    // application URL is refused as well.
    const auto gone = kx::ns::Url::fileURLWithPath(sandbox().root() + "/Applications/Gone.app", true);
    EXPECT_FALSE(openWithApplication(file, gone.get(), error));
    EXPECT_TRUE(error.contains("Gone.app")) << error.toStdString();
    EXPECT_FALSE(openWithApplication(file, nullptr, error));
    // Still the one action from the successful call: neither refusal got as far as the workspace.
    EXPECT_EQ(record->actions().size(), 1);
}

// Keeps each request as "anchor in book", so one string comparison covers both arguments.
class RecordingHelp : public AppKit::HelpManager {
public:
    static kx::ns::Ref<RecordingHelp> make() { return kx::ns::Ref<RecordingHelp>::adopt(new RecordingHelp); }
    void openHelpAnchor(const QString& anchor, const QString& book) override { opened << anchor + " in " + book; }
    QStringList opened;
};

// helpManager hands out a plain pointer; the Ref member keeps the object alive for as long as the
// services exist.
class HelpServices : public AppKit::Services {
public:
    kx::ns::Object* helpManager() const override { return help.get(); }
    kx::ns::Ref<RecordingHelp> help = RecordingHelp::make();
};

TEST_F(FinderActions, HelpAnchorsOpenInTheBundlesBook)
{
    // The test keeps its own shared pointer, so it can read the recorded requests after
    // registering the services.
    auto services = std::make_shared<HelpServices>();
    AppKit::registerServices(services);

    const QString bundle = sandbox().path("Helped.app");
    ASSERT_TRUE(QDir().mkpath(bundle + "/Contents/MacOS"));
    // Writes a minimal Info.plist and then points the main bundle at it. The file is closed first
    // so that its full contents are on disk before the bundle is read. The second call sets the
    // same path with other contents, and the test expects the new contents to count.
    const auto writePlist = [&](const QByteArray& entries) {
        QFile plist(bundle + "/Contents/Info.plist");
        ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
        plist.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries
                    + "</dict></plist>\n");
        plist.close();
        Foundation::Bundle::setMainExecutablePath(bundle + "/Contents/MacOS/Helped");
    };
    writePlist("<key>CFBundleHelpBookName</key><string>com.example.help</string>");
    helpShowAnchor("wrappingConsoleApps");
    // Without a book name the anchor is still opened, with an empty book: "wrappingConsoleApps in
    // ".
    writePlist("");
    helpShowAnchor("wrappingConsoleApps");
    EXPECT_EQ(services->help->opened, (QStringList{"wrappingConsoleApps in com.example.help", "wrappingConsoleApps in "}));
}

// Error information of the shapes the system gives, for sources a test registers.
std::optional<kx::ns::AppleScript::Outcome> testScripts(const QString& source)
{
    using kx::ns::AppleScript;
    if (source == "test: cancelled")
        return AppleScript::Outcome{nullptr, AppleScript::errorInfo(-128, "User canceled.")};
    if (source == "test: refused")
        return AppleScript::Outcome{nullptr, AppleScript::errorInfo(1, "Not authorised.")};
    // Carries a message but no error number, which the caller has to turn into a failure code by
    // itself.
    if (source == "test: numberless")
        return AppleScript::Outcome{nullptr, kx::ns::Dictionary::make({{AppleScript::kErrorMessageKey,
                                                                        kx::ns::String::make("No number.")}})};
    if (source == "test: zero")
        return AppleScript::Outcome{nullptr, AppleScript::errorInfo(0, "Zero.")};
    // The prefix "test: echo " is 11 characters long, so mid(11) returns just the text to echo.
    if (source.startsWith("test: echo "))
        return AppleScript::Outcome{kx::ns::String::make(source.mid(11)), nullptr};
    // Declines any other source, so the "do shell script" cases below get their outcome from
    // elsewhere.
    return std::nullopt;
}

TEST_F(FinderActions, AppleScriptCodesAndTexts)
{
    // A static local is initialised once per process, so the handler is not registered again if
    // the test body is repeated.
    static const bool registered = [] {
        kx::ns::AppleScript::registerHandler(testScripts);
        return true;
    }();
    ASSERT_TRUE(registered);
    struct Case {
        QString source;
        std::int64_t code;
        QString text;
    };
    // Error number 1 gets the security prefix, while a missing or zero number becomes -1 because 0
    // means success. In the echo case the two characters outside ASCII each come back as "?".
    const QList<Case> cases{
        {"do shell script \"printf 'hello world'\"", 0, "hello world"},
        {"do shell script \"true\"", 0, ""},
        {"test: cancelled", -128, "User canceled."},
        {"test: refused", 1, "macOS Security intervention, denied privilege escalation: Not authorised."},
        // A failure never reads as success.
        {"test: numberless", -1, "No number."},
        {"test: zero", -1, "Zero."},
        {"do shell script \"exit 3\"", 3, "The command exited with a non-zero status."},
        {"test: echo caf\u00E9 \u2192 ok", 0, "caf? ? ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        // The preset value must be replaced in every case, even by the empty output of "true".
        QString text = QStringLiteral("before");
        EXPECT_EQ(appleScriptExecute(c.source, text), c.code);
        EXPECT_EQ(text, c.text);
    }
    QString text;
    // testScripts declines this source, and the result is the code for a script that is not
    // available.
    EXPECT_EQ(appleScriptExecute("tell application \"Finder\" to quit", text),
              kx::ns::AppleScript::kNotAvailableError);
}

TEST_F(FinderActions, AppleScriptRefusesWorkerThreads)
{
    QString text = QStringLiteral("untouched");
    QString refusal;
    // The exception is caught inside the worker, because one that leaves a thread's function ends
    // the whole process.
    std::thread worker([&] {
        try {
            appleScriptExecute("do shell script \"touch ran\"", text);
        } catch (const kx::ns::Exception& failure) {
            refusal = failure.name();
        }
    });
    // Joining first makes the worker's writes to refusal and text visible here, without a lock.
    worker.join();
    EXPECT_EQ(refusal, "NSAppleScript can not be called from a thread in macOS 10.15");
    // The refusal comes before any output is written.
    EXPECT_EQ(text, "untouched");
}

} // namespace
} // namespace Tarnkit
