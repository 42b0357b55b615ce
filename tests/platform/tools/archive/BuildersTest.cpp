/*
 * Runs two command-line disk image builders on a sample application inside a sandbox and checks
 * their exit codes, their exact messages and the images they leave. SetUp makes the application
 * and copies the builders' bundles into the sandbox's Applications folder, so the helpers can look
 * a tool up by bundle identifier and then run it. Templates and configurations are written as
 * property lists through Python. Finished images are read back by UdifImage and also by dmg2img,
 * bsdtar and 7zz, so a mistake shared by our own writer and reader would still show.
 */
#include "platform/system/Workspace.h"
#include "platform/tools/archive/Udif.h"

#include "tests/platform/tools/ToolTest.h"

#include <QRegularExpression>

namespace {

using namespace kx::archive;
using kx::Expected;

class Builders : public kxtest::ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        m_app = sandbox().path("Build/Sample.app");
        kxtest::makeSampleApp(m_app);
        for (const QString bundle : {"DMG Canvas.app", "DropDMG.app"}) {
            // The -a option keeps the modes and links inside the bundle, so the copied tool stays
            // executable. A failed copy is a fatal failure in SetUp, and GoogleTest then skips the
            // test body.
            const auto copied = kxtest::runProgram("cp", {"-a", kxtest::toolboxSourceDir() + "/Applications/" + bundle,
                                                          sandbox().root() + "/Applications/"});
            ASSERT_TRUE(copied.ok()) << copied;
        }
    }

    // The builder's tool, found as the packing employee finds it: by bundle identifier.
    static QString builderTool(const QString& identifier, const QString& inside)
    {
        const QString bundle = kx::system::workspace::applicationForBundleIdentifier(identifier);
        // A function that returns a value cannot use ASSERT, so a failed lookup is recorded here
        // and the helper goes on with the bare inner path, which makes the run after it fail too.
        EXPECT_FALSE(bundle.isEmpty()) << identifier.toStdString();
        return bundle + inside;
    }

    static kxtest::ProgramResult dmgcanvas(const QStringList& arguments)
    {
        return kxtest::runProgram(builderTool("com.araelium.dmgcanvas", "/Contents/Resources/dmgcanvas"), arguments);
    }

    static kxtest::ProgramResult dropdmg(const QStringList& arguments)
    {
        return kxtest::runProgram(
            builderTool("com.c-command.DropDMG", "/Contents/Frameworks/DropDMGFramework.framework/Versions/A/dropdmg"), arguments);
    }

    static void writePlist(const QString& path, const QString& pythonValue)
    {
        // Python's open() makes the file but not its folders, so the parent folder has to exist
        // first.
        QDir().mkpath(QFileInfo(path).path());
        // The value is pasted in as Python source, so it must be a Python literal (True, not
        // true). The path travels as an argument instead, so spaces or a dollar sign in it need no
        // quoting.
        const auto made = kxtest::runProgram("python3", {"-c", "import plistlib, sys\nopen(sys.argv[1], 'wb').write(plistlib.dumps(" +
                                                                   pythonValue + "))", path});
        ASSERT_TRUE(made.ok()) << made;
    }

    // The image's ISO through dmg2img, listed by bsdtar; and the volume's name.
    QString listImage(const QString& image, QString* volume = nullptr)
    {
        const QString iso = image + ".iso";
        const auto converted = kxtest::runProgram("dmg2img", {"-s", image, iso});
        EXPECT_TRUE(converted.ok()) << converted;
        // The primary volume descriptor is sector 16 of 2048 bytes, hence 32768. Its volume
        // identifier is the 32 bytes at offset 40, padded with spaces that trimmed() takes off.
        if (volume)
            *volume = QString::fromLatin1(readFile(iso).mid(32768 + 40, 32)).trimmed();
        const auto listing = kxtest::runProgram("bsdtar", {"-tvf", iso});
        EXPECT_TRUE(listing.ok()) << listing;
        return listing.outText();
    }

    QString m_app;
};

TEST_F(Builders, DmgCanvasLaysOutTheTemplateWithTheGivenApplication)
{
    // The space and the literal $HOME show that the path reaches the tool unexpanded: the error
    // expected below repeats it as written.
    const QString templateFolder = sandbox().path("Layouts/Release $HOME.dmgcanvas");
    // The first item's path does not exist, the second is a link instead of a file, and the last
    // has a name that climbs out of the volume. That last one is expected at the top as
    // ".._Escape.txt", its slash turned into an underscore.
    writePlist(templateFolder + "/Template.plist",
               "{'VolumeName': 'Sample', 'Format': 'UDBZ', 'Items': ["
               "{'Name': 'Sample.app', 'Path': 'Old/Sample.app'}, {'Name': 'Applications', 'Link': '/Applications'},"
               "{'Name': 'Read Me.txt', 'Path': 'Read Me.txt'}, {'Name': '../Escape.txt', 'Path': 'Read Me.txt'}]}");
    QFile readMe(templateFolder + "/Read Me.txt");
    ASSERT_TRUE(readMe.open(QIODevice::WriteOnly));
    readMe.write("Drag the app to Applications.\n");
    readMe.close();

    // The template's own application is missing: without -setFilePath the build fails and writes nothing.
    const QString image = sandbox().path("Out/Sample.dmg");
    QDir().mkpath(sandbox().path("Out"));
    const auto missing = dmgcanvas({templateFolder, image});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.errText(), "dmgcanvas: error: the item \"Sample.app\" is missing at " + templateFolder + "/Old/Sample.app\n");
    // Hidden entries count as well, so a half-written temporary file with a leading dot would fail
    // this check.
    EXPECT_TRUE(QDir(sandbox().path("Out")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));

    const auto made = dmgcanvas({templateFolder, image, "-setFilePath", "Sample.app", m_app});
    ASSERT_TRUE(made.ok()) << made;
    EXPECT_EQ(QDir(sandbox().path("Out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"Sample.dmg"});
    QString volume;
    const QString listing = listImage(image, &volume);
    // The primary descriptor holds the name in upper case, although the template says "Sample".
    EXPECT_EQ(volume, "SAMPLE");
    EXPECT_TRUE(listing.contains(QRegularExpression("l[rwx-]{9} .* Applications -> /Applications\n"))) << listing.toStdString();
    EXPECT_TRUE(listing.contains(QRegularExpression("-rwxr-xr-x .* Sample.app/Contents/MacOS/Sample\n"))) << listing.toStdString();
    EXPECT_TRUE(listing.contains(QRegularExpression("-rw-r--r-- .* Read Me.txt\n"))) << listing.toStdString();
    // A name with a slash stays one item at the volume's top.
    EXPECT_TRUE(listing.contains(QRegularExpression(" \\.\\._Escape\\.txt\n"))) << listing.toStdString();
    const auto tested = kxtest::runProgram("7zz", {"t", "-tdmg", image});
    EXPECT_TRUE(tested.ok()) << tested;
    // The image refers to the bytes it was given. The temporary returned by readFile lives until
    // the end of this expression, which is long enough for format().
    EXPECT_EQ(UdifImage::read(readFile(image))->format(), DiskImageFormat::UDBZ);

    // An item the template lacks cannot be placed.
    const auto unknown = dmgcanvas({templateFolder, image, "-setFilePath", "Other.app", m_app});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_EQ(unknown.errText(), "dmgcanvas: error: the template has no item named \"Other.app\"\n");
}

TEST_F(Builders, ImagesAreSignedAndStillReadable)
{
    const QString templateFolder = sandbox().path("Plain.dmgcanvas");
    // No volume name or format is given, so this build also goes through the builder's defaults.
    // The application's path is absolute here, so -setFilePath is not needed.
    writePlist(templateFolder + "/Template.plist", "{'Items': [{'Name': 'Sample.app', 'Path': '" + m_app + "'}]}");
    const QString image = sandbox().path("Plain.dmg");
    ASSERT_TRUE(dmgcanvas({templateFolder, image}).ok());

    const auto before = tool("/usr/bin/codesign", {"-vvvv", "-d", image});
    EXPECT_EQ(before.exitCode, 1) << before;
    EXPECT_TRUE(before.errText().contains("code object is not signed at all")) << before;
    // The identity "-" asks for an ad-hoc signature, which needs no certificate or keychain.
    const auto signing = tool("/usr/bin/codesign", {"-s", "-", image});
    ASSERT_TRUE(signing.ok()) << signing;
    const auto after = tool("/usr/bin/codesign", {"-vvvv", "-d", image});
    ASSERT_TRUE(after.ok()) << after;
    EXPECT_TRUE(after.errText().contains("Format=disk image")) << after;
    EXPECT_TRUE(after.errText().contains("Signature=adhoc")) << after;

    // The signature sits before the trailer; the image's chunks and checksums are untouched.
    const QByteArray bytes = readFile(image);
    const auto read = UdifImage::read(bytes);
    ASSERT_TRUE(read) << read.error().toStdString();
    EXPECT_TRUE(read->expand());
    EXPECT_TRUE(kxtest::runProgram("7zz", {"t", "-tdmg", image}).ok());
    EXPECT_TRUE(listImage(image).contains("Sample.app/Contents/Info.plist"));
}

TEST_F(Builders, DropDmgNamesTheImageAndPrintsItsPath)
{
    // The configuration is found by its file name without the extension, which is what
    // --config-name passes below.
    writePlist(sandbox().home() + "/Library/Application Support/DropDMG/Configurations/Release Build.plist",
               "{'Format': 'ULMO', 'VolumeName': '[APP_BASENAME] [APP_SHORT_VERSION_STRING] ([APP_VERSION])',"
               "'ApplicationsLink': True}");
    // The base name already ends in ".dmg" and must not get a second one. The empty APP_VERSION
    // still replaces its placeholder, so the volume name becomes "Sample 1.2.3 ()".
    const auto made = dropdmg({"--config-name", "Release Build", "--base-name", "Sample 1.2.3.dmg", "--APP_BASENAME", "Sample",
                               "--APP_SHORT_VERSION_STRING", "1.2.3", "--APP_VERSION", "", m_app});
    ASSERT_TRUE(made.ok()) << made;
    const QString image = sandbox().path("Build/Sample 1.2.3.dmg");
    EXPECT_EQ(made.outText(), image + "\n");
    const QByteArray bytes = readFile(image); // the image reads these bytes in place
    const auto read = UdifImage::read(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->format(), DiskImageFormat::ULMO);
    const Expected<QByteArray> disk = read->expand();
    ASSERT_TRUE(disk) << disk.error().toStdString();
    // Letters become upper case, and the space, dots and brackets become underscores: "Sample
    // 1.2.3 ()" gives SAMPLE_1_2_3 followed by three underscores for " (" and ")".
    EXPECT_EQ(QString::fromLatin1(disk->mid(32768 + 40, 32)).trimmed(), "SAMPLE_1_2_3___");
    EXPECT_TRUE(kxtest::runProgram("7zz", {"t", "-tdmg", image}).ok());

    // A staging folder gives its contents; the defaults make a zlib image beside it.
    const QString staging = sandbox().path("Build/Sample");
    QDir().mkpath(staging);
    ASSERT_TRUE(kxtest::runProgram("cp", {"-a", m_app, staging + "/"}).ok());
    // The file stays empty, so the listing below also shows that a file without bytes is carried
    // over.
    QFile extra(staging + "/License.txt");
    ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
    extra.close();
    // A base name that holds a path still names a file in the destination.
    const auto staged = dropdmg({"--base-name", "../Elsewhere", staging});
    ASSERT_TRUE(staged.ok()) << staged;
    EXPECT_EQ(staged.outText(), sandbox().path("Build/.._Elsewhere.dmg") + "\n");
    const QString listing = listImage(sandbox().path("Build/.._Elsewhere.dmg"));
    EXPECT_TRUE(listing.contains(QRegularExpression(" License.txt\n"))) << listing.toStdString();
    EXPECT_TRUE(listing.contains(QRegularExpression("-rwxr-xr-x .* Sample.app/Contents/MacOS/Sample\n")));

    // --destination wins over the configuration's.
    writePlist(sandbox().home() + "/Library/Application Support/DropDMG/Configurations/Elsewhere.plist",
               "{'Destination': '" + sandbox().path("Elsewhere") + "'}");
    QDir().mkpath(sandbox().path("Work"));
    const auto told = dropdmg({"--config-name", "Elsewhere", "--base-name", "Told", "--destination", sandbox().path("Work"), m_app});
    ASSERT_TRUE(told.ok()) << told;
    EXPECT_EQ(told.outText(), sandbox().path("Work/Told.dmg") + "\n");
    EXPECT_TRUE(QFileInfo(sandbox().path("Work/Told.dmg")).isFile());

    // The failure must leave standard output empty, because a caller takes the image's path from
    // there.
    const auto unknown = dropdmg({"--config-name", "Nothing", "--base-name", "X", m_app});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_EQ(unknown.errText(), "dropdmg: error: no configuration named \"Nothing\"\n");
    EXPECT_EQ(unknown.outText(), "");
}

} // namespace
