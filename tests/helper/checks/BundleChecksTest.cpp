// The bundle and framework checks on small bundles with one fault each.
#include "tests/helper/checks/ScanTestSupport.h"

#include "helper/checks/BundleCheck.h"
#include "helper/scan/halvaneProcessor.h"

#include "helper/HelperOutput.h"

#include "platform/core/LocalizedText.h"
#include "platform/core/SQLiteDatabase.h"
#include "tests/support/Sandbox.h"

#include <gtest/gtest.h>

#include <QDir>

#include <functional>

using namespace kxtest::checks;

namespace {

// The fixture adds nothing of its own: sandbox() comes from SandboxTest. Each test builds a bundle
// on disk under a path from it, scans that folder with scanned() and then reads the processor's
// rows, attributes and log, so what is checked is the result of a whole scan.
class BundleChecksTest : public kxtest::SandboxTest {};

// One row of the fault table. The entries are looked up in the log one by one, so additional log
// lines do not fail a case; a case that depends on silence, or on the state of a row, has to say
// so in verify.
struct Fault {
    const char* name;
    // Runs on a complete bundle and before the scan, so it can remove or overwrite what b.bundle()
    // has just written.
    std::function<void(const LayoutBuilder&)> build;
    // Any other itemID, such as -1, is compared as written.
    QList<LogEntry> entries;   // itemID 0: the id of the entry's path; -2: the bundle's id
    // May stay empty; the loop tests it before the call, because calling an empty std::function
    // throws.
    std::function<void(halvaneProcessor&)> verify = {};
};

// Scan paths start at the bundle's own folder name, not at the sandbox, so these constants fit
// every test here as long as the bundle on disk is called "My.app".
const QString B = QStringLiteral("My.app");
const QString C = QStringLiteral("My.app/Contents");
const QString FW = QStringLiteral("My.app/Contents/Frameworks/Foo.framework");

TEST_F(BundleChecksTest, EachFaultIsReportedAsItShould)
{
    const QList<Fault> faults{
        {"stray file beside Contents", [](const LayoutBuilder& b) { b.file("stray.txt"); },
         {{8, "Codesign; Shouldn't be here", B + "/stray.txt", 0}},
         [](halvaneProcessor& hv) {
             // The fault stays local: the stray file gets action 8 while the main executable
             // beside it still gets its usual action 1.
             EXPECT_EQ(row(hv, B + "/stray.txt").action, 8);
             EXPECT_EQ(row(hv, C + "/MacOS/My").action, 1);
         }},
        {"Contents is a file",
         [](const LayoutBuilder& b) {
             // The folder has to go before a file can take its name. Two findings follow: one on
             // the file, under the file's own id, and one on the missing folder, under the
             // bundle's id.
             b.remove("Contents");
             b.file("Contents");
         },
         {{8, "Codesign; Shouldn't be here", B + "/Contents", 0}, {64, "Missing \"Contents\" folder", B, -2}}},
        {"no MacOS folder", [](const LayoutBuilder& b) { b.remove("Contents/MacOS"); }, {},
         [](halvaneProcessor& hv) {
             // The empty entries list above would pass with any log, so the silence on the
             // bundle's path is checked here. The item also has type 2, the same type that a
             // ".mxo" bundle without its executable has in a later test.
             EXPECT_EQ(row(hv, B).itemType, 2);
             EXPECT_TRUE(scanLogFor(hv, B).isEmpty());
         }},
        {"Info.plist without the executable's name",
         [](const LayoutBuilder& b) { b.plist("Contents/Info.plist", {{"CFBundleName", "My"}}); },
         {{64, "Missing key \"CFBundleExecutable\".", C + "/Info.plist", -2}},
         [](halvaneProcessor& hv) { EXPECT_EQ(row(hv, C + "/MacOS/My").bundleID, 0); }},
        {"executable not there",
         [](const LayoutBuilder& b) { b.plist("Contents/Info.plist", {{"CFBundleExecutable", "Gone"}}); },
         {{64, "Missing \"Gone\" Mach-O file", C + "/MacOS/", -2}}},
        {"executable is a script",
         [](const LayoutBuilder& b) {
             // The script takes over the name that Info.plist gives, so the scan finds the file
             // and objects to its kind; removing it alone would lead to the "Missing" finding
             // instead.
             b.remove("Contents/MacOS/My");
             b.file("Contents/MacOS/My", "#!/bin/sh\necho hi\n");
         },
         {{32, "Should be a Mach-O executable", C + "/MacOS/My", 0}},
         [](halvaneProcessor& hv) { EXPECT_EQ(row(hv, C + "/MacOS/My").action, 1); }},
        {"non-code in MacOS",
         [](const LayoutBuilder& b) {
             // Four kinds of non-code in one folder: the property list and the text file are to be
             // reported, the link to the executable and the subfolder are not.
             b.plist("Contents/MacOS/extra.plist", {{"a", "b"}});
             b.file("Contents/MacOS/readme.txt");
             b.link("Contents/MacOS/alias", "My");
             b.folder("Contents/MacOS/sub");
         },
         {{64, "Can't be here", C + "/MacOS/extra.plist", 0}, {64, "Can't be here", C + "/MacOS/readme.txt", 0}},
         [](halvaneProcessor& hv) {
             // Since additional log entries pass unnoticed in the loop, that the link and the
             // subfolder are tolerated has to be checked explicitly.
             EXPECT_TRUE(scanLogFor(hv, C + "/MacOS/alias").isEmpty());
             EXPECT_TRUE(scanLogFor(hv, C + "/MacOS/sub").isEmpty());
             // The message is kept twice: in the log, and with the item itself as an attribute of
             // type 7.
             EXPECT_EQ(attributes(hv, row(hv, C + "/MacOS/readme.txt").id, 7), QStringList{"Can't be here"});
         }},
        {"Resources is a file",
         [](const LayoutBuilder& b) {
             // As with Contents above, the folder is removed first so that a plain file can stand
             // under the same name.
             b.remove("Contents/Resources");
             b.file("Contents/Resources");
         },
         {{32, "Should be a folder", C + "/Resources", 0}}},
        {"flat framework",
         [](const LayoutBuilder& b) {
             // The code lies directly in the framework folder and nothing creates "Versions",
             // which is what makes the scan treat the framework as flat.
             b.machO("Contents/Frameworks/Foo.framework/Foo", "dylib-universal");
             b.folder("Contents/Frameworks/Foo.framework/Resources");
             b.file("Contents/Frameworks/Foo.framework/stray.txt");
         },
         {{64, "Missing \"Versions\" folder, assume it's a flat framework", FW, 0}},
         [](halvaneProcessor& hv) {
             // In a flat framework a loose file is not a finding: action 0 here, whereas the next
             // case logs code 8 for the same file name in a versioned framework.
             EXPECT_EQ(row(hv, FW + "/stray.txt").action, 0);
             EXPECT_TRUE(attributes(hv, row(hv, FW + "/Resources").id, 9).isEmpty());
         }},
        {"framework without a version holding its executable",
         [](const LayoutBuilder& b) {
             // Version A stays in place but loses its executable, so there is a "Versions" folder
             // in which no version can be chosen.
             b.framework("Contents/Frameworks/Foo.framework");
             b.remove("Contents/Frameworks/Foo.framework/Versions/A/Foo");
             b.file("Contents/Frameworks/Foo.framework/stray.txt");
         },
         {{8, "it shouldn't be here", FW + "/stray.txt", 0}, {64, "Missing \"Foo\" Mach-O file", FW, 0}},
         [](halvaneProcessor& hv) {
             // An invalid framework takes its contents with it. The log still holds code 8 for
             // stray.txt, but the file's row ends at action 7 with "Invalid bundle", so the log
             // code and the final action of one item can differ.
             EXPECT_EQ(row(hv, FW).action, 7);
             EXPECT_EQ(row(hv, FW + "/stray.txt").action, 7);
             EXPECT_EQ(row(hv, FW + "/stray.txt").actionValue, QStringLiteral("Invalid bundle"));
         }},
        {"framework whose Current names another version",
         [](const LayoutBuilder& b) {
             // Three versions result: A and B hold an executable, C is an empty folder, and
             // Current points to C.
             b.framework("Contents/Frameworks/Foo.framework");
             b.machO("Contents/Frameworks/Foo.framework/Versions/B/Foo", "dylib-universal");
             b.folder("Contents/Frameworks/Foo.framework/Versions/C");
             b.link("Contents/Frameworks/Foo.framework/Versions/Current", "C");
         },
         {{16, "Replace with SymLink \u25B8 \"B\".", FW + "/Versions/Current", -1}},
         [](halvaneProcessor& hv) {
             // Attribute 3 of the framework's row names the version chosen. Current cannot decide
             // it, as C has no executable, and of the two that have one B is taken rather than A.
             EXPECT_EQ(attributes(hv, row(hv, FW).id, 3), QStringList{"B"});
             // Only the chosen version's executable counts as the framework's main code, with
             // action 1; the one in A is handled as additional code, with action 2.
             EXPECT_EQ(row(hv, FW + "/Versions/B/Foo").action, 1);
             EXPECT_EQ(row(hv, FW + "/Versions/A/Foo").action, 2);
             EXPECT_EQ(row(hv, FW + "/Versions/Current").action, 7);
         }},
        {"framework without Info.plist",
         [](const LayoutBuilder& b) {
             b.framework("Contents/Frameworks/Foo.framework");
             b.remove("Contents/Frameworks/Foo.framework/Versions/A/Resources/Info.plist");
         },
         {},
         [](halvaneProcessor& hv) {
             // The message is a whole generated property list, so the case looks for parts of it
             // here instead of giving the full text in entries.
             const QList<LogEntry> entries = scanLogFor(hv, FW + "/Versions/A/Resources/Info.plist");
             // Has to be an ASSERT: first() on an empty list is undefined, so the lambda must
             // return before it.
             ASSERT_EQ(entries.size(), 1);
             EXPECT_EQ(entries.first().code, 16);
             // The file was removed and so has no row of its own to refer to.
             EXPECT_EQ(entries.first().itemID, -1);
             EXPECT_TRUE(entries.first().message.startsWith("Add Property List {"));
             // The proposed list has to be complete: keys as well as values, with the framework's
             // name "Foo" worked into the identifier.
             for (const char* key : {"CFBundleExecutable", "CFBundleIdentifier", "com.vendorDoesntCare.Foo",
                                     "CFBundleSignature", "UVFo", "FMWK", "MacOSX"})
                 EXPECT_TRUE(entries.first().message.contains(key)) << key;
         }},
        {"framework Info.plist with lower-case package type",
         [](const LayoutBuilder& b) {
             b.framework("Contents/Frameworks/Foo.framework");
             // Replaces the whole file with two keys: an executable name that is not "Foo", and a
             // package type in lower case.
             b.plist("Contents/Frameworks/Foo.framework/Versions/A/Resources/Info.plist",
                     {{"CFBundleExecutable", "Other"}, {"CFBundlePackageType", "fmwk"}});
         },
         {},
         [](halvaneProcessor& hv) {
             const QList<LogEntry> entries = scanLogFor(hv, FW + "/Versions/A/Resources/Info.plist");
             ASSERT_EQ(entries.size(), 1);
             // "Append" rather than "Add", because a property list exists. The wrong executable
             // name is among the proposed keys, but "FMWK" is not: "fmwk" is accepted as it
             // stands.
             EXPECT_TRUE(entries.first().message.startsWith("Append Property List {"));
             EXPECT_TRUE(entries.first().message.contains("\"CFBundleExecutable\""));
             EXPECT_FALSE(entries.first().message.contains("FMWK"));
         }},
    };

    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        // Each fault gets its own parent folder, as in "no-MacOS-folder/My.app", so no case sees
        // the files of another. The last part must remain "My.app", since the expected paths begin
        // with it.
        const LayoutBuilder b(sandbox().path(QString::fromUtf8(fault.name).replace(' ', '-')) + "/" + B);
        b.bundle(QString(), QStringLiteral("My"));
        // The order matters: first the complete bundle, then the fault, then the scan, which only
        // sees what is on disk by then.
        fault.build(b);
        auto hv = scanned(b.root());
        const QList<LogEntry> log = scanLog(*hv);
        // Taken by value, as the id is filled in below and the table is const. Row ids exist only
        // after the scan and so cannot be written into the table.
        for (LogEntry wanted : fault.entries) {
            if (wanted.itemID == 0)
                wanted.itemID = row(*hv, wanted.path).id;
            else if (wanted.itemID == -2)
                wanted.itemID = row(*hv, B).id;
            // The entry must match as a whole, id included. The right message under the wrong item
            // fails.
            EXPECT_TRUE(log.contains(wanted)) << wanted.code << " " << wanted.message.toStdString() << " "
                                              << wanted.path.toStdString();
        }
        if (fault.verify)
            fault.verify(*hv);
    }
}

// A framework folder copied under another name keeps its executable's name,
// which only its Info.plist tells; the folder's name is tried first.
TEST_F(BundleChecksTest, FrameworkExecutableMayBeNamedOnlyByItsInfoPlist)
{
    const LayoutBuilder b(sandbox().path("My.app"));
    b.bundle(QString(), QStringLiteral("My"));
    b.framework(QStringLiteral("Contents/Frameworks/Foo.framework"));
    // After the rename the folder is called "Bar" while the executable inside is still "Foo". If
    // the rename failed, the rest would test an ordinary framework, hence the ASSERT.
    ASSERT_TRUE(QDir().rename(b.path("Contents/Frameworks/Foo.framework"), b.path("Contents/Frameworks/Bar.framework")));
    // One that names an executable it lacks stays invalid, under the folder's name.
    b.framework(QStringLiteral("Contents/Frameworks/Baz.framework"));
    // Both ways to an executable are closed for this framework: Info.plist names "Gone", which
    // does not exist, and the file named after the folder is removed next.
    b.plist(QStringLiteral("Contents/Frameworks/Baz.framework/Versions/A/Resources/Info.plist"),
            {{QStringLiteral("CFBundleExecutable"), QStringLiteral("Gone")}});
    b.remove(QStringLiteral("Contents/Frameworks/Baz.framework/Versions/A/Baz"));
    auto hv = scanned(b.root());

    const QString bar = C + QStringLiteral("/Frameworks/Bar.framework");
    const Row framework = row(*hv, bar);
    const Row executable = row(*hv, bar + "/Versions/A/Foo");
    EXPECT_NE(framework.action, 7);
    EXPECT_EQ(executable.action, 1);
    // The executable belongs to the framework, not to the application, and the framework's row
    // shows the same architectures as its executable.
    EXPECT_EQ(executable.bundleID, framework.id);
    EXPECT_EQ(framework.architectures, executable.architectures);
    // Attribute 3 is the chosen version and attribute 4 the executable's name, here the one from
    // Info.plist and not "Bar".
    EXPECT_EQ(attributes(*hv, framework.id, 3), QStringList{"A"});
    EXPECT_EQ(attributes(*hv, framework.id, 4), QStringList{"Foo"});
    // A name that differs from the folder's is no fault, so nothing may be logged on the framework
    // or on anything inside it.
    for (const LogEntry& entry : scanLog(*hv))
        EXPECT_FALSE(entry.path.startsWith(bar)) << entry.message.toStdString() << " " << entry.path.toStdString();

    const QString baz = C + QStringLiteral("/Frameworks/Baz.framework");
    EXPECT_TRUE(scanLog(*hv).contains(LogEntry{64, "Missing \"Baz\" Mach-O file", baz, row(*hv, baz).id}));
    EXPECT_EQ(row(*hv, baz).action, 7);
}

TEST_F(BundleChecksTest, RootBundleSetsTheBundleArchitecture)
{
    const LayoutBuilder b(sandbox().path("My.app"));
    b.bundle(QString(), QStringLiteral("My"));
    b.bundle(QStringLiteral("Contents/PlugIns/P.plugin"), QStringLiteral("P"));
    // Overwrites the plug-in's executable with an arm64 one. The plug-in's row must show "ARM64",
    // while bundleArchitecture has to equal that of the application's own executable.
    b.machO(QStringLiteral("Contents/PlugIns/P.plugin/Contents/MacOS/P"), QStringLiteral("exe-arm64-macos11.0"));
    auto hv = scanned(b.root());
    EXPECT_EQ(hv->bundleArchitecture, row(*hv, C + "/MacOS/My").architectures);
    EXPECT_EQ(row(*hv, B).architectures, hv->bundleArchitecture);
    EXPECT_EQ(row(*hv, C + "/PlugIns/P.plugin").architectures, QStringLiteral("ARM64"));
}

TEST_F(BundleChecksTest, PotentialBundlesBecomeBundlesOrPackages)
{
    QStringList printed;
    // The sink writes to a local variable by reference, so it is cleared right after the scan,
    // before that variable goes out of scope.
    kxhelper::setLineSink([&](const QString& line) { printed << line; });
    const LayoutBuilder b(sandbox().path("My.app"));
    b.bundle(QString(), QStringLiteral("My"));
    b.bundle(QStringLiteral("Contents/Resources/Max.mxo"), QStringLiteral("Max"));
    b.bundle(QStringLiteral("Contents/Resources/Empty.mxo"), QStringLiteral("Empty"));
    // Both ".mxo" folders start out alike; without its executable this one cannot be taken for a
    // code bundle.
    b.remove(QStringLiteral("Contents/Resources/Empty.mxo/Contents/MacOS/Empty"));
    auto hv = scanned(b.root());
    kxhelper::setLineSink({});

    const Row max = row(*hv, C + "/Resources/Max.mxo");
    // Type 3 goes to the folder with a working executable; the one without it has type 2 below.
    EXPECT_EQ(max.itemType, 3);
    // The path "My.app/Contents/Resources/Max.mxo" has four parts.
    EXPECT_EQ(max.nestedDepth, 4);
    EXPECT_EQ(row(*hv, C + "/Resources/Max.mxo/Contents/MacOS/Max").action, 1);
    EXPECT_EQ(row(*hv, C + "/Resources/Empty.mxo").itemType, 2);
    EXPECT_TRUE(printed.contains(QStringLiteral("Max.mxo appears to be an executable bundle.")));
    EXPECT_FALSE(printed.join('\n').contains(QStringLiteral("Empty.mxo")));
}

TEST_F(BundleChecksTest, ItemValidateAsksForTheNamesLetterCase)
{
    const LayoutBuilder b(sandbox().path("My.app"));
    b.bundle(QString(), QStringLiteral("My"));
    auto hv = scanned(b.root());
    kxhelper::checks::BundleCheck check(*hv);
    // The file is found despite the other letter case: asking for "my" returns the id of "My", and
    // the difference is recorded as a fix.
    EXPECT_EQ(check.itemValidate(C + "/MacOS/my", QStringLiteral("Mach-O Executable")), row(*hv, C + "/MacOS/My").id);
    // Here the item exists but is not a folder, so the result is 0, although the letter case is
    // still recorded. The name on the next line matches nothing, and that leaves no record.
    EXPECT_EQ(check.itemValidate(C + "/macos/MY", QStringLiteral("Folder")), 0);
    EXPECT_EQ(check.itemValidate(C + "/MacOS/none", QStringLiteral("Folder")), 0);
    EXPECT_FALSE(check.folderValidate(C + "/Nothing"));
    // folderValidate also ignores letter case but records no fix: just the two rows from
    // itemValidate are counted below.
    EXPECT_TRUE(check.folderValidate(C + "/macos"));

    auto fixes = hv->data->select(QStringLiteral("SELECT path, itemID, typeID, value FROM fixes ORDER BY id"));
    ASSERT_TRUE(fixes);
    ASSERT_EQ(fixes->rowCount(), 2);
    // The value is the last part of the path as it was asked for, "my", not the whole path.
    EXPECT_EQ(fixes->columnAt(3).toString(), QStringLiteral("my"));
    EXPECT_EQ(fixes->columnAt(1).toInt64(), row(*hv, C + "/MacOS/My").id);
    fixes->moveNext();
    EXPECT_EQ(fixes->columnAt(1).toInt64(), 0);   // the wrong type zeroed the result first
    EXPECT_EQ(fixes->columnAt(3).toString(), QStringLiteral("MY"));
}

} // namespace

// Each bundle's row lists the languages of the ".lproj" folders directly in
// its own resources, in listing order, by name in the user's language; a C
// locale (containers, CI) reads as English rather than leaving the codes.
TEST_F(BundleChecksTest, BundlesRecordTheirLanguagePacks)
{
    const LayoutBuilder b(sandbox().path("My.app"));
    b.bundle(QString(), QStringLiteral("My"));
    // "en" and "English" lead to the same language name and must both be listed, "xx" is no known
    // language and keeps its folder name, and "Sub/fr" lies one folder too deep to count.
    for (const char* language : {"de", "English", "en", "pt_BR", "xx", "Sub/fr"})
        b.file(QStringLiteral("Contents/Resources/%1.lproj/Localizable.strings").arg(QLatin1String(language)));
    b.file("Contents/Resources/notes.txt");
    b.framework("Contents/Frameworks/Foo.framework");
    // The framework gets a language that the application lacks, so a pack credited to the wrong
    // bundle would show on either side.
    b.file("Contents/Frameworks/Foo.framework/Versions/A/Resources/ja.lproj/Localizable.strings");

    struct Case {
        const char* language;
        QStringList app;        // by folder name: de, English, en, pt_BR, xx
        QString framework;      // ja
    };
    const QList<Case> cases = {
        {"en_US", {"German", "English", "English", "Portuguese (Brazil)", "xx.lproj"}, "Japanese"},
        {"C", {"German", "English", "English", "Portuguese (Brazil)", "xx.lproj"}, "Japanese"},
        {"POSIX", {"German", "English", "English", "Portuguese (Brazil)", "xx.lproj"}, "Japanese"},
        {"de_DE", {"Deutsch", "Englisch", "Englisch", "Portugiesisch (Brasilien)", "xx.lproj"}, "Japanisch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // Set before the scan, because the language names are stored in the rows as they are read;
        // the same folder is therefore scanned anew for each language.
        kx::LocalizedText::setCurrentLanguage(QString::fromLatin1(c.language));
        auto hv = scanned(b.root());
        // Listing order follows the folder, so the expectation does too.
        const QStringList folders = {"de.lproj", "English.lproj", "en.lproj", "pt_BR.lproj", "xx.lproj"};
        QStringList expected;
        // The parent path is matched exactly, which leaves out "Sub/fr.lproj". A folder missing
        // from the list gives indexOf -1, and value() then returns the "unexpected" text, which
        // makes the comparison below fail with the folder's name.
        for (const Row& pack : rows(*hv, "parentPath = ? AND displayType = 'Language Pack'", {C + "/Resources/"}))
            expected << c.app.value(folders.indexOf(pack.name), "unexpected " + pack.name);
        // Without this count, a query that finds nothing could agree with an equally empty
        // attribute list.
        EXPECT_EQ(expected.size(), 5);
        EXPECT_EQ(attributes(*hv, row(*hv, B).id, halvaneProcessor::attributeLanguage).join('|').toStdString(),
                  expected.join('|').toStdString());
        EXPECT_EQ(attributes(*hv, row(*hv, C + "/Resources/de.lproj").id, halvaneProcessor::attributeLocalName).join('|').toStdString(),
                  c.app.first().toStdString());
        EXPECT_EQ(attributes(*hv, row(*hv, FW).id, halvaneProcessor::attributeLanguage).join('|').toStdString(),
                  c.framework.toStdString());
    }
    // The language is set through a static call and not on the processor, so it is put back for
    // the tests that follow.
    kx::LocalizedText::setCurrentLanguage({});
}
