// The processor, its database and the record layer: ids, the schema, the
// transactions of single inserts, lookups by path and the failure report.

#include "helper/scan/halvaneCodesigningOptions.h"
#include "helper/scan/halvaneCleaningOptions.h"
#include "helper/scan/halvaneTransaction.h"
#include "tests/helper/scan/ScanTestSupport.h"
#include "tests/support/Program.h"

#include <QDir>
#include <QFile>

namespace kxtest {
namespace {

// Adds one row whose id comes from newItemID, so the nth call on a fresh processor stores id n;
// the ids expected below are counted that way. The displayType is 'Folder' whatever itemType says,
// and status, bundleID and action start at 0. A failing ASSERT_TRUE here returns from this helper
// but not from the test that called it, which runs on without the row.
void insertFile(halvaneProcessor& processor, const QString& parentPath, const QString& name, int itemType = 0)
{
    ASSERT_TRUE(processor.data->execute("INSERT INTO files (id, parentPath, name, displayType, itemType, status, bundleID, "
                                        "action) VALUES (?, ?, ?, 'Folder', ?, 0, 0, 0)",
                                        {processor.newItemID(), parentPath, name, itemType}));
}

qint64 count(halvaneProcessor& processor, const QString& statement)
{
    return processor.recordCount(statement);
}

TEST(ScanProcessor, IdsOptionsAndSeparator)
{
    auto processor = std::make_unique<halvaneProcessor>();
    // A processor made directly has no database yet, unlike those from freshProcessor, whose tests
    // use data at once.
    EXPECT_EQ(processor->data, nullptr);
    EXPECT_EQ(processor->kSep, "\t");
    EXPECT_EQ(processor->newItemID(), 1);
    EXPECT_EQ(processor->newItemID(), 2);
    EXPECT_FALSE(processor->cleaning->languages.size());
    EXPECT_TRUE(processor->cleaning->resetPermissions);
    EXPECT_FALSE(processor->cleaning->deleteIntel32Bit);
    EXPECT_EQ(processor->codesign->parent(), processor.get());
    EXPECT_EQ(processor->cleaning->parent(), processor.get());

    // A second analysis goes on counting.
    processor->scan("/tmp/x/A.app: directory", true);
    // The two calls above used ids 1 and 2, the first scan takes 3 and this one takes 4. The first
    // row is then 4 and not 3, so the rows of the earlier scan are gone while the counter went on.
    processor->scan("/tmp/x/B.app: directory", true);
    EXPECT_EQ(allRows(*processor).first().id, 4);
    EXPECT_EQ(processor->newItemID(), 5);

    // An option object kept after its processor was released has no parent.
    std::shared_ptr<halvaneCodesigningOptions> kept = processor->codesign;
    processor.reset();
    // The shared pointer keeps the options alive after the processor is released. The parent must
    // then read as null and not as a pointer to freed memory, and clearing it once more must be
    // harmless.
    EXPECT_EQ(kept->parent(), nullptr);
    kept->setParent(nullptr);
    EXPECT_EQ(kept->parent(), nullptr);
}

TEST(ScanProcessor, SchemaIsTheFourTablesWithTheirIndexes)
{
    auto processor = freshProcessor();
    const QStringList expected{
        "CREATE TABLE files (id INTEGER PRIMARY KEY, parentPath TEXT, name TEXT, displayType TEXT, itemType INTEGER, "
        "status INTEGER, architectures TEXT, nestedDepth INTEGER, bundleID INTEGER, action INTEGER, actionValue TEXT, "
        "entitlements TEXT, permissions TEXT)",
        "CREATE TABLE attributes (id INTEGER PRIMARY KEY AUTOINCREMENT, itemID INTEGER, typeID INTEGER, value TEXT)",
        "CREATE TABLE fixes (id INTEGER PRIMARY KEY AUTOINCREMENT, path TEXT, itemID INTEGER, typeID INTEGER, value TEXT)",
        "CREATE TABLE scanLog (code INTEGER, message TEXT, path TEXT, itemID INTEGER, critical INTEGER)",
    };
    // SQLite keeps the text of a CREATE TABLE statement in sqlite_master, so the list is compared
    // as text twice: with tableStatements and with what the database really holds. A reordered
    // column or a changed space in a statement fails the test as much as a missing table does.
    EXPECT_EQ(halvaneProcessor::tableStatements(), expected);
    QStringList tables;
    // The name filter leaves out sqlite_sequence, which SQLite adds by itself for the
    // AUTOINCREMENT columns. The rowid order is the order of creation, which has to match the
    // order of the expected list.
    auto rows = processor->data->select("SELECT sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                                        "ORDER BY rowid");
    // A select that failed gives a null result; the loop is then skipped and the comparison below
    // fails on an empty list instead of crashing.
    for (; rows && !rows->atEnd(); rows->moveNext())
        tables.append(rows->columnAt(0).toString());
    EXPECT_EQ(tables, expected);
    // An INTEGER PRIMARY KEY is the rowid itself and gets no index of its own, so these four were
    // all created explicitly.
    EXPECT_EQ(count(*processor, "SELECT count(*) FROM sqlite_master WHERE type = 'index'"), 4);
    // The lookup that ignores case uses its index rather than reading every row.
    auto plan = processor->data->select("EXPLAIN QUERY PLAN SELECT * FROM files WHERE lower(parentPath) = ? AND lower(name) = ?",
                                        {"a/", "b"});
    ASSERT_TRUE(plan && !plan->atEnd());
    // SQLite uses an index on an expression when the query contains the same expression. Changing
    // lower(parentPath) in either the index or the lookup would keep the results right but lose
    // the index, and this check would show it.
    EXPECT_TRUE(plan->column("detail").toString().contains("filesByLowerPath")) << plan->column("detail").toString().toStdString();
}

TEST(ScanProcessor, FindsItemsByPathExactFirstThenIgnoringCase)
{
    auto processor = freshProcessor();
    // The four rows get ids 1 to 4 in this order. The misspelt info.plist goes in before
    // Info.plist on purpose for the check: a lookup that took the first match ignoring case would
    // return 2.
    insertFile(*processor, "", "MyApp.app");
    insertFile(*processor, "MyApp.app/Contents/", "info.plist");
    insertFile(*processor, "MyApp.app/Contents/", "Info.plist");
    insertFile(*processor, "MyApp.app/Contents/", "PkgInfo");

    // A path without a slash is looked up with an empty parentPath, which is how the root item is
    // stored.
    auto root = processor->itemFindCore("MyApp.app");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->column("id").toInt64(), 1);
    // Rows 2 and 3 both match when case is ignored; the exact spelling has to win, which gives 3.
    auto exact = processor->itemFindCore("MyApp.app/Contents/Info.plist");
    ASSERT_TRUE(exact);
    EXPECT_EQ(exact->column("id").toInt64(), 3);
    // No row has this spelling, so the search falls back to ignoring case in the folder part as
    // well as in the name, and finds row 4.
    auto folded = processor->itemFindCore("myapp.APP/contents/PKGINFO");
    ASSERT_TRUE(folded);
    EXPECT_EQ(folded->column("id").toInt64(), 4);
    // A trailing slash leaves an empty name after the last separator, and no row has one. The
    // folder is not found under its own path with a slash added.
    EXPECT_EQ(processor->itemFindCore("MyApp.app/Contents/"), nullptr);
    EXPECT_EQ(processor->itemFindCore("MyApp.app/Contents/Missing"), nullptr);

    // The found row can be edited and written back.
    folded->edit();
    folded->setColumn("action", 8);
    EXPECT_TRUE(folded->update());
    EXPECT_EQ(fileRow(*processor, "MyApp.app/Contents/PkgInfo").action, 8);
}

TEST(ScanProcessor, ListsFoldersAndLinkDestinations)
{
    auto processor = freshProcessor();
    insertFile(*processor, "", "MyApp.app", 3);
    insertFile(*processor, "MyApp.app/Contents/", "Resources", 1);
    insertFile(*processor, "MyApp.app/Contents/", "MacOS", 1);
    insertFile(*processor, "MyApp.app/Contents/", "Current", -4);
    // Item 4 is Current, the fourth row inserted. The destination of a link is kept as an
    // attribute and not in the files row.
    processor->itemAttributeAdd(4, halvaneProcessor::attributeDestination, "A");

    // Each entry joins name, id, itemType, displayType and a final 0 with tabs, the separator held
    // in kSep. The entries come in the order of insertion, so Resources stands before MacOS.
    const QStringList expected{"Resources\t2\t1\tFolder\t0", "MacOS\t3\t1\tFolder\t0", "Current\t4\t-4\tFolder\t0"};
    EXPECT_EQ(processor->itemsInFolder("MyApp.app/Contents"), expected);
    EXPECT_EQ(processor->itemsInFolder("MyApp.app/Contents/"), expected);
    EXPECT_TRUE(processor->itemsInFolder("MyApp.app/Contents/MacOS").isEmpty());
    // The type compared here is the displayType text, not the itemType number: Current has
    // itemType -4 and is still listed as a Folder.
    EXPECT_EQ(processor->itemsOfTypeInFolder("MyApp.app/Contents", "Folder"), QStringList({"Resources", "MacOS", "Current"}));
    // Unlike itemsInFolder, this method does not accept a trailing slash: the same folder written
    // with one yields an empty list, so callers must pass the path without it.
    EXPECT_TRUE(processor->itemsOfTypeInFolder("MyApp.app/Contents/", "Folder").isEmpty());

    EXPECT_EQ(processor->symlinkDestination("MyApp.app/Contents", "Current", 0), "A");
    // An item without a destination attribute and a name without a row both give an empty string,
    // so a caller cannot tell the two apart from the result.
    EXPECT_EQ(processor->symlinkDestination("MyApp.app/Contents", "MacOS", 0), "");
    EXPECT_EQ(processor->symlinkDestination("MyApp.app/Contents", "Nothing", 0), "");
    EXPECT_EQ(count(*processor, "SELECT count(*) FROM files WHERE itemType = 99"), 0);
    EXPECT_EQ(processor->recordCount("SELECT count(*) FROM files WHERE parentPath = ?", {"MyApp.app/Contents/"}), 3);
}

TEST(ScanProcessor, ScanLogFlagsItemsAndTheRun)
{
    auto processor = freshProcessor();
    insertFile(*processor, "", "MyApp.app");
    processor->scanLogAppend(64, "signing", "MyApp.app", 1);
    processor->scanLogAppend(32, "warning", "MyApp.app", 1);
    processor->scanLogAppend(96, "combined", "MyApp.app", 1);
    // This entry and the next belong to no row of files: -1 and 77 are not ids in the table. They
    // must still be logged and still count towards the result of the run.
    processor->scanLogAppend(512, "store", "elsewhere", -1);
    processor->scanLogAppend(16, "no such row", "gone", 77);

    auto rows = processor->data->select("SELECT code, critical FROM scanLog ORDER BY rowid");
    QStringList flags;
    for (; rows && !rows->atEnd(); rows->moveNext())
        flags.append(rows->columnAt(0).toString() + "/" + rows->columnAt(1).toString());
    // Code 96 contains the bit of 64 and is stored as not critical all the same, so the flag
    // depends on the whole code and not on single bits.
    EXPECT_EQ(flags, QStringList({"64/1", "32/0", "96/0", "512/1", "16/0"}));
    // The codes of an item are combined with OR: 64 and 32 make 96, and the later 96 adds no new
    // bit. The codes logged for -1 and 77 leave this row alone.
    EXPECT_EQ(fileRow(*processor, "MyApp.app").status, 96);
    // The run collects the codes of all five calls, those without a row included: 64 + 32 + 512 +
    // 16 = 624.
    EXPECT_EQ(processor->resultCode, 64 | 32 | 512 | 16);

    // The verdict that the main executable cannot be kept survives later findings.
    processor->resultCode = halvaneProcessor::kResultMainExecutableLost;
    processor->scanLogAppend(8, "delete", "MyApp.app", 1);
    processor->scanLogAppend(16, "add", "MyApp.app", 1);
    // The value is negative, so nearly all its bits are set, and a plain OR would spoil it: -25 |
    // 8 is -17, and -17 | 16 is -1. The run's code must therefore be left alone once it holds this
    // value, while the status of the item goes on collecting bits.
    EXPECT_EQ(processor->resultCode, -25);
    EXPECT_EQ(fileRow(*processor, "MyApp.app").status, 96 | 8 | 16);
}

TEST(ScanProcessor, AttributesFixesAndTheirRemoval)
{
    auto processor = freshProcessor();
    insertFile(*processor, "", "MyApp.app");
    // Adding a type that the item already has makes a second row and replaces nothing. Values of
    // any kind are stored as text, true as "True".
    processor->itemAttributeAdd(1, 9, true);
    processor->itemAttributeAdd(1, 7, "Bundle");
    processor->itemAttributeAdd(1, 9, 42);
    EXPECT_EQ(attributesOf(*processor, 1), QStringList({"9=True", "7=Bundle", "9=42"}));
    // Removal takes the item and the type without looking at the value, so both rows of type 9 go
    // and the one of type 7 stays.
    processor->itemAttributeRemove(1, 9);
    EXPECT_EQ(attributesOf(*processor, 1), QStringList({"7=Bundle"}));
    processor->itemAttributeRemove(1, 5); // nothing to remove, nothing reported

    processor->itemFix("MyApp.app/Contents/info.plist", 1, halvaneProcessor::fixNameCase, "Info.plist");
    auto fixes = processor->data->select("SELECT path, itemID, typeID, value FROM fixes");
    ASSERT_TRUE(fixes && fixes->rowCount() == 1);
    // Column 3 is the value, counted from 0 in the order of the select above and not in that of
    // the table.
    EXPECT_EQ(fixes->columnAt(3).toString(), "Info.plist");
}

TEST(ScanProcessor, AFailedInsertUndoesOnlyItsOwnRowAndIsShownOnStandardError)
{
    auto processor = freshProcessor();
    insertFile(*processor, "", "MyApp.app");
    // RAISE(ABORT) makes the insert of the value 'bad' fail and undoes that statement, but leaves
    // an open transaction open. This gives a failure on demand in the middle of otherwise good
    // inserts.
    ASSERT_TRUE(processor->data->executeScript(
        "CREATE TRIGGER refuse BEFORE INSERT ON attributes WHEN NEW.value = 'bad' BEGIN SELECT RAISE(ABORT, 'refused'); END;"));

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    processor->itemAttributeAdd(1, 7, "good");
    processor->itemAttributeAdd(1, 7, "bad");
    // An insert after the refused one must work as usual, which it could not if the failed unit
    // had left its transaction open.
    processor->itemAttributeAdd(1, 7, "fine");
    // Inside a caller's transaction the unit is a savepoint: the caller's own
    // work stays, and so does its transaction.
    ASSERT_TRUE(processor->data->begin());
    processor->itemAttributeAdd(1, 7, "outer");
    processor->itemAttributeAdd(1, 7, "bad");
    // Two units have ended since begin, one committed and one undone. Had either ended the whole
    // transaction, the commit below would have nothing to end and 'outer' could be lost.
    EXPECT_TRUE(processor->data->inTransaction());
    ASSERT_TRUE(processor->data->commit());
    const std::string err = testing::internal::GetCapturedStderr();
    // Standard output has to stay empty, so that the report of a failure does not mix with the
    // regular output.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    EXPECT_EQ(attributesOf(*processor, 1), QStringList({"7=good", "7=fine", "7=outer"}));
    // The report names the method, leaves an empty line and then gives the message of the
    // database, here the text raised by the trigger.
    EXPECT_NE(err.find("Sorry an error occurred in \"halvaneProcessor.itemAttributeAdd\".\n\nrefused"), std::string::npos)
        << err;
    EXPECT_FALSE(processor->data->inTransaction());
}

// Each unit stands in a block of its own, because its destructor is part of what is tested and
// must have run before the next step looks at the database.
TEST(ScanProcessor, TransactionUnitsOfTheirOwn)
{
    kx::SQLiteDatabase database;
    ASSERT_TRUE(database.openInMemory());
    ASSERT_TRUE(database.execute("CREATE TABLE t (v TEXT)"));
    {
        halvaneTransaction unit(&database);
        // With no transaction open the unit begins a real one. It counts as nested when it finds
        // one already open, as after the begin further down.
        EXPECT_FALSE(unit.nested());
        ASSERT_TRUE(database.execute("INSERT INTO t VALUES ('kept')"));
        unit.commit();
        unit.commit(); // a second commit has nothing to end
    }
    {
        halvaneTransaction unit(&database);
        ASSERT_TRUE(database.execute("INSERT INTO t VALUES ('left open')"));
    } // rolled back when it ends open
    ASSERT_TRUE(database.begin());
    {
        halvaneTransaction unit(&database);
        EXPECT_TRUE(unit.nested());
        ASSERT_TRUE(database.execute("INSERT INTO t VALUES ('undone')"));
        unit.rollback();
    }
    // The rollback of the nested unit went back to its own start and no further, so the outer
    // transaction is still there to take the next insert.
    EXPECT_TRUE(database.inTransaction());
    ASSERT_TRUE(database.execute("INSERT INTO t VALUES ('outer')"));
    // A unit of one statement inside the pass begins nothing: its failed
    // statement undoes itself, its rollback leaves the pass's rows alone.
    {
        halvaneTransaction unit(&database, halvaneTransaction::OneStatement);
        // The column nothing does not exist, so SQLite refuses the statement before it changes a
        // row.
        EXPECT_FALSE(database.execute("INSERT INTO t (v, nothing) VALUES ('refused', 1)"));
        unit.rollback();
    }
    {
        halvaneTransaction unit(&database, halvaneTransaction::OneStatement);
        ASSERT_TRUE(database.execute("INSERT INTO t VALUES ('one')"));
        unit.commit();
    }
    // The commit of the second unit must not have ended the pass: a unit that began nothing has
    // nothing to end.
    EXPECT_TRUE(database.inTransaction());
    ASSERT_TRUE(database.commit());
    {
        halvaneTransaction unit(&database, halvaneTransaction::OneStatement);
        EXPECT_TRUE(database.inTransaction()) << "alone, a unit of one statement is a transaction as before";
        ASSERT_TRUE(database.execute("INSERT INTO t VALUES ('alone')"));
        unit.commit();
    }
    auto rows = database.select("SELECT group_concat(v, ',') FROM t");
    // Four of the seven values remain. 'left open' went with the destructor, 'undone' with the
    // explicit rollback, and 'refused' was not stored at all.
    EXPECT_EQ(rows->columnAt(0).toString(), "kept,outer,one,alone");
}

TEST(ScanProcessor, DatabaseFailureReportNamesThePlaceAndStep)
{
    auto processor = freshProcessor();
    testing::internal::CaptureStderr();
    // A failed count gives 0, the same as a count that found nothing; the report on standard error
    // is what tells them apart.
    EXPECT_EQ(processor->recordCount("SELECT nonsense FROM nowhere"), 0);
    // This failure is provoked to leave its message in the database object. The call below passes
    // just the place and the step, and the report takes the message from there, so it has to come
    // before any other statement.
    processor->data->execute("SELECT * FROM nowhere");
    processor->handleDatabaseError("halvaneProcessor.scan", "Getting unclaimed resources folders");
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    // Without a step the sentence ends after the place; with one, as in the next check, ", while"
    // and the step are added.
    EXPECT_TRUE(err.contains("Sorry an error occurred in \"halvaneProcessor.recordCount\".\n\nno such table: nowhere\n")) << err.toStdString();
    EXPECT_TRUE(err.contains("Sorry an error occurred in \"halvaneProcessor.scan\", while Getting unclaimed resources "
                             "folders.\n\nno such table: nowhere\n"))
        << err.toStdString();
}

TEST(ScanProcessor, LikePatternsMatchOnlyWhatIsBelowThePath)
{
    auto processor = freshProcessor();
    // Three of the names hold a character that has a meaning in the pattern: _ stands for any one
    // character, % for any run of them, and the backslash has to be escaped itself. Unescaped,
    // A_B.app would also find what lies in AxB.app, and A%B.app what lies in all four.
    for (const char* name : {"A_B.app", "AxB.app", "A%B.app", "A\\B.app"}) {
        insertFile(*processor, "", name);
        insertFile(*processor, QString(name) + "/", "inside");
    }
    // This name continues A_B.app without a slash. It would be found if the pattern were the path
    // followed directly by %.
    insertFile(*processor, "", "A_B.application");
    // LIKE has no escape character in SQLite unless the statement names one, so a pattern from
    // likeBelowPattern needs this clause behind it.
    const QString below = "SELECT group_concat(parentPath || name, '|') FROM files WHERE (parentPath || name) LIKE ?"
                          + QString(halvaneProcessor::kLikeEscapeClause);
    for (const char* name : {"A_B.app", "A%B.app", "A\\B.app"}) {
        auto rows = processor->data->select(below, {halvaneProcessor::likeBelowPattern(name)});
        ASSERT_TRUE(rows) << processor->data->errorMessage().toStdString();
        // The row of the folder itself is not part of the result, just what is below it.
        EXPECT_EQ(rows->columnAt(0).toString(), QString(name) + "/inside") << name;
    }
}

// The subtree condition of the checks holds exactly the rows that the LIKE
// alone holds (ASCII letters in any case, other letters as written, the
// LIKE's own characters literal), and below a nested folder it finds them
// through the index.
TEST(ScanProcessor, BelowFolderConditionHoldsTheRowsOfTheLikeThroughTheIndex)
{
    auto processor = freshProcessor();
    // Ids follow the position in this list, starting at 1. The rows sit close to the limits of a
    // folder: '.' and '0' are the ASCII neighbours of '/', so R/A.app./ and R/A.app0/ sort
    // directly around R/A.app/. The others try a missing or doubled slash, a line break, letters
    // beyond ASCII and the characters of LIKE. U+212A is a sign that full Unicode folding would
    // turn into k.
    const QStringList parents{
        "", "R/", "R/A.app/", "r/a.APP/", "R/A.app/Contents/", "R/A.app/Contents/MacOS/", "R/A.app0/", "R/A.app./",
        "R/A.apq/", "R/A.ap/", "R/A.app", "R/A.app//", "R/A.app/\n/", "R/\u00C4.app/", "R/\u00E4.app/",
        "R/\u212A.app/", "R/k.app/", "R/K.app/x/", "R/A_app/", "R/AxB.app/", "R/A%B.app/", "R/A\\B.app/",
        "R/A\\B.app/in/", "/abs/", "R/A.app/\u00FF/", "R/A.app/\U0001F600/", "A.app/", "R\u00C4/",
    };
    for (const QString& parent : parents)
        insertFile(*processor, parent, "item");
    // Returns the matching ids as one sorted text, so two conditions can be compared with a single
    // check. A lambda that returns a value cannot use ASSERT_TRUE, hence the expectation and the
    // "failed" text for a null result.
    const auto ids = [&](const QString& condition, const QList<kx::Variant>& values) {
        auto rows = processor->data->select("SELECT group_concat(id, ',') FROM (SELECT id FROM files WHERE " + condition
                                                + " ORDER BY id)",
                                            values);
        EXPECT_TRUE(rows) << processor->data->errorMessage().toStdString();
        return rows ? rows->columnAt(0).toString() : QString("failed");
    };
    // The condition and the values for its placeholders come from two methods and must be built
    // from the same folder.
    const auto below = [&](const QString& folder) {
        return ids(halvaneProcessor::belowFolderCondition(folder), halvaneProcessor::belowFolderValues(folder));
    };
    // This is the reference: the plain LIKE on parentPath defines the right rows, and the
    // condition is there to find the same ones faster.
    const QString like = "parentPath LIKE ?" + QString(halvaneProcessor::kLikeEscapeClause);
    for (const char* path : {"R/A.app", "r/a.app", "R/A.APP/Contents", "R/\u00C4.app", "R/\u00E4.app", "R/\u212A.app",
                             "R/K.app", "R/A_app", "R/A%B.app", "R/A\\B.app", "R/A.app/", "R/A.app/\u00FF", "R", "r",
                             "", "A.app", "/abs", "R\u00C4"}) {
        // The paths are UTF-8 literals, and the ones beyond ASCII must be decoded as such to equal
        // the stored parents.
        const QString folder = QString::fromUtf8(path);
        SCOPED_TRACE(folder.toStdString());
        EXPECT_EQ(below(folder), ids(like, {halvaneProcessor::likeBelowPattern(folder)}));
    }
    // Spot checks that the comparison above compares something.
    EXPECT_EQ(below("r/a.app"), "3,4,5,6,12,13,25,26");
    // Neither AxB.app (20) nor A%B.app (21) is matched by the backslash name.
    EXPECT_EQ(below("R/A\\B.app"), "22,23");
    // Row 15 differs just in the case of a letter outside ASCII, which neither LIKE nor lower
    // folds in SQLite by default, so it stays out.
    EXPECT_EQ(below("R/\u00C4.app"), "14");

    // The further terms and the ORDER BY id could lead SQLite to choose another way through the
    // table. Both a select and an update are tried, and the update changes nothing, since EXPLAIN
    // QUERY PLAN describes a statement without running it.
    for (const QString& statement :
         {"SELECT * FROM files WHERE " + halvaneProcessor::belowFolderCondition("R/A.app")
              + " AND itemType IN (-1, 3) AND bundleID = 0 AND action < 7 ORDER BY id",
          "UPDATE files SET bundleID = 1 WHERE " + halvaneProcessor::belowFolderCondition("R/A.app")
              + " AND itemType = 0 AND bundleID = 0 AND action < 7"}) {
        auto plan = processor->data->select("EXPLAIN QUERY PLAN " + statement, halvaneProcessor::belowFolderValues("R/A.app"));
        ASSERT_TRUE(plan && !plan->atEnd()) << processor->data->errorMessage().toStdString();
        EXPECT_TRUE(plan->column("detail").toString().contains("filesByLowerPath")) << plan->column("detail").toString().toStdString();
    }
}

class ScanProcessorFiles : public SandboxTest {};

TEST_F(ScanProcessorFiles, StoredPathsBecomeFileItems)
{
    auto processor = freshProcessor();
    QDir().mkpath(sandbox().path("x/MyApp.app/Contents/MacOS"));
    // Stored paths are relative and are joined to rootPath, which carries its slash at the end.
    processor->rootPath = sandbox().path("x") + "/";
    processor->rootName = "MyApp.app";
    // The file tool was not created, only its folder. A missing last part still gives an item,
    // whereas a missing folder on the way, as Nowhere below, gives a null one.
    const kx::FileItem tool = processor->trueFolderitem("MyApp.app/Contents/MacOS/tool");
    EXPECT_EQ(tool.nativePath(), sandbox().path("x/MyApp.app/Contents/MacOS/tool"));
    EXPECT_TRUE(processor->trueFolderitem("MyApp.app/Contents/Nowhere/tool").isNull());
    // A path that is already absolute is taken as it is and not put behind rootPath.
    EXPECT_EQ(processor->trueFolderitem(sandbox().path("x/MyApp.app/Contents") + "/MacOS").nativePath(),
              sandbox().path("x/MyApp.app/Contents/MacOS"));
}

TEST_F(ScanProcessorFiles, DumpIsAnOrdinarySQLiteFileOfTheDatabase)
{
    auto processor = freshProcessor();
    // The quotation marks in the name check that text reaches the dump unchanged.
    insertFile(*processor, "", "My \"App\".app");
    processor->scanLogAppend(64, "signing", "My \"App\".app", 1);
    const QString dump = sandbox().path("dump.sqlite");
    processor->exportDataToFile(kx::system::HeldFolder::open(sandbox().scratch()), "dump.sqlite");
    insertFile(*processor, "", "Second.app");
    processor->exportDataToFile(kx::system::HeldFolder::open(sandbox().scratch()), "dump.sqlite"); // replaces the first dump
    // The folder does not exist, so there is nowhere to write. The call must return without
    // creating either the folder or the file.
    processor->exportDataToFile(kx::system::HeldFolder::open(sandbox().path("missing/folder")), "dump.sqlite");
    EXPECT_FALSE(QFile::exists(sandbox().path("missing/folder/dump.sqlite")));

    // The dump is read by the sqlite3 command, which has to be installed, and not by the program's
    // own database class, so a file that just this program could read would fail.
    const auto tables = runProgram("sqlite3", {dump, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                                     "'sqlite%' ORDER BY rowid;"});
    ASSERT_TRUE(tables.ok()) << tables;
    // Splitting at line breaks gives one statement per entry because none of the table statements
    // contains a line break.
    EXPECT_EQ(tables.outText().trimmed().split('\n'), halvaneProcessor::tableStatements());
    const auto rows = runProgram("sqlite3", {dump, "SELECT id, name FROM files ORDER BY id; SELECT code, critical FROM scanLog;"});
    ASSERT_TRUE(rows.ok()) << rows;
    // Second.app was added between the two dumps, so its presence shows that the second export
    // took the place of the first.
    EXPECT_EQ(rows.outText(), "1|My \"App\".app\n2|Second.app\n64|1\n");
}

// A dump is a new file renamed into its name: a link planted there (to the
// user's own database, or to a name that does not exist yet) is passed over
// for the next free name and what it leads to stays as it was.
TEST_F(ScanProcessorFiles, DumpNeverWritesThroughALinkAtItsName)
{
    auto processor = freshProcessor();
    insertFile(*processor, "", "Sample.app");
    const QString victim = sandbox().path("chat.db");
    const auto made = runProgram("sqlite3", {victim, "CREATE TABLE message (text); INSERT INTO message VALUES ('hello');"});
    ASSERT_TRUE(made.ok()) << made;
    // The whole file is kept as bytes, so a change of any kind shows later, even one that a query
    // would not reveal.
    const QByteArray before = [&] {
        QFile f(victim);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const QString missing = sandbox().path("autostart/kx.desktop");
    // The folder of the missing target must exist. Otherwise a write through the link would fail
    // for that reason alone and the check below would prove nothing.
    ASSERT_TRUE(QDir().mkpath(sandbox().path("autostart")));
    ASSERT_TRUE(QDir().mkpath(sandbox().path("Desktop")));
    for (const QString& target : {victim, missing}) {
        const QString name = sandbox().path("Desktop/failed scan.sqlite");
        // QFile::remove deletes the link and not its target. Both names are cleared so that the
        // second round starts like the first; with the earlier dump left in place, "failed scan
        // 2.sqlite" would not be free.
        QFile::remove(name);
        QFile::remove(sandbox().path("Desktop/failed scan 2.sqlite"));
        ASSERT_TRUE(QFile::link(target, name));
        const kx::FileItem written =
            processor->exportDataToFile(kx::system::HeldFolder::open(sandbox().path("Desktop")), "failed scan.sqlite");
        // The caller learns the name really used from the returned item, since it can differ from
        // the one asked for. An ordinary dump at the name is replaced, as the test before shows; a
        // link is not.
        EXPECT_EQ(written.nativePath(), sandbox().path("Desktop/failed scan 2.sqlite"));
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll() == before) << target.toStdString() << ": the user's database was written";
        // QFile::exists follows links, but here it is asked about the target's own path, so it
        // turns true if anything was created there.
        EXPECT_FALSE(QFile::exists(missing));
        const auto rows = runProgram("sqlite3", {written.nativePath(), "SELECT name FROM files;"});
        ASSERT_TRUE(rows.ok()) << rows;
        EXPECT_EQ(rows.outText(), "Sample.app\n");
    }
}

} // namespace
} // namespace kxtest
