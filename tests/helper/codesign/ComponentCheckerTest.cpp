// The signature check and the bundle checks on real code signed by the
// codesign stand-in, and the issue record.

#include "helper/run/MessageLog.h"
#include "helper/codesign/appCheckBundle.h"
#include "helper/codesign/appCheckerExecutable.h"
#include "tests/helper/codesign/CheckerTestSupport.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/PropertyListSerialization.h"
#include "platform/foundation/String.h"
#include "shared/bridge/Foundation.h"
#include "shared/kit/AppKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kxtest {
namespace {

using namespace checkers;

// Puts real executables and bundles into a sandbox, runs the signature checker or the bundle
// checker over them, and compares the recorded issues with expected lines. A test sets
// `component`, and the file places where needed, before it calls `check()` or `fix()`.
// `issueLines()` then gives one line per issue: code, message, remedy, file name and whether it
// can be fixed, joined by "|". Issues stay in a checker between calls, so a pass that must start
// clean gets a new object. Where both passes run on one bundle, the check comes first, because the
// fix changes the files.
const QString kDeveloperId = QStringLiteral("Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)");

// The bundle checks with the Info.plist place a test chooses.
class BundleChecker : public appCheckBundle {
public:
    // Kept apart from `plist` so that a test can leave the base's `infoPlistFile` untouched. The
    // save without a file reference depends on this staying false.
    bool setPlist = false;
    kx::FileItem plist;
    // The executable a subclass would have found, when set.
    kx::FileItem executable;

protected:
    // Takes the place of the base's own search and ignores the pass flag, so a check and a fix see
    // the same files.
    void processBundle(bool) override
    {
        if (setPlist)
            infoPlistFile = plist;
        // A null item must not overwrite `executableFile`: with none given, the checker looks for
        // the executable itself, which the test without an Info.plist expects to end at
        // Contents/MacOS/Tool.
        if (!executable.isNull())
            executableFile = executable;
    }
};

class ComponentCheckers : public SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        Foundation::init();
        AppKit::consoleInit();
        // The handler captures `this` and outlives the call, so `TearDown()` has to remove it
        // before the fixture and its `m_log` are destroyed.
        kxhelper::setPrintMessageHandler([this](const QString& key, const QString& text) {
            m_log << kxhelper::messageLine(key, text);
        });
    }
    void TearDown() override
    {
        kxhelper::setPrintMessageHandler({});
        SandboxTest::TearDown();
    }

    ProgramResult codesign(const QStringList& arguments)
    {
        return runProgram(sandbox().toolbox() + "/usr/bin/codesign", arguments);
    }
    // `QFile::copy` does not overwrite, so a name can be used once per sandbox. Missing parent
    // folders are made first, which lets a name such as "Tool.app/Contents/MacOS/Tool" build the
    // bundle on the way.
    QString copyFixture(const QString& relative, const QString& name)
    {
        const QString path = sandbox().path(name);
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(QFile::copy(fixture(relative), path));
        // Signing rewrites the copy in place, so it must be writable whatever mode the fixture
        // has, and it stays executable for its owner.
        QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }
    // Keychains are plain folders of PEM files here. The root goes among the system roots, while
    // the login keychain gets the signing certificate, its key and the chain above it. Must run
    // before a signing that names `kDeveloperId`.
    void installIdentity()
    {
        const QString roots = sandbox().root() + "/System/Library/Keychains/SystemRootCertificates.keychain";
        QDir().mkpath(roots);
        QFile::copy(fixture("certs/root-ca.pem"), roots + "/root-ca.pem");
        const QString keychain = sandbox().home() + "/Library/Keychains/login.keychain-db";
        QDir().mkpath(keychain);
        for (const QString file : {"developer-id-application.pem", "developer-id-application.key", "developer-id-ca.pem",
                                   "root-ca.pem"})
            QFile::copy(fixture("certs/" + file), keychain + "/" + file);
    }
    // Tool.app/Contents/MacOS/Tool, with no Info.plist yet.
    QString makeToolBundle()
    {
        const QString bundle = sandbox().path("Tool.app");
        copyFixture("macho/exe-x86_64-macos10.13", "Tool.app/Contents/MacOS/Tool");
        return bundle;
    }
    // An unreadable file gives empty bytes, the same as an empty file, so callers compare with
    // content they know to be there.
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList m_log;
};

// The name is what follows the last slash: "/a/b/" gives an empty name, and "Demo" without a slash
// is returned whole.
TEST(ComponentIssue, FileNameIsTheLastField)
{
    const std::pair<QString, QString> cases[] = {
        {"/a/b/Demo.framework", "Demo.framework"}, {"/a/b/", ""}, {"Demo", "Demo"}, {"", ""}};
    for (const auto& [path, name] : cases)
        EXPECT_EQ(appComponentIssue(3, "m", "r", path, true).fileName(), name) << path.toStdString();

    appComponentChecker empty;
    EXPECT_FALSE(empty.hasProblems());
    // With no issues there is nothing that cannot be fixed, so the answer is true. One unfixable
    // issue, as added below, turns it to false for the whole list.
    EXPECT_TRUE(empty.problemsCanBefixed());
    EXPECT_TRUE(empty.fix());
    empty.problems.append(appComponentIssue(3, "a", "", "", true));
    EXPECT_TRUE(empty.problemsCanBefixed());
    empty.problems.append(appComponentIssue(-2, "b", "", "", false));
    EXPECT_FALSE(empty.problemsCanBefixed());
    // Issues of an earlier pass count.
    EXPECT_FALSE(empty.fix());
}

TEST_F(ComponentCheckers, SignatureProblemsAreNamedByTheirStatus)
{
    const QString unsignedTool = copyFixture("macho/exe-x86_64-macos10.13", "unsigned-tool");
    const QString adHoc = copyFixture("macho/exe-x86_64-macos10.13", "ad-hoc-tool");
    ASSERT_TRUE(codesign({"-f", "-s", "-", adHoc}).ok());

    // A framework whose sealed resource changed after signing.
    const QString framework = makeVersionedFramework(sandbox().scratch(), "Sealed");
    writeFile(framework + "/Versions/A/Resources/data.txt", "original\n");
    // Has to stand between the two writes: the signature seals the first content of data.txt, so
    // the second write breaks the seal while the executable itself stays as signed.
    const auto signedFramework = codesign({"-f", "-s", "-", framework});
    ASSERT_TRUE(signedFramework.ok()) << signedFramework;
    writeFile(framework + "/Versions/A/Resources/data.txt", "changed\n");

    // An ad hoc signature is enough to pass. The other three differ only in the message: each has
    // code -1 and counts as fixable, the missing file included.
    const std::pair<QString, QStringList> cases[] = {
        {unsignedTool, {"-1|Code sign: \"unsigned-tool\" is not code signed.||unsigned-tool|true"}},
        {adHoc, {}},
        {framework, {"-1|Code sign: \"Sealed.framework\" has been tampered with since it was signed.||Sealed.framework|true"}},
        {sandbox().path("missing"), {"-1|Code sign: failed to do anything!||missing|true"}},
    };
    for (const auto& [path, expected] : cases) {
        appCheckerExecutable checker;
        checker.component = kx::FileItem(path);
        checker.check();
        EXPECT_EQ(issueLines(checker), expected) << path.toStdString();
        // Holds for the ad hoc tool too, since such a signature carries no certificate to name.
        EXPECT_EQ(checker.signedBy, "");
        // A fix pass leaves the signature to the signing step.
        appCheckerExecutable fixer;
        fixer.component = kx::FileItem(path);
        EXPECT_TRUE(fixer.fix());
        // After a check that listed something, a fix of the same object fails.
        EXPECT_EQ(checker.fix(), expected.isEmpty());
    }
}

TEST_F(ComponentCheckers, SignedByNamesTheSigningCertificate)
{
    installIdentity();
    const QString tool = copyFixture("macho/exe-x86_64-macos10.13", "tool");
    const auto signedTool = codesign({"-f", "--timestamp=none", "-s", kDeveloperId, tool});
    ASSERT_TRUE(signedTool.ok()) << signedTool;

    appCheckerExecutable checker;
    checker.component = kx::FileItem(tool);
    checker.check();
    EXPECT_EQ(issueLines(checker), QStringList());
    EXPECT_EQ(checker.signedBy, kDeveloperId);

    // The comparison ignores letter case, so the upper-case form of the same identity adds no
    // issue. A different name adds one, as the next call shows.
    checker.signatureMatches(kDeveloperId.toUpper());
    EXPECT_FALSE(checker.hasProblems());
    checker.signatureMatches("Apple Development: Someone Else");
    EXPECT_EQ(issueLines(checker),
              QStringList({"-1|Signing identity \"" + kDeveloperId
                           + "\" doesn't match \"Apple Development: Someone Else\".|Resign the application|tool|true"}));
}

TEST_F(ComponentCheckers, BundleWithoutInfoPlist)
{
    const QString bundle = makeToolBundle();
    const QString plist = bundle + "/Contents/Info.plist";
    {
        BundleChecker checker;
        checker.component = kx::FileItem(bundle);
        checker.setPlist = true;
        checker.plist = kx::FileItem(plist);
        checker.check();
        EXPECT_EQ(checker.executableFile.nativePath(), bundle + "/Contents/MacOS/Tool");
        // Compares the first three issues and leaves whatever follows them open. The two lines
        // about keys have an empty file name, the first one names the bundle.
        EXPECT_EQ(issueLines(checker).mid(0, 3),
                  QStringList({"-2|No Info.plist file|Add a Info.plist file to the bundle|Tool.app|true",
                               "-2|Info.plist \"CFBundleExecutable\" doesn't match \"Tool\".|||false",
                               "-2|Info.plist \"CFBundleIdentifier\" is incorrect.|||false"}));
        // A check pass lists the missing file but must not create it. The fix below also needs it
        // absent, to show that it makes one from nothing.
        EXPECT_FALSE(QFileInfo::exists(plist));
    }
    {
        BundleChecker checker;
        checker.component = kx::FileItem(bundle);
        checker.setPlist = true;
        checker.plist = kx::FileItem(plist);
        EXPECT_TRUE(checker.fix());
        auto written = kx::ns::PropertyListFile::readDictionary(plist);
        ASSERT_TRUE(written);
        EXPECT_EQ((*written)->keys(), QStringList({"CFBundleExecutable", "CFBundleIdentifier"}));
        EXPECT_TRUE(read(plist).startsWith("<?xml"));
        // The identifier is made from a fixed prefix and the name of the executable, here "Tool".
        EXPECT_TRUE(read(plist).contains("<string>com.whoKnows.fixedBundle.Tool</string>"));
    }
    {
        // Nowhere to save the repairs.
        const QString other = sandbox().path("Other.app");
        copyFixture("macho/exe-x86_64-macos10.13", "Other.app/Contents/MacOS/Other");
        BundleChecker checker;
        checker.component = kx::FileItem(other);
        // `setPlist` stays false, so the checker has no file reference to write to. The fix then
        // fails with a single issue that is marked as not fixable.
        EXPECT_FALSE(checker.fix());
        EXPECT_EQ(issueLines(checker),
                  QStringList({"-2|Unable to save the \"Info.plist\" file as the file reference is nil|||false"}));
    }
}

TEST_F(ComponentCheckers, BundleInfoPlistRepairs)
{
    const QString bundle = makeToolBundle();
    const QString plist = bundle + "/Contents/Info.plist";
    // Uses a new checker each time, so issues of one pass cannot fail the next. Repairs that
    // succeed leave no issue behind, hence the empty list expected inside.
    auto fixPass = [&]() {
        BundleChecker checker;
        checker.component = kx::FileItem(bundle);
        checker.setPlist = true;
        checker.plist = kx::FileItem(plist);
        checker.executable = kx::FileItem(bundle + "/Contents/MacOS/Tool");
        const bool fixed = checker.fix();
        EXPECT_EQ(issueLines(checker), QStringList());
        return fixed;
    };

    // Letter case aside the executable matches; a correct file is not rewritten.
    writeInfoPlist(plist, "TOOL", "com.example.tool");
    // Comparing raw bytes also catches a rewrite that would keep the same keys and values.
    const QByteArray handWritten = read(plist);
    EXPECT_TRUE(fixPass());
    EXPECT_EQ(read(plist), handWritten);

    // A blank identifier is replaced; a binary file comes back as XML.
    auto info = kx::ns::Dictionary::makeMutable();
    info->setObject(kx::ns::String::make("Wrong"), "CFBundleExecutable");
    info->setObject(kx::ns::String::make("   "), "CFBundleIdentifier");
    // A key the repair has no interest in: it must survive, which shows that the dictionary is
    // amended and not built anew.
    info->setObject(kx::ns::String::make("kept"), "Other");
    ASSERT_TRUE(kx::ns::PropertyListFile::write(*info, plist, false, kx::ns::PropertyListFormat::Binary));
    // Makes sure the file really starts out binary; otherwise the XML found after the fix would
    // prove nothing.
    EXPECT_TRUE(read(plist).startsWith("bplist"));
    EXPECT_TRUE(fixPass());
    EXPECT_TRUE(read(plist).startsWith("<?xml"));
    auto written = kx::ns::PropertyListFile::readDictionary(plist);
    ASSERT_TRUE(written);
    // Gives an empty string when the key is absent or holds something other than a string, so
    // either case fails the comparisons below.
    auto text = [&](const QString& key) {
        const auto* value = kx::ns::objectCast<kx::ns::String>((*written)->borrowObjectForKey(key));
        return value ? value->value() : QString();
    };
    EXPECT_EQ(text("CFBundleExecutable"), "Tool");
    EXPECT_EQ(text("CFBundleIdentifier"), "com.whoKnows.fixedBundle.Tool");
    EXPECT_EQ(text("Other"), "kept");
}

TEST_F(ComponentCheckers, UnreadableInfoPlistAndMissingExecutable)
{
    const QString bundle = makeToolBundle();
    const QString plist = bundle + "/Contents/Info.plist";
    writeFile(plist, "this is no property list");
    for (const bool checkOnly : {true, false}) {
        BundleChecker checker;
        checker.component = kx::FileItem(bundle);
        checker.setPlist = true;
        checker.plist = kx::FileItem(plist);
        // Both arms of the conditional must have type void, so the result of `fix()` is cast away.
        checkOnly ? checker.check() : void(checker.fix());
        ASSERT_FALSE(checker.problems.isEmpty());
        EXPECT_EQ(checker.problems.first().message, "Failed to read Info.plist ");
        EXPECT_EQ(checker.problems.first().filePath, plist);
        EXPECT_EQ(checker.problems.first().canBeFIxed, false);
    }

    // A bundle that names no executable: nothing else is looked at.
    QFile::remove(bundle + "/Contents/MacOS/Tool");
    // Info.plist still holds the unreadable text, yet the missing executable comes first: the
    // executable is looked for before the property list is reported on.
    for (const bool checkOnly : {true, false}) {
        BundleChecker checker;
        checker.component = kx::FileItem(bundle);
        checker.setPlist = true;
        checker.plist = kx::FileItem(plist);
        checkOnly ? checker.check() : void(checker.fix());
        ASSERT_FALSE(checker.problems.isEmpty());
        EXPECT_EQ(issueLines(checker).first(), "-2|Unable to find the executable file|||false");
        if (!checkOnly) {
            // The fix stops at this issue, whereas a check may go on and list more.
            EXPECT_EQ(checker.problems.size(), 1);
        }
    }
}

} // namespace
} // namespace kxtest
