/*
 * Drives the dialog shown after a failed file operation, using scripted answers in place of a
 * user. The fixture stages a program bundle and a code signing state, since these, together with
 * the error number and the file, decide which buttons appear. A test queues the press first, calls
 * IOExceptionDialogShow, then reads the dialog that was shown and the workspace actions that were
 * recorded. The result is true when Continue was pressed and false for the other answers tried
 * here.
 */
#include "shared/kit/gui/IOExceptionDialog.h"

#include "shared/bridge/Bundle.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/MessageDialog.h"
#include "shared/kit/gui/InteractionDialogs.h"

#include "tests/shared/kit/WorkspaceRecord.h"
#include "tests/support/Sandbox.h"
#include "tests/support/ScriptedInteraction.h"

#include <QDir>
#include <QFile>
#include <QWidget>

#include <gtest/gtest.h>

namespace Tarnkit {
namespace {

using Button = MessageDialog::Button;

class IOExceptionDialog : public kxtest::SandboxTest {
protected:
    void SetUp() override
    {
        kxtest::SandboxTest::SetUp();
        AppKit::consoleInit();
        // The record needs the sandbox, which is ready only after the base SetUp; hence the
        // optional member filled in here.
        record.emplace(sandbox());
        dialogs = kxtest::ScriptedInteraction::install();
        installInteractionDialogs();
        notes = kx::FileItem(sandbox().path("Notes.txt"));
        QFile out(notes.nativePath());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        stageProgram(true);
        misCodeSigned = 2;
    }
    // The services, the signing state and the executable path belong to the process and would leak
    // into later tests. They are reset before the base class takes the sandbox down.
    void TearDown() override
    {
        removeInteractionDialogs();
        kx::ui::Interaction::install(nullptr);
        misCodeSigned = 0;
        Foundation::Bundle::setMainExecutablePath({});
        kxtest::SandboxTest::TearDown();
    }
    // The running program as a bundle, with or without a support address.
    void stageProgram(bool withSupportAddress)
    {
        // The flag goes into the bundle's name, so the plist with an address and the one without
        // live in separate bundles.
        const QString bundle = sandbox().path(QStringLiteral("Example%1.app").arg(withSupportAddress));
        ASSERT_TRUE(QDir().mkpath(bundle + "/Contents/MacOS"));
        QFile plist(bundle + "/Contents/Info.plist");
        ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
        // The first literal is wrapped in a QByteArray so that + joins text; two bare literals
        // could not be added.
        plist.write(QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                               "<key>CFBundleName</key><string>Example</string>"
                               "<key>TWKXPublisherName</key><string>Example Ltd</string>")
                    + (withSupportAddress ? "<key>TWKXPublisherSupportEmail</key><string>help@example.com</string>" : "")
                    + "</dict></plist>\n");
        // Closing flushes the plist, so the bundle is complete on disk before it becomes the main
        // one.
        plist.close();
        Foundation::Bundle::setMainExecutablePath(bundle + "/Contents/MacOS/Example");
    }
    // Needs at least one dialog to have been shown, as last() may not be called on an empty list.
    const MessageDialog& lastDialog() const { return dialogs->dialogs().last(); }
    QStringList captions() const { return kxtest::ScriptedInteraction::visibleCaptions(lastDialog()); }

    std::optional<kxtest::WorkspaceRecord> record;
    std::shared_ptr<kxtest::ScriptedInteraction> dialogs;
    kx::FileItem notes;
};

TEST_F(IOExceptionDialog, AFailureWithItsOwnMessageOffersTheFileAndThePublisher)
{
    QWidget window;
    // The answer has to be queued before the call, which returns only once the dialog has been
    // answered.
    dialogs->press(Button::Action);
    EXPECT_FALSE(IOExceptionDialogShow(kx::IOException("Disk full", 28), notes, "create", "cGroupScripting.save",
                                       true, &window));
    EXPECT_EQ(dialogs->dialogParents().last(), &window) << "a sheet on the window";
    EXPECT_EQ(lastDialog().icon, MessageDialog::Icon::Caution);
    EXPECT_EQ(lastDialog().message,
              infoLocalizedAppName() + " is unable to create the Plain Text Document file \"Notes.txt\"");
    // The exception's own message is kept and the number added after it; an empty message gets a
    // text chosen for the number, as later tests show.
    EXPECT_EQ(lastDialog().explanation, "Disk full errorCode: 28");
    EXPECT_EQ(captions(), (QStringList{"Show \"Notes.txt\"", "Contact Example Ltd", "Cancel"}));
    const auto actions = record->actions();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.first().action, "reveal");

    // The alternate button is now the publisher's, so this press leads to a mail, not to the file.
    dialogs->press(Button::Alternate);
    sandbox().installMailApplication();
    EXPECT_FALSE(IOExceptionDialogShow(kx::IOException({}, 5), notes, "Copy", "Profiles.install", false));
    // The record keeps growing across calls: the reveal from the first dialog is still there, and
    // the mail is the second entry.
    ASSERT_EQ(record->actions().size(), 2);
    const QString mail = record->actions().last().arguments.value(0);
    // The address is percent-encoded: %3A%20 is a colon and a space, so the subject reads
    // "IOException: 5".
    EXPECT_TRUE(mail.startsWith("mailto:help@example.com?subject=IOException%3A%205")) << mail.toStdString();
    EXPECT_TRUE(mail.contains("Within%3A%20Profiles.install")) << mail.toStdString();
}

TEST_F(IOExceptionDialog, ButtonsFollowTheReason)
{
    const QString link = sandbox().path("link to notes");
    ASSERT_TRUE(QFile::link(notes.nativePath(), link));
    // One row holds the staged program, the failure, the buttons expected, the caption to press
    // and the value the call must then return.
    struct Case {
        bool supportAddress;
        bool isSigned;
        int number;
        kx::FileItem file;
        QStringList captions;
        QString press;
        bool result;
    };
    const QList<Case> cases{
        // Permissions: Continue is the alternate button, and only where the publisher can be written to.
        {true, true, 13, notes, {"Show \"Notes.txt\"", "Continue"}, "Continue", true},
        {false, true, 13, notes, {"Show \"Notes.txt\""}, "Show \"Notes.txt\"", false},
        // Privacy protection (the probe refused with EPERM).
        {true, true, 1, kx::FileItem(link), {"Open \"System Preferences\"", "Continue"}, "Continue", true},
        {false, true, 1, kx::FileItem(link), {"Open \"System Preferences\""}, "Open \"System Preferences\"", false},
        // An unsigned program, and no file at all, go on with Continue.
        {false, false, 1, notes, {"Continue"}, "Continue", true},
        {false, true, 2, {}, {"Continue"}, "Continue", true},
        // Without an error number the security text, and the Continue of the missing file stays.
        {false, true, 1, {}, {"Continue"}, "Continue", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4").arg(c.supportAddress).arg(c.isSigned).arg(c.number)
                         .arg(c.file.nativePath()).toStdString());
        // Both the bundle and the signing state are set again in every round, because the previous
        // row's values would otherwise still apply.
        stageProgram(c.supportAddress);
        misCodeSigned = c.isSigned ? 2 : 1;
        dialogs->pressCaption(c.press);
        EXPECT_EQ(IOExceptionDialogShow(kx::IOException({}, c.number), c.file, "create", "Test.case", false), c.result);
        EXPECT_EQ(captions(), c.captions);
    }
    // Each row shows one dialog, so the indexes follow the rows: 5 is the sixth, with number 2 and
    // no file, and 6 is the seventh.
    EXPECT_EQ(dialogs->dialogs()[5].message, "File is NIL");
    EXPECT_EQ(dialogs->dialogs()[6].explanation, "macOS Security intervention errorCode: 1");
    const auto actions = record->actions();
    // Of the seven rows only the second and fourth press something other than Continue, so
    // Continue itself leaves no workspace action.
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0].action, "reveal");
    EXPECT_EQ(actions[1].action, "open");
    EXPECT_EQ(actions[1].arguments,
              QStringList{"x-apple.systempreferences:com.apple.preference.security?Privacy_DocumentsFolder"});
}

TEST_F(IOExceptionDialog, TypesWithoutADescriptionShowTheirIdentifier)
{
    // The name has no extension and the file is never made. The type then has no description, and
    // its identifier is shown in title case, starting with "Dyn.".
    const kx::FileItem makefile(sandbox().path("Makefile"));
    dialogs->press(Button::Cancel);
    EXPECT_FALSE(IOExceptionDialogShow(kx::IOException({}, 2), makefile, "create", "Test.case", true));
    EXPECT_TRUE(lastDialog().message.startsWith(infoLocalizedAppName() + " is unable to create the Dyn."))
        << lastDialog().message.toStdString();
    EXPECT_EQ(lastDialog().explanation, "No such file or directory errorCode: 2");
    EXPECT_EQ(titleCase("property list file"), "Property List File");
    EXPECT_TRUE(record->actions().isEmpty());

    // With no dialog service nobody can answer, and the call reports false, the same as a refusal.
    setDialogService(nullptr);
    EXPECT_FALSE(IOExceptionDialogShow(kx::IOException({}, 13), notes, "create", "Test.case", true));
}

} // namespace
} // namespace Tarnkit
