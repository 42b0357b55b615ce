// The receipt map: its file as the sqlite3 program reads it, literal
// identifiers, duplicates refused with the reason kept, a map without a
// connection that records and finds nothing, a link at the file's name
// refused with what it leads to untouched, and the one shared instance.

#include "app/submission/accounts/notarizationReceiptMap.h"

#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include "platform/system/HeldFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kxtest {
namespace {

using ReceiptMapTest = SandboxTest;

std::shared_ptr<const kx::system::HeldFolder> held(const QString& path)
{
    auto folder = kx::system::HeldFolder::open(path);
    EXPECT_TRUE(folder) << folder.error().toStdString();
    return folder ? std::make_shared<const kx::system::HeldFolder>(std::move(*folder)) : nullptr;
}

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
        notarizationReceiptMap map{held(sandbox().scratch()), "receiptDatabase.sqlite"};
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
    notarizationReceiptMap map{held(sandbox().scratch()), "bare.sqlite"};
    ASSERT_TRUE(map.hasConnection());
    map.addRecord("id", "text");
    EXPECT_FALSE(map.error.isEmpty());
    EXPECT_EQ(sqlite(bare, ".tables"), "other\n");
}

TEST_F(ReceiptMapTest, WithoutConnectionNothingIsRecordedOrRaised)
{
    notarizationReceiptMap none{nullptr, "db.sqlite"};
    EXPECT_FALSE(none.hasConnection());
    none.addRecord("id", "text");
    EXPECT_EQ(none.lookup("id"), "");

    // A folder at the name is no database file.
    ASSERT_TRUE(QDir().mkpath(sandbox().path("db.sqlite")));
    notarizationReceiptMap unopenable{held(sandbox().scratch()), "db.sqlite"};
    EXPECT_FALSE(unopenable.hasConnection());
    EXPECT_FALSE(unopenable.error.isEmpty());
    unopenable.addRecord("id", "text");

    // One shared instance while held, a fresh one afterwards.
    auto first = notarizationReceiptMap::sharedDatabase();
    EXPECT_EQ(notarizationReceiptMap::sharedDatabase(), first);
    first.reset();
    EXPECT_TRUE(notarizationReceiptMap::sharedDatabase());
}

TEST_F(ReceiptMapTest, ALinkAtTheFileNameIsRefusedAndWhatItLeadsToStaysAsItWas)
{
    // A link planted in place of the database: the map is written beneath its
    // held folder, never through the link, so the victim keeps its bytes.
    const QString victim = sandbox().path("victim/receipts.sqlite");
    ASSERT_TRUE(QDir().mkpath(sandbox().path("victim")));
    sqlite(victim, "CREATE TABLE map ( id TEXT PRIMARY KEY, display TEXT );");
    QFile file(victim);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    ASSERT_TRUE(QDir().mkpath(sandbox().path("support")));
    ASSERT_TRUE(QFile::link(victim, sandbox().path("support/receiptDatabase.sqlite")));

    notarizationReceiptMap map{held(sandbox().path("support")), "receiptDatabase.sqlite"};
    EXPECT_FALSE(map.hasConnection());
    EXPECT_TRUE(map.error.contains("receiptDatabase.sqlite")) << map.error.toStdString();
    map.addRecord("id", "text");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_TRUE(QFileInfo(sandbox().path("support/receiptDatabase.sqlite")).isSymLink());
}

} // namespace
} // namespace kxtest
