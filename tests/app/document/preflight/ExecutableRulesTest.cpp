// The rules of the executables check: architectures of the main executable
// and of nested files against the channel's, the minimum-system table of the
// Info.plist, and the load commands of every kept slice.
#include "tests/app/document/preflight/ExecutablesFixture.h"

#include "app/document/preflight/ExecutableRules.h"

#include "shared/bridge/FoundationStructures.h"

namespace {

using kxtest::ExecutablesTest;

// Starts with the private-use character U+F8FF, as the posted texts do. Text joined in front must
// bring its own space.
const QString kStore = QChar(0xF8FF) + QStringLiteral(" App Store");

// Opens a posted line about a file in the bundle. The closing quote and a space are included, so
// callers go on directly with the architecture: the path Contents/Helpers/old followed by i386
// reads error: "Sample.app/Contents/Helpers/old" i386 and so on.
QString quoted(const QString& path)
{
    return QStringLiteral("error: \"Sample.app/") + path + QStringLiteral("\" ");
}

QString caseFile(const QString& name)
{
    // Gives a full path, whereas rows name files of the kit by their bare name, such as
    // dylib-universal. Both forms go into the same fields of a Case.
    return kxtest::fixture(QStringLiteral("macho-cases/valid/") + name);
}

// An Info.plist declaring the minimum system.
QString infoWith(const QString& minimum)
{
    // Python source of a dictionary. The version lands between quotes, so the Info.plist holds a
    // text; a number as the value is covered by the table test below.
    return QStringLiteral("{'CFBundleExecutable': 'Sample', 'CFBundleIdentifier': 'com.example.sample', "
                          "'LSMinimumSystemVersion': '")
           + minimum + QStringLiteral("'}");
}

// With 10.13 declared, slices built for 10.13 are silent and one built for 10.14 posts a line, as
// the row "newer than the Info.plist" shows. Rows whose main executable is made for 10.14 pass
// another Info.plist.
const QString kDefaultInfo = infoWith(QStringLiteral("10.13"));

// One row of a table: the application to build, the settings to check it under and what must come
// out. The constructor lets a row stop after the expected lines and take the rest from the
// defaults: x86_64 and arm64 kept, channel 2, App Store issues not checked, minimum 10.13, no log
// lines required.
struct Case {
    Case(const char* name, QString main, QList<ExecutablesTest::Nested> nested, QStringList expected,
         QString allowed = QStringLiteral("x86_64 arm64"), quint64 channel = 2, bool appStoreIssues = false,
         QString info = kDefaultInfo, QStringList logs = {})
        : name(name), main(std::move(main)), nested(std::move(nested)), expected(std::move(expected)),
          allowed(std::move(allowed)), channel(channel), appStoreIssues(appStoreIssues), info(std::move(info)),
          logs(std::move(logs))
    {
    }
    const char* name;
    // File that becomes Contents/MacOS/Sample, whatever its type; one row passes a library here.
    QString main;
    // Further files, each with its path inside the bundle first and then the file to put there.
    QList<ExecutablesTest::Nested> nested;
    // Complete and in order: a line posted beyond these fails the row.
    QStringList expected;
    // Architectures to keep, separated by spaces. An empty text keeps every slice, so a row that
    // wants this must pass QString() rather than leave the argument out.
    QString allowed;
    // The rows on SDK 10.8 use 1 for the web, 2 for the App Store and 8 for internal.
    quint64 channel;
    bool appStoreIssues;
    QString info;
    QStringList logs;   // lines the log must hold, in this order
};

class ExecutableRulesTest : public ExecutablesTest {
protected:
    // Each row gets an application and a preparation of its own. The comparisons here are
    // expectations, so one bad row does not hide the rows after it, and SCOPED_TRACE puts the
    // row's name on its failures.
    void runCases(const QList<Case>& cases)
    {
        for (const Case& row : cases) {
            SCOPED_TRACE(row.name);
            const QString app = makeApp(row.main, row.nested, row.info);
            prepare(app, row.channel, row.allowed, row.appStoreIssues);
            // Joined into one text, so number, wording and order of the lines are compared at once
            // and a failure shows both lists in full.
            EXPECT_EQ(join(runCheck()), join(row.expected));
            // Stays empty unless an exception ended the check; without this, a run that broke off
            // after posting the expected lines would pass.
            EXPECT_EQ(raised, QString());
            const QStringList logs = checkLogs();
            // Place in the log after the last line found. For a log a, b, c the row a, c is
            // satisfied: a is found at 0, the search goes on from 1 and finds c at 2. The row c, a
            // fails, as the search for a starts at 3, behind the end.
            qsizetype from = 0;
            for (const QString& line : row.logs) {
                const qsizetype at = logs.indexOf(line, from);
                EXPECT_GE(at, 0) << "not logged in order: " << line.toStdString() << "\n"
                                 << join(logs).toStdString();
                // A missing line leaves the position alone, so the lines after it are still
                // searched for and each gap is reported by itself.
                from = at < 0 ? from : at + 1;
            }
        }
    }

    // Executable with i386 (the kit's 32-bit object), x86_64 and arm64 slices.
    QString threeArchitectures()
    {
        // The i386 part is an object file, not an executable, so the row using the result expects
        // a note on its file type, one on its SDK and one on its missing UUID, while the other two
        // slices stay silent.
        const QString made = m_sandbox.path(QStringLiteral("three-architectures"));
        runTool(QStringLiteral("llvm-lipo-14"),
                {QStringLiteral("-create"), caseFile(QStringLiteral("object-i386")), kit(QStringLiteral("exe-x86_64-macos10.13")),
                 kit(QStringLiteral("exe-arm64-macos11.0")), QStringLiteral("-output"), made});
        return made;
    }
};

// --- architectures ----------------------------------------------------------

TEST_F(ExecutableRulesTest, ArchitectureRules)
{
    // Follows "Sample i386" directly, hence the leading space. The note is posted even when that
    // slice is going to be stripped, as the first row shows.
    const QString object = QStringLiteral(" has the file type of relocatable object and not executable; This may cause "
                                          "issues. @4 [checkExecutables]");
    const QString nested = QStringLiteral("Contents/Frameworks/Demo.framework/Versions/A/Demo");
    const QString library = QStringLiteral("Contents/Frameworks/libx.dylib");
    const QString tool = QStringLiteral("Contents/Helpers/old");
    // Made once, before the table, because the row needs its path when the list is built.
    const QString threeArchs = threeArchitectures();
    // The kit's 32-bit object: no UUID.
    const QString objectUUID = quoted(QStringLiteral("Contents/MacOS/Sample"))
                               + QStringLiteral("i386 requires a LC_UUID; Notarization or ") + kStore
                               + QStringLiteral(" submission may fail until this is corrected. @4 [checkExecutables]");

    // The main executable's kept architectures are the measure for nested files. One too many is
    // posted with @1, as wasted space; one too few with @5. The tool made of i386 alone shows the
    // whole chain: with i386 stripped it has nothing left to offer, so arm64 and x86_64 are
    // reported missing, in sorted order, then the mismatch with the main executable and last the
    // lack of an allowed architecture.
    runCases({
        // The i386 slice is not kept: only the M1 type note, no 32-bit note.
        {"i386 not admitted", caseFile(QStringLiteral("universal-i386")), {},
         {QStringLiteral("error: Sample i386") + object},
         QStringLiteral("x86_64 arm64"), 2, true, kDefaultInfo,
         {QStringLiteral("Main executable's architectures: x86_64"),
          QStringLiteral("Skipping i386 as it will be stripped from Sample.app/Contents/MacOS/Sample")}},
        // Sorted main list; the 32-bit note while App Store issues are checked.
        {"32-bit Intel admitted", threeArchs, {},
         {QStringLiteral("error: Sample i386") + object,
          QStringLiteral("error: 32-Bit Intel is not allowed for new apps or feature updates on the ") + kStore
              + QStringLiteral(" @2 [checkExecutables]"),
          // The object names no SDK, on the web channel.
          quoted(QStringLiteral("Contents/MacOS/Sample"))
              + QStringLiteral("i386 needs updating to 10.9 SDK; May cause Notarization to fail. @3 [checkExecutables]"),
          objectUUID},
         QStringLiteral("i386 x86_64 arm64"), 1, true, kDefaultInfo,
         {QStringLiteral("Main executable's architectures: arm64 i386 x86_64")}},
        // A blank list keeps everything and compares nothing.
        {"blank list", caseFile(QStringLiteral("universal-i386")),
         {{library, QStringLiteral("dylib-x86_64-macos10.13")}, {tool, caseFile(QStringLiteral("object-i386"))}},
         {QStringLiteral("error: Sample i386") + object,
          quoted(tool) + QStringLiteral("i386 requires a LC_UUID; Notarization or ") + kStore
              + QStringLiteral(" submission may fail until this is corrected. @4 [checkExecutables]"),
          objectUUID},
         QString(), 2, false, kDefaultInfo,
         {QStringLiteral("Main executable's architectures: i386 x86_64")}},
        {"extra architecture in a framework", QStringLiteral("exe-x86_64-macos10.13"),
         {{nested, QStringLiteral("dylib-universal")}},
         {QStringLiteral("error: \"Sample.app/") + nested
          + QStringLiteral("\" contains arm64, which is not present in the main executable and wasting space. Alter the "
                           "\"Architectures\" on the \"General Pane\" to remove it. @1 [checkExecutables]")}},
        {"architecture missing from a library", QStringLiteral("exe-universal"),
         {{library, QStringLiteral("dylib-x86_64-macos10.13")}},
         {QStringLiteral("error: Missing arm64; Sample.app/") + library + QStringLiteral(" @5 [checkExecutables]")}},
        {"tool with only a stripped architecture", QStringLiteral("exe-universal"),
         {{tool, caseFile(QStringLiteral("object-i386"))}},
         {QStringLiteral("error: Missing arm64; Sample.app/") + tool + QStringLiteral(" @5 [checkExecutables]"),
          QStringLiteral("error: Missing x86_64; Sample.app/") + tool + QStringLiteral(" @5 [checkExecutables]"),
          QStringLiteral("error: \"Sample.app/") + tool
              + QStringLiteral("\" doesn't match main app architectures i386 @1 [checkExecutables]"),
          QStringLiteral("error: \"Sample.app/") + tool
              + QStringLiteral("\" doesn't contain allowed architectures, only i386; Please update the settings on the "
                               "General Pane or rebuild the application. @5 [checkExecutables]")},
         QStringLiteral("x86_64 arm64"), 2, false, kDefaultInfo,
         {QStringLiteral("Skipping i386 as it will be stripped from Sample.app/") + tool}},
        {"arm64 library aligned at 2^12", QStringLiteral("exe-universal"),
         {{library, QStringLiteral("dylib-universal-align12")}},
         {quoted(library) + QStringLiteral("arm64 has an alignment of 12, which may not be compatible with older "
                                           "hardware; Make sure you test with machines produced as close as possible "
                                           "to 2012. @4 [checkExecutables]")}},
        // A library as the main executable: noted, and the check goes on.
        {"library as main executable", QStringLiteral("dylib-universal"), {},
         {QStringLiteral("error: Sample x86_64 has the file type of Dylib and not executable; This may cause issues. @4 "
                         "[checkExecutables]"),
          QStringLiteral("error: Sample arm64 has the file type of Dylib and not executable; This may cause issues. @4 "
                         "[checkExecutables]")},
         QStringLiteral("x86_64 arm64"), 2, false, kDefaultInfo,
         {QStringLiteral("Main executable's architectures: arm64 x86_64"),
          QStringLiteral("  arm64\t macOS 11.0 SDK: 11.0\t Dylib\t Sample.app/Contents/MacOS/Sample")}},
    });
}

TEST_F(ExecutableRulesTest, AdmittedArchitectures)
{
    using executableRules::admits;
    // An empty list sets no limit, so even an architecture that the other rows never allow is
    // admitted; this is the rule behind the "blank list" row.
    EXPECT_TRUE(admits(QString(), QStringLiteral("ppc7400")));
    // X86_64 is found as x86_64: letter case does not count.
    EXPECT_TRUE(admits(QStringLiteral("i386 x86_64 arm64"), QStringLiteral("X86_64")));
    // A part of a longer name counts.
    EXPECT_TRUE(admits(QStringLiteral("x86_64 arm64e"), QStringLiteral("arm64")));
    // The search works one way: the name has to be found within the list. "arm64" is found inside
    // "arm64e", but "arm64e" is longer than "arm64" and is not found.
    EXPECT_FALSE(admits(QStringLiteral("x86_64 arm64"), QStringLiteral("arm64e")));
    EXPECT_FALSE(admits(QStringLiteral("x86_64 arm64"), QStringLiteral("i386")));
}

// --- minimum-system table ----------------------------------------------------

QString text(const Foundation::NSOperatingSystemVersion& version)
{
    // Writes three parts each time, so a declared 10.13 is expected as 10.13.0 and a version of
    // zeros as 0.0.0.
    return QStringLiteral("%1.%2.%3").arg(version.major).arg(version.minor).arg(version.patch);
}

TEST_F(ExecutableRulesTest, MinimumSystemTable)
{
    struct Row {
        const char* name;
        QString plist;         // python dictionary; empty: no Info.plist
        // One version for each of these, in this order and parted by single spaces; the comparison
        // below joins the table's fields the same way.
        QString expected;      // arm64 x86_64 i386 ppc ppc64
        // Set where the Info.plist has the per-architecture key, which is also when log lines are
        // expected.
        bool byArchitecture = false;
    };
    // Without per-architecture values the base version goes to every entry, except that arm64 is
    // raised to at least 11.0: 10.13 gives 11.0.0 for arm64 and 10.13.0 elsewhere, while 12.0 is
    // already higher and stays. With the per-architecture key present this raise does not happen:
    // arm64 without a value of its own keeps the base 10.13.0. No list at all gives zeros
    // throughout, unlike an empty one, which still gives arm64 11.0.0.
    const QList<Row> rows{
        {"base below 11", QStringLiteral("{'LSMinimumSystemVersion': '10.13'}"),
         QStringLiteral("11.0.0 10.13.0 10.13.0 10.13.0 10.13.0")},
        {"base 12", QStringLiteral("{'LSMinimumSystemVersion': '12.0'}"),
         QStringLiteral("12.0.0 12.0.0 12.0.0 12.0.0 12.0.0")},
        {"neither key", QStringLiteral("{}"), QStringLiteral("11.0.0 0.0.0 0.0.0 0.0.0 0.0.0")},
        {"by architecture", QStringLiteral("{'LSMinimumSystemVersion': '10.11', 'LSMinimumSystemVersionByArchitecture': "
                                           "{'arm64': '11.0', 'x86_64': '10.12'}}"),
         QStringLiteral("11.0.0 10.12.0 10.11.0 10.11.0 10.11.0"), true},
        {"by architecture without arm64",
         QStringLiteral("{'LSMinimumSystemVersion': '10.13', 'LSMinimumSystemVersionByArchitecture': {'x86_64': '10.14'}}"),
         QStringLiteral("10.13.0 10.14.0 10.13.0 10.13.0 10.13.0"), true},
        {"a number", QStringLiteral("{'LSMinimumSystemVersion': 10.13}"),
         QStringLiteral("11.0.0 10.13.0 10.13.0 10.13.0 10.13.0")},
        {"no Info.plist", QString(), QStringLiteral("0.0.0 0.0.0 0.0.0 0.0.0 0.0.0")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Stays null for the row without an Info.plist, and get() then hands a null pointer to
        // versionTable(), which has to answer with zeros.
        std::shared_ptr<Foundation::NSMutableDictionary> plist;
        if (!row.plist.isEmpty()) {
            const QString path = m_sandbox.path(QStringLiteral("Info.plist"));
            // Rows overwrite the same file, which is read back before the next row begins. It is
            // written in the binary form, so the XML expected in the log below can't be a mere
            // copy of the file's bytes.
            writePlist(path, row.plist, QStringLiteral("binary"));
            plist = Foundation::NSMutableDictionary::createWithFile(kx::FileItem(path));
            // A list that failed to load would be null and look like the row without an
            // Info.plist, so the test stops here instead.
            ASSERT_TRUE(plist);
        }
        QStringList logs;
        const executableRules::VersionTable table = executableRules::versionTable(plist.get(), logs);
        EXPECT_EQ(QStringList({text(table.arm64), text(table.x86_64), text(table.i386), text(table.ppc),
                               text(table.ppc64)})
                      .join(QLatin1Char(' ')),
                  row.expected);
        // A per-architecture value leaves exactly two log lines, the notice and the dictionary
        // itself. The size is asserted first because at() needs both items to exist.
        if (row.byArchitecture) {
            ASSERT_EQ(logs.size(), 2);
            EXPECT_EQ(logs.at(0), QStringLiteral("App has LSMinimumSystemVersionByArchitecture"));
            EXPECT_TRUE(logs.at(1).startsWith(QStringLiteral("LSMinimumSystemVersionByArchitecture: <?xml")));
            EXPECT_TRUE(logs.at(1).contains(QStringLiteral("<key>x86_64</key>")));
        } else {
            // Without the key nothing may be logged, and the same holds for a null list.
            EXPECT_EQ(logs, QStringList());
        }
    }
}

TEST_F(ExecutableRulesTest, SliceVersionByArchitectureName)
{
    // Each field gets a version that no other field has, so the result tells which entry was
    // chosen.
    executableRules::VersionTable table;
    table.base = Foundation::NSMakeOperatingSystemVersion(10, 9, 0);
    table.arm64 = Foundation::NSMakeOperatingSystemVersion(11, 0, 0);
    table.x86_64 = Foundation::NSMakeOperatingSystemVersion(10, 12, 0);
    table.i386 = Foundation::NSMakeOperatingSystemVersion(10, 6, 0);
    table.ppc = Foundation::NSMakeOperatingSystemVersion(10, 4, 0);
    table.ppc64 = Foundation::NSMakeOperatingSystemVersion(10, 5, 0);
    // Names that extend arm64, such as arm64e and arm648, share its entry, in either letter case.
    // ppc7400 uses the ppc entry, but ppc64, which begins the same way, has its own and must not
    // fall to ppc. A 64 somewhere in the name, as in the last row, is not enough to leave the base
    // version.
    const QList<QPair<QString, QString>> rows{
        {QStringLiteral("arm64"), QStringLiteral("11.0.0")},  {QStringLiteral("ARM64"), QStringLiteral("11.0.0")},
        {QStringLiteral("arm64e"), QStringLiteral("11.0.0")}, {QStringLiteral("arm648"), QStringLiteral("11.0.0")},
        {QStringLiteral("x86_64"), QStringLiteral("10.12.0")}, {QStringLiteral("i386"), QStringLiteral("10.6.0")},
        {QStringLiteral("ppc7400"), QStringLiteral("10.4.0")}, {QStringLiteral("ppc64"), QStringLiteral("10.5.0")},
        // No entry of their own: the base version, whatever came before.
        {QStringLiteral("arm7"), QStringLiteral("10.9.0")},
        {QStringLiteral("Unknown 99 64-bit"), QStringLiteral("10.9.0")},
    };
    for (const auto& [architecture, expected] : rows)
        EXPECT_EQ(text(table.forArchitecture(architecture)), expected) << architecture.toStdString();
}

// A per-architecture value that is no dictionary ends the run, naming the key.
TEST_F(ExecutableRulesTest, PerArchitectureValueMustBeADictionary)
{
    // The value is an array, though its items read like a key and its version.
    // LSMinimumSystemVersion is absent as well, which is no error by itself: the table test
    // accepts an empty Info.plist.
    const QString app = makeApp(QStringLiteral("exe-universal"), {},
                                QStringLiteral("{'CFBundleExecutable': 'Sample', 'CFBundleIdentifier': 'com.example.sample', "
                                               "'LSMinimumSystemVersionByArchitecture': ['arm64', '11.0']}"));
    prepare(app);
    // The returned lines are not compared; the exception, which the fixture keeps as text in
    // raised, is the result.
    runCheck();
    // Only the beginning is compared, that is the type of the exception and the key it names; the
    // wording after the key is left open.
    EXPECT_TRUE(raised.startsWith(QStringLiteral("TypeMismatchException: LSMinimumSystemVersionByArchitecture")))
        << raised.toStdString();
}

// --- load commands ----------------------------------------------------------

TEST_F(ExecutableRulesTest, LoadCommandRules)
{
    // Main executables built for 10.14 need this Info.plist. With the default 10.13 such a slice
    // would post that it requires macOS 10.14.0, on top of the lines a row is about.
    const QString info1014 = infoWith(QStringLiteral("10.14"));
    // The folders a, b and c fix the order in which the files are met and with it the order of the
    // expected lines.
    const QString slash = QStringLiteral("Contents/Helpers/a/rpath-slash");
    const QString local = QStringLiteral("Contents/Helpers/b/rpath-usr-local");
    const QString both = QStringLiteral("Contents/Helpers/c/rpath-usr-local-slash");
    // The two spaces before the quoted slash are part of the posted text; tidying them up breaks
    // the comparison.
    const QString trailing = QStringLiteral(" rPaths with  \"/\" at the end may work for the moment, but it is not "
                                            "needed and may cause problems down the road. @1 [checkExecutables]");
    const QString gatekeeper = QStringLiteral(" Invalid rPaths can cause GateKeeper to reject apps @4 [checkExecutables]");
    // The two rows with this tool differ only in whether App Store issues are checked. With the
    // flag off the link to the prohibited framework is not mentioned at all.
    const QString qtkit = QStringLiteral("Contents/Helpers/qt");
    const QString pcre = QStringLiteral("Contents/Frameworks/libpcre.0.dylib");
    // The Metal rows post their lines under this path. At 10.10.5 both the slice's own minimum of
    // 10.14 and the Metal limit are above the Info.plist, so two lines follow; at 10.11 the Metal
    // line is gone, as the limit is inclusive, and the one about 10.14.0 stays.
    const QString main = QStringLiteral("Contents/MacOS/Sample");
    // The same tool path serves three rows on SDK 10.8 that differ in the channel alone: only
    // channel 1 posts a line, while 2 and 8 expect none.
    const QString helper = QStringLiteral("Contents/Helpers/tool");
    // Begins with a comma because it follows the path of the linked library directly.
    const QString prohibited = QStringLiteral(", prohibited on the ") + kStore + QStringLiteral(". @2 [checkExecutables]");

    // A slash at the end of a run path and a place under /usr/local are judged separately, so
    // "/usr/local/lib/" posts two lines, the one about the slash first. In the log, a slice line
    // starts with two blanks, or with d and a blank when the UUID was met before; the columns
    // after that are parted by tabs. A slice without a version command leaves its version column
    // blank and is still listed.
    runCases({
        // One framework copied twice: the later copy's slices are marked.
        {"shared UUID", QStringLiteral("exe-universal"),
         {{QStringLiteral("Contents/Frameworks/A.framework/A"), QStringLiteral("dylib-universal")},
          {QStringLiteral("Contents/Frameworks/B.framework/B"), QStringLiteral("dylib-universal")}},
         {}, QStringLiteral("x86_64 arm64"), 2, false, kDefaultInfo,
         {QStringLiteral("  x86_64\t macOS 10.13 SDK: 10.13\t Dylib\t Sample.app/Contents/Frameworks/A.framework/A"),
          QStringLiteral("  arm64\t macOS 11.0 SDK: 11.0\t Dylib\t Sample.app/Contents/Frameworks/A.framework/A"),
          QStringLiteral("d x86_64\t macOS 10.13 SDK: 10.13\t Dylib\t Sample.app/Contents/Frameworks/B.framework/B"),
          QStringLiteral("d arm64\t macOS 11.0 SDK: 11.0\t Dylib\t Sample.app/Contents/Frameworks/B.framework/B")}},
        {"run paths", QStringLiteral("exe-x86_64-macos10.14"),
         {{slash, QStringLiteral("rpath-slash")}, {local, QStringLiteral("rpath-usr-local")},
          {both, QStringLiteral("rpath-usr-local-slash")}},
         {quoted(slash) + QStringLiteral("x86_64 appears to have an invalid rPath \"@executable_path/../Frameworks/\".")
              + trailing,
          quoted(local) + QStringLiteral("x86_64 appears to have an invalid rPath \"/usr/local/lib\".") + gatekeeper,
          quoted(both) + QStringLiteral("x86_64 appears to have an invalid rPath \"/usr/local/lib/\".") + trailing,
          quoted(both) + QStringLiteral("x86_64 appears to have an invalid rPath \"/usr/local/lib/\".") + gatekeeper},
         QStringLiteral("x86_64 arm64"), 2, false, info1014},
        {"prohibited framework", QStringLiteral("exe-x86_64-macos10.14"), {{qtkit, QStringLiteral("links-qtkit")}},
         {quoted(qtkit) + QStringLiteral("x86_64 links to /System/Library/Frameworks/QTKit.framework/Versions/A/QTKit")
          + prohibited},
         QStringLiteral("x86_64 arm64"), 2, true, info1014},
        {"prohibited framework, App Store issues not checked", QStringLiteral("exe-x86_64-macos10.14"),
         {{qtkit, QStringLiteral("links-qtkit")}}, {}, QStringLiteral("x86_64 arm64"), 2, false, info1014},
        // A library's own install name counts as a linked one.
        {"prohibited install name", QStringLiteral("exe-x86_64-macos10.14"), {{pcre, QStringLiteral("dylib-pcre-id")}},
         {quoted(pcre) + QStringLiteral("x86_64 links to @rpath/libpcre.0.dylib") + prohibited},
         QStringLiteral("x86_64 arm64"), 2, true, info1014},
        // Metal with an entry below 10.11; the slice's own 10.14 is above it too.
        {"Metal below 10.11", QStringLiteral("links-metal"), {},
         {quoted(main) + QStringLiteral("x86_64 requires macOS 10.14.0;  Please update the minimum OS version on the "
                                        "compatibility pane to match @4 [checkExecutables]"),
          quoted(main) + QStringLiteral("x86_64 uses Metal, which requires Mac OS X 10.11 El Capitan or newer. @5 "
                                        "[checkExecutables]")},
         QStringLiteral("x86_64"), 2, false,
         infoWith(QStringLiteral("10.10.5"))},
        {"Metal at 10.11", QStringLiteral("links-metal"), {},
         {quoted(main) + QStringLiteral("x86_64 requires macOS 10.14.0;  Please update the minimum OS version on the "
                                        "compatibility pane to match @4 [checkExecutables]")},
         QStringLiteral("x86_64"), 2, false,
         infoWith(QStringLiteral("10.11"))},
        {"iOS and Mac Catalyst", QStringLiteral("exe-x86_64-macos10.14"),
         {{QStringLiteral("Contents/Helpers/a/ios"), caseFile(QStringLiteral("platform-ios-x86_64"))},
          {QStringLiteral("Contents/Helpers/b/catalyst"), caseFile(QStringLiteral("platform-catalyst-x86_64"))}},
         {QStringLiteral("error: The minOS identifies this as a iOS application and not a Mac app; "
                         "Sample.app/Contents/Helpers/a/ios @4 [checkExecutables]")},
         QStringLiteral("x86_64 arm64"), 2, false, info1014},
        {"newer than the Info.plist", QStringLiteral("exe-x86_64-macos10.13"),
         {{helper, QStringLiteral("exe-x86_64-macos10.14")}},
         {quoted(helper) + QStringLiteral("x86_64 requires macOS 10.14.0;  Please update the minimum OS version on the "
                                          "compatibility pane to match @4 [checkExecutables]")}},
        // The other 64-bit ARM names are held to the arm64 entry (11.0 here), not the base version.
        {"arm64e", caseFile(QStringLiteral("exe-arm64e")), {}, {}, QStringLiteral("arm64e"), 2, false, kDefaultInfo,
         {QStringLiteral("Main executable's architectures: arm64e"),
          QStringLiteral("  arm64e\t macOS 11.0 SDK: 11.0\t executable\t Sample.app/Contents/MacOS/Sample")}},
        {"SDK 10.8 on the web", QStringLiteral("exe-x86_64-macos10.13"), {{helper, QStringLiteral("exe-x86_64-sdk10.8")}},
         {quoted(helper) + QStringLiteral("x86_64 needs updating to 10.9 SDK; May cause Notarization to fail. @3 "
                                          "[checkExecutables]")},
         QStringLiteral("x86_64 arm64"), 1},
        {"SDK 10.8 in the App Store", QStringLiteral("exe-x86_64-macos10.13"),
         {{helper, QStringLiteral("exe-x86_64-sdk10.8")}}, {}, QStringLiteral("x86_64 arm64"), 2},
        {"SDK 10.8, internal", QStringLiteral("exe-x86_64-macos10.13"),
         {{helper, QStringLiteral("exe-x86_64-sdk10.8")}}, {}, QStringLiteral("x86_64 arm64"), 8},
        {"no version command, no UUID", QStringLiteral("exe-x86_64-macos10.14"),
         {{QStringLiteral("Contents/Helpers/a/no-version"), caseFile(QStringLiteral("no-version-x86_64"))},
          {QStringLiteral("Contents/Helpers/b/no-uuid"), caseFile(QStringLiteral("no-uuid-x86_64"))}},
         {QStringLiteral("error: Unable to check minOS & SDK for x86_64; Sample.app/Contents/Helpers/a/no-version @1 "
                         "[checkExecutables]"),
          quoted(QStringLiteral("Contents/Helpers/b/no-uuid")) + QStringLiteral("x86_64 requires a LC_UUID; Notarization or ")
              + kStore + QStringLiteral(" submission may fail until this is corrected. @4 [checkExecutables]")},
         QStringLiteral("x86_64 arm64"), 2, false, info1014,
         {QStringLiteral("  x86_64\t \t executable\t Sample.app/Contents/Helpers/a/no-version")}},
    });
}

} // namespace
