// The receipt map: its file as the sqlite3 program reads it, literal
// identifiers, duplicates refused with the reason kept, a map without a
// connection that records and finds nothing, and the one shared instance.

#include "app/submission/accounts/notarizationReceiptMap.h"

#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QFile>

namespace kxtest {
namespace {

using ReceiptMapTest = SandboxTest;

QString sqlite(const QString& file, const QString& statement)
{
    const auto result = runProgram("sqlite3", {file, statement});
    EXPECT_EQ(result.exitCode, 0) << result.errText().toStdString();
    return result.outText();
}

TEST_F(ReceiptMapTest, RecordsAreReadBackBySqliteAndLookedUpLiterally)
{
    const QString path = sandbox().path("receiptDatabase.sqlite");
    {
        notarizationReceiptMap map{kx::FileItem(path)};
        ASSERT_TRUE(map.hasConnection()) << map.error.toStdString();
        EXPECT_EQ(map.lookup("anything"), "");
        map.addRecord("2EFE2717-4F44-4D3A-B2F2-ABCDEF012345", "Sample.zip    1.0; arm64");
        map.addRecord("a\"b';--", "odd.zip    2");
        map.addRecord("2EFE2717-4F44-4D3A-B2F2-ABCDEF012345", "second try");
        EXPECT_EQ(map.error, "1555 UNIQUE constraint failed: map.id");   // SQLITE_CONSTRAINT_PRIMARYKEY
        EXPECT_EQ(map.lookup("a\"b';--"), "odd.zip    2");
        EXPECT_EQ(map.lookup("a\"b'"), "");
    }
    EXPECT_EQ(sqlite(path, ".schema"), "CREATE TABLE map ( id TEXT PRIMARY KEY, display TEXT );\n");
    EXPECT_EQ(sqlite(path, "SELECT id || '|' || display FROM map ORDER BY rowid;"),
              "2EFE2717-4F44-4D3A-B2F2-ABCDEF012345|Sample.zip    1.0; arm64\na\"b';--|odd.zip    2\n");

    // An existing file is used as it is, even without the table.
    const QString bare = sandbox().path("bare.sqlite");
    sqlite(bare, "CREATE TABLE other (x);");
    notarizationReceiptMap map{kx::FileItem(bare)};
    ASSERT_TRUE(map.hasConnection());
    map.addRecord("id", "text");
    EXPECT_FALSE(map.error.isEmpty());
    EXPECT_EQ(sqlite(bare, ".tables"), "other\n");
}

TEST_F(ReceiptMapTest, WithoutConnectionNothingIsRecordedOrRaised)
{
    notarizationReceiptMap none{kx::FileItem()};
    EXPECT_FALSE(none.hasConnection());
    none.addRecord("id", "text");
    EXPECT_EQ(none.lookup("id"), "");

    notarizationReceiptMap unopenable{kx::FileItem(sandbox().path("no/such/folder/db.sqlite"))};
    EXPECT_FALSE(unopenable.hasConnection());
    EXPECT_FALSE(unopenable.error.isEmpty());
    unopenable.addRecord("id", "text");

    // One shared instance while held, a fresh one afterwards.
    auto first = notarizationReceiptMap::sharedDatabase();
    EXPECT_EQ(notarizationReceiptMap::sharedDatabase(), first);
    first.reset();
    EXPECT_TRUE(notarizationReceiptMap::sharedDatabase());
}

} // namespace
} // namespace kxtest
