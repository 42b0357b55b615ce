/*
 * Checks the text that goes into a support request: the application, system and hardware lines,
 * and the mail to the vendor. The fixture builds a small bundle in a sandbox and points the
 * process at it, while environment variables and replaced tools stand in for the machine. Input,
 * dialogs, signature and launch date come from process-wide hooks that tests set and that must be
 * put back afterwards. The mail tests then read the results from the recorded clipboard, the shown
 * dialogs and the workspace's record file.
 */
#include "shared/bridge/Bundle.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/MessageDialog.h"
#include "shared/kit/NativeRunningApplication.h"
#include "shared/kit/SupportReports.h"
#include "shared/kit/UserInput.h"

#include "platform/core/ManualClock.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/String.h"

#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace Tarnkit {
namespace {

// Takes the place of the keyboard and clipboard: a test sets option to act as if the key were
// held, and reads back the last text copied.
class RecordingInput : public UserInput {
public:
    bool optionKeyDown() const override { return option; }
    void setClipboardText(const QString& text) override { clipboard = text; }
    bool option = false;
    QString clipboard;
};

class SupportReports : public kxtest::SandboxTest {
protected:
    void SetUp() override
    {
        kxtest::SandboxTest::SetUp();
        const QString bundle = sandbox().path("Example.app");
        QDir().mkpath(bundle + "/Contents/MacOS");
        QFile plist(bundle + "/Contents/Info.plist");
        ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
        plist.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                    "<key>CFBundleIdentifier</key><string>com.example.app</string></dict></plist>\n");
        // Closing flushes the buffered text, so the property list is complete on disk before the
        // bundle is pointed at it.
        plist.close();
        // Only the path is given; no executable is created there. The bundle is the directory
        // above Contents.
        Foundation::Bundle::setMainExecutablePath(bundle + "/Contents/MacOS/Example");
        AppKit::RunningApplication::currentApplication()->setLocalizedName(QString("Example"));
        sandbox().setEnv("KX_PROCESS_TRANSLATED", QByteArray("0"));
        // Shared between the fixture and the registry, so a test can change the option key and
        // read the clipboard while the code under test uses the same object.
        input = std::make_shared<RecordingInput>();
        registerUserInput(input);
    }
    void TearDown() override
    {
        // These settings outlive the fixture object, so each is reset by hand; otherwise the next
        // test would start with this one's input, signature or launch date.
        registerUserInput(nullptr);
        setSelfSignatureProvider({});
        misCodeSigned = 0;
        AppKit::RunningApplication::currentApplication()->setLaunchDate(std::nullopt);
        kxtest::SandboxTest::TearDown();
    }
    std::shared_ptr<RecordingInput> input;
};

TEST_F(SupportReports, ApplicationLine)
{
    application() = ApplicationObject{"4.2.1", 4, 2, 1, 117, kx::FileItem(sandbox().path("Example.app/Contents/MacOS/Example"))};
    // 5400 seconds before now is 1 h 30 min. The clock keeps running until the report is made,
    // which is why the check below also accepts one second more.
    const auto launched = kx::ns::Date::withTimeIntervalSince1970(double(kx::DateTime::now().msecsSinceEpoch()) / 1000.0 - 5400);
    AppKit::RunningApplication::currentApplication()->setLaunchDate(launched);
    // The signer's name is the first certificate in the list. The report shortens "Developer ID
    // Application: " to "Dev.ID: " and keeps the name and team as they are.
    setSelfSignatureProvider([] {
        return kx::ns::Dictionary::make({{"certificates", kx::ns::Array::make({kx::ns::String::make(
                                                              "Developer ID Application: Example Ltd (TEAM123456)")})}});
    });
    const QStringList parts = reportApplicationInfo().split(", ");
    ASSERT_EQ(parts.size(), 4) << parts.join(" | ").toStdString();
    EXPECT_EQ(parts[0], "4.2.1 (117)");
    EXPECT_TRUE(parts[1] == "1h 30m" || parts[1] == "1h 30m 1s") << parts[1].toStdString();
    // The amount differs from run to run, so just its unit is checked.
    EXPECT_TRUE(parts[2].endsWith("MB") || parts[2].endsWith("KB")) << parts[2].toStdString();
    EXPECT_EQ(parts[3], "Dev.ID: Example Ltd (TEAM123456)");

    // Translated and translocated.
    sandbox().setEnv("KX_PROCESS_TRANSLATED", QByteArray("1"));
    // Two parts join the earlier four: the translation mark at index 3, and the translocation
    // mark, caused by this path, at the end. The signature provider set above is still in force.
    application().executableFile = kx::FileItem("/private/var/folders/x/Example.app/Contents/MacOS/Example");
    // A null date stands for a launch time that is not known, and the report says so instead of
    // giving a duration.
    AppKit::RunningApplication::currentApplication()->setLaunchDate(kx::ns::Ref<kx::ns::Date>());
    const QStringList moved = reportApplicationInfo().split(", ");
    ASSERT_EQ(moved.size(), 6);
    EXPECT_EQ(moved[1], "unknown launchdate");
    EXPECT_EQ(moved[3], "*X86*");
    EXPECT_EQ(moved[5], QString::fromUtf8("\u26A0\uFE0F Translocated"));
}

TEST_F(SupportReports, SystemLineFromUptime)
{
    sandbox().setMacOSVersion("14.5 (23F79)");
    sandbox().replaceTool("/bin/bash", "#!/bin/sh\necho ' 10:00:00 up 3 days,  4:12,  1 user,  load average: 0.1'\n");
    const QString line = reportOSInformation();
    EXPECT_TRUE(line.startsWith("macOS 14.5 (Build 23F79), 3 days, ")) << line.toStdString();

    // With no "up" in the output the report still has to give a line. The expected text lacks the
    // first two characters, so "no such word" leaves " such word", and its leading space makes two
    // after the comma.
    sandbox().replaceTool("/bin/bash", "#!/bin/sh\necho 'no such word'\n");
    EXPECT_TRUE(reportOSInformation().startsWith("macOS 14.5 (Build 23F79),  such word, ")) << reportOSInformation().toStdString();
}

TEST_F(SupportReports, HardwareLine)
{
    sandbox().setEnv("KX_SERIAL_NUMBER", QByteArray("C02XK0AAJGH5"));
    sandbox().setEnv("KX_HW_MODEL", QByteArray("MacBookPro16,1"));
    // The brand holds both "i7" and "i5"; the report is expected to show "i7". The frequency
    // 2600000000 becomes 2.6 Ghz, and the memory is counted in decimal units: 17179869184 / 10^9 =
    // 17.18 GB.
    sandbox().setEnv("KX_CPU_BRAND", QByteArray("Intel(R) Core(TM) i7-9750H i5 CPU @ 2.60GHz"));
    sandbox().setEnv("KX_CPU_FREQUENCY", QByteArray("2600000000"));
    sandbox().setEnv("KX_MEMORY_BYTES", QByteArray("17179869184"));
    EXPECT_EQ(reportHardwareInformation(), "MacBookPro16,1 i7 @ 2.6 Ghz, 17.18 GB");

    // The profiler's cache names the model; the later of two matching keys wins.
    QFile cache(sandbox().home() + "/Library/Preferences/com.apple.SystemProfiler.plist");
    // The model is looked up by the last four characters of the serial number, JGH5, and the
    // lower-case key matches as well. Before this file exists the line falls back to the hardware
    // model.
    QDir().mkpath(sandbox().home() + "/Library/Preferences");
    ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
    cache.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>CPU Names</key><dict>"
                "<key>jgh5-en</key><string>MacBook Pro (Early)</string>"
                "<key>JGH5-en-US_US</key><string>MacBook Pro (16-inch, 2019)</string>"
                "</dict></dict></plist>\n");
    cache.close();
    // A brand without an Intel model word is shown whole.
    sandbox().setEnv("KX_CPU_BRAND", QByteArray("Apple M1"));
    EXPECT_EQ(reportHardwareInformation(), "MacBook Pro (16-inch, 2019) Apple M1 @ 2.6 Ghz, 17.18 GB");
}

TEST_F(SupportReports, VendorMail)
{
    // The tag is the character codes, in hex, of the number's first four digits: '1' to '4' are
    // 31, 32, 33 and 34. A shorter number gives a shorter tag.
    EXPECT_EQ(emailReferenceTag(1234567), "31323334");
    EXPECT_EQ(emailReferenceTag(12), "3132");

    const QString url = emailURL("Help with <APPNAME> & more", "Line 1\nLine 2", "help@example.com", false, true);
    ASSERT_TRUE(url.startsWith("mailto:help@example.com?subject=")) << url.toStdString();
    // Parsing the link again proves the escaping: a bare "&" in the subject would end the value
    // after "Help with Example ". The name put in for <APPNAME> is the localized name from SetUp.
    const QUrlQuery query(QUrl(url).query());
    const QString subject = query.queryItemValue("subject", QUrl::FullyDecoded);
    EXPECT_TRUE(subject.startsWith("Help with Example & more [")) << subject.toStdString();
    EXPECT_TRUE(subject.endsWith("]"));
    EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded), "Line 1\nLine 2");
    EXPECT_FALSE(url.contains(' '));

    // With the option key down the finished link goes to the clipboard. %20%5B is the space and
    // "[" that open the reference tag after the subject.
    input->option = true;
    createEmailToVendor("Hi", "Body", "help@example.com", false, true);
    EXPECT_TRUE(input->clipboard.startsWith("mailto:help@example.com?subject=Hi%20%5B"));
}

// The dialogs asked for, each answered with the next scripted button.
class ScriptedDialogs : public DialogService {
public:
    MessageDialog::Button show(const MessageDialog& dialog, QObject*) override
    {
        shown.append(dialog);
        // Answers are used up from the front; once they run out, each further dialog is cancelled.
        return answers.isEmpty() ? MessageDialog::Button::Cancel : answers.takeFirst();
    }
    QList<MessageDialog> shown;
    QList<MessageDialog::Button> answers;
};

// Without an application for mail links the mail is not lost in silence: a
// box says so and offers the address or the whole message to copy; with one
// the link is opened and no box shows.
TEST_F(SupportReports, VendorMailWithoutAMailApplication)
{
    auto dialogs = std::make_shared<ScriptedDialogs>();
    setDialogService(dialogs);
    const QString record = sandbox().path("workspace.jsonl");
    sandbox().setEnv("KX_WORKSPACE_RECORD", record.toUtf8());
    // Reads the whole record anew at each call; a file not yet written counts as empty text.
    const auto opened = [&] {
        QFile file(record);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };

    struct Case {
        MessageDialog::Button pressed;
        QString clipboardStart;   // empty: the clipboard is left alone
    };
    const QList<Case> cases = {
        {MessageDialog::Button::Action, "To: help@example.com\nSubject: Hi ["},
        {MessageDialog::Button::Alternate, "help@example.com"},
        {MessageDialog::Button::Cancel, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.pressed));
        input->clipboard.clear();
        dialogs->answers = {c.pressed};
        createEmailToVendor("Hi", "Body text", "help@example.com", false, true);
        // Must stop the test here, since last() below needs a non-empty list. The list is cleared
        // at the end of each round, so one means one dialog per mail.
        ASSERT_EQ(dialogs->shown.size(), 1);
        EXPECT_EQ(dialogs->shown.last().message, "No mail application is set up to send this message.");
        EXPECT_TRUE(dialogs->shown.last().explanation.contains("help@example.com"));
        EXPECT_EQ(dialogs->shown.last().actionButton.caption, "Copy Message");
        EXPECT_EQ(dialogs->shown.last().alternateButton.caption, "Copy Address");
        EXPECT_TRUE(input->clipboard.startsWith(c.clipboardStart)) << input->clipboard.toStdString();
        if (c.pressed == MessageDialog::Button::Action) {
            EXPECT_TRUE(input->clipboard.endsWith("]\n\nBody text")) << input->clipboard.toStdString();
        }
        // Any text starts with an empty string, so the check above proves nothing for Cancel; this
        // one shows that the clipboard stayed empty.
        if (c.clipboardStart.isEmpty()) {
            EXPECT_TRUE(input->clipboard.isEmpty());
        }
        dialogs->shown.clear();
    }
    // Covers all three rounds, as the record is not cleared between them.
    EXPECT_FALSE(opened().contains("mailto:"));

    // A mail application on the Mac: the link goes to it, no box.
    sandbox().installMailApplication();
    createEmailToVendor("Hi", "Body text", "help@example.com", false, true);
    EXPECT_TRUE(dialogs->shown.isEmpty());
    EXPECT_TRUE(opened().contains("mailto:help@example.com?subject=Hi")) << opened().toStdString();
    setDialogService(nullptr);
}

} // namespace
} // namespace Tarnkit
