// The archive inspector: classification by name, the start's checks, zip
// archives read in process (zips by python3's zipfile with binary and XML
// Info.plists, a png2icns icon, missing keys, oversized, garbled and
// non-dictionary plists), and the chain of tool runs for packages and disk
// images over scripted tools: staple, signature, image facts, attach output
// table (a mount point with blanks, none at all: the named devices detached),
// the volume search (top, one folder down, not deeper, links left alone),
// licence, and a failed detach reporting a second time.
#include "tests/app/controls/views/ItemViewFixture.h"
#include "tests/app/progress/jobs/DocumentHost.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Plistlib.h"
#include "tests/support/SigningKeychain.h"
#include "tests/support/Program.h"

#include "app/submission/manual/archiveInfo.h"
#include "app/submission/manual/manuallyAddArchive.h"
#include "app/controls/chrome/TWWallpaperConcealer.h"
#include "app/progress/jobs/kxdProgressArchive.h"
#include "app/submission/accounts/ASAccount.h"
#include "app/submission/accountviews/ASAccountSelector.h"
#include "app/controls/small/requiredIcon.h"
#include "app/core/kit/ShellDocumentWindow.h"
#include "app/core/kit/WindowRegistry.h"
#include "shared/document/kestrixDocument.h"
#include "shared/kit/gui/InteractionDialogs.h"
#include "shared/signing/certificateProxy.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/menus/PopupMenu.h"

#include "app/core/kit/ControlHelpers.h"
#include "platform/ui/controls/CheckBox.h"
#include "platform/ui/controls/ContainerControl.h"
#include "platform/ui/controls/GroupBox.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/windows/Window.h"

#include "app/core/services/FileTypes1.h"
#include "app/tools/icons/IcnsImageReader.h"

#include "platform/core/Shell.h"
#include "platform/system/StandardFolders.h"
#include "platform/ui/art/IcnsReader.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <optional>

namespace {

// Inspections end in one of two ways. Refusals and zips report within readInformation, while
// packages and images report later from a chain of tool runs. handed counts the reports, and the
// file behind calls lists the tool runs in order, so tests can check both how often and in which
// order things happened.
class ArchiveInfoTest : public kxtest::ItemViewTest {
protected:
    void SetUp() override
    {
        ItemViewTest::SetUp();
        FileTypes1::start();
        IcnsImageReader::registerReader();
        home = QDir::homePath();
        calls = m_sandbox.path(QStringLiteral("calls.txt"));
    }
    void TearDown() override
    {
        // The icon reader is registered for the whole process, so an empty one is put in its place
        // before the next test.
        kx::ui::registerIcnsReader({});
        ItemViewTest::TearDown();
    }

    // A zip of entries (name → Python bytes expression) by python3's zipfile.
    QString zipOf(const QString& name, const QStringList& entries)
    {
        const QString path = home + QStringLiteral("/") + name;
        // Each entry is pasted unquoted between the brackets of writestr, so it must be Python
        // source for a name and its content. plistlib is imported for entries that build their own
        // plist.
        QString script = QStringLiteral("import sys, zipfile, plistlib\nwith zipfile.ZipFile(sys.argv[1], 'w') as z:\n");
        for (const QString& entry : entries)
            script += QStringLiteral("    z.writestr(%1)\n").arg(entry);
        // EXPECT and not ASSERT, because a fatal assertion needs a function returning void. A
        // failed script still yields the path, and the test goes on to fail at its own checks.
        EXPECT_EQ(kxtest::runProgram(QStringLiteral("python3"), {QStringLiteral("-c"), script, path}).exitCode, 0);
        return path;
    }
    // calledOut receives the count at the moment readInformation returns: 1 says the handler ran
    // inside the call, 0 that a chain is still under way. The count starts at 0 for each
    // inspection, so one test can run several in turn.
    std::shared_ptr<archiveInfo> inspect(const QString& path, bool expectTrue, int* calledOut = nullptr)
    {
        auto record = archiveInfo::make(kx::FileItem(path));
        handed = 0;
        const bool started = record->readInformation([this](archiveInfo&) { ++handed; });
        EXPECT_EQ(started, expectTrue);
        if (calledOut)
            *calledOut = handed;
        return record;
    }
    // Runs the event loop until the handler has been called `count` times and
    // no step runs any more.
    void waitFor(const std::shared_ptr<archiveInfo>& record, int count)
    {
        QElapsedTimer timer;
        timer.start();
        // Both conditions are needed: for an image the handler is called while the detach is still
        // to come, so the count alone would end the wait too early.
        while ((handed < count || record->callBackShell()) && timer.elapsed() < 20000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        // These extra rounds give a surplus report the chance to arrive, so a later check for
        // exactly one report means something.
        for (int i = 0; i < 20; ++i)
            QApplication::processEvents();
    }
    QStringList called() const
    {
        QFile file(calls);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts) : QStringList();
    }
    // A scripted tool that notes its arguments and runs `body`.
    void tool(const QString& macPath, const QString& body)
    {
        // The call is logged before the body runs, so a failing tool is logged as well. "$*" joins
        // the arguments with blanks, which is why the expected lines show a path such as "My
        // Tool.dmg" without quotes.
        m_sandbox.replaceTool(macPath, ("#!/bin/bash\necho \"" + QFileInfo(macPath).fileName() + " $*\" >> '" + calls + "'\n" + body + "\n")
                                           .toUtf8());
    }

    QString home, calls;
    int handed = 0;
};

TEST_F(ArchiveInfoTest, NamesAreClassifiedByTheirLastFourCharacters)
{
    // The mixed case shows that the ending is compared without regard to case, and "ab" that a
    // name shorter than four characters is merely unknown. For an image, compression cannot be
    // told from the name, so it starts as false until the image facts are read.
    const struct {
        const char* name;
        std::int64_t format;
        bool compressed;
    } cases[] = {{"Example.DMG", 1, false}, {"Example.Zip", 2, true}, {"Example.pkg", 3, true}, {"Example.app", 0, false}, {"ab", 0, false}};
    for (const auto& c : cases) {
        archiveInfo record(kx::FileItem(home + QStringLiteral("/") + QString::fromLatin1(c.name)));
        EXPECT_EQ(record.archiveFormat, c.format) << c.name;
        EXPECT_EQ(record.isCompressed, c.compressed) << c.name;
    }
    archiveInfo zip(kx::FileItem(home + QStringLiteral("/A.zip")));
    // Set by the constructor already, because a zip has no staple or signature of its own to be
    // examined by a later step.
    EXPECT_EQ(zip.archiveStapled, archiveInfo::notApplicable);
    EXPECT_EQ(zip.archiveCodesignatureCorrect, archiveInfo::notApplicable);
    EXPECT_EQ(zip.archiveCodesignature, QStringLiteral("Not Available"));
    EXPECT_THROW(archiveInfo(kx::FileItem()), kx::NilObjectException);
}

TEST_F(ArchiveInfoTest, TheStartRefusesMissingUnreadableAndUnknownFiles)
{
    QFile(home + QStringLiteral("/Example.app")).open(QIODevice::WriteOnly);
    const QString locked = home + QStringLiteral("/Locked.zip");
    QFile(locked).open(QIODevice::WriteOnly);
    // Reads of this one path fail with EACCES; other operations and paths get 0, which means no
    // error. The file's real mode is untouched, so the outcome does not depend on the user who
    // runs the tests.
    kx::FileItem::setFaultHook([locked](const QString& operation, const QString& path) {
        return operation == QLatin1String("read") && path == locked ? EACCES : 0;
    });
    const struct {
        QString path;
        QString message;
    } cases[] = {
        {home + QStringLiteral("/Example.dmg"), QStringLiteral("\"Example.dmg\" doesn't exist")},
        {locked, QStringLiteral("Permissions prevent \"Locked.zip\" from being read")},
        {home + QStringLiteral("/Example.app"), QStringLiteral("The file \"Example.app\" is not recognized.")},
    };
    for (const auto& c : cases) {
        int calledNow = 0;
        const auto record = inspect(c.path, false, &calledNow);
        // A refused start reports twice over: the handler is called once and the return value is
        // false. A caller that acts on both would handle the same error twice.
        EXPECT_EQ(calledNow, 1);
        EXPECT_EQ(record->errorCode, -1);
        EXPECT_EQ(record->errorMessage, c.message);
    }
    // The hook is global, so it is taken out again before other tests read files.
    kx::FileItem::setFaultHook(nullptr);
}

TEST_F(ArchiveInfoTest, AZippedApplicationIsReadInProcess)
{
    QImage red(128, 128, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    red.save(home + QStringLiteral("/icon.png"));
    ASSERT_EQ(kxtest::runProgram(QStringLiteral("png2icns"), {home + QStringLiteral("/AppIcon.icns"), home + QStringLiteral("/icon.png")}).exitCode, 0);
    // Python source for a dictionary, pasted into plistlib.dumps in the entries below. The first
    // case writes it in the binary format, the others in the default XML.
    const QString keys = QStringLiteral("{'CFBundleIdentifier': 'com.example.tool', 'CFBundleName': 'Tool', "
                                        "'CFBundleShortVersionString': '1.2', 'CFBundleVersion': '34', 'CFBundleIconFile': 'AppIcon'}");
    // The oversized entry is 8 * 1024 * 1024 + 1 = 8388609 bytes, a single byte over the limit
    // named in its message. It is all blanks, so the size has to be what stops it and not its
    // content.
    const struct {
        const char* name;
        QStringList entries;
        bool ok;
        // The two version keys are joined as "short (build)": 1.2 and 34 give "1.2 (34)". With
        // both keys missing the frame alone is left, " ()", and the application is still accepted.
        const char* version;
        bool icon;
        // "*" stands for some text that is not empty: the wording for garbled XML comes from the
        // parser and is not pinned down here.
        const char* message;
    } cases[] = {
        {"binary", {"'Release/Tool.app/Contents/Info.plist', plistlib.dumps(" + keys + ", fmt=plistlib.FMT_BINARY)",
                    "'Release/Tool.app/Contents/Resources/AppIcon.icns', open('" + home + "/AppIcon.icns', 'rb').read()"},
         true, "1.2 (34)", true, ""},
        {"xml without icon", {"'Tool.app/Contents/Info.plist', plistlib.dumps(" + keys + ")"}, true, "1.2 (34)", false, ""},
        {"missing keys", {"'Tool.app/Contents/Info.plist', plistlib.dumps({})"}, true, " ()", false, ""},
        {"no application", {"'readme.txt', b'hello'"}, false, "", false, "No valid macOS apps found in the zip file"},
        {"garbled", {"'Tool.app/Contents/Info.plist', b'<?xml version=\"1.0\"?><plist><dict><key>'"}, false, "", false, "*"},
        {"no dictionary", {"'Tool.app/Contents/Info.plist', plistlib.dumps(['a'])"}, false, "", false,
         "Unable to read the plist file: it holds no dictionary"},
        {"oversized", {"'Tool.app/Contents/Info.plist', b' ' * (8 * 1024 * 1024 + 1)"}, false, "", false,
         "Unable to read the plist file: The entry is larger than 8388608 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString zip = zipOf(QString::fromLatin1(c.name).replace(' ', '-') + QStringLiteral(".zip"), c.entries);
        int calledNow = 0;
        const auto record = inspect(zip, c.ok, &calledNow);
        EXPECT_EQ(calledNow, 1) << "handed back before the start returns";
        if (!c.ok) {
            EXPECT_EQ(record->errorCode, -1);
            if (QByteArray(c.message) != "*")
                EXPECT_EQ(record->errorMessage, QString::fromUtf8(c.message));
            else
                EXPECT_FALSE(record->errorMessage.isEmpty());
            // A failure leaves no half-read application behind, so the list can be relied on to be
            // empty whenever errorCode is set here.
            EXPECT_TRUE(record->applications.empty());
            continue;
        }
        EXPECT_EQ(record->errorCode, 0);
        ASSERT_EQ(record->applications.size(), 1u);
        const archiveApplication& app = *record->applications.front();
        EXPECT_EQ(app.versionString, QString::fromUtf8(c.version));
        // The icon comes from the .icns entry in the zip. Where the entry is absent there is no
        // replacement, unlike applications on a mounted image, which have at least a general icon.
        EXPECT_EQ(bool(app.icon), c.icon);
        // That case has an empty dictionary, so there is no identifier or name to compare.
        if (QByteArray(c.name) != "missing keys") {
            EXPECT_EQ(app.identifier, QStringLiteral("com.example.tool"));
            EXPECT_EQ(app.displayName, QStringLiteral("Tool"));
        }
    }
}

// ---- the chain ----

TEST_F(ArchiveInfoTest, PackagesAreStapleCheckedAndTheirSignatureRead)
{
    const QString pkg = home + QStringLiteral("/Tool (1).pkg");
    QFile(pkg).open(QIODevice::WriteOnly);
    // The second and third fields are shell bodies. The staple result follows from the exit status
    // of stapler alone, while the signature is read from the text that pkgutil prints.
    const struct {
        const char* name;
        const char* stapler;
        const char* pkgutil;
        std::int64_t code;
        archiveInfo::triStatus stapled, correct;
        const char* signature;
    } cases[] = {
        {"unsigned", "exit 1", "echo '   Status: no signature'; exit 1", 1, archiveInfo::no, archiveInfo::notChecked, ""},
        {"developer id", "exit 0",
         "printf 'Package \"Tool.pkg\":\\n   Status: signed\\n   Certificate Chain:\\n    1. Developer ID Installer: Sample Dev Ltd (A1B2C3D4E5)\\n    2. Developer ID Certification Authority\\n'",
         0, archiveInfo::yes, archiveInfo::yes, "Developer ID Installer: Sample Dev Ltd (A1B2C3D4E5)"},
        {"app store", "exit 0", "printf '    1. 3rd Party Mac Developer Installer: Sample\\n'", 0, archiveInfo::yes, archiveInfo::no,
         "3rd Party Mac Developer Installer: Sample"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The tools append to this file, and each case compares its whole content.
        QFile::remove(calls);
        tool(QStringLiteral("/usr/bin/stapler"), QString::fromUtf8(c.stapler));
        tool(QStringLiteral("/usr/sbin/pkgutil"), QString::fromUtf8(c.pkgutil));
        int calledNow = 0;
        const auto record = inspect(pkg, true, &calledNow);
        // The start has succeeded but no event has been processed, so the results of the tool runs
        // cannot have come in yet.
        EXPECT_EQ(calledNow, 0) << "not before the chain ends";
        waitFor(record, 1);
        EXPECT_EQ(handed, 1);
        EXPECT_EQ(record->errorCode, c.code);
        EXPECT_EQ(record->archiveStapled, c.stapled);
        EXPECT_EQ(record->archiveCodesignature, QString::fromUtf8(c.signature));
        // An unsigned package ends with pkgutil's exit status as the code and a message of the
        // program's own, not the tool's output.
        if (c.code) {
            EXPECT_EQ(record->errorMessage, QStringLiteral("Unsigned Apple Installer\n\nPlease recreate installer, ensuring it gets "
                                                           "code signed when being made."));
        } else {
            // The signature text is entry 1 of the certificate chain. A "Developer ID Installer"
            // counts as correct; a "3rd Party Mac Developer Installer" gives no, though it is a
            // signature too and errorCode stays 0.
            EXPECT_EQ(record->archiveCodesignatureCorrect, c.correct);
        }
        // The order is part of the check: the staple first, then the signature, and nothing else
        // for a package.
        EXPECT_EQ(called(), (QStringList{"stapler validate " + pkg, "pkgutil --check-signature " + pkg}));
    }
}

// The image is an empty file and nothing is mounted. The volume is an ordinary folder at the
// sandbox's place for /Volumes, and the scripted hdiutil merely prints a table that names it, so
// the search for applications runs over real files.
class DiskImageChainTest : public ArchiveInfoTest {
protected:
    void SetUp() override
    {
        ArchiveInfoTest::SetUp();
        image = home + QStringLiteral("/My Tool.dmg");
        QFile(image).open(QIODevice::WriteOnly);
        volume = kx::system::folders::systemPath(QStringLiteral("/Volumes/My Tool 1"));
        // One application at the top, one a folder down and one two folders down. The search is
        // expected to find the first two and to stop before the third.
        for (const char* app : {"Main.app", "Tools/Viewer.app", "A/B/Deep.app"}) {
            const QString bundle = volume + QStringLiteral("/") + QString::fromLatin1(app);
            QDir().mkpath(bundle + QStringLiteral("/Contents"));
            // No CFBundleName is written, so the name shown has to come from the bundle's file
            // name: "Main.app" gives "Main".
            kxtest::plistlib::write(bundle + QStringLiteral("/Contents/Info.plist"),
                                    QStringLiteral("{'CFBundleIdentifier': 'com.example.%1', 'CFBundleShortVersionString': '2.0', "
                                                   "'CFBundleVersion': '7'}")
                                        .arg(QFileInfo(bundle).baseName()));
        }
        // link-outside: a disk image's link to /Applications, as images hold it; only read
        QFile::link(QStringLiteral("/Applications"), volume + QStringLiteral("/Applications"));
        QDir().mkpath(home + QStringLiteral("/Outside.app/Contents"));
        // If links were followed, this one would add a third application to the list.
        QFile::link(home + QStringLiteral("/Outside.app"), volume + QStringLiteral("/Linked.app"));
        tool(QStringLiteral("/usr/bin/stapler"), QStringLiteral("exit 1"));
        // The lines go to standard error, where codesign writes its details, so the chain has to
        // read that stream as well. Of the two Authority lines the first one names the signer.
        tool(QStringLiteral("/usr/bin/codesign"),
             QStringLiteral("echo 'Executable=x' >&2; echo 'Authority=Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)' >&2; "
                            "echo 'Authority=Developer ID Certification Authority' >&2"));
        // attachScript is still empty when this first writes the tool; the call that follows fills
        // it in and writes the tool again.
        setInfo(false);
        setAttach(QStringLiteral("printf '/dev/disk9          \\tGUID_partition_scheme          \\t\\n/dev/disk9s1        \\tApple_HFS                      \\t/Volumes/My Tool 1\\n'"));
    }
    void setInfo(bool licence)
    {
        // The plist stands between a warning and a trailing line, so the reader has to cut it out
        // of the output before parsing. The licence flag becomes the element <true/> or <false/>.
        infoScript = QStringLiteral("echo 'warning: something'; cat <<'EOF'\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                    "<key>Format Description</key><string>UDIF read-only compressed (zlib)</string>"
                                    "<key>Properties</key><dict><key>Compressed</key><true/><key>Encrypted</key><false/>"
                                    "<key>Software License Agreement</key><%1/></dict></dict></plist>\nEOF\necho trailing")
                         .arg(licence ? "true" : "false");
        writeHdiutil();
    }
    void setAttach(const QString& script)
    {
        // Besides keeping the text, this has to rewrite the tool, since the script on disk holds a
        // copy of all three bodies. A test that changes detachScript directly must call
        // writeHdiutil() itself.
        attachScript = script;
        writeHdiutil();
    }
    void writeHdiutil()
    {
        // One tool serves three subcommands, chosen by its first argument. The three texts are
        // filled in by a single arg() call, so a percent sign within one of them is not taken for
        // another place to fill.
        tool(QStringLiteral("/usr/bin/hdiutil"), QStringLiteral("case \"$1\" in\nimageinfo) %1 ;;\nattach) %2 ;;\ndetach) %3 ;;\nesac")
                                                     .arg(infoScript, attachScript, detachScript));
    }

    // detachScript has its value before SetUp runs, because the first writing of the tool already
    // uses it.
    QString image, volume, infoScript, attachScript, detachScript = QStringLiteral("exit 0");
};

TEST_F(DiskImageChainTest, AnImageIsExaminedMountedSearchedAndDetached)
{
    const auto record = inspect(image, true);
    waitFor(record, 1);
    EXPECT_EQ(handed, 1);
    EXPECT_EQ(record->errorCode, 0) << record->errorMessage.toStdString();
    EXPECT_EQ(record->archiveStapled, archiveInfo::no);
    EXPECT_EQ(record->archiveCodesignature, QStringLiteral("Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)"));
    EXPECT_EQ(record->archiveCodesignatureCorrect, archiveInfo::yes);
    EXPECT_EQ(record->formatDescription, QStringLiteral("UDIF read-only compressed (zlib)"));
    // The name alone gives false for an image, so this true comes from the Compressed property in
    // the plist.
    EXPECT_TRUE(record->isCompressed);
    EXPECT_FALSE(record->isEncrytped);
    QStringList names;
    for (const auto& app : record->applications) {
        names << app->displayName + QLatin1Char('|') + app->identifier + QLatin1Char('|') + app->versionString;
        EXPECT_TRUE(app->icon) << "the workspace icon at least";
    }
    // The order is that of the search, the top level before the folders. Deep.app and both links
    // are absent.
    EXPECT_EQ(names, (QStringList{"Main|com.example.Main|2.0 (7)", "Viewer|com.example.Viewer|2.0 (7)"}));
    // The whole chain in order: staple, signature, image facts, attach, detach. The device let go
    // is disk9s1, the one whose table row has the mount point, and not disk9 from the row before.
    EXPECT_EQ(called(), (QStringList{"stapler validate " + image, "codesign -vvvv -d " + image, "hdiutil imageinfo -plist " + image,
                                     "hdiutil attach " + image + " -readonly -nokernel -nobrowse -noverify -noautoopen",
                                     "hdiutil detach /dev/disk9s1 -force"}));
    EXPECT_TRUE(record->mountedDevice().isEmpty()) << "cleared by the detach";
}

TEST_F(DiskImageChainTest, TheAttachOutputDecidesTheMountPoint)
{
    const struct {
        const char* name;
        QString attach;
        // -1 marks an error found by the program itself; when a tool fails, its own exit status
        // and output are passed on, as in the last case.
        std::int64_t code;
        const char* message;
        // Without a mount point, each device named in the table is let go in turn. With a mount
        // point that does not exist, it is the device of that row. A failed attach has left
        // nothing to detach.
        QStringList detached;
    } cases[] = {
        {"no mount point", QStringLiteral("printf '/dev/disk9\\tGUID_partition_scheme\\t\\n/dev/disk9s1\\tApple_HFS\\t\\n'"), -1,
         "No path found for DMG.", {"hdiutil detach /dev/disk9 -force", "hdiutil detach /dev/disk9s1 -force"}},
        {"mount point missing", QStringLiteral("printf '/dev/disk9s1\\tApple_HFS\\t/Volumes/Nowhere\\n'"), -1, "Volume didn't mount.",
         {"hdiutil detach /dev/disk9s1 -force"}},
        {"attach fails", QStringLiteral("echo 'hdiutil: attach failed - no mountable file systems'; exit 1"), 1,
         "hdiutil: attach failed - no mountable file systems\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(calls);
        setAttach(c.attach);
        // True even for the failing cases: the file itself passes the start's checks, and the
        // error shows up further down the chain.
        const auto record = inspect(image, true);
        waitFor(record, 1);
        EXPECT_EQ(handed, 1);
        EXPECT_EQ(record->errorCode, c.code);
        EXPECT_EQ(record->errorMessage, QString::fromUtf8(c.message));
        EXPECT_EQ(called().filter(QStringLiteral("detach")), c.detached);
    }
}

TEST_F(DiskImageChainTest, ALicenceStopsBeforeTheAttachAndAFailedDetachReportsAgain)
{
    setInfo(true);
    auto record = inspect(image, true);
    waitFor(record, 1);
    // The chain ends after the image facts, with a code of its own that the sheet later uses to
    // tell a licence from a real error.
    EXPECT_EQ(record->errorCode, archiveInfo::kLicenceAgreement);
    EXPECT_TRUE(record->errorMessage.startsWith(QStringLiteral("DMG has a license agreement, which prevents ")));
    EXPECT_TRUE(called().filter(QStringLiteral("attach")).isEmpty());

    setInfo(false);
    detachScript = QStringLiteral("echo 'hdiutil: detach failed - No such file or directory'; exit 1");
    // detachScript was changed directly, so the tool has to be written anew for the change to take
    // effect.
    writeHdiutil();
    record = inspect(image, true);
    // Two reports for one inspection: the first delivers the applications while the volume is
    // mounted, the second brings the detach error. A handler must therefore cope with being called
    // again for the same record.
    waitFor(record, 2);
    EXPECT_EQ(handed, 2) << "success, then the failed detach";
    EXPECT_EQ(record->errorCode, 1);
    EXPECT_EQ(record->errorMessage, QStringLiteral("hdiutil: detach failed - No such file or directory\n"));
    // The late error overwrites code and message but leaves the applications found before.
    EXPECT_EQ(record->applications.size(), 2u);
}

TEST_F(DiskImageChainTest, TheAuthorityIsTheWholeNameAfterItsField)
{
    // A certificate's name may hold "=": the authority is all of it.
    tool(QStringLiteral("/usr/bin/codesign"),
         QStringLiteral("echo 'Executable=x' >&2; echo 'Authority=Developer ID Application: A=B Tools (A1B2C3D4E5)' >&2"));
    // Splitting the line at each "=" would give "Developer ID Application: A" and lose the team;
    // the value runs from the first "=" to the end of the line.
    const auto record = inspect(image, true);
    waitFor(record, 1);
    EXPECT_EQ(record->archiveCodesignature, QStringLiteral("Developer ID Application: A=B Tools (A1B2C3D4E5)"));
    EXPECT_EQ(record->archiveCodesignatureCorrect, archiveInfo::yes);
}

} // namespace

// ---- the sheet ----

namespace {

// Adds a shown host window for the sheet. Each test passes its checks as a function that runs
// while the sheet is on screen, because showing the sheet does not return until it has been
// closed.
class ArchiveSheetTest : public DiskImageChainTest {
protected:
    void SetUp() override
    {
        DiskImageChainTest::SetUp();
        host = std::make_shared<kx::ui::Window>();
        host->setBounds(100, 100, 800, 662);
        host->Show();
    }
    void TearDown() override
    {
        // The host is closed before the base class takes down the interface it was shown in.
        if (host && host->isOpen())
            host->Close();
        host.reset();
        DiskImageChainTest::TearDown();
    }
    // Opens the file in a new sheet; `look` runs while the sheet shows, after
    // the inspection has reported (when `settle`).
    void open(const QString& path, const std::function<void(manuallyAddArchive&)>& look, bool settle = true)
    {
        auto sheet = manuallyAddArchive::make();
        // Registered before the sheet is shown, since it runs inside showForFile. That call
        // outlasts the function, so capturing the locals by reference is sound.
        interaction().whenModal([&](QWidget*) {
            if (settle) {
                QElapsedTimer timer;
                timer.start();
                // archive is tested first because it stays null when the file is never inspected,
                // as with a broken alias. Otherwise the wait goes on until no tool runs and the
                // progress group is hidden, or until 20 seconds are over.
                while (sheet->archive && (sheet->archive->callBackShell() || sheet->groupProgress().visible()) && timer.elapsed() < 20000)
                    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
                for (int i = 0; i < 20; ++i)
                    QApplication::processEvents();
            }
            look(*sheet);
            // Closing here is what lets showForFile return, so a look function should leave the
            // sheet open.
            sheet->Close();
        });
        sheet->showForFile(kx::FileItem(path), *host);
    }
    QString text(manuallyAddArchive& sheet) const
    {
        return sheet.errorMessage().text();
    }
    std::shared_ptr<kx::ui::Window> host;
};

TEST_F(ArchiveSheetTest, RightAfterOpeningTheGroupsStandAtTheirTops)
{
    // The sleep holds the chain at its first step, so the sheet can be looked at while its
    // progress group is showing. The false at the end of the call skips the wait that would
    // otherwise let the inspection finish.
    tool(QStringLiteral("/usr/bin/stapler"), QStringLiteral("sleep 5"));
    open(image, [](manuallyAddArchive& sheet) {
        EXPECT_TRUE(sheet.groupProgress().visible());
        // The groups stand one below the other at 88, 131 and 223 as long as the progress group
        // takes up its place.
        EXPECT_EQ(sheet.groupProgress().top(), 88);
        EXPECT_EQ(sheet.groupSubmit().top(), 131);
        EXPECT_EQ(sheet.groupFileInformation().top(), 223);
        EXPECT_EQ(sheet.groupSubmit().left(), 20);
        EXPECT_EQ(sheet.groupProgress().left(), 0);
        EXPECT_EQ(sheet.height(), 367);
        EXPECT_EQ(sheet.width(), 384);
        EXPECT_EQ(sheet.cancelButton().top(), 367 - 20 - 20);
        EXPECT_EQ(sheet.cancelButton().left(), 144);
        EXPECT_EQ(sheet.submitButton().left(), 240);
        EXPECT_FALSE(sheet.submitButton().enabled());
        // The sheet starts on channel 1. A package signed for the store moves it to 2 once the
        // signature has been read.
        EXPECT_EQ(sheet.channel(), 1);
        EXPECT_EQ(sheet.fileName().text(), QStringLiteral("My Tool.dmg"));
        EXPECT_TRUE(sheet.fileSize().text().startsWith(QStringLiteral("Size: \t")));
        EXPECT_TRUE(sheet.fileModified().text().startsWith(QStringLiteral("Modified: \t")));
    }, false);
}

// The preference that conceals wallpaper tinting reaches the sheet through
// its one concealer, as it reaches every window that takes part.
TEST_F(ArchiveSheetTest, TheSheetConcealsWallpaperTintingWhenThePreferenceIsOn)
{
    // The preference is global, so it is switched off again after the sheet has closed.
    TWWallpaperConcealer::concealmentActive(true);
    open(image, [](manuallyAddArchive& sheet) {
        QList<TWWallpaperConcealer*> concealers;
        // The concealer is not reachable by an accessor here, so it is looked for by type among
        // the sheet's controls; exactly one is expected.
        for (kx::ui::Control* control : sheet.controls())
            if (auto* concealer = dynamic_cast<TWWallpaperConcealer*>(control))
                concealers << concealer;
        ASSERT_EQ(concealers.size(), 1);
        TWWallpaperConcealer& concealer = *concealers.first();
        EXPECT_EQ(concealer.name(), QStringLiteral("TWWC"));
        EXPECT_FALSE(concealer.disable);
        EXPECT_FALSE(concealer.forceForThisWindow());
        QApplication::setActiveWindow(sheet.widget());
        QApplication::processEvents();
        concealer.update();
        EXPECT_TRUE(concealer.isBlockingWallpaperTinting);
        EXPECT_NE(concealer.preferredToolbarNSColor, 0);
    });
    TWWallpaperConcealer::concealmentActive(false);
}

TEST_F(ArchiveSheetTest, AZippedApplicationIsShownAndANoApplicationZipIsAnError)
{
    // The ending in capitals takes the same path as ".zip".
    const QString good = zipOf(QStringLiteral("Good.ZIP"),
                               {"'Tool.app/Contents/Info.plist', plistlib.dumps({'CFBundleIdentifier': 'com.example.tool', "
                                "'CFBundleName': 'Tool', 'CFBundleShortVersionString': '1.2', 'CFBundleVersion': '34'})"});
    open(good, [this](manuallyAddArchive& sheet) {
        EXPECT_FALSE(sheet.groupProgress().visible());
        EXPECT_TRUE(sheet.groupStaticInfo().visible());
        EXPECT_FALSE(sheet.groupCriticalError().visible());
        EXPECT_EQ(sheet.bundleName().text(), QStringLiteral("Tool"));
        EXPECT_EQ(sheet.bundleVersionLabel().text(), QStringLiteral("Version 1.2 (34)"));
        EXPECT_EQ(sheet.bundleIdentifierLabel().text(), QStringLiteral("com.example.tool"));
        // With a single application there is nothing to step through, so the stepping buttons stay
        // hidden.
        EXPECT_FALSE(sheet.appSelectorUp().visible());
        EXPECT_EQ(sheet.channel(), 1);
        EXPECT_FALSE(sheet.hasError());
        screenshot(sheet.widget(), QStringLiteral("archive-sheet-application"));
    });
    const QString empty = zipOf(QStringLiteral("Empty.zip"), {"'readme.txt', b'hello'"});
    open(empty, [this](manuallyAddArchive& sheet) {
        EXPECT_TRUE(sheet.hasError());
        EXPECT_TRUE(sheet.groupCriticalError().visible());
        EXPECT_FALSE(sheet.groupSubmit().visible());
        // The sheet adds a line break to the inspector's message, so the text differs from
        // errorMessage by its last character.
        EXPECT_EQ(text(sheet), QStringLiteral("No valid macOS apps found in the zip file\n"));
        EXPECT_FALSE(sheet.submitButton().enabled());
        screenshot(sheet.widget(), QStringLiteral("archive-sheet-error"));
    });
}

TEST_F(ArchiveSheetTest, MessagesMakeTheFirstLineBoldAndSizeTheirGroup)
{
    const QString empty = zipOf(QStringLiteral("Empty.zip"), {"'readme.txt', b'hello'"});
    open(empty, [this](manuallyAddArchive& sheet) {
        // An empty message gets a text of its own, without the closing line break that a given
        // message receives.
        sheet.setMessage(QString());
        EXPECT_EQ(text(sheet), QStringLiteral("Unknown Error!"));
        const int oneLine = sheet.groupCriticalError().height();
        sheet.setMessage(QStringLiteral("First\nSecond\nThird"));
        EXPECT_EQ(text(sheet), QStringLiteral("First\nSecond\nThird\n"));
        EXPECT_GT(sheet.groupCriticalError().height(), oneLine);
        // The group takes the height of the text it has to show, cut to whole points, and the text
        // area then follows the group. Both therefore have to be measured after the text is set.
        EXPECT_EQ(sheet.groupCriticalError().height(), int(Tarnkit::contentSize(sheet.errorMessage()).height));
        EXPECT_EQ(sheet.errorMessage().height(), sheet.groupCriticalError().height()) << "the area follows its group";
    });
}

TEST_F(ArchiveSheetTest, AnUnsignedImageWithTwoApplicationsStepsAndAsksForAnIdentity)
{
    // A failing codesign leaves the image unsigned. That is not an error for the sheet: it goes on
    // and shows the group for choosing an identity.
    tool(QStringLiteral("/usr/bin/codesign"), QStringLiteral("echo 'code object is not signed at all' >&2; exit 1"));
    open(image, [this](manuallyAddArchive& sheet) {
        EXPECT_EQ(sheet.bundleName().text(), QStringLiteral("Main"));
        EXPECT_TRUE(sheet.appSelectorUp().visible());
        EXPECT_TRUE(sheet.appSelectorUp().enabled());
        EXPECT_FALSE(sheet.appSelectorDown().enabled());
        // The list has two entries, Main and Viewer. Going up from the first reaches the last, so
        // the up button turns off and the down button on; there is no step round from the end to
        // the start.
        sheet.appSelectorUp_Action(sheet.appSelectorUp());
        EXPECT_EQ(sheet.bundleName().text(), QStringLiteral("Viewer"));
        EXPECT_TRUE(sheet.appSelectorDown().enabled());
        EXPECT_FALSE(sheet.appSelectorUp().enabled());
        EXPECT_TRUE(sheet.groupCodeSigning().visible());
        // The box for an existing receipt is hidden while the image has yet to be signed.
        EXPECT_FALSE(sheet.hasReceipt().visible());
        EXPECT_EQ(sheet.groupCodeSigning().left(), 20);
        screenshot(sheet.widget(), QStringLiteral("archive-sheet-identity"));
    });
}

TEST_F(ArchiveSheetTest, ALicenceIsANoteAndAStapledPackageAnError)
{
    setInfo(true);
    open(image, [](manuallyAddArchive& sheet) {
        EXPECT_FALSE(sheet.hasError());
        // The inspector ended with kLicenceAgreement, and the sheet has put the code back to 0.
        // The fields for typing in the application's data appear in place of an error.
        EXPECT_EQ(sheet.archive->errorCode, 0);
        EXPECT_TRUE(sheet.groupManualAppInfo().visible());
        EXPECT_EQ(sheet.errorMessage().text(),
                  QStringLiteral("\"My Tool.dmg\" has a license agreement\nKestrix is unable to obtain information about the app.\n"));
    });
    const QString pkg = home + QStringLiteral("/Stapled.pkg");
    QFile(pkg).open(QIODevice::WriteOnly);
    // Exit status 0 from stapler marks the package as stapled, and that alone makes it an error,
    // although the signature below is a correct one.
    tool(QStringLiteral("/usr/bin/stapler"), QStringLiteral("exit 0"));
    tool(QStringLiteral("/usr/sbin/pkgutil"), QStringLiteral("printf '    1. Developer ID Installer: Sample\\n'"));
    open(pkg, [](manuallyAddArchive& sheet) {
        EXPECT_TRUE(sheet.hasError());
        EXPECT_EQ(sheet.errorMessage().text(),
                  QStringLiteral("There's no need to Notarize \"Stapled.pkg\".\n\nIt has already been Notarized and stapled.\n"));
        EXPECT_EQ(sheet.channel(), 1);
        EXPECT_FALSE(sheet.groupSubmit().visible());
    });
}

TEST_F(ArchiveSheetTest, ABrokenAliasIsNeverInspected)
{
    const QString target = home + QStringLiteral("/Gone.zip");
    QFile(target).open(QIODevice::WriteOnly);
    const QString link = home + QStringLiteral("/Link.zip");
    ASSERT_TRUE(QFile::link(target, link));
    // The link is made while its target exists and is left dangling by this removal.
    QFile::remove(target);
    open(link, [](manuallyAddArchive& sheet) {
        // No inspector is created at all, so the message comes from the sheet itself.
        EXPECT_FALSE(sheet.archive);
        EXPECT_TRUE(sheet.hasError());
        EXPECT_EQ(sheet.errorMessage().text(),
                  QStringLiteral("The file \"Link.zip\" is a broken alias, and the original cannot be found.\n"));
    });
}

} // namespace

// ---- the submission ----

namespace {

using kxtest::DocumentHost;

// Submits sheets to a document host that keeps the rows it is given. Each test opens a sheet,
// fills it in and presses its button, and then reads the filed row through filed() once the sheet
// has closed.
class ArchiveSubmitTest : public DiskImageChainTest {
protected:
    void SetUp() override
    {
        DiskImageChainTest::SetUp();
        // The certificate kit is made with today's dates: the clock reads today.
        clock.advanceMilliseconds(QDateTime::currentMSecsSinceEpoch() - clock.wallMilliseconds());
        account = std::make_shared<ASAccount>();
        account->name = QStringLiteral("Sample Dev");
        account->ID = QStringLiteral("account-1");
        // Replaces the whole list, so the selector offers just this account; TearDown empties the
        // list again.
        ASAccount::allAccounts = {account};
        doc = std::make_shared<DocumentHost>();
        doc->setBounds(100, 100, 800, 662);
        doc->Show();
        goodZip = zipOf(QStringLiteral("Good.zip"), {"'Tool.app/Contents/Info.plist', plistlib.dumps({'CFBundleIdentifier': "
                                                     "'com.example.tool', 'CFBundleShortVersionString': '1.2', 'CFBundleVersion': '34'})"});
    }
    void TearDown() override
    {
        ASAccount::allAccounts.clear();
        WindowRegistry::reset();
        if (doc && doc->isOpen())
            doc->Close();
        doc.reset();
        DiskImageChainTest::TearDown();
    }
    void open(const QString& path, const std::function<void(manuallyAddArchive&)>& act)
    {
        auto sheet = manuallyAddArchive::make();
        interaction().whenModal([&](QWidget*) {
            QElapsedTimer timer;
            timer.start();
            while (sheet->archive && (sheet->archive->callBackShell() || sheet->groupProgress().visible()) && timer.elapsed() < 20000)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
            for (int i = 0; i < 20; ++i)
                QApplication::processEvents();
            act(*sheet);
            // A successful submission closes the sheet by itself, while a refused one leaves it
            // open, and then it has to be closed here for the call to return.
            if (sheet->isOpen())
                sheet->Close();
        });
        sheet->showForFile(kx::FileItem(path), *doc);
    }
    void chooseAccount(manuallyAddArchive& sheet)
    {
        sheet.accountSelector().selectAccountViaID(account->ID);
        // Called by hand, so the button's state is up to date whether or not a selection made in
        // code raises the control's own action.
        sheet.updateSendButton();
    }
    std::shared_ptr<kxdProgressArchive> filed() const
    {
        // Null when nothing was filed and also when the first row is of another kind, so a test
        // asserts on it before reading fields.
        return doc->rows.empty() ? nullptr : std::dynamic_pointer_cast<kxdProgressArchive>(doc->rows.front());
    }

    std::shared_ptr<ASAccount> account;
    std::shared_ptr<DocumentHost> doc;
    QString goodZip;
};

TEST_F(ArchiveSubmitTest, AZipNeedsAnAccountAndIsFiledReadyToNotarize)
{
    open(goodZip, [this](manuallyAddArchive& sheet) {
        EXPECT_TRUE(sheet.reqIcon(0).visible());
        EXPECT_FALSE(sheet.submitButton().enabled());
        // While its icon shows that an account is required, the selector ends 12 points to the
        // left of the icon.
        EXPECT_EQ(Tarnkit::right(sheet.accountSelector()), sheet.reqIcon(0).left() - 12);
        chooseAccount(sheet);
        EXPECT_FALSE(sheet.reqIcon(0).visible());
        EXPECT_TRUE(sheet.submitButton().enabled());
        EXPECT_EQ(sheet.submitButton().caption(), QStringLiteral("Notarize"));
        sheet.submitButton_Action(sheet.submitButton());
        EXPECT_FALSE(sheet.isOpen());
    });
    const auto record = filed();
    ASSERT_TRUE(record);
    // A zip is filed as a plain archive; the derived kind is used for disk images that exist
    // already.
    EXPECT_FALSE(std::dynamic_pointer_cast<kxdProgressDMGAlreadyMade>(record));
    EXPECT_EQ(record->currentJob(), kxdProgressItem::submit);
    EXPECT_EQ(record->currentTask(), kxdProgressItem::readyToSubmit);
    EXPECT_EQ(record->displayStatus, QStringLiteral("\u25C9 Ready to Notarize"));
    EXPECT_EQ(record->channel, 1u);
    // Identifier and version were taken from the Info.plist inside the zip and passed from the
    // inspector through the sheet to the row.
    EXPECT_EQ(record->bundleIdentifier, QStringLiteral("com.example.tool"));
    EXPECT_EQ(record->bundleVersion, QStringLiteral("1.2 (34)"));
    EXPECT_EQ(record->identifier, QStringLiteral("Good.zip"));
    EXPECT_EQ(record->filePath(), goodZip);
    EXPECT_EQ(record->submissionAccount, account);
    EXPECT_TRUE(record->submissionReceipt.isEmpty());
    EXPECT_EQ(doc->pages, QList<int>{5});
}

TEST_F(ArchiveSubmitTest, AReceiptTurnsTheSubmissionIntoAStatusCheck)
{
    open(goodZip, [this](manuallyAddArchive& sheet) {
        chooseAccount(sheet);
        sheet.hasReceipt().setValue(true);
        // Setting the value in code is followed by the action by hand, which enlarges the group
        // for the receipt field and changes the button's caption.
        sheet.hasReceipt_Action(sheet.hasReceipt());
        EXPECT_EQ(sheet.groupSubmit().height(), 110);
        EXPECT_TRUE(sheet.uploadReceipt().visible());
        EXPECT_EQ(sheet.submitButton().caption(), QStringLiteral("Check Results"));
        sheet.uploadReceipt().setText(QStringLiteral("2f1e-receipt"));
        sheet.submitButton_Action(sheet.submitButton());
    });
    const auto record = filed();
    ASSERT_TRUE(record);
    // The receipt decides the job: with one, the row begins at the status check and skips the
    // upload; without one it begins at submit.
    EXPECT_EQ(record->currentJob(), kxdProgressItem::checkStatus);
    EXPECT_EQ(record->currentTask(), kxdProgressItem::readyToCheck);
    EXPECT_EQ(record->submissionReceipt, QStringLiteral("2f1e-receipt"));
    EXPECT_EQ(record->displayStatus, QStringLiteral("\u25C9 Ready to Check Analysis"));
}

TEST_F(ArchiveSubmitTest, AnAppStorePackageIsTypedInAndUploaded)
{
    const QString pkg = home + QStringLiteral("/Store.pkg");
    QFile(pkg).open(QIODevice::WriteOnly);
    tool(QStringLiteral("/usr/sbin/pkgutil"), QStringLiteral("printf '    1. 3rd Party Mac Developer Installer: Sample\\n'"));
    open(pkg, [this](manuallyAddArchive& sheet) {
        // The "3rd Party Mac Developer Installer" signature selects channel 2. With it go the
        // receipt box, the taller group and the Notarize caption.
        EXPECT_EQ(sheet.channel(), 2);
        EXPECT_FALSE(sheet.hasReceipt().visible());
        EXPECT_EQ(sheet.groupSubmit().height(), 60);
        EXPECT_EQ(sheet.submitButton().caption(), manuallyAddArchive::kCaptionSendToStore());
        EXPECT_TRUE(sheet.groupManualAppInfo().visible()) << "a package lists no applications";
        chooseAccount(sheet);
        EXPECT_FALSE(sheet.submitButton().enabled()) << "identifier and version are missing";
        sheet.bundleIdentifierComboBox().setText(QStringLiteral("  com.example.store  "));
        // A version of blanks counts as missing. The check works on trimmed text, while the row
        // keeps what was typed, blanks included.
        sheet.bundleVersionField().setText(QStringLiteral("   "));
        sheet.updateSendButton();
        EXPECT_FALSE(sheet.submitButton().enabled()) << "a blank version";
        sheet.bundleVersionField().setText(QStringLiteral(" 3.0 "));
        sheet.updateSendButton();
        EXPECT_TRUE(sheet.submitButton().enabled());
        sheet.submitButton_Action(sheet.submitButton());
    });
    const auto record = filed();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->channel, 2u);
    EXPECT_EQ(record->currentJob(), kxdProgressItem::submit);
    EXPECT_EQ(record->displayStatus, kxdProgressItem::kCaptionReadyToSubmit.text());
    EXPECT_EQ(record->bundleVersion, QStringLiteral(" 3.0 ")) << "stored as typed";
    // The typed identifier went first into the history, trimmed.
    const auto history = kx::ns::UserDefaults::standard().arrayForKey(QStringLiteral("manuallyAddArchive.bundleidentifierComboBox"));
    ASSERT_TRUE(history);
    ASSERT_EQ(history->count(), 1u);
    EXPECT_EQ(history->objectAtIndex(0)->description(), QStringLiteral("com.example.store"));
    // A later window lists it, and the same identifier in other case stores nothing new.
    open(pkg, [](manuallyAddArchive& sheet) {
        ASSERT_EQ(sheet.bundleIdentifierComboBox().RowCount(), 1);
        sheet.bundleIdentifierComboBox().setText(QStringLiteral("COM.EXAMPLE.STORE"));
    });
    // The comparison with the stored entries ignores case, so the count stays at 1.
    EXPECT_EQ(kx::ns::UserDefaults::standard().arrayForKey(QStringLiteral("manuallyAddArchive.bundleidentifierComboBox"))->count(), 1u);
}

TEST_F(ArchiveSubmitTest, AnImageWithoutIdentitiesCannotBeSentAndOffersTheDiagnostics)
{
    tool(QStringLiteral("/usr/bin/codesign"), QStringLiteral("echo 'code object is not signed at all' >&2; exit 1"));
    QStringList shown;
    WindowRegistry::instance().log.show = [&shown](const QString& title, const QString&) { shown << title; };
    open(image, [&shown](manuallyAddArchive& sheet) {
        kx::ui::PopupMenu& popup = sheet.signingIdentity();
        QStringList rows;
        for (int i = 0; i < popup.RowCount(); ++i)
            rows << popup.RowValueAt(i);
        // Without teams the menu has four rows: the prompt, two separators and the diagnostics.
        // Teams are put in between the separators, so n teams give n + 4 rows and the first one
        // has index 2.
        EXPECT_EQ(rows, (QStringList{"Select signing identity", "-", "-", "Code signing diagnostics..."}));
        sheet.accountSelector().selectAccountViaID(QStringLiteral("account-1"));
        sheet.updateSendButton();
        EXPECT_TRUE(sheet.reqIcon(1).visible());
        EXPECT_FALSE(sheet.submitButton().enabled());
        // Row 3 is the diagnostics command. It acts as a button does: it opens its window and
        // gives the selection back to the row chosen before.
        popup.setSelectedRowIndex(3);
        EXPECT_EQ(shown, QStringList{QStringLiteral("Code signing diagnostics")});
        EXPECT_EQ(popup.selectedRowIndex(), 0) << "back on the row before the click";
    });
}

TEST_F(ArchiveSubmitTest, AnUncompressedImageIsConvertedBesideItselfOrRefused)
{
    const QString converted = home + QStringLiteral("/My Tool (converted).dmg");
    // Turns the image into an uncompressed one by changing the property in the scripted facts,
    // because the sheet converts on the strength of that flag.
    infoScript.replace(QStringLiteral("<key>Compressed</key><true/>"), QStringLiteral("<key>Compressed</key><false/>"));
    writeHdiutil();
    const auto script = attachScript;
    // In the convert call $1 is "convert", $2 the image, $3 and $4 the format, $5 "-o" and $6 the
    // output. Copying $2 to $6 is enough for the new file to exist.
    tool(QStringLiteral("/usr/bin/hdiutil"),
         QStringLiteral("case \"$1\" in\nimageinfo) %1 ;;\nattach) %2 ;;\ndetach) exit 0 ;;\nconvert) cp \"$2\" \"$6\" ;;\nesac")
             .arg(infoScript, script));
    open(image, [&](manuallyAddArchive& sheet) {
        EXPECT_FALSE(sheet.archive->isCompressed);
        interaction().choose({image});
        // Converting onto the image itself would destroy its source, so that choice is refused and
        // the method returns false.
        EXPECT_FALSE(sheet.convertDMGfile()) << "the original itself";
        const auto& asked = interaction().questions();
        bool proposed = false;
        // The save panel proposes the image's name with "(converted)" added, which already keeps
        // the copy apart from the image.
        for (const auto& q : asked)
            if (q.kind == kxtest::ScriptedInteraction::Question::Kind::SavePanel)
                proposed = q.savePanel.nameFieldStringValue == QStringLiteral("My Tool (converted).dmg");
        EXPECT_TRUE(proposed);
        interaction().cancelPanel();
        // Cancelling the panel returns false as well, so a submission can stop there without a new
        // file.
        EXPECT_FALSE(sheet.convertDMGfile());
        interaction().choose({converted});
        EXPECT_TRUE(sheet.convertDMGfile());
        // After the conversion the inspector's file is the copy, so the later steps, signing and
        // filing, work on the copy.
        EXPECT_EQ(sheet.archive->file.nativePath(), converted);
    });
    EXPECT_TRUE(QFileInfo::exists(converted));
    EXPECT_TRUE(QFileInfo::exists(image)) << "the original is kept";
    EXPECT_TRUE(called().contains("hdiutil convert " + image + " -format UDZO -o " + converted));
}

} // namespace

// ---- over the stand-in tools ----

namespace {

// Here the tools are run without scripted bodies, on packages and images built by the test. Each
// case returns early when it has been run again on a volume of its own, and SetUp prepares the
// folder below only when such a volume exists.
class RealImageTest : public ArchiveInfoTest {
protected:
    void SetUp() override
    {
        ArchiveInfoTest::SetUp();
        // The attached image's disk on a tmpfs of the case's own
        // (kxtest::ranAgainOnAVolumeOfItsOwn, its first line).
        if (kxtest::ownVolume().isEmpty())
            return;
        // Held in an optional because the folder can be created only once the volume is known.
        // QTemporaryDir replaces the X's with a unique name and removes the folder with the
        // fixture.
        memory.emplace(kxtest::ownVolume() + QStringLiteral("/kx-archiveinfo-XXXXXX"));
        ASSERT_TRUE(memory->isValid());
        // The tools are separate processes and learn of the folder through the environment, so it
        // has to be set before the first of them starts.
        m_sandbox.setEnv("XDG_RUNTIME_DIR", QFile::encodeName(memory->path()));
    }
    std::optional<QTemporaryDir> memory;
};

TEST_F(RealImageTest, PackagesMadeByProductbuildAreReadByTheStandInTools)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    ASSERT_EQ(kxtest::installSigningKeychain(kxtest::fixture(QStringLiteral("certs")),
                                             {"developer-id-installer", "mac-installer-distribution"}),
              QString());
    const QString app = home + QStringLiteral("/build/Sample.app");
    kxtest::makeSampleApp(app);
    // Signed and accepted are different things: both identities give code 0, but only the
    // Developer ID one is marked as correct. The unsigned package ends with code 1.
    const struct {
        const char* identity; // nullptr: unsigned
        std::int64_t code;
        archiveInfo::triStatus correct;
        bool stamped;
    } cases[] = {
        {nullptr, 1, archiveInfo::notChecked, false},
        {"Developer ID Installer: Sample Dev Ltd (A1B2C3D4E5)", 0, archiveInfo::yes, true},
        {"3rd Party Mac Developer Installer: Sample Dev Ltd (A1B2C3D4E5)", 0, archiveInfo::no, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identity ? c.identity : "unsigned");
        const QString pkg = home + QStringLiteral("/Sample %1 (made).pkg").arg(++n);
        QStringList arguments{"--component", app, "/Applications"};
        // Signing options are added when there is an identity and the output path comes last in
        // each case, so the unsigned package is built by the same call without them.
        if (c.identity)
            arguments << "--sign" << QString::fromUtf8(c.identity);
        if (c.stamped)
            arguments << "--timestamp";
        kx::Shell productbuild;
        const auto built = productbuild.run(QStringLiteral("/usr/bin/productbuild"), arguments + QStringList{pkg});
        ASSERT_EQ(built.exitCode, 0) << built.output.toStdString();
        auto record = inspect(pkg, true);
        waitFor(record, 1);
        EXPECT_EQ(record->errorCode, c.code) << record->errorMessage.toStdString();
        EXPECT_EQ(record->archiveStapled, archiveInfo::no);
        if (c.identity) {
            EXPECT_EQ(record->archiveCodesignature, QString::fromUtf8(c.identity));
            EXPECT_EQ(record->archiveCodesignatureCorrect, c.correct);
        } else {
            EXPECT_TRUE(record->errorMessage.startsWith(QStringLiteral("Unsigned Apple Installer")));
        }
        // An inspector without applications is the normal result for a package, which is why the
        // sheet asks for identifier and version by hand.
        EXPECT_TRUE(record->applications.empty()) << "a package lists no applications";
    }
}

TEST_F(RealImageTest, ASignedImageNamesItsAuthorityAndOnlyDeveloperIdCounts)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    ASSERT_EQ(kxtest::installSigningKeychain(kxtest::fixture(QStringLiteral("certs")), {"developer-id-application", "apple-distribution"}),
              QString());
    const QString source = home + QStringLiteral("/signed-volume");
    QDir().mkpath(source + QStringLiteral("/Main.app/Contents"));
    kxtest::plistlib::write(source + QStringLiteral("/Main.app/Contents/Info.plist"),
                            QStringLiteral("{'CFBundleIdentifier': 'com.example.main', 'CFBundleShortVersionString': '1', 'CFBundleVersion': '2'}"));
    const QString iso = home + QStringLiteral("/signed.iso");
    // -R writes Rock Ridge entries, which keep names such as "Main.app" and "Info.plist" as they
    // are. With plain ISO 9660 names the bundle could not be found under its own name.
    ASSERT_EQ(kxtest::runProgram(QStringLiteral("xorriso"), {"-as", "mkisofs", "-quiet", "-R", "-V", "Signed", "-o", iso, source}).exitCode, 0);
    // An unsigned image differs from an unsigned package: errorCode stays 0 and only the signature
    // is marked as not correct, since an image can still be signed from the sheet.
    const struct {
        const char* identity; // nullptr: left unsigned
        const char* authority;
        archiveInfo::triStatus correct;
    } cases[] = {
        {"Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)", "Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)", archiveInfo::yes},
        {"Apple Distribution: Sample Dev Ltd (A1B2C3D4E5)", "Apple Distribution: Sample Dev Ltd (A1B2C3D4E5)", archiveInfo::no},
        {nullptr, "", archiveInfo::no},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identity ? c.identity : "unsigned");
        // A new name for each case, because hdiutil convert refuses an output that already exists.
        const QString image = home + QStringLiteral("/Signed %1.dmg").arg(++n);
        kx::Shell shell;
        ASSERT_EQ(shell.run(QStringLiteral("/usr/bin/hdiutil"), {"convert", iso, "-format", "UDZO", "-o", image}).exitCode, 0);
        if (c.identity) {
            // --timestamp=none signs without asking a timestamp server, so the test needs no
            // network.
            const auto signedImage = shell.run(QStringLiteral("/usr/bin/codesign"), {"--force", "--timestamp=none", "--sign", c.identity, image});
            ASSERT_EQ(signedImage.exitCode, 0) << signedImage.output.toStdString();
        }
        auto record = inspect(image, true);
        waitFor(record, 1);
        EXPECT_EQ(record->errorCode, 0) << record->errorMessage.toStdString();
        if (c.identity) {
            EXPECT_EQ(record->archiveCodesignature, QString::fromUtf8(c.authority));
        }
        EXPECT_EQ(record->archiveCodesignatureCorrect, c.correct);
        EXPECT_EQ(record->archiveStapled, archiveInfo::no);
        ASSERT_EQ(record->applications.size(), 1u);
        EXPECT_EQ(record->applications.front()->identifier, QStringLiteral("com.example.main"));
    }
    // Looked at after all the cases: a single image left attached would leave its folder here.
    EXPECT_TRUE(QDir(kx::system::folders::systemPath(QStringLiteral("/Volumes"))).isEmpty()) << "every image let go";
}

TEST_F(RealImageTest, AConvertedImageIsAttachedSearchedAndLetGoAsBsdtarSeesIt)
{
    if (kxtest::ranAgainOnAVolumeOfItsOwn())
        return;
    // The volume: applications at the top, one folder down and two down, a
    // link to /Applications, a folder link and a label with blanks.
    const QString source = home + QStringLiteral("/volume");
    for (const char* app : {"Main.app", "Tools/Viewer.app", "A/B/Deep.app"}) {
        const QString bundle = source + QStringLiteral("/") + QString::fromLatin1(app);
        QDir().mkpath(bundle + QStringLiteral("/Contents"));
        kxtest::plistlib::write(bundle + QStringLiteral("/Contents/Info.plist"),
                                QStringLiteral("{'CFBundleIdentifier': 'com.example.%1', 'CFBundleShortVersionString': '1', "
                                               "'CFBundleVersion': '2'}")
                                    .arg(QFileInfo(bundle).baseName()));
    }
    // link-outside: a disk image's link to /Applications, as images hold it; only read
    QFile::link(QStringLiteral("/Applications"), source + QStringLiteral("/Applications"));
    // The link is relative, so on the mounted volume it leads to that volume's own Tools folder.
    // If the search followed it, Viewer would be listed twice.
    QFile::link(QStringLiteral("Tools"), source + QStringLiteral("/Linked Tools"));
    const QString iso = home + QStringLiteral("/volume.iso");
    ASSERT_EQ(kxtest::runProgram(QStringLiteral("xorriso"), {"-as", "mkisofs", "-quiet", "-R", "-J", "-V", "My Tool", "-o", iso, source}).exitCode, 0);
    const QString image = home + QStringLiteral("/My Tool (1).dmg");
    kx::Shell hdiutil;
    ASSERT_EQ(hdiutil.run(QStringLiteral("/usr/bin/hdiutil"), {"convert", iso, "-format", "UDZO", "-o", image}).exitCode, 0);
    EXPECT_EQ(hdiutil.run(QStringLiteral("/usr/bin/hdiutil"), {"convert", iso, "-format", "UDZO", "-o", image}).exitCode, 1)
        << "an existing output is refused";
    // What another reader finds in the image.
    const QString raw = home + QStringLiteral("/raw.img");
    // dmg2img unpacks the image to raw form and bsdtar lists the ISO file system in it. This gives
    // a listing that owes nothing to the attach under test.
    ASSERT_EQ(kxtest::runProgram(QStringLiteral("dmg2img"), {image, raw}).exitCode, 0);
    QStringList expected = QString::fromUtf8(kxtest::runProgram(QStringLiteral("bsdtar"), {"-tf", raw}).out).split('\n', Qt::SkipEmptyParts);
    // bsdtar names the root itself, which a walk of the volume does not, and the two list in
    // different orders. Hence the removal here and the sorting on both sides.
    expected.removeAll(QStringLiteral("."));
    expected.sort();

    auto record = archiveInfo::make(kx::FileItem(image));
    QStringList mounted;
    QString volume;
    handed = 0;
    // Called directly and not through inspect(), because the handler itself has to walk the
    // volume. It is mounted only until the handler returns and the chain goes on to the detach;
    // after the wait it is gone.
    ASSERT_TRUE(record->readInformation([&](archiveInfo& r) {
        ++handed;
        volume = r.mountedVolume().nativePath();
        // Hidden and System make the walk list dot files and links whose target is missing. Links
        // are listed but not entered, because FollowSymlinks is not given, and bsdtar lists them
        // the same way.
        QDirIterator it(volume, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            mounted << QDir(volume).relativeFilePath(it.next());
    }));
    waitFor(record, 1);
    mounted.sort();
    EXPECT_EQ(handed, 1);
    EXPECT_EQ(record->errorCode, 0) << record->errorMessage.toStdString();
    EXPECT_EQ(mounted, expected);
    QStringList names;
    for (const auto& app : record->applications)
        names << app->displayName;
    EXPECT_EQ(names, (QStringList{"Main", "Viewer"}));
    EXPECT_EQ(record->archiveCodesignatureCorrect, archiveInfo::no) << "unsigned";
    EXPECT_TRUE(record->isCompressed);
    // Only the beginning is compared, since the mount folder's name may go on after the label, as
    // in "My Tool 1".
    EXPECT_TRUE(QFileInfo(volume).fileName().startsWith(QStringLiteral("My Tool")));
    EXPECT_FALSE(QFileInfo::exists(volume)) << "let go again";
    EXPECT_TRUE(QDir(kx::system::folders::systemPath(QStringLiteral("/Volumes"))).isEmpty());
}

} // namespace

namespace {

TEST_F(ArchiveSubmitTest, IdentityRowsAreTeamsAndTheChosenOneSignsTheImageBeforeItIsFiled)
{
    // Five certificates, three rows: the expired one and the installer one add no row. The last
    // two rows have the same visible name but belong to different teams.
    ASSERT_EQ(kxtest::installSigningKeychain(kxtest::fixture(QStringLiteral("certs")),
                                             {"developer-id-application", "expired", "team2-developer-id-application",
                                              "same-name-developer-id-application", "mac-installer-distribution"}),
              QString());
    // The same tool is used to examine and to sign. The examining call begins with -vvvv and is
    // told that the image is unsigned; other calls succeed.
    tool(QStringLiteral("/usr/bin/codesign"),
         QStringLiteral("if [ \"$1\" = \"-vvvv\" ]; then echo 'code object is not signed at all' >&2; exit 1; fi; exit 0"));
    open(image, [this](manuallyAddArchive& sheet) {
        kx::ui::PopupMenu& popup = sheet.signingIdentity();
        QStringList teams;
        QList<bool> usable;
        // Skips the prompt and the first separator at the top and the second separator and the
        // diagnostics at the end, which leaves the team rows.
        for (int i = 2; i < popup.RowCount() - 2; ++i) {
            teams << popup.RowValueAt(i).section(QStringLiteral(" - "), 0, 0);
            // A row can be used for signing when its tag holds a certificate proxy; the text alone
            // does not tell.
            usable << bool(popup.RowTag(i).toObject<certificateProxy>());
        }
        // One row per developer team, in the order of their keys; two of one name stay two.
        EXPECT_EQ(teams, (QStringList{"Other Works Inc", "Sample Dev Ltd", "Sample Dev Ltd"}));
        EXPECT_EQ(usable, (QList<bool>{true, true, true}));
        chooseAccount(sheet);
        EXPECT_FALSE(sheet.submitButton().enabled()) << "no identity yet";
        EXPECT_TRUE(sheet.reqIcon(1).visible());
        // Row 3 is the second team, as the teams start at row 2. It is the first of the two that
        // share a name.
        popup.setSelectedRowIndex(3);
        EXPECT_FALSE(sheet.reqIcon(1).visible());
        EXPECT_TRUE(sheet.submitButton().enabled());
        sheet.submitButton_Action(sheet.submitButton());
    });
    const auto record = filed();
    ASSERT_TRUE(record);
    // The image existed before, so it is filed as the derived kind.
    EXPECT_TRUE(std::dynamic_pointer_cast<kxdProgressDMGAlreadyMade>(record));
    EXPECT_EQ(record->channel, 1u);
    const QStringList signs = called().filter(QStringLiteral("codesign --force --sign"));
    ASSERT_EQ(signs.size(), 1);
    // The identity is passed as 40 hexadecimal digits, the certificate's SHA-1 hash. With two
    // teams of one name, the name would not tell codesign which certificate is meant.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^codesign --force --sign [0-9A-F]{40} ")).match(signs.first()).hasMatch())
        << signs.first().toStdString();
    EXPECT_TRUE(signs.first().endsWith(image));
}

TEST_F(ArchiveSubmitTest, AnUncompressedImageIsConvertedThenTheCopySignedOrTheFailureShown)
{
    ASSERT_EQ(kxtest::installSigningKeychain(kxtest::fixture(QStringLiteral("certs")), {"developer-id-application"}), QString());
    tool(QStringLiteral("/usr/bin/codesign"),
         QStringLiteral("if [ \"$1\" = \"-vvvv\" ]; then echo 'code object is not signed at all' >&2; exit 1; fi; exit 0"));
    const QString converted = home + QStringLiteral("/My Tool (converted).dmg");
    // The scripted convert fails as long as this file exists, so one removal switches the tool
    // from failing to working in the middle of the test.
    const QString failing = home + QStringLiteral("/convert-fails");
    infoScript.replace(QStringLiteral("<key>Compressed</key><true/>"), QStringLiteral("<key>Compressed</key><false/>"));
    writeHdiutil();
    tool(QStringLiteral("/usr/bin/hdiutil"),
         QStringLiteral("case \"$1\" in\nimageinfo) %1 ;;\nattach) %2 ;;\ndetach) exit 0 ;;\n"
                        "convert) if [ -e '%3' ]; then echo 'hdiutil: convert failed - File exists'; exit 1; fi; cp \"$2\" \"$6\" ;;\nesac")
             .arg(infoScript, attachScript, failing));
    QFile(failing).open(QIODevice::WriteOnly);
    Tarnkit::installInteractionDialogs();
    open(image, [&](manuallyAddArchive& sheet) {
        chooseAccount(sheet);
        // The keychain holds one team, so its row is the first after the prompt and the separator.
        sheet.signingIdentity().setSelectedRowIndex(2);
        ASSERT_TRUE(sheet.submitButton().enabled());
        // The tool refuses: its output in the box, nothing signed or filed.
        interaction().choose({converted});
        // One press runs the whole sequence: convert, sign, file. The panel's answer has to be set
        // beforehand because the panel opens within this call.
        sheet.submitButton_Action(sheet.submitButton());
        EXPECT_TRUE(sheet.isOpen());
        ASSERT_FALSE(interaction().dialogs().isEmpty());
        EXPECT_EQ(interaction().dialogs().last().message, QStringLiteral("There was an error converting the DMG file."));
        EXPECT_TRUE(interaction().dialogs().last().explanation.startsWith(QStringLiteral("hdiutil: convert failed - File exists")));
        EXPECT_TRUE(interaction().dialogs().last().explanation.contains(QStringLiteral("manuallyAddArchive.convertDMGfile")));
        // Conversion comes before signing, so its failure must leave no signing call in the log.
        EXPECT_TRUE(called().filter(QStringLiteral("codesign --force")).isEmpty());
        // Converted: the copy is signed and filed, the original kept.
        QFile::remove(failing);
        interaction().choose({converted});
        sheet.submitButton_Action(sheet.submitButton());
    });
    Tarnkit::removeInteractionDialogs();
    const auto record = filed();
    ASSERT_TRUE(record);
    // The row refers to the copy, and so does the one signing call below: signing the source first
    // would not have covered the newly written file.
    EXPECT_EQ(record->file.nativePath(), converted);
    EXPECT_EQ(record->identifier, QStringLiteral("My Tool (converted).dmg"));
    const QStringList signs = called().filter(QStringLiteral("codesign --force --sign"));
    ASSERT_EQ(signs.size(), 1);
    EXPECT_TRUE(signs.first().endsWith(converted)) << signs.first().toStdString();
    EXPECT_TRUE(QFileInfo::exists(image)) << "the original is kept";
    EXPECT_TRUE(QFileInfo::exists(converted));
}

TEST_F(ArchiveSubmitTest, ATeamWithOnlyAppStoreCertificatesIsNotInstalledForNotarization)
{
    ASSERT_EQ(kxtest::installSigningKeychain(kxtest::fixture(QStringLiteral("certs")), {"mac-installer-distribution"}), QString());
    tool(QStringLiteral("/usr/bin/codesign"), QStringLiteral("exit 1"));
    open(image, [](manuallyAddArchive& sheet) {
        kx::ui::PopupMenu& popup = sheet.signingIdentity();
        // Five rows are the four fixed ones and one team. The team is listed although it has no
        // certificate that can sign an image.
        ASSERT_EQ(popup.RowCount(), 5);
        EXPECT_TRUE(popup.RowValueAt(2).startsWith(QStringLiteral("Sample Dev Ltd - ")));
        // The empty tag is what keeps the row from being used; the sheet reads the certificate
        // from it.
        EXPECT_FALSE(popup.RowTag(2).toObject<certificateProxy>());
        popup.setSelectedRowIndex(2);
        EXPECT_FALSE(sheet.submitButton().enabled());
    });
}

TEST_F(ArchiveSubmitTest, AFailedSigningShowsTheToolsOutputAndFilesNothing)
{
    ASSERT_EQ(kxtest::installSigningKeychain(kxtest::fixture(QStringLiteral("certs")), {"developer-id-application"}), QString());
    // The failure serves both calls: the examination finds the image unsigned, so an identity is
    // asked for, and the signing then fails too.
    tool(QStringLiteral("/usr/bin/codesign"), QStringLiteral("echo 'codesign: no identity found' >&2; exit 1"));
    Tarnkit::installInteractionDialogs();
    open(image, [this](manuallyAddArchive& sheet) {
        chooseAccount(sheet);
        sheet.signingIdentity().setSelectedRowIndex(2);
        ASSERT_TRUE(sheet.submitButton().enabled());
        // The image is compressed, so no conversion takes place and the press goes straight to
        // signing.
        sheet.submitButton_Action(sheet.submitButton());
        EXPECT_TRUE(sheet.isOpen()) << "the sheet stays for another try";
    });
    Tarnkit::removeInteractionDialogs();
    // The row is made after the signing has succeeded, so the failure leaves the document without
    // one.
    EXPECT_FALSE(filed());
    ASSERT_FALSE(interaction().dialogs().isEmpty());
    EXPECT_EQ(interaction().dialogs().last().message, QStringLiteral("There was an error code signing the DMG file."));
    // The box begins with what codesign wrote to standard error, so the user sees the tool's own
    // reason.
    EXPECT_TRUE(interaction().dialogs().last().explanation.startsWith(QStringLiteral("codesign: no identity found")));
}

} // namespace
