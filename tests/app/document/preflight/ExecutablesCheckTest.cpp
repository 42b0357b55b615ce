// The executables row on bundles of the fixture kit: how it finds and reads
// the main executable, walks the inventory's Mach-O files, ends early, and
// hands over to the check of code that needs hardened-runtime exceptions.
#include "tests/app/document/preflight/ExecutablesFixture.h"

#include "shared/bundle/MachO2020.h"
#include "shared/document/DocumentDictionary.h"
#include "shared/kit/FoundationConversions.h"

#include "platform/core/SQLiteDatabase.h"

#include <QRegularExpression>

namespace {

using kxtest::ExecutablesTest;

const QString kStop = QStringLiteral(" @5 [checkExecutables]");

QString readerError(const QString& path)
{
    QString error;
    EXPECT_FALSE(MachO2020::createWithFile(kx::FileItem(path), error));
    EXPECT_FALSE(error.isEmpty());
    return error;
}

void truncateFile(const QString& path, qint64 size)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(size));
}

TEST_F(ExecutablesTest, SampleApplicationPassesAndLogsEverySliceInPathOrder)
{
    const QString app = sampleApp();
    prepare(app, 1, QStringLiteral("i386 x86_64 arm64"));
    EXPECT_EQ(join(runCheck()), QString());

    const QStringList logs = checkLogs();
    ASSERT_FALSE(logs.isEmpty());
    EXPECT_EQ(logs.first(), QStringLiteral("Main executable's architectures: arm64 x86_64"));
    // One line per slice: two slices of each of the four Mach-O files, in
    // the order of their folders.
    QStringList files;
    for (const QString& line : logs.mid(1)) {
        const QString path = line.section(QLatin1Char('\t'), 3).mid(1);
        if (files.isEmpty() || files.last() != path)
            files << path;
    }
    EXPECT_EQ(logs.size(), 9);
    EXPECT_EQ(files, QStringList({QStringLiteral("Sample.app/Contents/Frameworks/Demo.framework/Versions/A/Demo"),
                                  QStringLiteral("Sample.app/Contents/Helpers/sample-tool"),
                                  QStringLiteral("Sample.app/Contents/MacOS/Sample"),
                                  QStringLiteral("Sample.app/Contents/PlugIns/Widget.appex/Contents/MacOS/Widget")}));
}

// The fields of each slice's log line read as llvm-objdump reads the same
// files: architecture, platform with minimum system and SDK, file type.
TEST_F(ExecutablesTest, SliceLogLinesAgreeWithObjdump)
{
    const QString app = sampleApp();
    // One more kind: a library as a nested file, a tool linked with SDK 10.8.
    copyProgram(QStringLiteral("exe-x86_64-sdk10.8"), app + QStringLiteral("/Contents/Helpers/old-tool"));
    prepare(app, 2, QStringLiteral("x86_64 arm64"));
    runCheck();

    QStringList expected;
    for (const QString& file :
         {QStringLiteral("Contents/Frameworks/Demo.framework/Versions/A/Demo"), QStringLiteral("Contents/Helpers/old-tool"),
          QStringLiteral("Contents/Helpers/sample-tool"), QStringLiteral("Contents/MacOS/Sample"),
          QStringLiteral("Contents/PlugIns/Widget.appex/Contents/MacOS/Widget")}) {
        QProcess objdump;
        objdump.start(QStringLiteral("llvm-objdump-14"), {QStringLiteral("--macho"), QStringLiteral("--private-headers"),
                                                           QStringLiteral("--arch=all"), app + QLatin1Char('/') + file});
        ASSERT_TRUE(objdump.waitForFinished(30000));
        const QStringList lines = QString::fromUtf8(objdump.readAllStandardOutput()).split(QLatin1Char('\n'));
        // Per architecture: its name, the file type, then the version command's fields.
        QString architecture = QStringLiteral("x86_64");
        QString type;
        QString command;
        QString minimum;
        QString sdk;
        const auto flush = [&] {
            if (!type.isEmpty())
                expected << QStringLiteral("  ") + architecture + QStringLiteral("\t macOS ") + minimum
                                + QStringLiteral(" SDK: ") + sdk + QStringLiteral("\t ") + type + QStringLiteral("\t Sample.app/")
                                + file;
            type.clear();
        };
        static const QRegularExpression kArchitecture(QStringLiteral("\\(architecture (\\S+)\\):$"));
        for (const QString& line : lines) {
            const QStringList words = line.simplified().split(QLatin1Char(' '));
            if (const QRegularExpressionMatch match = kArchitecture.match(line); match.hasMatch()) {
                flush();
                architecture = match.captured(1);
            } else if (words.first().startsWith(QLatin1String("MH_MAGIC"))) {
                type = words.at(4) == QLatin1String("DYLIB") ? QStringLiteral("Dylib") : QStringLiteral("executable");
            } else if (words.first() == QLatin1String("cmd")) {
                command = words.value(1);
            } else if ((command == QLatin1String("LC_VERSION_MIN_MACOSX") && words.first() == QLatin1String("version"))
                       || (command == QLatin1String("LC_BUILD_VERSION") && words.first() == QLatin1String("minos"))) {
                minimum = words.value(1);
            } else if (command.startsWith(QLatin1String("LC_")) && words.first() == QLatin1String("sdk")
                       && (command == QLatin1String("LC_VERSION_MIN_MACOSX") || command == QLatin1String("LC_BUILD_VERSION"))) {
                sdk = words.value(1);
            }
        }
        flush();
    }
    // Files of one folder come in the inventory's order: compare as sets.
    QStringList slices = checkLogs().mid(1);
    slices.sort();
    expected.sort();
    EXPECT_EQ(join(slices), join(expected));
}

// Steps that end the check before the walk: one report each, or what the
// validation of the main executable reports; no later row is examined.
TEST_F(ExecutablesTest, EndsBeforeTheWalk)
{
    struct Case {
        const char* name;
        QString info;          // the Info.plist; empty for none
        bool contents = true;  // the structure check left a Contents folder
        QString expected;      // empty: the validation's own reports
        QString missingItem;   // the item the validation is asked about
    };
    const QList<Case> cases{
        {"no plist", QString(), true,
         QStringLiteral("error: Unable to check executable as the plist is invalid") + kStop, {}},
        {"no key", QStringLiteral("{'CFBundleIdentifier': 'com.example.sample'}"), true,
         QStringLiteral("error: Unable to check executable as Info.plist is missing \"CFBundleExecutable\".") + kStop, {}},
        {"blank", QStringLiteral("{'CFBundleExecutable': '   '}"), true,
         QStringLiteral("error: Unable to check executable as \"CFBundleExecutable\" is blank") + kStop, {}},
        {"a dictionary", QStringLiteral("{'CFBundleExecutable': {'a': 'b'}}"), true,
         QStringLiteral("error: Unable to check executable as \"CFBundleExecutable\" is blank") + kStop, {}},
        // Looked up as written: the untrimmed name names no file.
        {"leading blank", QStringLiteral("{'CFBundleExecutable': ' Sample'}"), true, QString(),
         QStringLiteral("Contents/MacOS/ Sample")},
        // No Contents folder: no item, which the validation reports missing.
        {"no contents", kInfo, false, QString(), QStringLiteral("-")},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const QString app = makeApp(QStringLiteral("app-universal"));
        prepare(app);
        // The Info.plist as the Info.plist row would leave it.
        thread->bundlePlist.reset();
        if (!row.info.isEmpty()) {
            const QString effective = m_sandbox.path(QStringLiteral("effective.plist"));
            writePlist(effective, row.info);
            thread->bundlePlist = Foundation::NSMutableDictionary::createWithFile(kx::FileItem(effective));
        }
        if (!row.contents)
            thread->contentsFolder = kx::FileItem();
        const QStringList reports = runCheck();
        if (row.missingItem.isEmpty()) {
            EXPECT_EQ(join(reports), row.expected);
        } else {
            // What validateFolderItem says of that item by itself.
            const kx::FileItem item =
                row.missingItem == QLatin1String("-") ? kx::FileItem() : kx::FileItem(app + QLatin1Char('/') + row.missingItem);
            const QString name = row.missingItem == QLatin1String("-") ? QStringLiteral("Sample") : QStringLiteral(" Sample");
            const QStringList executableReports = reports;
            renew();
            check([&](kxtest::CheckedThread& checking) {
                EXPECT_FALSE(checking.validateFolderItem(item, false, name, true, QStringLiteral("Contents/MacOS")));
            });
            EXPECT_EQ(join(executableReports), join(posted()));
        }
        EXPECT_FALSE(join(checkLogs()).contains(QStringLiteral("Main executable's architectures")));
    }
}

TEST_F(ExecutablesTest, UnreadableMainExecutableEndsTheCheck)
{
    const QString app = makeApp(QStringLiteral("app-universal"));
    const QString main = app + QStringLiteral("/Contents/MacOS/Sample");
    truncateFile(main, 200);
    prepare(app);
    EXPECT_EQ(join(runCheck()), QStringLiteral("error: Unable to read \"Sample\" ") + readerError(main)
                                    + QStringLiteral("; ") + main + kStop);
}

// A source that is no bundle takes its executable without the Info.plist:
// the file itself, or the one a folder holds.
TEST_F(ExecutablesTest, SourcesThatAreNoBundle)
{
    // A single file; the Info.plist a bundle would need is not asked for,
    // nor held against the file's minimum system (10.14, above any entry).
    const QString tool = m_sandbox.path(QStringLiteral("x/tool"));
    copyProgram(QStringLiteral("exe-x86_64-macos10.14"), tool);
    prepare(tool, 2, QStringLiteral("x86_64 arm64"));
    thread->bundlePlist.reset();
    EXPECT_EQ(join(runCheck()), QString());
    EXPECT_EQ(checkLogs().value(0), QStringLiteral("Main executable's architectures: x86_64"));

    // A folder holding an executable: the executable is read, not the folder.
    const QString folder = m_sandbox.path(QStringLiteral("x/Tool Folder"));
    copyProgram(QStringLiteral("exe-universal"), folder + QStringLiteral("/tool"));
    prepare(folder, 2, QStringLiteral("x86_64 arm64"));
    thread->bundlePlist.reset();
    EXPECT_EQ(join(runCheck()), QString());
    EXPECT_EQ(checkLogs().value(0), QStringLiteral("Main executable's architectures: arm64 x86_64"));

    // The single file, cut short once opened: named in quotes, its path as explanation.
    prepare(tool, 2, QStringLiteral("x86_64 arm64"));
    truncateFile(tool, 100);
    EXPECT_EQ(join(runCheck()), QStringLiteral("error: Unable to read \"tool\" ") + readerError(tool)
                                    + QStringLiteral("; ") + tool + kStop);
}

// Channel 1 keeps the web list, every other channel the App Store list.
TEST_F(ExecutablesTest, ChannelChoosesTheAllowedList)
{
    const QString app = makeApp(QStringLiteral("exe-x86_64-macos10.13"));
    document->cleaning()->setAllowedArchitecturesWeb(QStringLiteral("arm64"));
    document->cleaning()->setAllowedArchitecturesAppStore(QStringLiteral("x86_64"));
    for (const quint64 channel : {1, 2, 8}) {
        SCOPED_TRACE(channel);
        document->setChannel(channel);
        setSource(app);
        useBundleFolders(app);
        const QString reports = join(runCheck());
        if (channel == 1)
            EXPECT_EQ(reports, QStringLiteral("error: Sample doesn't contain any allowed architectures, only x86_64; "
                                              "Either rebuild the application or select different architectures on "
                                              "the General Pane.")
                                   + kStop);
        else
            EXPECT_EQ(reports, QString());
    }
}

// A file gone or cut short after the inventory was made gets one stop each;
// the walk goes on with the next file.
TEST_F(ExecutablesTest, FilesChangedAfterTheInventoryAreReportedAndPassed)
{
    const QString app = makeApp(QStringLiteral("exe-universal"),
                                {{QStringLiteral("Contents/Frameworks/a/libA.dylib"), QStringLiteral("dylib-universal")},
                                 {QStringLiteral("Contents/Frameworks/b/libB.dylib"), QStringLiteral("dylib-universal")},
                                 {QStringLiteral("Contents/Helpers/tool"), QStringLiteral("exe-universal")}});
    prepare(app);
    thread->assembleHVL();
    const QString gone = app + QStringLiteral("/Contents/Frameworks/a/libA.dylib");
    const QString cut = app + QStringLiteral("/Contents/Frameworks/b/libB.dylib");
    QFile::remove(gone);
    truncateFile(cut, 300);
    EXPECT_EQ(join(runCheck()),
              join({QStringLiteral("error: Unable to check \"Sample.app/Contents/Frameworks/a/libA.dylib\" as it doesn't "
                                   "exist; ")
                        + gone + kStop,
                    QStringLiteral("error: Unable to read \"Sample.app/Contents/Frameworks/b/libB.dylib\"; ")
                        + readerError(cut) + kStop}));
    // The files after them were read.
    EXPECT_TRUE(join(checkLogs()).contains(QStringLiteral("\t Sample.app/Contents/Helpers/tool")));
}

// Every slice is checked on opening, so a damaged slice that the channel
// would strip still keeps the file from being read.
TEST_F(ExecutablesTest, DamagedSliceStopsTheFileEvenWhenStripped)
{
    const QString broken = kxtest::fixture(QStringLiteral("macho-cases/broken/fat-slice2-cmdsize-4"));
    const QString app = makeApp(QStringLiteral("exe-x86_64-macos10.13"), {{QStringLiteral("Contents/Helpers/tool"), broken}});
    prepare(app, 2, QStringLiteral("x86_64"));
    EXPECT_EQ(join(runCheck()), QStringLiteral("error: Unable to read \"Sample.app/Contents/Helpers/tool\"; ")
                                    + readerError(app + QStringLiteral("/Contents/Helpers/tool")) + kStop);
}

// A stop asked for while the check reads ends it at its next yield: nothing
// more is said, and the entitlement check does not follow.
TEST_F(ExecutablesTest, StopEndsTheCheckAtItsNextYield)
{
    prepare(makeApp(QStringLiteral("exe-universal"),
                    {{QStringLiteral("Contents/Frameworks/RadoScript.dylib"), QStringLiteral("dylib-universal")}}));
    document->codesigning()->setHardenRuntime(1 | kxdCodeSigning::kHardenRuntimeWithoutEntitlements);
    relink();
    thread->assembleHVL();
    thread->stop();
    EXPECT_EQ(join(runCheck()), QString());
    EXPECT_EQ(checkLogs(), QStringList());
}

// A row whose path the inventory holds as empty names no file.
TEST_F(ExecutablesTest, RowWithoutAPathIsReported)
{
    const QString app = makeApp(QStringLiteral("exe-universal"),
                                {{QStringLiteral("Contents/Helpers/tool"), QStringLiteral("exe-universal")}});
    prepare(app);
    thread->assembleHVL();
    ASSERT_TRUE(thread->hvl->database()->execute(
        QStringLiteral("UPDATE files SET actualPath = '' WHERE name = ?;"), {QStringLiteral("tool")}));
    EXPECT_EQ(join(runCheck()),
              QStringLiteral("error: Unable to check \"Sample.app/Contents/Helpers/tool\" as the path appears invalid")
                  + kStop);
}

// The inventory's failure is no finding: it ends the run.
TEST_F(ExecutablesTest, InventoryQueryFailureEndsTheRun)
{
    prepare(makeApp(QStringLiteral("exe-universal")));
    thread->assembleHVL();
    ASSERT_TRUE(thread->hvl->database()->execute(QStringLiteral("DROP TABLE files;")));
    runCheck();
    EXPECT_TRUE(raised.startsWith(QStringLiteral("DatabaseException: "))) << raised.toStdString();
    // Nor is it an absent item for the check of code that needs exceptions.
    raised.clear();
    check([](kxtest::CheckedThread& checking) { checking.checkExecutablesRequiringEntitlements(); });
    EXPECT_TRUE(raised.startsWith(QStringLiteral("DatabaseException: "))) << raised.toStdString();
}

// The last step hands over to the check of code that needs hardened-runtime
// exceptions, also when the inventory holds no Mach-O file at all; a check
// that ends early does not.
TEST_F(ExecutablesTest, EndsWithTheEntitlementCheck)
{
    const QString app = makeApp(QStringLiteral("exe-universal"),
                                {{QStringLiteral("Contents/Frameworks/RadoScript.dylib"), QStringLiteral("dylib-universal")}});
    document->codesigning()->setHardenRuntime(1 | kxdCodeSigning::kHardenRuntimeWithoutEntitlements);
    const QString handedOver = QStringLiteral(
        "error: Rado Script requires the use of Entitlements; Please select \"Entitlements\" under the \"Code signing\" "
        "heading of the left hand sidebar. @5 [checkExecutablesRequiringEntitlements]");

    prepare(app);
    EXPECT_EQ(join(runCheck()), handedOver);

    prepare(app);
    thread->assembleHVL();
    ASSERT_TRUE(thread->hvl->database()->execute(QStringLiteral("UPDATE files SET itemType = 8 WHERE itemType = 4;")));
    EXPECT_EQ(join(runCheck()), handedOver);
    EXPECT_EQ(checkLogs(), QStringList{QStringLiteral("Main executable's architectures: arm64 x86_64")});

    prepare(app, 1, QStringLiteral("ppc"));
    EXPECT_FALSE(join(runCheck()).contains(QStringLiteral("Rado Script")));
}

// Code that needs exception entitlements, by the document's settings.
TEST_F(ExecutablesTest, ExecutablesRequiringEntitlements)
{
    const QString select = QStringLiteral("; Please select the option under the Hardened Runtime section of the "
                                          "Capabilities page. @5 [checkExecutablesRequiringEntitlements]");
    const QString sidebar = QStringLiteral("; Please select \"Entitlements\" under the \"Code signing\" heading of the "
                                           "left hand sidebar. @5 [checkExecutablesRequiringEntitlements]");
    const QString engineMemory = QStringLiteral(
        "error: Rado Script requires the \"Allow Unsigned Executable Memory\" Hardened Runtime option to work") + select;
    const QString engineOff = QStringLiteral("error: Rado Script requires the use of Entitlements") + sidebar;
    const auto electron = [&](const char* key) {
        return QStringLiteral("error: Electron Apps require the \"") + QString::fromLatin1(key)
               + QStringLiteral("\" Hardened Runtime option to work") + select;
    };
    const QString electronOff = QStringLiteral("error: Electron Apps require the use of Entitlements") + sidebar;
    const quint64 off = kxdCodeSigning::kHardenRuntimeWithoutEntitlements;

    struct Case {
        const char* name;
        bool engine;
        bool electronFramework;
        quint64 hardenRuntime;
        qint64 options;
        QStringList entitlements;   // present with the value false
        QStringList expected;
    };
    const QList<Case> cases{
        {"runtime off for the channel", true, true, 2 | off, 4 | 8, {}, {}},
        {"automatic entitlements", true, false, 1, 0, {}, {}},
        {"engine, present as false", true, false, 1, 4,
         {QStringLiteral("com.apple.security.cs.allow-unsigned-executable-memory")}, {}},
        {"engine, missing", true, false, 1, 4, {}, {engineMemory}},
        {"engine, entitlements off", true, false, 1 | off, 0, {}, {engineOff}},
        {"electron, none of four, entitlements off", false, true, 1 | off, 8, {},
         {electron("com.apple.security.cs.allow-unsigned-executable-memory"),
          electron("com.apple.security.cs.disable-executable-page-protection"),
          electron("com.apple.security.cs.allow-jit"), electron("com.apple.security.cs.disable-library-validation"),
          electronOff}},
        {"electron, two of four", false, true, 1, 8,
         {QStringLiteral("com.apple.security.cs.allow-jit"),
          QStringLiteral("com.apple.security.cs.disable-executable-page-protection")},
         {electron("com.apple.security.cs.allow-unsigned-executable-memory"),
          electron("com.apple.security.cs.disable-library-validation")}},
        {"both, entitlements off", true, true, 1 | off, 0, {}, {engineOff, electronOff}},
        {"neither", false, false, 1 | off, 4 | 8, {}, {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const QString app = sampleApp();
        // Any item of the name counts, wherever it is and whatever it holds.
        if (row.engine)
            writeFile(app + QStringLiteral("/Contents/Resources/Scripts/RadoScript.dylib"));
        if (row.electronFramework)
            QDir().mkpath(app + QStringLiteral("/Contents/Frameworks/Electron Framework.framework/Versions"));
        document->codesigning()->setHardenRuntime(row.hardenRuntime);
        document->codesigning()->setGeneralOptions(row.options);
        document->entitlements()->removeAll();
        for (const QString& key : row.entitlements)
            document->entitlements()->value(key, Foundation::NSNumberFromRado(kx::Variant(false)).get());
        prepare(app);
        check([](kxtest::CheckedThread& checking) { checking.checkExecutablesRequiringEntitlements(); });
        EXPECT_EQ(join(posted()), join(row.expected));
    }
}

} // namespace
