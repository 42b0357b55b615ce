// Opening sources of every kind with the real fixtures (Sample.app and its
// broken variants, the kit's Mach-O files, apps signed with the certificate
// kit) and the lipo and otool stand-ins; a replaced lipo shows the output
// forms the fixtures cannot.

#include "shared/bundle/TWSourceApplication.h"
#include "shared/bundle/XcodeToolVersion.h"

#include "shared/bridge/Foundation.h"
#include "shared/kit/FoundationConversions.h"
#include "shared/document/DocumentCertificate.h"
#include "shared/kit/NSMutableDictionary.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/UniformTypeIdentifiers.h"

#include "tests/platform/security/StaticCodeFixtures.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Plistlib.h"
#include "tests/support/Sandbox.h"
#include "tests/support/ItemFlags.h"

#include "platform/core/FileItem.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>

namespace {

// The kit's x86_64 tool (no code signature) with an LC_SOURCE_VERSION
// command added in the header's padding, as Xcode's linker would write it.
QByteArray withSourceVersion(quint64 a, quint64 b, quint64 c, quint64 d, quint64 e)
{
    // The command is added in place: it overwrites padding and leaves the file's length and all
    // later offsets as they were. In the Mach-O header the number of load commands is at byte 16
    // and their total size at byte 20.
    QByteArray macho = cstest::readFile(kxtest::fixture(QStringLiteral("macho/exe-x86_64-macos10.14")));
    const quint32 count = qFromLittleEndian<quint32>(macho.constData() + 16);
    const quint32 size = qFromLittleEndian<quint32>(macho.constData() + 20);
    // A 64-bit Mach-O header takes 32 bytes and the load commands follow it, so this is the first
    // byte after the last command.
    const qsizetype at = 32 + size;
    // The new command needs 16 bytes. If they are not all zero, something else is stored there and
    // writing would destroy it, so the helper throws instead of returning a damaged file.
    if (macho.mid(at, 16) != QByteArray(16, '\0'))
        throw std::runtime_error("no room for another load command");
    // The first number sits above bit 40 and the other four take ten bits each, so b to e must
    // stay below 1024 or they spill into the field above. For 1.2.3.0.0 this gives 1099511627776 +
    // 2147483648 + 3145728 = 1101662257152.
    const quint64 packed = (a << 40) | (b << 30) | (c << 20) | (d << 10) | e;
    // The three parts of the command: its type, its own size of 4 + 4 + 8 = 16 bytes, and the
    // packed version.
    qToLittleEndian<quint32>(0x2A, macho.data() + at);
    qToLittleEndian<quint32>(16, macho.data() + at + 4);
    qToLittleEndian<quint64>(packed, macho.data() + at + 8);
    // Both header fields must grow together with the command. A reader walks as many commands as
    // the count says, so with the old count it would stop just before the new one.
    qToLittleEndian<quint32>(count + 1, macho.data() + 16);
    qToLittleEndian<quint32>(size + 16, macho.data() + 20);
    return macho;
}

// The entries are put into the dictionary as raw XML, without escaping, so callers pass complete
// key and value elements. An empty string gives an empty dictionary.
void writePlist(const QString& path, const QString& entries)
{
    cstest::writeFile(path, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
                                           "<dict>\n%1</dict>\n</plist>\n")
                                .arg(entries)
                                .toUtf8());
}

// Prepares the sandbox, Foundation and the console form of AppKit, and offers helpers that place
// an application or a Mach-O file at a chosen path and open it. Tests change the files or replace
// a tool first and then look at what the opened source reports.
class SourceApplicationTest : public kxtest::SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        Foundation::init();
        AppKit::consoleInit();
    }
    void TearDown() override
    {
        // The hook belongs to the FileItem class and not to one test, so it would outlive a test
        // that stopped halfway. It is cleared before the base TearDown, so that the clean-up does
        // not run into injected faults.
        kx::FileItem::setFaultHook({});
        SandboxTest::TearDown();
    }

    // Builds the sample in a side folder and moves it to the wanted name. The move fails when
    // something is already at that path, and the helper then throws, so a test that uses a name
    // twice has to remove the first bundle itself.
    QString sampleApp(const QString& name = QStringLiteral("Sample.app"), const QString& variant = {})
    {
        // The builder wants a name ending in ".app"; other names are given afterwards.
        const QString path = sandbox().path(name);
        const QString built = sandbox().path(QStringLiteral("built/Sample.app"));
        QDir(built).removeRecursively();
        kxtest::makeSampleApp(built, variant);
        if (!QDir().rename(built, path))
            throw std::runtime_error("cannot rename the sample application");
        return path;
    }
    // Creates the parent folders and makes the copy executable for its owner. QFile::copy does not
    // overwrite, so the path must be free. The check is an EXPECT because a fatal assertion cannot
    // be used in a function that returns a value.
    QString copyFixture(const QString& fixture, const QString& path)
    {
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(QFile::copy(kxtest::fixture(fixture), path));
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        return path;
    }
    // Opens as the application does unless a test asks for the helper's build. A null result comes
    // with its reason in error.
    std::shared_ptr<TWSourceApplication> open(const QString& path, QString& error,
                                              TWSourceApplication::Build build = TWSourceApplication::Build::Application)
    {
        return TWSourceApplication::createWithFile(kx::FileItem(path), error, build);
    }
};

TEST_F(SourceApplicationTest, RefusalsInValidationOrder)
{
    QString error;
    // Without a file there is no name to put into the message, so it carries the literal
    // placeholder.
    EXPECT_EQ(TWSourceApplication::createWithFile(kx::FileItem(), error), nullptr);
    EXPECT_EQ(error, QStringLiteral("\"<name>\" invalid"));

    error.clear();
    EXPECT_EQ(TWSourceApplication::createWithPath(sandbox().path(QStringLiteral("Gone.app")), error), nullptr);
    EXPECT_EQ(error, QStringLiteral("\"Gone.app\" does not exist"));

    // Root reads everything: the unreadable case is injected.
    const QString locked = sampleApp(QStringLiteral("Locked.app"));
    // The hook returns an errno value for the operation and path it is asked about, and 0 lets the
    // operation go on. Only reads of this one bundle fail, so the refusal cannot come from another
    // file.
    kx::FileItem::setFaultHook([locked](const QString& operation, const QString& path) {
        return operation == QLatin1String("read") && path == locked ? EACCES : 0;
    });
    error.clear();
    EXPECT_EQ(open(locked, error), nullptr);
    EXPECT_EQ(error, QStringLiteral("Permissions prevent \"Locked.app\" from being read"));
    kx::FileItem::setFaultHook({});

    // Letter case of the extension does not matter.
    error.clear();
    EXPECT_EQ(open(sampleApp(QStringLiteral("Foo.APP"), QStringLiteral("missing-info-plist")), error), nullptr);
    // Getting as far as the missing Info.plist shows that "Foo.APP" was accepted as an
    // application; otherwise the refusal would concern the file type.
    EXPECT_EQ(error, QStringLiteral("\"/Contents/Info.plist\" file is missing"));

    // A plug-in goes through the same Info.plist tests as an application, unlike the frameworks
    // and plain bundles further down.
    const QString broken = sampleApp(QStringLiteral("Broken.plugin"));
    cstest::writeFile(broken + QStringLiteral("/Contents/Info.plist"), "this is no property list");
    error.clear();
    EXPECT_EQ(open(broken, error), nullptr);
    // With the reader's reason, which names the line.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Can't read the \"/Contents/Info.plist\" file in the bundle: ")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("XML property list line 1, column 1"))) << error.toStdString();

    // The dictionary is readable and names an executable but no identifier. A signature could
    // supply one, as the signed test at the end shows; with neither, the bundle is refused.
    const QString anonymous = sampleApp(QStringLiteral("Anonymous.app"));
    writePlist(anonymous + QStringLiteral("/Contents/Info.plist"),
               QStringLiteral("<key>CFBundleExecutable</key><string>Sample</string>\n"));
    error.clear();
    EXPECT_EQ(open(anonymous, error), nullptr);
    EXPECT_EQ(error, QStringLiteral("Can't find the \"bundleIdentifer\" from the bundle"));
}

TEST_F(SourceApplicationTest, FilesAndFoldersThatAreNoApplication)
{
    const QString notes = sandbox().path(QStringLiteral("notes.txt"));
    cstest::writeFile(notes, "just text\n");
    // The text passed in must be replaced by the message and not extended, which the exact
    // comparison below would reveal.
    QString error = QStringLiteral("ignored ");
    EXPECT_EQ(open(notes, error), nullptr);
    // The description is taken from the same helper and not written out, so the test does not
    // depend on the wording of the type's name. It must not be empty, or the comparison would
    // prove little.
    const QString description = Tarnkit::UTIDescription(kx::FileItem(notes));
    ASSERT_FALSE(description.isEmpty());
    EXPECT_EQ(error, QStringLiteral("\"notes.txt\" is a \"") + description + QStringLiteral("\" and not an application bundle"));

    // The first Mach-O entry decides: a library in front of the executable ends the search.
    const QString folder = sandbox().path(QStringLiteral("Tools"));
    // The leading letters of the names put the library before the tool. On its own the tool would
    // make the folder acceptable, as the test of a folder holding an executable shows.
    copyFixture(QStringLiteral("macho/dylib-x86_64-macos10.13"), folder + QStringLiteral("/a-library"));
    copyFixture(QStringLiteral("macho/exe-x86_64-macos10.13"), folder + QStringLiteral("/b-tool"));
    const QString folderDescription = Tarnkit::UTIDescription(kx::FileItem(folder));
    error.clear();
    EXPECT_EQ(open(folder, error), nullptr);
    EXPECT_EQ(error, QStringLiteral("Unhandled file type ") + folderDescription);

    const QString texts = sandbox().path(QStringLiteral("Texts"));
    QDir().mkpath(texts);
    cstest::writeFile(texts + QStringLiteral("/readme.txt"), "text\n");
    error.clear();
    EXPECT_EQ(open(texts, error), nullptr);
    // Both paths are ordinary folders, so the description found for the first one serves here too.
    EXPECT_EQ(error, QStringLiteral("Unhandled file type ") + folderDescription);
}

TEST_F(SourceApplicationTest, SampleApplicationBundle)
{
    const QString path = sampleApp();
    QString error = QStringLiteral("as passed");
    const auto source = open(path, error);
    ASSERT_NE(source, nullptr) << error.toStdString();
    // As with profiles, success leaves the caller's error text alone.
    EXPECT_EQ(error, QStringLiteral("as passed"));
    EXPECT_EQ(source->type(), DocumentSourceApplication::appBundle);
    EXPECT_TRUE(source->isAppBundle());
    EXPECT_EQ(source->subType(), TWSourceApplication::applicationOrPlugin);
    EXPECT_EQ(source->file().nativePath(), path);
    EXPECT_EQ(source->contentsFolder().nativePath(), path + QStringLiteral("/Contents"));
    EXPECT_EQ(source->resourcesFolder().nativePath(), path + QStringLiteral("/Contents/Resources"));
    EXPECT_EQ(source->InfoFile().nativePath(), path + QStringLiteral("/Contents/Info.plist"));
    EXPECT_EQ(source->executableFile().nativePath(), path + QStringLiteral("/Contents/MacOS/Sample"));
    EXPECT_EQ(source->identifier(), QStringLiteral("com.example.sample"));
    EXPECT_EQ(source->name(), QStringLiteral("Sample"));
    // The short version comes first and the build number follows in brackets.
    EXPECT_EQ(source->version(), QStringLiteral("1.2.3 (123)"));
    EXPECT_EQ(source->minimumOSVersion(), QStringLiteral("10.13"));
    EXPECT_EQ(source->CPUArchitectures(), QStringLiteral("x86_64 arm64"));
    EXPECT_FALSE(source->hasChanged());

    // The bundle folder's own date counts; reset takes no new time.
    kx::FileItem item(path);
    // The date set here is older than the one the new bundle had when it was opened. A change is
    // therefore any difference from the recorded date, not only a later one.
    ASSERT_TRUE(kxtest::setModificationDate(item, kx::DateTime::fromFields(2020, 1, 2, 3, 4, 5)));
    EXPECT_TRUE(source->hasChanged());
    source->reset();
    EXPECT_TRUE(source->hasChanged());
    QDir(path).removeRecursively();
    // A bundle that is gone does not count as changed, so this call cannot be used to notice a
    // removal; file() becomes null in that case.
    EXPECT_FALSE(source->hasChanged());
}

TEST_F(SourceApplicationTest, FollowsTheApplicationWhenItIsMovedOrRenamed)
{
    const QString path = sampleApp();
    QString error;
    const auto source = open(path, error);
    ASSERT_NE(source, nullptr) << error.toStdString();
    QDir().mkpath(sandbox().path("Moved"));
    // canonicalFilePath gives an empty string for a path that does not exist, so the folder is
    // created first. The resolved form is needed because the source reports the real location
    // after a move, which may differ from a path through symbolic links.
    const QString moved = QFileInfo(sandbox().path("Moved")).canonicalFilePath() + "/Renamed.app";
    ASSERT_TRUE(QDir().rename(path, moved));
    EXPECT_EQ(source->file().nativePath(), moved);
    // The inner folders are worked out from the current location, so they move along with the
    // bundle and do not keep the path from opening.
    EXPECT_EQ(source->contentsFolder().nativePath(), moved + QStringLiteral("/Contents"));

    // Gone: no file rather than a path where nothing is.
    QDir(moved).removeRecursively();
    EXPECT_TRUE(source->file().isNull());
}

TEST_F(SourceApplicationTest, OtherBundlesOpenWithoutInfoPlistTests)
{
    for (const QString& name : {QStringLiteral("Foo.framework"), QStringLiteral("Foo.bundle")}) {
        const QString path = sandbox().path(name);
        // Nothing but the Resources folder is made: no Info.plist and no executable. An
        // application in this state would be refused.
        QDir().mkpath(path + QStringLiteral("/Contents/Resources"));
        QString error;
        const auto source = open(path, error);
        ASSERT_NE(source, nullptr) << name.toStdString() << ": " << error.toStdString();
        EXPECT_EQ(source->type(), DocumentSourceApplication::appBundle);
        EXPECT_EQ(source->subType(), TWSourceApplication::otherBundle);
        EXPECT_TRUE(source->CPUArchitectures().isEmpty());
        // There is no dictionary at all here, while folders and single files hold an empty one.
        // Code that reads info() has to allow for null with these bundles.
        EXPECT_EQ(source->info(), nullptr);
        EXPECT_EQ(source->name(), QStringLiteral("Foo"));
        EXPECT_TRUE(error.isEmpty());
    }
}

TEST_F(SourceApplicationTest, FolderHoldingAnExecutable)
{
    const QString folder = sandbox().path(QStringLiteral("Tool Folder"));
    QDir().mkpath(folder + QStringLiteral("/Resources"));
    // Sorts before the tool but is no Mach-O file, so the search passes over it; only a Mach-O
    // entry settles the matter.
    cstest::writeFile(folder + QStringLiteral("/a-notes.txt"), "text first\n");
    copyFixture(QStringLiteral("macho/exe-universal"), folder + QStringLiteral("/mytool"));
    QString error;
    const auto source = open(folder, error);
    ASSERT_NE(source, nullptr) << error.toStdString();
    EXPECT_EQ(source->type(), DocumentSourceApplication::executableFolder);
    EXPECT_EQ(source->file().nativePath(), folder);
    EXPECT_EQ(source->contentsFolder().nativePath(), folder);
    EXPECT_EQ(source->resourcesFolder().nativePath(), folder + QStringLiteral("/Resources"));
    EXPECT_EQ(source->executableFile().nativePath(), folder + QStringLiteral("/mytool"));
    // With no Info.plist in such a folder, the executable itself stands in as the information
    // file.
    EXPECT_EQ(source->InfoFile().nativePath(), folder + QStringLiteral("/mytool"));
    EXPECT_EQ(source->name(), QStringLiteral("mytool"));
    EXPECT_EQ(source->identifier(), QStringLiteral("mytool"));
    EXPECT_EQ(source->CPUArchitectures(), QStringLiteral("x86_64 arm64"));
    ASSERT_NE(source->info(), nullptr);
    EXPECT_EQ(source->info()->count(), 0);
    EXPECT_TRUE(source->version().isEmpty());
    QString writeError = QStringLiteral("unchanged");
    // False with an untouched error means there was no property list to write, not that writing
    // failed. A caller that shows the error on false would show whatever text it held before.
    EXPECT_FALSE(source->writeplist(writeError));
    EXPECT_EQ(writeError, QStringLiteral("unchanged"));
}

TEST_F(SourceApplicationTest, SingleMachOFiles)
{
    const QString tool = sandbox().path(QStringLiteral("tool.bin"));
    // The trailing zeros are dropped when the version is read back, so 1.2.3.0.0 is reported as
    // "1.2.3".
    cstest::writeFile(tool, withSourceVersion(1, 2, 3, 0, 0));
    QString error;
    auto source = open(tool, error);
    ASSERT_NE(source, nullptr) << error.toStdString();
    EXPECT_EQ(source->type(), DocumentSourceApplication::singleFile);
    EXPECT_EQ(source->name(), QStringLiteral("tool.bin"));
    EXPECT_EQ(source->identifier(), QStringLiteral("tool.bin"));
    EXPECT_TRUE(source->contentsFolder().isNull());
    EXPECT_TRUE(source->resourcesFolder().isNull());
    EXPECT_EQ(source->version(), QStringLiteral("1.2.3"));
    EXPECT_EQ(source->CPUArchitectures(), QStringLiteral("x86_64"));
    QString writeError = QStringLiteral("unchanged");
    EXPECT_FALSE(source->writeplist(writeError));
    EXPECT_EQ(writeError, QStringLiteral("unchanged"));

    // The helper derives no version.
    source = open(tool, error, TWSourceApplication::Build::Helper);
    ASSERT_NE(source, nullptr);
    // The same bytes gave "1.2.3" with the application's build, so the empty dictionary is due to
    // the build argument and not to the file.
    EXPECT_EQ(source->info()->count(), 0);

    // A library opens as a single file too: only the folder search asks for an executable.
    source = open(copyFixture(QStringLiteral("macho/dylib-universal"), sandbox().path(QStringLiteral("libDemo.dylib"))), error);
    ASSERT_NE(source, nullptr) << error.toStdString();
    EXPECT_EQ(source->type(), DocumentSourceApplication::singleFile);
    EXPECT_TRUE(source->version().isEmpty());
}

TEST_F(SourceApplicationTest, ToolVersionFromTheSourceVersionCommand)
{
    struct Case {
        QByteArray bytes;
        QString version;
    };
    // Trailing zero parts are left out, but the first two numbers stay: 4.5.6.7.8 is kept whole,
    // 1.2.3.0.0 becomes "1.2.3" and 10.0.0.0.0 becomes "10.0". A file without the command, or one
    // that is no Mach-O file, gives an empty string.
    const Case cases[] = {
        {withSourceVersion(1, 2, 3, 0, 0), QStringLiteral("1.2.3")},
        {withSourceVersion(4, 5, 6, 7, 8), QStringLiteral("4.5.6.7.8")},
        {withSourceVersion(10, 0, 0, 0, 0), QStringLiteral("10.0")},
        // The minimum-system command's "version" line is not taken.
        {cstest::readFile(kxtest::fixture(QStringLiteral("macho/exe-x86_64-macos10.13"))), QString()},
        {QByteArray("not a Mach-O file\n"), QString()},
    };
    for (const Case& sample : cases) {
        // Each row overwrites the same path, so the answer must come from the present bytes and
        // not from one remembered for that path.
        const QString path = sandbox().path(QStringLiteral("probe"));
        cstest::writeFile(path, sample.bytes);
        EXPECT_EQ(Xcodecheck::toolVersion(kx::FileItem(path)), sample.version);
    }
    // A null file is told apart from a file without a version: the first gives this text, the
    // second an empty string.
    EXPECT_EQ(Xcodecheck::toolVersion(kx::FileItem()), QStringLiteral("Not Found"));
}

TEST_F(SourceApplicationTest, ArchitecturesAsLipoPrintsThem)
{
    const QString path = sampleApp();
    sandbox().replaceTool(QStringLiteral("/usr/bin/lipo"), "#!/bin/sh\nprintf 'x86_64 arm64e\\n'\n");
    QString error;
    // The tool prints "x86_64 arm64e" and the source reports arm64 for the second name, so code
    // that looks for arm64 finds it on such files too.
    EXPECT_EQ(open(path, error)->CPUArchitectures(), QStringLiteral("x86_64 arm64"));

    EXPECT_FALSE(open(path, error)->architecturesUnreadable());

    // Both programs read no names from a failing lipo, and say it failed.
    sandbox().replaceTool(QStringLiteral("/usr/bin/lipo"), "#!/bin/sh\necho 'fatal error: broken' >&2\nexit 1\n");
    for (const auto build : {TWSourceApplication::Build::Application, TWSourceApplication::Build::Helper}) {
        const auto unreadable = open(path, error, build);
        EXPECT_TRUE(unreadable->CPUArchitectures().isEmpty());
        EXPECT_TRUE(unreadable->architecturesUnreadable());
        // reopened() returns a more general type, so the cast relies on the new object being a
        // TWSourceApplication again. The failure must still be visible on it, or an empty list
        // would look like a bundle with no architectures.
        EXPECT_TRUE(std::static_pointer_cast<TWSourceApplication>(unreadable->reopened())->architecturesUnreadable());
    }

    // A named executable that is missing: the bundle opens, lipo is not asked.
    QFile::remove(path + QStringLiteral("/Contents/MacOS/Sample"));
    const auto source = open(path, error, TWSourceApplication::Build::Helper);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->CPUArchitectures().isEmpty());
    // The failing lipo is still in place, so asking it would have set this flag. False therefore
    // proves that it was not run for a missing file.
    EXPECT_FALSE(source->architecturesUnreadable());
}

TEST_F(SourceApplicationTest, NameAndVersionFromInfoPlist)
{
    struct Case {
        QString entries;
        QString name;
        QString version;
    };
    // Every row needs these two keys: without the identifier the bundle would be refused before
    // its name or version could be compared.
    const QString base = QStringLiteral("<key>CFBundleIdentifier</key><string>com.example.foo</string>\n"
                                        "<key>CFBundleExecutable</key><string>Sample</string>\n");
    // The display name wins over the bundle name, and the folder's name without its extension
    // comes last. Both version strings are trimmed: " 2.1 " and "345" with a line break become
    // "2.1 (345)". If only one of them is there it stands alone, without brackets.
    const Case cases[] = {
        {QStringLiteral("<key>CFBundleDisplayName</key><string>Shown</string><key>CFBundleName</key><string>Plain</string>"
                        "<key>CFBundleShortVersionString</key><string> 2.1 </string><key>CFBundleVersion</key><string>345\n</string>"),
         QStringLiteral("Shown"), QStringLiteral("2.1 (345)")},
        {QStringLiteral("<key>CFBundleName</key><string>Plain</string><key>CFBundleVersion</key><string>345</string>"),
         QStringLiteral("Plain"), QStringLiteral("345")},
        {QStringLiteral("<key>CFBundleShortVersionString</key><string>2.1</string>"), QStringLiteral("Foo"), QStringLiteral("2.1")},
        {QString(), QStringLiteral("Foo"), QString()},
    };
    for (const Case& sample : cases) {
        const QString path = sandbox().path(QStringLiteral("Foo.app"));
        // The bundle of the previous row has to go first, because sampleApp cannot move a new one
        // onto an existing path.
        QDir(path).removeRecursively();
        sampleApp(QStringLiteral("Foo.app"));
        writePlist(path + QStringLiteral("/Contents/Info.plist"), base + sample.entries);
        QString error;
        const auto source = open(path, error);
        ASSERT_NE(source, nullptr) << error.toStdString();
        EXPECT_EQ(source->name(), sample.name);
        EXPECT_EQ(source->version(), sample.version);
    }
}

TEST_F(SourceApplicationTest, WritePlistWritesTheHeldDictionary)
{
    const QString path = sampleApp();
    QString error;
    const auto source = open(path, error);
    ASSERT_NE(source, nullptr);
    // Changes only the dictionary in memory; the file keeps its old value until writeplist is
    // called.
    source->info()->value(QStringLiteral("CFBundleVersion"), Foundation::NSString(QStringLiteral("124")).get());
    ASSERT_TRUE(source->writeplist(error)) << error.toStdString();
    // Read back from the disk by a separate reader, so the check does not depend on the source's
    // own copy. The identifier below shows that keys nobody touched are written as well.
    const QJsonObject written = kxtest::plistlib::read(path + QStringLiteral("/Contents/Info.plist")).toObject();
    EXPECT_EQ(written.value(QStringLiteral("CFBundleVersion")).toString(), QStringLiteral("124"));
    EXPECT_EQ(written.value(QStringLiteral("CFBundleIdentifier")).toString(), QStringLiteral("com.example.sample"));

    // Nothing held after reset: nothing written.
    source->reset();
    // Has to come before the next request for the version, since that request loads the dictionary
    // again and would give writeplist something to write.
    EXPECT_FALSE(source->writeplist(error));
    // The next read takes the file again.
    EXPECT_EQ(source->version(), QStringLiteral("1.2.3 (124)"));
}

// Adds applications signed with a chosen certificate to the plain fixture, for values that come
// from the signature and not from Info.plist.
class SignedSourceTest : public SourceApplicationTest {
protected:
    // The issuers run upwards from the certificate: first the authority that issued it, then the
    // root. The bundle is named after the certificate, so several can exist in one test. A failed
    // opening is only recorded here, so callers assert on the pointer before using it.
    std::shared_ptr<TWSourceApplication> signedWith(const QString& certificate, const QString& authority)
    {
        cstest::CmsSigner signer;
        signer.certificate = certificate;
        signer.issuers = {authority, QStringLiteral("root-ca")};
        // A fixed time in UTC, so the signature does not depend on the day or the time zone of the
        // run.
        signer.signingTime = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
        const QString path = sandbox().path(certificate + QStringLiteral(".app"));
        cstest::makeSignedApp(path, {}, signer, QByteArray(kxtest::kFixtureTeamID), true);
        QString error;
        auto source = open(path, error);
        EXPECT_NE(source, nullptr) << error.toStdString();
        return source;
    }
};

TEST_F(SignedSourceTest, ChannelFollowsTheSigningCertificate)
{
    struct Case {
        QString certificate;
        QString authority;
        qint64 channel;
    };
    // The last two rows share the authority wwdr-ca and yet give channels 2 and 8, so the issuer
    // alone does not settle the channel; the signing certificate itself must be looked at.
    const Case cases[] = {
        {QStringLiteral("developer-id-application"), QStringLiteral("developer-id-ca"), 1},
        {QStringLiteral("apple-distribution"), QStringLiteral("wwdr-ca"), 2},
        {QStringLiteral("apple-development"), QStringLiteral("wwdr-ca"), 8},
    };
    for (const Case& sample : cases) {
        const auto source = signedWith(sample.certificate, sample.authority);
        ASSERT_NE(source, nullptr);
        ASSERT_NE(source->signingSecCertificate(), nullptr) << sample.certificate.toStdString();
        EXPECT_EQ(source->channelID(), sample.channel) << sample.certificate.toStdString();
        // The same certificate in its document form; its organizational unit has to be the team
        // the bundle was signed for.
        const auto certificate = source->signingCertificate();
        ASSERT_NE(certificate, nullptr);
        EXPECT_EQ(certificate->subjectOrganizationalUnit(), QString::fromLatin1(kxtest::kFixtureTeamID));
    }

    // An ad hoc signature holds no certificate. The application still opens, both certificate
    // getters give null and the channel is 0, so callers must be ready for null even with a signed
    // bundle.
    const QString adHoc = sandbox().path(QStringLiteral("AdHoc.app"));
    cstest::makeSignedApp(adHoc);
    QString error;
    const auto source = open(adHoc, error);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->signingSecCertificate(), nullptr);
    EXPECT_EQ(source->signingCertificate(), nullptr);
    EXPECT_EQ(source->channelID(), 0);
}

TEST_F(SignedSourceTest, IdentifierFromTheSignatureWhenInfoPlistHasNone)
{
    const QString path = sandbox().path(QStringLiteral("Signed.app"));
    cstest::makeSignedApp(path);
    // Written after signing: it replaces the property list but leaves the signature's own
    // identifier in the executable. With no CFBundleIdentifier to read, "com.example.app" can only
    // come from there.
    writePlist(path + QStringLiteral("/Contents/Info.plist"), QStringLiteral("<key>CFBundleExecutable</key><string>Tool</string>\n"));
    QString error;
    const auto source = open(path, error);
    ASSERT_NE(source, nullptr) << error.toStdString();
    EXPECT_EQ(source->identifier(), QStringLiteral("com.example.app"));
    EXPECT_EQ(source->CPUArchitectures(), QStringLiteral("arm64"));
}

} // namespace
