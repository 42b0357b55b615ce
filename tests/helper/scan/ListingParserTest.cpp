// The listing parser on listings written out by hand: one rule per table row,
// universal files with their slice lines, the NUL-separated form and the
// root's properties.

#include "platform/core/LocalizedText.h"
#include "platform/core/Workers.h"
#include "tests/helper/RecordingOutput.h"
#include "tests/helper/scan/ScanTestSupport.h"

#include <QDir>
#include <QFile>

#include <functional>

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
        // Letters beyond ASCII that fold to ASCII ones (long s, Kelvin sign) match as Qt folds them.
        {"Contents/Resources/.D\u017F_\u017Ftore: data", "data", 0, "644", "<null>", "", "8:Hidden item, must be deleted"},
        {"Contents/run: POSIX \u017Fhell \u017Fcript text", "POSIX \u017Fhell \u017Fcript text", 0, "755", "", "", ""},
        {"Contents/B2: broken symbolic lin\u212A to nowhere", "SymLink", -4, "755", "<null>", "1=nowhere|7=Invalid Symlink",
         "64:Invalid Symlink"},
        {"Contents/_MA\u017FReceipt: directory", "Folder", 1, "755", "<null>", "", "8:Codesign hates this"},
        {"Contents/Resources/K\u00E9y.ICNS: data", "Apple Icon File", 0, "644", "<null>", "", ""},
        {"Contents/_CodeSignature: directory", "Folder", 1, "755", "<null>", "", "8:Codesign hates this"},
        {"Contents/Resources: directory", "Folder", 1, "755", "<null>", "9=True", ""},
        {"Contents/Resources/en_GB.lproj: directory", "Language Pack", 1, "755", "<null>", "6=English (United Kingdom)", ""},
        {"Contents/Resources/Base.lproj: directory", "Language Pack", 1, "755", "<null>", "6=Base.lproj", ""},
        {"Contents/Resources/Max.mxo: directory", "Potential Bundle", 5, "755", "<null>", "", ""},
        {"Contents/Frameworks/Demo.framework: directory", "Framework", 3, "755", "", "", ""},
        {"Contents/PlugIns/Widget.appex: directory", "App Extension", 3, "755", "", "", ""},
    };
    // One row as its rule says; `id` is the row's id in `processor`.
    const auto expectRow = [](halvaneProcessor& processor, const RuleCase& rule, const FileRow& row, qint64 id) {
        EXPECT_EQ(row.id, id);
        EXPECT_EQ(row.displayType, rule.displayType);
        EXPECT_EQ(row.itemType, rule.itemType);
        EXPECT_EQ(row.permissions, rule.permissions);
        EXPECT_EQ(row.architectures, rule.architectures);
        const QString depth = row.architectures == "<null>" ? "<null>" : QString::number(row.parentPath.count('/') + 1);
        EXPECT_EQ(row.nestedDepth, depth);
        QStringList attributes = attributesOf(processor, id);
        ASSERT_FALSE(attributes.isEmpty());
        EXPECT_TRUE(attributes.takeFirst().startsWith("0="));
        EXPECT_EQ(attributes.join('|'), rule.attributes);
        EXPECT_EQ(logOf(processor, id).join('|'), rule.log);
        const bool deleted = QString(rule.log).startsWith("8:");
        EXPECT_EQ(row.action, deleted ? 8 : 0);
        if (deleted) {
            EXPECT_EQ(row.actionValue, QString(rule.log).mid(2));
        }
        // Each scan-log entry has set its code's bit on the row.
        qint64 status = QString(rule.log).contains("Hidden item") ? 1 : 0;
        for (const QString& entry : QString(rule.log).split('|', Qt::SkipEmptyParts))
            status |= entry.section(':', 0, 0).toLongLong();
        EXPECT_EQ(row.status, status);
    };
    for (const RuleCase& rule : cases) {
        SCOPED_TRACE(QString(rule.line).toStdString());
        auto processor = parse({kRoot + "/" + rule.line});
        const QList<FileRow> rows = allRows(*processor);
        ASSERT_EQ(rows.size(), 2);
        expectRow(*processor, rule, rows[1], 2);
    }

    // Every rule in one listing, three times over in folders of their own, so
    // that the rows are stored in batches as a bundle's are: each row, its
    // attributes and its entries as when it was alone, the scan log in the
    // listing's order and the run's code holding every entry's.
    QStringList lines;
    QStringList entries;
    qint64 codes = 0;
    for (const char* copy : {"A", "B", "C"}) {
        for (const RuleCase& rule : cases) {
            lines.append(kRoot + "/" + copy + "/" + rule.line);
            for (const QString& entry : QString(rule.log).split('|', Qt::SkipEmptyParts)) {
                entries.append(QString::number(lines.size() + 1) + ":" + entry);
                codes |= entry.section(':', 0, 0).toLongLong();
            }
        }
    }
    auto processor = parse(lines);
    const QList<FileRow> rows = allRows(*processor);
    ASSERT_EQ(rows.size(), lines.size() + 1);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i].toStdString());
        expectRow(*processor, cases[i % std::size(cases)], rows[i + 1], i + 2);
    }
    QStringList stored;
    auto log = processor->data->select("SELECT itemID, code, message FROM scanLog ORDER BY rowid");
    for (; log && !log->atEnd(); log->moveNext())
        stored.append(log->columnAt(0).toString() + ":" + log->columnAt(1).toString() + ":" + log->columnAt(2).toString());
    EXPECT_EQ(stored, entries);
    EXPECT_EQ(processor->resultCode, codes);
    EXPECT_FALSE(processor->data->inTransaction());
}

// A row the database refuses among many: it alone is missing, its attributes
// and entries are written as they always were, and each refusal is shown
// once, in the listing's order; the rows before and after it are all stored.
TEST_F(ListingParser, ARefusedRowAmongManyIsShownAndLeftOutAsBefore)
{
    auto processor = freshProcessor();
    ASSERT_TRUE(processor->data->executeScript(
        "CREATE TRIGGER refuseRow BEFORE INSERT ON files WHEN NEW.name = '.gitrefused' BEGIN SELECT RAISE(ABORT, 'no row'); END;"
        "CREATE TRIGGER refuseNote BEFORE INSERT ON attributes WHEN NEW.value = 'refused text' "
        "BEGIN SELECT RAISE(ABORT, 'no note'); END;"));
    QStringList lines{kRoot + ": directory"};
    for (int i = 0; i < 150; ++i)
        lines.append(kRoot + QString("/f%1.txt: ASCII text").arg(i));
    lines.insert(40, kRoot + "/.gitrefused: ASCII text");
    lines.insert(100, kRoot + "/note.txt: refused text");
    testing::internal::CaptureStderr();
    processor->processListing(lines.join('\n'));
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());

    const QList<FileRow> rows = allRows(*processor);
    ASSERT_EQ(rows.size(), lines.size() - 1);
    EXPECT_EQ(rows[39].id, 40);
    EXPECT_EQ(rows[40].id, 42) << "the refused row took its id";
    EXPECT_EQ(rows.last().id, lines.size());
    EXPECT_EQ(attributesOf(*processor, 41), QStringList({"0=ASCII text"}));
    EXPECT_EQ(logOf(*processor, 41), QStringList({"8:Hidden item, must be deleted"}));
    EXPECT_EQ(fileRow(*processor, "Sample.app/note.txt").id, 101);
    EXPECT_EQ(attributesOf(*processor, 101), QStringList());
    EXPECT_EQ(processor->recordCount("SELECT count(*) FROM attributes"), lines.size() - 1);
    EXPECT_EQ(processor->resultCode, 8);
    EXPECT_FALSE(processor->data->inTransaction());

    const QString rowError = "Sorry an error occurred in \"halvaneProcessor.processListing\".\n\nno row";
    const QString noteError = "Sorry an error occurred in \"halvaneProcessor.itemAttributeAdd\".\n\nno note";
    EXPECT_EQ(err.count(rowError), 1) << err.toStdString();
    EXPECT_EQ(err.count(noteError), 1) << err.toStdString();
    EXPECT_LT(err.indexOf(rowError), err.indexOf(noteError));
}

// Every value of every table, with its storage class and bytes, apart from
// the rows of item `leftOut`.
QStringList storedValues(halvaneProcessor& processor, qint64 leftOut)
{
    const std::pair<const char*, const char*> tables[] = {
        {"files", "id"},
        {"attributes", "itemID"},
        {"scanLog", "itemID"},
    };
    QStringList values;
    for (const auto& [table, item] : tables) {
        auto rows = processor.data->select(QString("SELECT * FROM %1 WHERE %2 <> ? ORDER BY rowid").arg(table, item),
                                           {leftOut});
        EXPECT_TRUE(rows) << table;
        for (; rows && !rows->atEnd(); rows->moveNext()) {
            QStringList row{table};
            for (int i = 0; i < rows->columnCount(); ++i) {
                const kx::Variant value = rows->columnAt(i);
                row.append(value.isNil() ? QString("NULL")
                                          : QString::number(value.kind()) + ":" + value.toString().toUtf8().toHex());
            }
            values.append(row.join('|'));
        }
    }
    return values;
}

// The rows stored a batch at a time hold the same values, NULLs, empty texts
// and bytes as the same rows written one by one, which a refused row among
// them makes the listing do: names and texts beyond ASCII (characters of four
// bytes in UTF-8 too), an empty description, code items without
// architectures, delete reasons, several attributes and entries per row, in
// more rows than one statement takes.
TEST_F(ListingParser, RowsStoredInBatchesHoldWhatRowsWrittenOneByOneHold)
{
    const QStringList kinds{
        "Contents/MacOS/Sample: Mach-O 64-bit executable arm64e",
        "Contents/MacOS/m: Mach-O 64-bit object m68k",
        "Contents/MacOS/U: Mach-O universal binary with 2 architectures: [x86_64:Mach-O 64-bit executable x86_64] [arm64]",
        "Contents/MacOS/U (for architecture x86_64): Mach-O 64-bit executable x86_64",
        "Contents/MacOS/U (for architecture arm64): Mach-O 64-bit executable arm64",
        "Contents/Java/a.jar: Zip archive data",
        "Contents/Resources/Fran\u00e7ais.lproj: directory",
        "Contents/Resources/\u65e5\u672c/\U0001F600 \u00fc.txt: UTF-8 Unicode text",
        "Contents/Resources/empty.txt: ",
        "Contents/Resources: directory",
        "Contents/_CodeSignature: directory",
        "Contents/Resources/.git\u00e9: ASCII text",
        "Contents/L\u00e9: symbolic link to ../\u00dcber/lib.dylib",
        "Contents/B: broken symbolic link to nowhere",
        "Contents/w.exe: PE32 executable for MS Windows (GUI) Intel 80386 32-bit",
        "Contents/Icon\r: empty",
    };
    QStringList lines;
    for (const char* copy : {"A", "B", "C", "D", "E"}) {
        for (const QString& kind : kinds)
            lines.append(kRoot + "/" + copy + "/" + kind);
    }
    lines.append(kRoot + "/.gitrefused: ASCII text");
    const qint64 refusedID = 1 + 5 * (kinds.size() - 2) + 1;

    const auto run = [&](const char* refusedName, QString* err) {
        auto processor = freshProcessor();
        EXPECT_TRUE(processor->data->executeScript(
            QString("CREATE TRIGGER refuseRow BEFORE INSERT ON files WHEN NEW.name = '%1' "
                    "BEGIN SELECT RAISE(ABORT, 'no row'); END;")
                .arg(refusedName)));
        testing::internal::CaptureStderr();
        processor->processListing((QStringList{kRoot + ": directory"} + lines).join('\n') + '\n');
        *err = QString::fromStdString(testing::internal::GetCapturedStderr());
        return processor;
    };
    QString batchedErr;
    QString oneByOneErr;
    auto batched = run("nothing by this name", &batchedErr);
    auto oneByOne = run(".gitrefused", &oneByOneErr);
    EXPECT_EQ(batchedErr, "");
    EXPECT_EQ(oneByOneErr.count("no row"), 1) << "the batch was written row by row";
    EXPECT_EQ(fileRow(*batched, "Sample.app/.gitrefused").id, refusedID);

    const QStringList values = storedValues(*batched, refusedID);
    EXPECT_EQ(values, storedValues(*oneByOne, refusedID));
    const auto rowsOf = [&values](const QString& table) {
        return std::count_if(values.begin(), values.end(), [&](const QString& row) { return row.startsWith(table + "|"); });
    };
    EXPECT_EQ(rowsOf("files"), lines.size() - 5 * 2);
    EXPECT_GT(rowsOf("attributes"), lines.size());
    EXPECT_GE(rowsOf("scanLog"), 5 * 6);
    EXPECT_EQ(batched->resultCode, oneByOne->resultCode);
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

class ListingParserOnDisk : public SandboxTest {
protected:
    // A bundle in the sandbox whose MacOS folder holds an empty "tool".
    QString bundleWithTool()
    {
        kx::LocalizedText::setCurrentLanguage("en_US");
        const QString root = sandbox().path("Sample.app");
        QDir().mkpath(root + "/MacOS");
        QFile tool(root + "/MacOS/tool");
        EXPECT_TRUE(tool.open(QIODevice::WriteOnly));
        return root;
    }
};

// Every row of the three tables, and the names' bytes as stored (a text
// read back loses a leading byte-order mark).
QString storedTables(halvaneProcessor& processor)
{
    QString tables;
    for (const char* query : {"SELECT * FROM files ORDER BY id", "SELECT hex(parentPath), hex(name) FROM files ORDER BY id",
                              "SELECT * FROM attributes ORDER BY id", "SELECT * FROM scanLog ORDER BY rowid"}) {
        auto rows = processor.data->select(query);
        for (; rows && !rows->atEnd(); rows->moveNext()) {
            for (int column = 0; column < rows->columnCount(); ++column)
                tables += rows->columnAt(column).toString() + '|';
            tables += '\n';
        }
    }
    return tables;
}

// What a listing's parse leaves in a fresh processor listing code signing.
struct StoredListing {
    QString tables;
    QStringList messages;
    QStringList lines;
    qint64 resultCode = 0;
    qint64 itemCount = 0;
    qsizetype rows = 0;
    QString root;
    bool operator==(const StoredListing&) const = default;
};

StoredListing storedListing(const std::function<void(halvaneProcessor&)>& parse)
{
    StoredListing stored;
    kxtest::RecordingOutput output(stored.messages, stored.lines);
    kxhelper::HelperRun run;
    run.output = &output;
    run.options.listCodeSigning = true;
    halvaneProcessor processor(run);
    processor.scan(QString(), true);
    parse(processor);
    stored.tables = storedTables(processor);
    stored.resultCode = processor.resultCode;
    stored.itemCount = processor.itemCount;
    stored.rows = processor.recordCount("SELECT count(*) FROM files");
    stored.root = processor.rootPath + '|' + processor.rootName + '|' + processor.contentsPath;
    return stored;
}

TEST_F(ListingParserOnDisk, ArchitectureLinesOfAFileThatExists)
{
    const QString root = bundleWithTool();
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

// A bundle's listing of many records is read several runs of records at once
// and stored in turn: with one worker or several, the same rows, attributes
// and scan log, the same messages in the same order, in both forms of the
// listing. Universal files whose slice lines cross from one run into the
// next, architecture lines of a file on disk (read in turn, the second of a
// pair passed over) and continuation lines come every few records. The
// listing is longer than the records the workers may read ahead of the
// rows written, so their window comes round more than once.
TEST_F(ListingParserOnDisk, ManyRecordsAreStoredAlikeWithOneWorkerOrSeveral)
{
    kx::LocalizedText::setCurrentLanguage("en_US");
    const QString root = sandbox().path("Sample.app");
    QDir().mkpath(root + "/MacOS");
    struct Line {
        QString path;
        QString description;
    };
    QList<Line> lines{{root, "directory"}};
    qsizetype expectedRows = 1;
    constexpr int kItems = 6300; // some 8,400 lines
    for (int i = 0; i < kItems; ++i) {
        const QString item = root + QString("/d%1/i%2").arg(i / 50).arg(i);
        switch (i % 9) {
        case 0: lines.append({item + ".txt", "ASCII text"}); break;
        case 1: lines.append({item, "directory"}); break;
        case 2: lines.append({item + ".lproj", "directory"}); break;
        case 3:
            lines.append({item, "Mach-O universal binary with 2 architectures: [x86_64] [arm64]"});
            lines.append({item + " (for architecture x86_64)", "Mach-O 64-bit executable x86_64"});
            lines.append({item + " (for architecture arm64)", "Mach-O 64-bit executable arm64"});
            break;
        case 4: lines.append({item + "/.gitkeep", "ASCII text"}); break;
        case 5: lines.append({item, "broken symbolic link to nowhere"}); break;
        case 6: {
            const QString tool = root + QString("/MacOS/tool%1").arg(i);
            QFile file(tool);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            lines.append({tool + " (for architecture arm64)", "Mach-O 64-bit executable arm64"});
            lines.append({tool + " (for architecture x86_64)", "Mach-O 64-bit executable x86_64"});
            break;
        }
        case 7: lines.append({"- a continuation line " + QString::number(i), {}}); --expectedRows; break;
        default: lines.append({item, "Mach-O 64-bit object m68k"}); break;
        }
        ++expectedRows;
    }
    // A universal file whose slice records run over several runs of records,
    // and the records after it.
    lines.append({root + "/Wide", "Mach-O universal binary with 700 architectures: [x86_64]"});
    for (int i = 0; i < 700; ++i)
        lines.append({root + QString("/Wide (for architecture x86_64) %1").arg(i), "Mach-O 64-bit executable x86_64"});
    for (int i = 0; i < 300; ++i)
        lines.append({root + QString("/after/i%1.txt").arg(i), "ASCII text"});
    expectedRows += 1 + 300;

    const auto text = [&lines](bool nulForm) {
        QString listing;
        for (const Line& line : lines) {
            if (line.description.isNull()) {
                listing += line.path + '\n';
                continue;
            }
            const QString separator = line.path.contains(" (for architecture ") ? ":\t" : ": ";
            listing += line.path + (nulForm ? QString(QChar(0)) : QString()) + separator + line.description + '\n';
        }
        return listing;
    };
    const auto store = [](const QString& listing, unsigned workers) {
        const kx::WorkerCountForTests count(workers);
        return storedListing([&listing](halvaneProcessor& processor) { processor.processListing(listing); });
    };
    for (const bool nulForm : {false, true}) {
        SCOPED_TRACE(nulForm ? "-0 form" : "plain form");
        const StoredListing alone = store(text(nulForm), 1);
        EXPECT_EQ(alone.rows, expectedRows);
        // Each universal file and each pair of architecture lines says so.
        EXPECT_EQ(alone.messages.filter("UB \"").size(), kItems / 9 + 1);
        EXPECT_EQ(alone.messages.filter("Monterey 12.3 workaround").size(), 2 * (kItems / 9));
        for (const unsigned workers : {3u, 6u}) {
            const StoredListing several = store(text(nulForm), workers);
            EXPECT_EQ(several.rows, alone.rows);
            EXPECT_TRUE(several.tables == alone.tables) << workers << " workers";
            EXPECT_EQ(several.messages, alone.messages);
            EXPECT_EQ(several.lines, alone.lines);
            EXPECT_EQ(several.resultCode, alone.resultCode);
        }
    }
}

// The file tool's output handed over in pieces, cut anywhere (inside a line,
// inside a character's UTF-8 bytes, between a name's NUL and its ":", inside
// the blanks at either end), makes the rows, log, messages and counts the
// whole output makes, in both forms. The listing holds what a record waits
// for: universal files with their slices (one naming more slices than the
// listing holds, at its end), architecture records of a file on disk read in
// turn, continuation lines, names with line breaks, blanks and a mark that
// is only a byte-order mark at the output's start, characters of two to four
// bytes and bytes that are no UTF-8.
TEST_F(ListingParserOnDisk, AListingInPiecesMakesTheRowsOfTheWhole)
{
    const QString root = bundleWithTool();
    const QByteArray at = root.toUtf8();
    const auto listingOf = [&at](bool nulForm) {
        const QByteArray nul = nulForm ? QByteArray(1, '\0') : QByteArray();
        QByteArray listing = "\xEF\xBB\xBF \n" + at + nul + ": directory\n";
        const auto add = [&](const QByteArray& name, const QByteArray& separator, const QByteArray& description) {
            listing += at + '/' + name + nul + separator + description + '\n';
        };
        add("u", ": ", "Mach-O universal binary with 2 architectures: [x86_64] [arm64]");
        add("u (for architecture x86_64)", ":\t", "Mach-O 64-bit executable x86_64");
        add("u (for architecture arm64)", ":\t", "Mach-O 64-bit executable arm64");
        add("MacOS/tool (for architecture arm64)", ":\t", "Mach-O 64-bit executable arm64");
        add("MacOS/tool (for architecture x86_64)", ":\t", "Mach-O 64-bit executable x86_64");
        add("caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80.txt", ": ", "UTF-8 Unicode text");
        add("\xEF\xBB\xBFmark", ": ", "empty");
        add("bad\xE0\x80\x80\xFF\xC3", ": ", "data ");
        listing += "- a continuation line\n";
        add(nulForm ? "line\nbreak" : "plain", ": ", " ASCII text\t");
        add(" blank", ":", "directory");
        listing += " stray" + nul + ": ASCII text\n";
        add("a: b", ": ", "ASCII text");
        add("last", ": ", "Mach-O universal binary with 5 architectures: [arm64]");
        add("last (for architecture arm64)", ":\t", "Mach-O 64-bit executable arm64");
        listing += "\n \t\r\n";
        return listing;
    };
    const auto store = storedListing;
    const auto inPieces = [&store](const QByteArray& listing, const QList<qsizetype>& cuts) {
        return store([&](halvaneProcessor& processor) {
            halvaneProcessor::ListingParse parse(processor);
            qsizetype from = 0;
            for (const qsizetype cut : cuts) {
                parse.add(QByteArrayView(listing).sliced(from, cut - from));
                from = cut;
            }
            parse.add(QByteArrayView(listing).sliced(from));
            parse.finish();
        });
    };
    for (const bool nulForm : {true, false}) {
        SCOPED_TRACE(nulForm ? "-0 form" : "plain form");
        const QByteArray listing = listingOf(nulForm);
        const StoredListing whole = store([&listing](halvaneProcessor& processor) {
            processor.processListing(QString::fromUtf8(listing));
        });
        ASSERT_EQ(whole.itemCount, 15);
        EXPECT_EQ(whole.messages.filter("UB \"").size(), 2);
        EXPECT_EQ(whole.messages.filter("Monterey 12.3 workaround").size(), 2);
        EXPECT_TRUE(whole.tables.contains("|EFBBBF6D61726B|")) << whole.tables.toStdString();
        // Cut at every place (three places a time, a third of the listing
        // apart), and into pieces of a few bytes each. The plain form's
        // records wait for its end (a NUL may yet come), so its pieces only
        // meet in the decoding.
        const qsizetype third = listing.size() / 3 + 1;
        for (qsizetype cut = 0; nulForm && cut < third; ++cut) {
            const QList<qsizetype> cuts{cut, std::min(cut + third, listing.size()), std::min(cut + 2 * third, listing.size())};
            const StoredListing cutThrice = inPieces(listing, cuts);
            EXPECT_TRUE(cutThrice == whole) << "cut at " << cut << ", " << cuts[1] << " and " << cuts[2];
        }
        for (const qsizetype size : {1, 2, 3, 5, 64}) {
            QList<qsizetype> cuts;
            for (qsizetype cut = size; cut < listing.size(); cut += size)
                cuts.append(cut);
            const StoredListing cutOften = inPieces(listing, cuts);
            EXPECT_TRUE(cutOften == whole) << "pieces of " << size;
        }
    }
    // Blanks alone make no record, whole or in pieces.
    const StoredListing blank = inPieces(" \n\t\r\n", {1, 2});
    EXPECT_EQ(blank.itemCount, -1);
    EXPECT_TRUE(blank.tables.isEmpty());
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
