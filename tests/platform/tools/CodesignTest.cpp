/*
 * Runs the codesign tool on copied sample programs, bundles, disk images and scripts, then
 * compares its exit codes, messages and file changes with fixed expectations. Tests copy samples
 * into the sandbox, sign them through tool(), and read the result back with a display or verify
 * call. The first fixture covers signing and display; the one derived from it adds verification
 * after damage, re-signing, requirement checks and links that leave a bundle. Order matters in
 * most bundle tests: nested code is signed before the bundle that seals it, and the kit's keychain
 * is installed before an identity is named. The expected texts are matched literally in many
 * places, so a reworded message breaks tests here.
 */
#include "tests/platform/tools/ToolTest.h"

#include <QDateTime>
#include <QLocale>
#include <QtEndian>
#include <QRegularExpression>

namespace {

using kxtest::fixture;

const QString kCodesign = QStringLiteral("/usr/bin/codesign");
// Must equal the common name of the kit's leaf certificate, because it serves both as the argument
// of -s and as the first Authority line expected from display. The code in its parentheses is also
// expected as the TeamIdentifier and in the requirement texts further down.
const QString kDeveloperId = QStringLiteral("Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)");

class Codesign : public kxtest::ToolTest {
protected:
    // Returns the sandbox path even when the copy fails; the failure is recorded but the test goes
    // on. Each name should be new within a test: given a directory that already exists, cp puts
    // the bundle inside it, so a second "Sample.app" would end up as "Sample.app/Sample.app".
    QString copy(const QString& relative, const QString& name)
    {
        const QString path = sandbox().path(name);
        // cp does not create missing parents, and names such as "Case1/Sample.app" have one.
        QDir().mkpath(QFileInfo(path).path());
        const auto copied = kxtest::runProgram(QStringLiteral("cp"), {QStringLiteral("-a"), fixture(relative), path});
        EXPECT_TRUE(copied.ok()) << copied;
        return path;
    }

    // The sample bundle copied to "Case<index>/Sample.app" with its nested
    // code signed, and `linked` (a place beneath it) moved to
    // "Case<index>/Outside" and linked to from where it was. An empty `app`
    // when a step failed (the failure recorded).
    struct LinkingOut {
        // `place` is the directory of the whole case, holding both the bundle and the Outside
        // folder. `outside` is where the moved item now lies, which is also the target of the link
        // left behind.
        QString place, app, outside;
    };
    LinkingOut bundleLinkingOut(int index, const QString& linked)
    {
        // `app` starts empty and is filled in as the last step, so the early return below hands
        // back the failure mark without further work.
        LinkingOut made{sandbox().path(QStringLiteral("Case%1").arg(index)), {}, {}};
        const QString app = copy("bundle/Sample.app", QStringLiteral("Case%1/Sample.app").arg(index));
        // Signed while everything is still in its place. With unsigned nested code, signing the
        // application would stop at "code object is not signed at all", and the tests would never
        // reach the message about the link.
        const auto nested = tool(kCodesign, {"-f", "-s", "-", app + "/Contents/Frameworks/Demo.framework",
                                             app + "/Contents/PlugIns/Widget.appex", app + "/Contents/Helpers/sample-tool"});
        // For index 1 and "Contents/MacOS/Sample" the item goes to "Case1/Outside/Sample": the
        // last component of the name is kept, the folders above it are not.
        made.outside = made.place + "/Outside/" + QFileInfo(linked).fileName();
        QDir().mkpath(made.place + "/Outside");
        // The order of the three conditions is the order of the work. The rename has to free the
        // old name before a link can take it, and a failure in one step skips those after it.
        if (!nested.ok() || !QDir().rename(app + "/" + linked, made.outside) || !QFile::link(made.outside, app + "/" + linked)) {
            ADD_FAILURE() << "the bundle linking out of itself could not be made: " << nested;
            return made;
        }
        made.app = app;
        return made;
    }

    // The user's login keychain with the Developer ID identity and its issuers;
    // the kit's root is one of the system's anchors.
    void installIdentity()
    {
        installKitKeychain({"developer-id-application.pem", "developer-id-application.key", "developer-id-ca.pem", "root-ca.pem"});
    }

    // The tool's reports are read from standard error. Dropping empty parts removes the one after
    // the final newline, so the size of the list is the number of printed lines; blank lines
    // between others would go unnoticed.
    static QStringList lines(const kxtest::ProgramResult& result)
    {
        return result.errText().split('\n', Qt::SkipEmptyParts);
    }
};

// The x86_64 sample arrives unsigned, so -f prints no "replacing" line for it, while the other two
// already carry signatures. The bracketed identifier comes from the file name without its
// extension: "libFat.dylib" gives [libFat].
TEST_F(Codesign, SignsEveryItemOfOneCallWithTheVerboseLines)
{
    const QString plain = copy("macho/exe-x86_64-macos10.13", "plain");
    const QString linked = copy("macho/exe-arm64-macos11.0", "linked");
    const QString fat = copy("macho/dylib-universal", "libFat.dylib");
    const auto result = tool(kCodesign, {"-vvvv", "-f", "-s", "-", plain, linked, fat});
    ASSERT_TRUE(result.ok()) << result;
    EXPECT_EQ(lines(result), QStringList({
                                 plain + ": signed Mach-O thin (x86_64) [plain]",
                                 linked + ": replacing existing signature",
                                 linked + ": signed Mach-O thin (arm64) [linked]",
                                 fat + ": replacing existing signature",
                                 fat + ": signed Mach-O universal (x86_64 arm64) [libFat]",
                             }));
    // Signed now: without -f the same call refuses.
    const auto again = tool(kCodesign, {"-s", "-", plain});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_EQ(again.errText(), plain + ": is already signed\n");
}

TEST_F(Codesign, ContinueAndDryRunDecideWhatHappensToTheOtherItems)
{
    const QString first = copy("macho/exe-x86_64-macos10.13", "first");
    const QString second = copy("macho/exe-x86_64-macos10.13", "second");
    const QString missing = sandbox().path("missing");
    // Also serves as the reference for `first`, since both are copies of the same sample. The dry
    // run is checked against it, and so are the two later calls on `second`.
    const QByteArray before = readFile(second);

    const auto dry = tool(kCodesign, {"--dryrun", "-v", "-s", "-", first});
    ASSERT_TRUE(dry.ok()) << dry;
    // A dry run prints the same line as a real signing; the unchanged bytes are what tell the two
    // apart.
    EXPECT_EQ(dry.errText(), first + ": signed Mach-O thin (x86_64) [first]\n");
    EXPECT_EQ(readFile(first), before);

    // A failure ends the call with its message last. Items are signed several
    // at once, so one already under way when it failed is signed whole; none
    // is left half-written.
    const auto stops = tool(kCodesign, {"-f", "-s", "-", missing, second});
    EXPECT_EQ(stops.exitCode, 1);
    EXPECT_EQ(stops.errText(), missing + ": No such file or directory\n");
    if (readFile(second) != before) {
        EXPECT_TRUE(tool(kCodesign, {"--verify", second}).ok());
    }

    // The exit code stays 1 because one item failed, although the call went on to the next. -f is
    // needed since the call before may already have signed `second`, which would otherwise be
    // refused as already signed.
    const auto goesOn = tool(kCodesign, {"-f", "--continue", "-s", "-", missing, second});
    EXPECT_EQ(goesOn.exitCode, 1);
    EXPECT_NE(readFile(second), before);
}

TEST_F(Codesign, DisplayPrintsTheLinesOfEachVerbosity)
{
    const QString path = copy("macho/exe-x86_64-macos10.13", "hello");
    ASSERT_TRUE(tool(kCodesign, {"-s", "-", "-i", "com.example.hello", path}).ok());

    const auto bare = tool(kCodesign, {"-d", path});
    ASSERT_TRUE(bare.ok()) << bare;
    EXPECT_EQ(bare.errText(), "Executable=" + path + "\n");
    EXPECT_TRUE(bare.out.isEmpty());

    const auto full = tool(kCodesign, {"-d", "-vvv", "--strict", path});
    ASSERT_TRUE(full.ok()) << full;
    const QStringList shown = lines(full);
    // Fatal on purpose: the checks below index up to shown[13], which would run past the end of a
    // shorter list.
    ASSERT_EQ(shown.size(), 14) << full.errText().toStdString();
    EXPECT_EQ(shown[0], "Executable=" + path);
    EXPECT_EQ(shown[1], "Identifier=com.example.hello");
    EXPECT_EQ(shown[2], "Format=Mach-O thin (x86_64)");
    // The number after the plus sign counts the special slots up to the highest one in use. Here
    // that is 2, the slot of the requirements; slot 1, for Info.plist, is counted although nothing
    // is bound to it.
    EXPECT_TRUE(QRegularExpression("^CodeDirectory v=20400 size=\\d+ flags=0x2\\(adhoc\\) hashes=\\d+\\+2 location=embedded$")
                    .match(shown[3]).hasMatch()) << shown[3].toStdString();
    EXPECT_EQ(shown[4], "Hash type=sha256 size=32");
    EXPECT_TRUE(shown[5].startsWith("CandidateCDHash sha256="));
    EXPECT_TRUE(shown[6].startsWith("CandidateCDHashFull sha256="));
    EXPECT_EQ(shown[7], "Hash choices=sha256");
    EXPECT_EQ(shown[8], "CDHash=" + shown[5].mid(QStringLiteral("CandidateCDHash sha256=").size()));
    EXPECT_EQ(shown[9], "Signature=adhoc");
    EXPECT_EQ(shown[10], "Info.plist=not bound");
    EXPECT_EQ(shown[11], "TeamIdentifier=not set");
    EXPECT_EQ(shown[12], "Sealed Resources=none");
    // An empty requirement set is still a blob of three 32-bit words, its magic, length and count,
    // hence 12 bytes. That differs from having no blob, which display words as "Internal
    // requirements=none".
    EXPECT_EQ(shown[13], "Internal requirements count=0 size=12");

    // The leading "# " marks a requirement derived from the signature because none was stored. A
    // text stored with -r is shown without it, as the test of requirement texts expects. For an
    // ad-hoc signature the derived one pins the cdhash.
    const auto requirement = tool(kCodesign, {"-d", "-r-", path});
    EXPECT_TRUE(requirement.outText().startsWith("# designated => cdhash H\"")) << requirement;
}

TEST_F(Codesign, DisplayTellsUnsignedCodeApartAndNeverVerifies)
{
    const QString unsignedTool = copy("macho/exe-x86_64-macos10.13", "plain");
    const auto notSigned = tool(kCodesign, {"-dvvv", unsignedTool});
    EXPECT_EQ(notSigned.exitCode, 1);
    EXPECT_EQ(notSigned.errText(), unsignedTool + ": code object is not signed at all\n");

    // ld64.lld's own signature: no requirements blob, linker-signed flags.
    const QString linked = copy("macho/exe-arm64-macos11.0", "linked");
    const auto lld = tool(kCodesign, {"-dvv", linked});
    ASSERT_TRUE(lld.ok()) << lld;
    EXPECT_TRUE(lld.errText().contains("flags=0x20002(adhoc,linker-signed) hashes=")) << lld;
    EXPECT_TRUE(lld.errText().contains("Internal requirements=none\n"));

    // Changed after signing: display still shows it and succeeds.
    ASSERT_TRUE(tool(kCodesign, {"-f", "-s", "-", linked}).ok());
    QFile file(linked);
    // ReadWrite keeps the existing contents, where WriteOnly would truncate the file. Only the
    // four bytes at the offset are replaced and the length stays the same.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(0x900);
    file.write("XXXX");
    file.close();
    EXPECT_TRUE(tool(kCodesign, {"-d", "-vvv", "--strict", linked}).ok());
}

TEST_F(Codesign, IdentitySignatureShowsAuthoritiesAndTheRightTime)
{
    installIdentity();
    sandbox().setEnv("KX_TIMESTAMP_AUTHORITY", fixture("certs").toUtf8());
    const QString stamped = copy("macho/exe-arm64-macos11.0", "stamped");
    const QString plain = copy("macho/exe-arm64-macos11.0", "plain");
    // Display gives whole seconds, while the clock here has milliseconds. A signature made at
    // 10:00:05.700 is shown as 10:00:05, earlier than an unadjusted `before`; the second taken off
    // here, and the one added to `after`, absorb that rounding.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    // The arm64 sample comes with the linker's signature, so -f is used to replace it. --timestamp
    // relies on the authority set in the environment above.
    ASSERT_TRUE(tool(kCodesign, {"-f", "-s", kDeveloperId, "-o", "runtime", "--timestamp", stamped}).ok());
    ASSERT_TRUE(tool(kCodesign, {"-f", "-s", kDeveloperId, "--timestamp=none", plain}).ok());
    const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);

    const auto shown = tool(kCodesign, {"-dvv", stamped});
    ASSERT_TRUE(shown.ok()) << shown;
    EXPECT_TRUE(shown.errText().contains("flags=0x10000(runtime)"));
    // One string across three lines, so it checks the order as well as the names: leaf first, then
    // its issuer, then the root.
    EXPECT_TRUE(shown.errText().contains("Authority=" + kDeveloperId + "\nAuthority=Developer ID Certification Authority\n"
                                         "Authority=Kestrix Test Root CA\n")) << shown;
    EXPECT_TRUE(shown.errText().contains("TeamIdentifier=A1B2C3D4E5\nRuntime Version=11.0.0\n")) << shown;
    const QRegularExpressionMatch stamp = QRegularExpression("\nTimestamp=(.*)\n").match(shown.errText());
    ASSERT_TRUE(stamp.hasMatch()) << shown;
    // The printed text names no time zone, so it is parsed as local time and then converted. The
    // comparison therefore depends on the tool and the test running in the same zone. The locale
    // is fixed because month names and AM/PM vary with it.
    const QDateTime moment = QLocale(QLocale::English, QLocale::UnitedStates)
                                 .toDateTime(stamp.captured(1), QStringLiteral("MMM d, yyyy 'at' h:mm:ss AP")).toUTC();
    EXPECT_LE(before, moment);
    EXPECT_GE(after, moment);

    const auto plainShown = tool(kCodesign, {"-dvv", plain});
    // Without an authority's time stamp the time is the signer's own claim and is shown under
    // another label. The check that "Timestamp=" is absent keeps the two from being confused.
    EXPECT_TRUE(plainShown.errText().contains("\nSigned Time=")) << plainShown;
    EXPECT_FALSE(plainShown.errText().contains("Timestamp="));

    // By SHA-1, and an identity that is not there.
    const auto fingerprint = kxtest::runProgram(QStringLiteral("openssl"),
        {"x509", "-noout", "-fingerprint", "-sha1", "-in", fixture("certs/developer-id-application.pem")});
    // openssl prints a label, "=", then pairs split by colons, such as "Fingerprint=AB:CD". Taking
    // the part after "=", dropping colons and the newline and lowering the case gives "abcd"; a
    // full SHA-1 has 40 digits, which the next line checks before it is used as an identity.
    const QString sha1 = fingerprint.outText().section('=', 1).remove(':').trimmed().toLower();
    ASSERT_EQ(sha1.size(), 40) << fingerprint;
    EXPECT_TRUE(tool(kCodesign, {"-f", "-s", sha1, plain}).ok());
    // `plain` is signed by now and -f is not given, yet the expected message is about the
    // identity: looking it up comes before the item's own state is considered.
    const auto nobody = tool(kCodesign, {"-s", "Nobody", plain});
    EXPECT_EQ(nobody.exitCode, 1);
    EXPECT_EQ(nobody.errText(), "Nobody: no identity found\n");
}

TEST_F(Codesign, OptionsReachTheSignatureInEitherSpelling)
{
    const QString entitlements = writeFile("app.entitlements",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        "\t<key>com.apple.security.cs.allow-jit</key>\n\t<true/>\n</dict>\n</plist>\n");
    const QString a = copy("macho/exe-x86_64-macos10.13", "alpha");
    const QString b = copy("macho/exe-x86_64-macos10.13", "beta");
    // The prefix is joined to the file name as it stands, so its final dot matters: "com.example."
    // and "alpha" give com.example.alpha. The flags add up: 0x10000 for runtime, 0x2000 for
    // library validation and 0x2 for ad-hoc make the 0x12002 expected below.
    ASSERT_TRUE(tool(kCodesign, {"-s", "-", "--prefix=com.example.", "-o", "runtime,library", "--runtime-version", "11.3",
                                 "--entitlements", entitlements, a}).ok());
    ASSERT_TRUE(tool(kCodesign, {"--sign=-", "--prefix", "org.sample.", "--options=runtime", "--entitlements=" + entitlements, b}).ok());
    // With ":-" the entitlements go to standard output while the description stays on standard
    // error, which is why the checks below read from both.
    const auto shownA = tool(kCodesign, {"-dvvv", "--entitlements", ":-", a});
    EXPECT_TRUE(shownA.errText().contains("Identifier=com.example.alpha\n")) << shownA;
    EXPECT_TRUE(shownA.errText().contains("flags=0x12002(adhoc,library-validation,runtime) hashes=")) << shownA;
    EXPECT_TRUE(shownA.errText().contains("Runtime Version=11.3.0\n"));
    EXPECT_TRUE(shownA.outText().contains("com.apple.security.cs.allow-jit"));
    const auto shownB = tool(kCodesign, {"-dvvv", b});
    EXPECT_TRUE(shownB.errText().contains("Identifier=org.sample.beta\n")) << shownB;
    EXPECT_TRUE(shownB.errText().contains("\nRuntime Version="));
    // Entitlements raise the count of special slots from 2 to 7: they are stored as XML in slot 5
    // and in DER form in slot 7, and the slots between are counted too.
    EXPECT_TRUE(QRegularExpression("hashes=\\d+\\+7 ").match(shownB.errText()).hasMatch()) << shownB;

    // Usage errors exit with 2, apart from the 1 of an item that could not be signed. An option
    // that is not known counts as one even when a valid path follows.
    EXPECT_EQ(tool(kCodesign, {}).exitCode, 2);
    EXPECT_EQ(tool(kCodesign, {"--bogus", a}).exitCode, 2);
    EXPECT_TRUE(tool(kCodesign, {"-s", "-"}).errText().startsWith("Usage: codesign -s identity"));
}

TEST_F(Codesign, BundlesAndDiskImagesSignInsideOutAndDisplay)
{
    const QString app = copy("bundle/Sample.app", "Sample.app");
    // Items may share a call as long as nested code is listed before its container: the
    // application is last because its seal covers the three before it.
    const auto signedAll = tool(kCodesign, {"-vvvv", "-f", "-s", "-", app + "/Contents/Frameworks/Demo.framework",
                                            app + "/Contents/PlugIns/Widget.appex", app + "/Contents/Helpers/sample-tool", app});
    ASSERT_TRUE(signedAll.ok()) << signedAll;
    EXPECT_TRUE(signedAll.errText().endsWith(app + ": signed app bundle with Mach-O universal (x86_64 arm64) [com.example.sample]\n"))
        << signedAll;
    const auto shown = tool(kCodesign, {"-dvvv", app});
    ASSERT_TRUE(shown.ok()) << shown;
    EXPECT_TRUE(shown.errText().startsWith("Executable=" + app + "/Contents/MacOS/Sample\n"));
    EXPECT_TRUE(shown.errText().contains("Format=app bundle with Mach-O universal (x86_64 arm64)\n"));
    EXPECT_TRUE(QRegularExpression("\nSealed Resources version=2 rules=13 files=\\d+\n").match(shown.errText()).hasMatch()) << shown;
    EXPECT_TRUE(QRegularExpression("\nInfo.plist entries=\\d+\n").match(shown.errText()).hasMatch());

    // A fresh copy is needed, as the nested code of the first is signed now. Here the application
    // alone is signed, so the call fails and names the framework as the subcomponent at fault.
    const QString reversed = copy("bundle/Sample.app", "Reversed.app");
    const auto outerFirst = tool(kCodesign, {"-f", "-s", "-", reversed});
    EXPECT_EQ(outerFirst.exitCode, 1);
    EXPECT_EQ(outerFirst.errText(), reversed + ": code object is not signed at all\nIn subcomponent: " + reversed
                                        + "/Contents/Frameworks/Demo.framework\n");

    const QString image = copy("dmg/Plain.dmg", "Plain.dmg");
    ASSERT_TRUE(tool(kCodesign, {"--force", "--sign", "-", image}).ok());
    const auto imageShown = tool(kCodesign, {"-vvvv", "-d", image});
    ASSERT_TRUE(imageShown.ok()) << imageShown;
    EXPECT_TRUE(imageShown.errText().contains("Identifier=Plain\nFormat=disk image\n")) << imageShown;
}

// A bundle whose main executable, MacOS folder or Contents folder is a link
// leading out of it: signing refuses it naming the executable, and neither
// the file the link leads to nor the bundle gets a byte written.
TEST_F(Codesign, ABundleWhoseMainPlacesLinkOutIsNotWrittenThrough)
{
    struct Case {
        const char* name;
        QString linked; // beneath the bundle, moved out and linked to
    };
    const QList<Case> cases = {
        {"the main executable", "Contents/MacOS/Sample"},
        {"the MacOS folder", "Contents/MacOS"},
        {"the Contents folder", "Contents"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counting up before use gives each case a directory of its own, Case1 to Case3, so a
        // moved folder from one case cannot meet the next.
        const LinkingOut made = bundleLinkingOut(++index, c.linked);
        ASSERT_FALSE(made.app.isEmpty());
        const QString place = made.place, app = made.app;
        // Every file of the case, the bundle's and the outside one's, by content.
        const auto before = kxtest::runProgram("sh", {"-c", "cd \"$1\" && find . -type f -exec sha256sum {} + | sort", "-", place});
        // Guards the comparison below: if the shell command had failed, both listings would be
        // empty and equal. find does not follow links, so a moved file is listed once, under
        // Outside/. The lone "-" in the command fills $0, which makes `place` the $1.
        ASSERT_TRUE(before.outText().contains("Outside/")) << before;

        const auto result = tool(kCodesign, {"-f", "-s", "-", app});
        EXPECT_EQ(result.exitCode, 1) << result;
        // All three cases expect the executable's path in the message, even where the link is a
        // folder above it.
        EXPECT_TRUE(result.errText().startsWith(app + ": " + app + "/Contents/MacOS/Sample leads out of the bundle (")) << result;
        EXPECT_EQ(kxtest::runProgram("sh", {"-c", "cd \"$1\" && find . -type f -exec sha256sum {} + | sort", "-", place}).outText(),
                  before.outText());
    }
}

} // namespace

namespace {

// A separate class gives these tests a suite name of their own, so they can be selected by filter,
// while the helpers stay shared.
class CodesignVerify : public Codesign {};

// What we sign, the validator accepts; what changes afterwards, it refuses.
TEST_F(CodesignVerify, SignedCodeValidatesUntilItChanges)
{
    installIdentity();
    sandbox().setEnv("KX_TIMESTAMP_AUTHORITY", fixture("certs").toUtf8());
    const QString app = copy("bundle/Sample.app", "Sample.app");
    const QString tool1 = copy("macho/exe-universal", "hello");
    const QString image = copy("dmg/Plain.dmg", "Plain.dmg");
    const QString script = writeFile("run.sh", "#!/bin/sh\necho hi\n");
    // The first four entries must keep their order, since the application seals the three before
    // it. The loose program and the image do not depend on the others.
    const QStringList inOrder = {app + "/Contents/Frameworks/Demo.framework", app + "/Contents/PlugIns/Widget.appex",
                                 app + "/Contents/Helpers/sample-tool", app, tool1, image};
    const auto signedAll = tool(kCodesign, QStringList{"-vvvv", "-f", "-s", kDeveloperId, "-o", "runtime", "--timestamp"} + inOrder);
    ASSERT_TRUE(signedAll.ok()) << signedAll;
    // An ad-hoc signature of a loose file fits in its attributes (the identity case: below).
    ASSERT_TRUE(tool(kCodesign, {"-s", "-", script}).ok());

    for (const QString& path : inOrder + QStringList{script}) {
        const auto verified = tool(kCodesign, {"--verify", "--deep", "--strict", "-vv", path});
        EXPECT_TRUE(verified.ok()) << verified;
        EXPECT_TRUE(verified.errText().contains(path + ": valid on disk\n" + path + ": satisfies its Designated Requirement\n"))
            << verified;
    }
    // Given alone, -v selects verification instead of raising the verbosity, so success prints
    // nothing. Together with --verify the same option produces the report lines.
    EXPECT_EQ(tool(kCodesign, {"-v", tool1}).errText(), "");

    // A sealed resource, a code page, the image's data.
    writeFile("Sample.app/Contents/Resources/en.lproj/Localizable.strings", "\"Hello\" = \"Changed\";\n");
    const auto resource = tool(kCodesign, {"--verify", "-v", app});
    EXPECT_EQ(resource.exitCode, 1);
    EXPECT_TRUE(resource.errText().startsWith(app + ": a sealed resource is missing or invalid\n")) << resource;
    for (const QString& path : {tool1, image}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The offset must lie within signed bytes of both files, and what is there must differ
        // from the text written. Replacing either sample calls for checking this again.
        file.seek(0x1100);
        file.write("XYZ");
        file.close();
        const auto broken = tool(kCodesign, {"--verify", "-v", path});
        EXPECT_EQ(broken.exitCode, 1) << broken;
        EXPECT_TRUE(broken.errText().contains("invalid signature (code or signature have been modified)")) << broken;
    }
}

// A launcher script beside the main executable, signed with a Developer ID
// identity: its signature (with the certificate chain) is far larger than the
// attributes a Linux file may carry, and still signs, seals and verifies.
TEST_F(CodesignVerify, ScriptInTheBundleSignsWithACertificateChain)
{
    installIdentity();
    sandbox().setEnv("KX_TIMESTAMP_AUTHORITY", fixture("certs").toUtf8());
    const QString app = copy("bundle/Sample.app", "Sample.app");
    const QString script = writeFile("Sample.app/Contents/MacOS/launch.sh", "#!/bin/sh\nexec \"$(dirname \"$0\")/Sample\"\n");
    ASSERT_TRUE(QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
    // The script counts as nested code here and is signed before the application, whose seal then
    // covers the signed script.
    const QStringList inOrder = {app + "/Contents/Frameworks/Demo.framework", app + "/Contents/PlugIns/Widget.appex",
                                 app + "/Contents/Helpers/sample-tool", script, app};
    const auto signedAll = tool(kCodesign, QStringList{"-f", "-s", kDeveloperId, "-o", "runtime", "--timestamp"} + inOrder);
    ASSERT_TRUE(signedAll.ok()) << signedAll;
    // Hidden entries are included so that a file left beside the script to hold its signature
    // would show up. Sorting by name is case-sensitive, which puts "Sample" before "launch.sh".
    EXPECT_EQ(QDir(app + "/Contents/MacOS").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
              QStringList({"Sample", "launch.sh"}));

    for (const QString& path : {script, app}) {
        const auto verified = tool(kCodesign, {"--verify", "--deep", "--strict", "-vv", path});
        EXPECT_TRUE(verified.ok()) << verified;
    }
    const auto shown = tool(kCodesign, {"-dvvv", script});
    EXPECT_TRUE(shown.errText().contains("Authority=" + kDeveloperId + "\n")) << shown;

    // One flipped byte in the script.
    QByteArray bytes = readFile(script);
    // Index 12 is the second "e" of "exec": ten bytes of "#!/bin/sh" and its newline come first,
    // then "e" and "x". Flipping 0x20 turns it into "E", so the length stays the same and writing
    // in place leaves the file's attributes alone.
    bytes[12] = char(bytes[12] ^ 0x20);
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.write(bytes);
    file.close();
    for (const QString& path : {script, app}) {
        const auto broken = tool(kCodesign, {"--verify", "--deep", "--strict", "-vv", path});
        EXPECT_NE(broken.exitCode, 0) << broken;
    }
}

TEST_F(CodesignVerify, NestedCodeSignedAfterItsContainerFails)
{
    const QString app = copy("bundle/Sample.app", "Sample.app");
    const QString framework = app + "/Contents/Frameworks/Demo.framework";
    ASSERT_TRUE(tool(kCodesign, {"-f", "-s", "-", framework, app + "/Contents/PlugIns/Widget.appex",
                                 app + "/Contents/Helpers/sample-tool", app}).ok());
    ASSERT_TRUE(tool(kCodesign, {"-v", app}).ok());
    // Re-signing the framework afterwards (here with another identifier) changes what the app sealed.
    ASSERT_TRUE(tool(kCodesign, {"-f", "-s", "-", "-i", "com.example.demo.again", framework}).ok());
    // An ad-hoc signature's designated requirement names its cdhash, and the identifier is part of
    // what that hash covers. The framework is valid by itself after the second signing, but no
    // longer the code the application sealed.
    const auto stale = tool(kCodesign, {"--verify", "--deep", "--strict", "-vvvv", app});
    EXPECT_EQ(stale.exitCode, 1);
    EXPECT_TRUE(stale.errText().contains("In subcomponent: " + framework)) << stale;
}

// The seal records each nested item's designated requirement, and verifying
// the bundle evaluates it: code that fails its requirement alone fails inside
// its bundle as nested code that is modified or invalid, with or without
// --deep. Each case signs one item of the sample with a requirement of its
// own (-r), the rest with the requirement the identity gives.
TEST_F(CodesignVerify, NestedCodeMustSatisfyTheRequirementItsSealRecords)
{
    installIdentity();
    // `met` selects which set of expectations applies. The unmet requirements are well-formed and
    // merely false for this identity, so signing succeeds and the difference appears at
    // verification.
    const struct {
        const char* name;
        const char* nested;        // relative to the application
        const char* requirement;   // nullptr: the one the identity gives
        bool met;
    } cases[] = {
        {"a helper with the identity's requirement", "Contents/Helpers/sample-tool", nullptr, true},
        {"a helper whose requirement holds", "Contents/Helpers/sample-tool",
         "designated => anchor apple generic and certificate leaf[subject.OU] = A1B2C3D4E5", true},
        {"a helper that requires another identifier", "Contents/Helpers/sample-tool",
         "designated => identifier \"com.example.other\" and anchor apple generic", false},
        {"a framework that requires another team", "Contents/Frameworks/Demo.framework",
         "designated => anchor apple generic and certificate leaf[subject.OU] = Z9Y8X7W6V5", false},
        {"a plug-in that requires a certificate field its leaf lacks", "Contents/PlugIns/Widget.appex",
         "designated => anchor apple generic and certificate leaf[field.1.2.840.113635.100.6.1.9] /* exists */", false},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString app = copy("bundle/Sample.app", QStringLiteral("case%1/Sample.app").arg(index++));
        const QString nested = app + "/" + c.nested;
        // Each name becomes a QString so that the comparison with c.nested below is by content;
        // two char pointers would be compared by address.
        for (const QString item : {"Contents/Frameworks/Demo.framework", "Contents/PlugIns/Widget.appex", "Contents/Helpers/sample-tool"}) {
            QStringList arguments{"-f", "-s", kDeveloperId, "--timestamp=none"};
            if (c.requirement && item == c.nested)
                arguments << QStringLiteral("-r=") + c.requirement;
            // The path is appended last, after the optional requirement. `arguments` is rebuilt
            // for each item, so one item's requirement does not carry over to the next.
            const auto signedItem = tool(kCodesign, arguments << app + "/" + item);
            ASSERT_TRUE(signedItem.ok()) << signedItem;
        }
        const auto signedApp = tool(kCodesign, {"-f", "-s", kDeveloperId, "--timestamp=none", app});
        ASSERT_TRUE(signedApp.ok()) << signedApp;

        const auto alone = tool(kCodesign, {"--verify", "--strict", "-v", nested});
        const auto deep = tool(kCodesign, {"--verify", "--deep", "--strict", "-v", app});
        const auto shallow = tool(kCodesign, {"--verify", "--strict", "-v", app});
        if (c.met) {
            EXPECT_EQ(alone.exitCode, 0) << alone;
            EXPECT_EQ(deep.exitCode, 0) << deep;
            EXPECT_EQ(deep.errText(), app + ": valid on disk\n" + app + ": satisfies its Designated Requirement\n");
            EXPECT_EQ(shallow.exitCode, 0) << shallow;
            continue;
        }
        // Exit code 3 means the signature is intact but a requirement is not met. Seen from the
        // containing bundle the same item counts as broken nested code, and the code becomes 1.
        EXPECT_EQ(alone.exitCode, 3) << alone;
        EXPECT_EQ(alone.errText(), nested + ": valid on disk\n" + nested + ": does not satisfy its designated Requirement\n");
        const QString failure = app + ": nested code is modified or invalid\nIn subcomponent: " + nested + "\n";
        EXPECT_EQ(deep.exitCode, 1) << deep;
        EXPECT_EQ(deep.errText(), failure);
        EXPECT_EQ(shallow.exitCode, 1) << shallow;
        EXPECT_EQ(shallow.errText(), failure);
    }
}

// A universal file whose fat header or slices are damaged is a malformed
// object: display and verification name it so, the same for the same file,
// alone or as a bundle's main executable. The file is made by the lipo
// stand-in from two linked slices and signed before it is damaged.
TEST_F(CodesignVerify, DamagedUniversalFilesAreMalformedObjectsForDisplayAndVerify)
{
    const QString whole = sandbox().path("whole");
    const auto made = tool("/usr/bin/lipo", {"-create", fixture("macho/exe-x86_64-macos10.13"), fixture("macho/exe-arm64-macos11.0"),
                                             "-output", whole});
    ASSERT_TRUE(made.ok()) << made;
    ASSERT_TRUE(tool(kCodesign, {"-s", "-", whole}).ok());
    ASSERT_TRUE(tool(kCodesign, {"--verify", whole}).ok());
    const QByteArray fat = readFile(whole);
    // Fat headers are big-endian whatever the slices inside are. The header takes 8 bytes, magic
    // and count, and each entry 20, with the slice's offset 8 bytes into it; the second entry's
    // offset is therefore at 8 + 20 + 8 = 36.
    const auto word = [&fat](int at) { return qFromBigEndian<quint32>(fat.constData() + at); };
    ASSERT_EQ(word(0), 0xCAFEBABEu);
    ASSERT_EQ(word(4), 2u);
    const quint32 secondOffset = word(8 + 20 + 8);
    // Works on a copy, so each damaged variant differs from the signed file in one word and the
    // variants do not build on each other.
    const auto withWord = [&fat](int at, quint32 value) {
        QByteArray bytes = fat;
        qToBigEndian(value, bytes.data() + at);
        return bytes;
    };

    // The second cut leaves 38 bytes, ending in the middle of the offset field at 36 to 39.
    // Setting that field to the file's size makes the slice begin where the file ends. A count of
    // 40 claims a table reaching to byte 8 + 40 * 20 = 808, although entries for two slices were
    // written.
    const struct {
        const char* name;
        QByteArray bytes;
    } damaged[] = {
        {"cut inside its second slice", fat.left(qsizetype(secondOffset) + 4096)},
        {"cut inside its second fat entry", fat.left(8 + 20 + 10)},
        {"an entry placing its slice past the end", withWord(8 + 20 + 8, quint32(fat.size()))},
        {"an entry placing its slice on the fat header", withWord(8 + 8, 0)},
        {"a count of 40 slices", withWord(4, 40)},
    };
    const QString malformed = ": object file format unrecognized, invalid, or unsuitable\n";
    int index = 0;
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.name);
        const QString file = writeFile(QStringLiteral("file%1").arg(index), c.bytes);
        // The bundle is copied before its executable is overwritten. `index` is raised in the
        // statement after this one, so the loose file and the bundle of one case share a number.
        const QString app = copy("bundle/Sample.app", QStringLiteral("app%1/Sample.app").arg(index));
        writeFile(QStringLiteral("app%1/Sample.app/Contents/MacOS/Sample").arg(index++), c.bytes);
        for (const QString& path : {file, app}) {
            for (const QStringList& call : {QStringList{"-dv"}, QStringList{"--verify", "-v"}, QStringList{"--verify", "--deep", "--strict"}}) {
                const auto result = tool(kCodesign, call + QStringList{path});
                EXPECT_EQ(result.exitCode, 1) << call.join(' ').toStdString() << " " << result;
                // For the bundle the message names the application's path, not the executable
                // inside it that is damaged.
                EXPECT_EQ(result.errText(), path + malformed) << call.join(' ').toStdString();
            }
        }
    }
}

// -r stores requirement text in the signature; -R checks one, as text after
// "=" or from a file.
TEST_F(CodesignVerify, RequirementTextsAreStoredAndChecked)
{
    const QString a = copy("macho/exe-x86_64-macos10.13", "alpha");
    ASSERT_TRUE(tool(kCodesign, {"-s", "-", "-r=designated => identifier alpha or identifier \"com.example.alpha\"", a}).ok());
    const auto shown = tool(kCodesign, {"-d", "-r-", a});
    ASSERT_TRUE(shown.ok()) << shown;
    // The output is not the input echoed back: the bare word alpha returns in quotes, because the
    // text is written out anew from the stored requirement.
    EXPECT_EQ(shown.outText(), "designated => identifier \"alpha\" or identifier \"com.example.alpha\"\n");
    const auto designated = tool(kCodesign, {"--verify", "-v", a});
    EXPECT_TRUE(designated.ok()) << designated;
    EXPECT_TRUE(designated.errText().contains(a + ": satisfies its Designated Requirement\n"));

    const auto met = tool(kCodesign, {"--verify", "-v", "-R=identifier alpha and ! identifier beta", a});
    EXPECT_TRUE(met.ok()) << met;
    // Compared whole, so it also checks that the line about the designated requirement is absent
    // when an explicit one is given.
    EXPECT_EQ(met.errText(), a + ": valid on disk\n" + a + ": explicit requirement satisfied\n");
    const QString file = writeFile("req.txt", "identifier beta\n");
    // Three ways to give the same requirement: joined to the option, from a file, and as the long
    // option's own argument. In the last, the leading "=" marks text; without it the argument is a
    // file name, as in the second.
    for (const QStringList& option : {QStringList{"-R=identifier beta"}, QStringList{"-R", file}, QStringList{"--test-requirement", "=identifier beta"}}) {
        const auto unmet = tool(kCodesign, QStringList{"--verify"} + option + QStringList{a});
        EXPECT_EQ(unmet.exitCode, 3) << unmet;
        EXPECT_EQ(unmet.errText(), a + ": code failed to satisfy specified code requirement(s)\n");
    }
    // "identifier" has 10 characters, so the missing operand is reported at offset 10, the end of
    // the text. A requirement that cannot be parsed is a usage error, 2, unlike the 3 of one that
    // is not met.
    const auto broken = tool(kCodesign, {"--verify", "-R=identifier", a});
    EXPECT_EQ(broken.exitCode, 2);
    EXPECT_EQ(broken.errText(), "error: invalid requirement: expected an identifier at offset 10, found the end\n");
    EXPECT_EQ(tool(kCodesign, {"-f", "-s", "-", "-r=always or", a}).exitCode, 2);
}

} // namespace

namespace {

// A strict check refuses a bundle whose links lead out of it, Contents/Resources
// itself or a link within it, with the system's words, and names each such
// link and where it leads on the lines after them.
TEST_F(CodesignVerify, ALinkLeavingTheBundleIsNamed)
{
    struct Case {
        const char* name;
        QString linked; // beneath the bundle, moved out and linked to
    };
    const QList<Case> cases = {
        {"the Resources folder", "Contents/Resources"},
        {"a file in it", "Contents/Resources/Sample.icns"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LinkingOut made = bundleLinkingOut(++index, c.linked);
        ASSERT_FALSE(made.app.isEmpty());
        const QString app = made.app, target = made.outside;
        // Unlike a link in place of the main executable or the folders above it, a link at or
        // within Resources does not stop signing. It is the strict verification below that refuses
        // the bundle.
        const auto signedApp = tool(kCodesign, {"-f", "-s", "-", app});
        ASSERT_TRUE(signedApp.ok()) << signedApp;

        const auto verified = tool(kCodesign, {"--verify", "--deep", "--strict", app});
        EXPECT_EQ(verified.exitCode, 1) << verified;
        // The left side of the arrow is the link's place inside the bundle, the right side the
        // target the helper gave it. Comparing the whole text also proves that no other link is
        // reported.
        EXPECT_EQ(verified.errText(), app + ": invalid or unsupported symbolic link\nsymbolic link leaves the bundle: " + app
                                          + "/" + c.linked + " -> " + target + "\n");
    }
}

} // namespace
