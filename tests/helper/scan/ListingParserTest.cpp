// The listing parser on listings written out by hand: one rule per table row,
// universal files with their slice lines, the NUL-separated form and the
// root's properties.

#include "platform/core/LocalizedText.h"
#include "tests/helper/scan/ScanTestSupport.h"

#include <QDir>
#include <QFile>

namespace kxtest {
namespace {

const QString kRoot = "/tmp/x/Sample.app";

class ListingParser : public ::testing::Test {
protected:
    void SetUp() override { kx::LocalizedText::setCurrentLanguage("en_US"); }

    // Parses the root line and `lines` below it into a fresh processor.
    std::unique_ptr<halvaneProcessor> parse(const QStringList& lines)
    {
        auto processor = freshProcessor();
        processor->processListing((QStringList{kRoot + ": directory"} + lines).join('\n') + '\n');
        return processor;
    }
};

struct RuleCase {
    const char* line;          // below /tmp/x/Sample.app/
    const char* displayType;
    int itemType;
    const char* permissions;
    const char* architectures; // "<null>" when no code item
    const char* attributes;    // after the description attribute, joined with "|"
    const char* log;           // joined with "|"
};

TEST_F(ListingParser, ClassifiesEachKindOfLine)
{
    const RuleCase cases[] = {
        {"Contents/MacOS/Sample: Mach-O 64-bit executable arm64e", "Mach-O Executable", -1, "755", "ARM64", "", ""},
        {"Contents/MacOS/h: Mach-O 64-bit executable x86_64h", "Mach-O Executable", -1, "755", "x86_64", "", ""},
        {"Contents/MacOS/p: Mach-O 64-bit executable ppc64", "Mach-O Executable", -1, "755", "PPC", "", ""},
        {"Contents/MacOS/w: Mach-O executable armv7k", "Mach-O Executable", -1, "755", "ARM32", "", ""},
        {"Contents/MacOS/m: Mach-O 64-bit object m68k", "Mach-O Executable", -1, "755", "", "",
         "64:No recognizable architectures Mach-O 64-bit object m68k"},
        {"Contents/Resources/Sample.icns: Mac OS X icon, 100 bytes", "Apple Icon File", 0, "644", "<null>", "", ""},
        {"Contents/Java/a.jar: Zip archive data", "Zip archive data", 0, "755", "", "", ""},
        {"Contents/Resources/x.pl: Perl script text executable", "Perl script text executable", 0, "755", "", "", ""},
        {"Contents/Resources/M.pm: Perl5 module source text", "Perl5 module source text", 0, "755", "", "", ""},
        {"Contents/Info.plist: XML  document text", "Property List", -2, "644", "<null>", "", ""},
        {"Contents/b.plist: Apple binary property list", "Property List", -2, "644", "<null>", "", ""},
        {"Contents/x.xml: XML 1.0 document text, ASCII text", "XML 1.0 document text, ASCII text", 0, "644", "<null>", "", ""},
        {"Contents/L: symbolic link to ../Shared/lib.dylib", "SymLink", -4, "755", "<null>", "1=../Shared/lib.dylib", ""},
        {"Contents/B: broken symbolic link to nowhere", "SymLink", -4, "755", "<null>", "1=nowhere|7=Invalid Symlink",
         "64:Invalid Symlink"},
        {"Contents/Old: header for PowerPC PEF executable", "PEF Executable", -1, "644", "PPC", "", ""},
        {"Contents/z.zip: Zip archive data, at least v2.0 to extract", "ZIP file", 0, "644", "<null>", "", ""},
        {"Contents/w.exe: PE32 executable for MS Windows (GUI) Intel 80386 32-bit", "Windows app", 0, "644", "<null>",
         "7=Windows app", "64:Windows app, Delete it"},
        {"Contents/Icon\r: empty", "empty", 0, "644", "<null>", "7=Use a ICNS file; don't paste icons.",
         "32:Use a ICNS file; don't paste icons."},
        {"Contents/s.sh: POSIX shell script text executable, ASCII text", "POSIX shell script text executable, ASCII text", 0,
         "755", "", "", ""},
        {"Contents/t.py: ASCII text", "ASCII text", 0, "755", "", "", ""},
        {"Contents/libx.a: current ar archive random library", "current ar archive random library", 0, "644", "<null>", "",
         ""},
        {"Contents/Resources/.DS_Store: data", "data", 0, "644", "<null>", "", "8:Hidden item, must be deleted"},
        {"Contents/Resources/.gitignore: ASCII text", "ASCII text", 0, "644", "<null>", "", "8:Hidden item, must be deleted"},
        {"Contents/_CodeSignature: directory", "Folder", 1, "755", "<null>", "", "8:Codesign hates this"},
        {"Contents/Resources: directory", "Folder", 1, "755", "<null>", "9=True", ""},
        {"Contents/Resources/en_GB.lproj: directory", "Language Pack", 1, "755", "<null>", "6=English (United Kingdom)", ""},
        {"Contents/Resources/Base.lproj: directory", "Language Pack", 1, "755", "<null>", "6=Base.lproj", ""},
        {"Contents/Resources/Max.mxo: directory", "Potential Bundle", 5, "755", "<null>", "", ""},
        {"Contents/Frameworks/Demo.framework: directory", "Framework", 3, "755", "", "", ""},
        {"Contents/PlugIns/Widget.appex: directory", "App Extension", 3, "755", "", "", ""},
    };
    for (const RuleCase& rule : cases) {
        SCOPED_TRACE(QString(rule.line).toStdString());
        auto processor = parse({kRoot + "/" + rule.line});
        const QList<FileRow> rows = allRows(*processor);
        ASSERT_EQ(rows.size(), 2);
        const FileRow& row = rows[1];
        EXPECT_EQ(row.id, 2);
        EXPECT_EQ(row.displayType, rule.displayType);
        EXPECT_EQ(row.itemType, rule.itemType);
        EXPECT_EQ(row.permissions, rule.permissions);
        EXPECT_EQ(row.architectures, rule.architectures);
        const QString depth = row.architectures == "<null>" ? "<null>" : QString::number(row.parentPath.count('/') + 1);
        EXPECT_EQ(row.nestedDepth, depth);
        QStringList attributes = attributesOf(*processor, 2);
        ASSERT_FALSE(attributes.isEmpty());
        EXPECT_TRUE(attributes.takeFirst().startsWith("0="));
        EXPECT_EQ(attributes.join('|'), rule.attributes);
        EXPECT_EQ(logOf(*processor, 2).join('|'), rule.log);
        const bool deleted = QString(rule.log).startsWith("8:");
        EXPECT_EQ(row.action, deleted ? 8 : 0);
        if (deleted) {
            EXPECT_EQ(row.actionValue, QString(rule.log).mid(2));
        }
    }
}

TEST_F(ListingParser, RootRowAndProperties)
{
    auto processor = parse({kRoot + "/Contents: directory", kRoot + "/Contents/MacOS: directory",
                            kRoot + "/Contents/MacOS/Sample: Mach-O 64-bit executable x86_64"});
    EXPECT_EQ(processor->rootPath, "/tmp/x/");
    EXPECT_EQ(processor->rootName, "Sample.app");
    EXPECT_EQ(processor->contentsPath, "/tmp/x/Sample.app/Contents");
    EXPECT_EQ(processor->itemCount, 3);
    const FileRow root = fileRow(*processor, "Sample.app");
    EXPECT_EQ(root.id, 1);
    EXPECT_EQ(root.parentPath, "");
    EXPECT_EQ(root.itemType, 3);
    EXPECT_EQ(root.displayType, "Application");
    EXPECT_EQ(root.architectures, "");
    const FileRow executable = fileRow(*processor, "Sample.app/Contents/MacOS/Sample");
    EXPECT_EQ(executable.id, 4);
    EXPECT_EQ(executable.parentPath, "Sample.app/Contents/MacOS/");
    EXPECT_EQ(executable.nestedDepth, "4");
    EXPECT_EQ(fileRow(*processor, "Sample.app/Contents").displayType, "Folder");
}

TEST_F(ListingParser, UniversalFileTakesItsSliceLines)
{
    // A folder above the bundle named like an architecture must not colour the slices.
    auto processor = freshProcessor();
    const QString root = "/tmp/x86_64 builds/Sample.app";
    processor->processListing(QStringList{
        root + ": directory",
        root + "/tool: Mach-O universal binary with 2 architectures: [x86_64:Mach-O 64-bit executable x86_64] "
               "[arm64:Mach-O 64-bit executable arm64]",
        root + "/tool (for architecture x86_64):\tMach-O 64-bit executable x86_64",
        root + "/tool (for architecture arm64):\tMach-O 64-bit executable arm64",
        root + "/after: ASCII text",
    }.join('\n'));
    const QList<FileRow> rows = allRows(*processor);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1].name, "tool");
    EXPECT_EQ(rows[1].itemType, -1);
    EXPECT_EQ(rows[1].architectures, "x86_64, ARM64");
    EXPECT_EQ(rows[2].name, "after");
    EXPECT_EQ(rows[2].id, 3);

    // A count the listing cannot hold is cut to what is left.
    auto cut = freshProcessor();
    cut->processListing(QStringList{root + ": directory",
                                    root + "/tool: Mach-O universal binary with 9 architectures: [arm64]",
                                    root + "/tool (for architecture arm64):\tMach-O 64-bit executable arm64"}
                            .join('\n'));
    ASSERT_EQ(allRows(*cut).size(), 2);
    EXPECT_EQ(allRows(*cut)[1].architectures, "ARM64");
}

TEST_F(ListingParser, SkipsContinuationLinesAndUniversalLibrarySlices)
{
    auto processor = parse({"- a continuation line", kRoot + "/libu.a: Mach-O universal binary with 2 architectures: "
                                                             "[x86_64:current ar archive random library] [arm64]",
                            kRoot + "/libu.a (for architecture x86_64):\tcurrent ar archive random library",
                            kRoot + "/libu.a (for architecture arm64):\tcurrent ar archive random library"});
    const QList<FileRow> rows = allRows(*processor);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].id, 2);
    EXPECT_EQ(rows[1].name, "libu.a");
    EXPECT_EQ(rows[1].itemType, 0);
}

class ListingParserOnDisk : public SandboxTest {};

TEST_F(ListingParserOnDisk, ArchitectureLinesOfAFileThatExists)
{
    kx::LocalizedText::setCurrentLanguage("en_US");
    const QString root = sandbox().path("Sample.app");
    QDir().mkpath(root + "/MacOS");
    QFile tool(root + "/MacOS/tool");
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.close();
    auto processor = freshProcessor();
    processor->processListing(QStringList{root + ": directory", root + "/MacOS: directory",
                                          root + "/MacOS/tool (for architecture arm64):\tMach-O 64-bit executable arm64",
                                          root + "/MacOS/tool (for architecture x86_64):\tMach-O 64-bit executable x86_64",
                                          root + "/MacOS/gone (for architecture arm64):\tMach-O 64-bit executable arm64"}
                                  .join('\n'));
    const QList<FileRow> rows = allRows(*processor);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[2].name, "tool");
    EXPECT_EQ(rows[2].architectures, "ARM64");
    // Without a file of its own the line keeps its name.
    EXPECT_EQ(rows[3].name, "gone (for architecture arm64)");
}

TEST_F(ListingParser, NulSeparatedRecordsKeepHostileNames)
{
    auto processor = freshProcessor();
    QString listing;
    auto add = [&listing](const QString& path, const QString& description) {
        listing += path + QChar(0) + ": " + description + "\n";
    };
    add(kRoot, "directory");
    add(kRoot + "/a: b.txt", "ASCII text");
    add(kRoot + "/line\nbreak", "empty");
    add(kRoot + "/quote\"s' and \\", "empty");
    add(kRoot + "/Icon\r", "empty");
    add(kRoot + "/u:b", "Mach-O universal binary with 2 architectures: [x86_64:Mach-O 64-bit executable x86_64] [arm64]");
    listing += kRoot + "/u:b (for architecture x86_64)" + QChar(0) + ":\tMach-O 64-bit executable x86_64\n";
    listing += kRoot + "/u:b (for architecture arm64)" + QChar(0) + ":\tMach-O 64-bit executable arm64\n";
    processor->processListing(listing);

    const QList<FileRow> rows = allRows(*processor);
    QStringList names;
    for (const FileRow& row : rows)
        names.append(row.name);
    EXPECT_EQ(names, QStringList({"Sample.app", "a: b.txt", "line\nbreak", "quote\"s' and \\", "Icon\r", "u:b"}));
    EXPECT_EQ(rows[5].architectures, "x86_64, ARM64");
    EXPECT_EQ(rows[1].displayType, "ASCII text");
    EXPECT_EQ(logOf(*processor, 5), QStringList({"32:Use a ICNS file; don't paste icons."}));
    EXPECT_EQ(processor->itemCount, 7);
}

TEST(ListingParserNames, ArchitecturesAndLanguages)
{
    kx::LocalizedText::setCurrentLanguage("en_US");
    const std::pair<const char*, const char*> architectures[] = {
        {"Mach-O 64-bit executable arm64e", "ARM64"}, {"x86_64h", "x86_64"}, {"ppc64", "PPC"}, {"PowerPC", "PPC"},
        {"armv7k", "ARM32"}, {"I386", "i386"}, {"Mach-O 64-bit object m68k", ""},
    };
    for (const auto& [text, expected] : architectures)
        EXPECT_EQ(halvaneProcessor::filterArchitectureType(text), expected) << text;
    EXPECT_EQ(halvaneProcessor::languagePackDisplayName("fr.lproj"), "French");
    EXPECT_EQ(halvaneProcessor::languagePackDisplayName("pt-BR.LPROJ"), "Portuguese (Brazil)");
    EXPECT_EQ(halvaneProcessor::languagePackDisplayName("English.lproj"), "English");
    EXPECT_EQ(halvaneProcessor::languagePackDisplayName("xx.lproj"), "xx.lproj");
}

} // namespace
} // namespace kxtest
