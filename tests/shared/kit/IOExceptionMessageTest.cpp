/*
 * Checks how the text for a failed file operation is chosen. The exception's own message comes
 * first, then a text for its error number. A refusal with number 1 depends on whether the program
 * counts as signed: if so, a trial attribute is written to the file to learn more. The tests force
 * the signing state through misCodeSigned, and TearDown resets it.
 */
#include "shared/kit/IOExceptionMessage.h"

#include "shared/kit/ApplicationInfo.h"

#include "platform/core/ExtendedAttributes.h"

#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QFile>

#include <gtest/gtest.h>

namespace Tarnkit {
namespace {

class IOExceptionMessage : public kxtest::SandboxTest {
protected:
    void SetUp() override
    {
        kxtest::SandboxTest::SetUp();
        // The awkward name shows that the attribute probe works on the exact path.
        file = kx::FileItem(sandbox().path("-n \"doc\" $(x);\n\u00DCber.kx4"));
        QFile out(file.nativePath());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("contents");
    }
    void TearDown() override
    {
        misCodeSigned = 0;
        kxtest::SandboxTest::TearDown();
    }
    // 2 stands for signed and 1 for unsigned. TearDown puts back 0, which is neither, so a forced
    // answer does not carry over to a later test.
    static void setSigned(bool isSigned) { misCodeSigned = isSigned ? 2 : 1; }

    kx::FileItem file;
};

TEST_F(IOExceptionMessage, ChoosesTheTextByMessageAndErrorNumber)
{
    const QString app = infoLocalizedAppName();
    // With an empty name the expected texts below would also match a message that lacks the name.
    ASSERT_FALSE(app.isEmpty());
    setSigned(true);
    struct Case {
        QString message;
        int number;
        QString expected;
    };
    // The placeholder <appName> is filled in even in the exception's own message. Number 13
    // (EACCES) has a text of its own; 2 and 21 use the system's wording.
    const QList<Case> cases{
        // The failure's own message wins; the number is only appended.
        {"Disk full for <appName>", 1, "Disk full for " + app + " errorCode: 1"},
        {{}, 13,
         "The permissions on the file prevent " + app + " from using it. Please contact the owner of the file or use "
         "\"Accessmend\" to fix permissions problems. errorCode: 13"},
        {{}, 2, "No such file or directory errorCode: 2"},
        {{}, 21, "Is a directory errorCode: 21"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IOExceptionMessageMake(kx::IOException(c.message, c.number), file), c.expected);
    // The system's texts are in the program's language, not the machine's.
    kxtest::ranAgainInGerman();
}

TEST_F(IOExceptionMessage, RefusalsOfAnUnsignedProgramAskForSigning)
{
    setSigned(false);
    EXPECT_EQ(IOExceptionMessageMake(kx::IOException({}, 1), file),
              "This copy of " + infoLocalizedAppName() + " needs code signing, please contact author. errorCode: 1");
    // The unsigned answer leaves no trial attribute on the file.
    EXPECT_FALSE(kx::xattr::get(file.nativePath(), kWritableTestAttribute));
}

// Each step uses number 1 (EPERM) and varies only the file, so the text depends on how the probe
// ends: nothing to probe, success, EPERM, or another error. For the path that does not exist the
// probe's own number 2 is named, and the exception's 1 is still appended.
TEST_F(IOExceptionMessage, RefusalsOfASignedProgramAreProbedOnTheFile)
{
    setSigned(true);
    EXPECT_EQ(IOExceptionMessageMake(kx::IOException({}, 1), {}), "macOS Security intervention errorCode: 1");

    // The probe goes through: no reason learnt, and no trace left on the file.
    EXPECT_EQ(IOExceptionMessageMake(kx::IOException({}, 1), file),
              "Unknown reason, and trying to get more information came up with nothing (errno=nil). errorCode: 1");
    // The attributes are listed by a separate program, so the check does not rely on the kit's own
    // reading of them.
    const auto listed = kxtest::runProgram("getfattr", {"-d", "--", file.nativePath()});
    ASSERT_TRUE(listed.ok()) << listed;
    EXPECT_FALSE(listed.outText().contains("writableTest")) << listed;

    // The probe refused with EPERM (Linux refuses user attributes on a link itself).
    const QString link = sandbox().path("link to doc");
    // The probe has to act on the link itself. If it followed the link, it would reach the regular
    // file, succeed, and give the "Unknown reason" text instead.
    ASSERT_TRUE(QFile::link(file.nativePath(), link));
    EXPECT_EQ(IOExceptionMessageMake(kx::IOException({}, 1), kx::FileItem(link)),
              "macOS Security denied access to the file. In System Preferences \u2192 Privacy \u2192 Files and Folders, "
              "select the checkboxes under the \"" + infoLocalizedAppName() + "\" heading. errorCode: 1");

    // Any other refusal of the probe names its number.
    EXPECT_EQ(IOExceptionMessageMake(kx::IOException({}, 1), kx::FileItem(sandbox().path("gone"))),
              "Unknown errno: 2, errorCode: 1");
}

} // namespace
} // namespace Tarnkit
