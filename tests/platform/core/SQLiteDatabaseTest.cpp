#include "platform/core/MemoryBlock.h"
#include "platform/core/SQLiteDatabase.h"
#include "platform/core/SQLiteRowSet.h"
#include "platform/core/SQLiteStatement.h"

#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace kx {
namespace {

class SQLiteDatabaseTest : public kxtest::SandboxTest {
protected:
    void SetUp() override
    {
        kxtest::SandboxTest::SetUp();
        ASSERT_TRUE(db.openInMemory());
        ASSERT_TRUE(db.executeScript("CREATE TABLE files (id INTEGER PRIMARY KEY, parentPath TEXT, name TEXT, "
                                     "itemType INTEGER, action INTEGER);"
                                     "CREATE TABLE scanLog (code INTEGER, message TEXT)"));
        for (int i = 1; i <= 3; ++i)
            ASSERT_TRUE(db.execute("INSERT INTO files (id, parentPath, name, itemType, action) VALUES (?, ?, ?, ?, 0)",
                                   {i, "X.app/Contents/", QString("item %1").arg(i), i == 2 ? 3 : 0}));
    }
    int count(const QString& sql)
    {
        auto rows = db.select(sql);
        return rows ? int(rows->columnAt(0).toInt64()) : -1;
    }
    SQLiteDatabase db;
};

TEST_F(SQLiteDatabaseTest, BoundValuesKeepTheirKindAndStayData)
{
    ASSERT_TRUE(db.execute("CREATE TABLE v (a, b, c, d, e, f)"));
    const QByteArray blob("\x00\x01\xff", 3);
    ASSERT_TRUE(db.execute("INSERT INTO v VALUES (?, ?, ?, ?, ?, ?)",
                           {qint64(1) << 40, 2.5, "it's \"quoted\"; DROP TABLE files; --", Variant(), true,
                            MemoryBlock::fromBytes(blob)}));
    auto rows = db.select("SELECT * FROM v");
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->column("a").kind(), Variant::Int64);
    EXPECT_EQ(rows->column("a").toInt64(), qint64(1) << 40);
    EXPECT_EQ(rows->column("B").toDouble(), 2.5);
    EXPECT_EQ(rows->column("c").toString(), "it's \"quoted\"; DROP TABLE files; --");
    EXPECT_TRUE(rows->column("d").isNil());
    EXPECT_EQ(rows->column("e").toInt64(), 1);
    EXPECT_EQ(rows->column("f").toMemoryBlock().toByteArray(), blob);
    EXPECT_EQ(count("SELECT count(*) FROM files"), 3);

    // A path found by a bound parameter matches exactly, whatever it holds.
    auto found = db.select("SELECT id FROM files WHERE parentPath || name = ?", {"X.app/Contents/item 2"});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->column("id").toInt(), 2);
    auto none = db.select("SELECT id FROM files WHERE name = ?", {"' OR '1'='1"});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->atEnd());
}

TEST_F(SQLiteDatabaseTest, FailuresGiveNoRowSetAndAnErrorUntilTheNextSuccess)
{
    EXPECT_FALSE(db.select("SELECT * FROM nowhere"));
    EXPECT_TRUE(db.hasError());
    EXPECT_TRUE(db.errorMessage().contains("no such table")) << db.errorMessage().toStdString();
    EXPECT_FALSE(db.execute("INSERT INTO files (id) VALUES (?)", {1}));
    EXPECT_TRUE(db.errorMessage().contains("UNIQUE")) << db.errorMessage().toStdString();
    EXPECT_FALSE(db.execute("SELECT ?", {1, 2}));
    EXPECT_TRUE(db.execute("SELECT 1"));
    EXPECT_FALSE(db.hasError());

    SQLiteDatabase closed;
    EXPECT_FALSE(closed.execute("SELECT 1"));
    EXPECT_FALSE(closed.select("SELECT 1"));
}

TEST_F(SQLiteDatabaseTest, RowSetsWalkAndEditRows)
{
    auto rows = db.select("SELECT * FROM files WHERE itemType >= 0 ORDER BY id DESC");
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->rowCount(), 3);
    EXPECT_EQ(rows->columnNames(), (QStringList{"id", "parentPath", "name", "itemType", "action"}));
    QList<int> ids;
    while (!rows->atEnd()) {
        const int id = rows->column("id").toInt();
        ids.append(id);
        if (id == 2) {
            rows->edit();
            rows->setColumn("action", 7);
            rows->setColumn("name", "renamed");
            EXPECT_EQ(rows->column("action").toInt(), 7) << "the edit shows before the update";
            ASSERT_TRUE(rows->update()) << rows->errorMessage().toStdString();
            // Another statement changes other rows while the set stays open.
            ASSERT_TRUE(db.execute("UPDATE files SET action = 8 WHERE id = 1"));
        }
        rows->moveNext();
    }
    EXPECT_EQ(ids, (QList<int>{3, 2, 1}));
    EXPECT_FALSE(rows->moveNext());
    auto check = db.select("SELECT action, name FROM files ORDER BY id");
    QStringList seen;
    for (; !check->atEnd(); check->moveNext())
        seen.append(check->column("action").toString() + ":" + check->column("name").toString());
    EXPECT_EQ(seen, (QStringList{"8:item 1", "7:renamed", "0:item 3"}));

    // Selecting by the implicit row id works the same.
    auto byRowid = db.select("Select * from files where rowid = 1;");
    ASSERT_TRUE(byRowid && !byRowid->atEnd());
    byRowid->edit();
    byRowid->setColumn("action", 2);
    ASSERT_TRUE(byRowid->update());
    byRowid->close();
    EXPECT_EQ(count("SELECT action FROM files WHERE id = 1"), 2);
}

TEST_F(SQLiteDatabaseTest, RowsWithoutARowIdCannotBeEdited)
{
    ASSERT_TRUE(db.execute("INSERT INTO scanLog VALUES (32, 'warning')"));
    auto rows = db.select("SELECT code, message FROM scanLog");
    ASSERT_TRUE(rows);
    rows->edit();
    EXPECT_FALSE(rows->setColumn("nope", 1));
    rows->setColumn("code", 64);
    EXPECT_FALSE(rows->update());
    EXPECT_FALSE(rows->errorMessage().isEmpty());
    EXPECT_EQ(count("SELECT code FROM scanLog"), 32);

    auto computed = db.select("SELECT id, id + 1 AS next FROM files WHERE id = 1");
    computed->setColumn("next", 5);
    EXPECT_FALSE(computed->update());
}

TEST_F(SQLiteDatabaseTest, TransactionsAndSavepoints)
{
    ASSERT_TRUE(db.begin());
    EXPECT_TRUE(db.inTransaction());
    ASSERT_TRUE(db.execute("DELETE FROM files WHERE id = 1"));
    ASSERT_TRUE(db.savepoint("inner step"));
    ASSERT_TRUE(db.execute("DELETE FROM files"));
    EXPECT_EQ(count("SELECT count(*) FROM files"), 0);
    ASSERT_TRUE(db.rollbackTo("inner step"));
    EXPECT_EQ(count("SELECT count(*) FROM files"), 2);
    ASSERT_TRUE(db.savepoint("second"));
    ASSERT_TRUE(db.execute("UPDATE files SET action = 9"));
    ASSERT_TRUE(db.release("second"));
    EXPECT_FALSE(db.release("never made"));
    ASSERT_TRUE(db.commit());
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(count("SELECT count(*) FROM files WHERE action = 9"), 2);

    ASSERT_TRUE(db.begin());
    ASSERT_TRUE(db.execute("DELETE FROM files"));
    ASSERT_TRUE(db.rollback());
    EXPECT_EQ(count("SELECT count(*) FROM files"), 2);
}

// A temporary database holds more than its cache: what no longer fits goes
// to its own file and comes back whole, a savepoint undoes writes that went
// out of the cache, and each temporary database is its own.
TEST_F(SQLiteDatabaseTest, TemporaryDatabasesHoldMoreThanTheirCache)
{
    SQLiteDatabase big;
    SQLiteDatabase other;
    ASSERT_TRUE(big.openTemporary());
    ASSERT_TRUE(other.openTemporary());
    ASSERT_TRUE(big.execute("PRAGMA cache_size = 8")); // pages of 4 KiB
    ASSERT_TRUE(big.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, text TEXT)"));
    ASSERT_TRUE(other.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, text TEXT)"));
    const QString filler(1000, QChar('x'));
    ASSERT_TRUE(big.begin());
    for (int i = 1; i <= 2000; ++i)
        ASSERT_TRUE(big.execute("INSERT INTO t (id, text) VALUES (?, ?)", {i, filler + QString::number(i)}));
    ASSERT_TRUE(big.savepoint("more"));
    ASSERT_TRUE(big.execute("UPDATE t SET text = 'gone'"));
    ASSERT_TRUE(big.rollbackTo("more"));
    ASSERT_TRUE(big.release("more"));
    ASSERT_TRUE(big.commit());
    auto rows = big.select("SELECT count(*), sum(length(text)), max(text) FROM t WHERE text LIKE 'xxx%'");
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->columnAt(0).toInt64(), 2000);
    EXPECT_EQ(rows->columnAt(1).toInt64(), 2000 * 1000 + 9 + 90 * 2 + 900 * 3 + 1001 * 4);
    EXPECT_EQ(rows->columnAt(2).toString(), filler + "999");
    auto none = other.select("SELECT count(*) FROM t");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->columnAt(0).toInt64(), 0);
}

// Statements are prepared once and run again: nothing of an earlier run may
// leak into a later one, and a stored statement must never hold a transaction open.
TEST_F(SQLiteDatabaseTest, ReusedStatementsStartClean)
{
    const QString insert = "INSERT INTO files (id, parentPath, name, itemType, action) VALUES (?, ?, ?, ?, ?)";
    ASSERT_TRUE(db.execute(insert, {10, "A/", "ten", 1, 8}));
    // Fewer values the second time: the missing ones are NULL, not the last run's.
    ASSERT_TRUE(db.execute(insert, {11, "A/"}));
    auto rows = db.select("SELECT name, itemType, action FROM files WHERE id = ?", {11});
    ASSERT_TRUE(rows);
    EXPECT_TRUE(rows->column("name").isNil());
    EXPECT_TRUE(rows->column("itemType").isNil());
    EXPECT_TRUE(rows->column("action").isNil());

    // A failed run reports its own error, and the next run of the same text works.
    EXPECT_FALSE(db.execute(insert, {10, "B/", "again", 0, 0}));
    EXPECT_TRUE(db.errorMessage().contains("UNIQUE")) << db.errorMessage().toStdString();
    EXPECT_TRUE(db.execute(insert, {12, "B/", "twelve", 0, 0}));

    // A query stopped after its first row (execute) or read whole (select) leaves
    // nothing active that would keep COMMIT from ending the transaction.
    ASSERT_TRUE(db.begin());
    ASSERT_TRUE(db.execute("SELECT id FROM files"));
    ASSERT_TRUE(db.select("SELECT id FROM files"));
    ASSERT_TRUE(db.execute(insert, {13, "C/", "thirteen", 0, 0}));
    EXPECT_TRUE(db.commit()) << db.errorMessage().toStdString();
    EXPECT_FALSE(db.inTransaction());

    // The same text after the table changed shape reads the new table.
    const QString query = "SELECT * FROM scanLog";
    ASSERT_TRUE(db.execute("INSERT INTO scanLog VALUES (1, 'one')"));
    ASSERT_EQ(db.select(query)->columnCount(), 2);
    ASSERT_TRUE(db.executeScript("DROP TABLE scanLog; CREATE TABLE scanLog (code, message, path)"));
    auto reshaped = db.select(query);
    ASSERT_TRUE(reshaped);
    EXPECT_EQ(reshaped->columnCount(), 3);
    EXPECT_TRUE(reshaped->atEnd());

    // Many different texts, more than are kept, all still run correctly.
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(count(QString("SELECT count(*) + %1 FROM files").arg(i)), 7 + i);
    EXPECT_EQ(count("SELECT count(*) FROM files"), 7);
}

// A statement run many times stores each run's values as they were given:
// texts of plain ASCII, of other characters and in UTF-8 alike, whatever was
// bound before; a text that does not prepare, or a refused row, leaves the
// database's error.
TEST_F(SQLiteDatabaseTest, PreparedStatementsStoreEachRunsValues)
{
    SQLiteStatement insert(db, "INSERT INTO files (id, parentPath, name, itemType) VALUES (?, ?, ?, ?)");
    ASSERT_TRUE(insert.isValid());
    const QList<std::pair<QString, QString>> rows{
        {"Contents/Resources/a much longer folder name than the next/", "plain.txt"},
        {"Contents/Resources/Fran\u00e7ais.lproj/", "\u65e5\u672c\u8a9e \U0001F600.txt"},
        {"C/", ""},
    };
    for (int i = 0; i < rows.size(); ++i) {
        insert.bind(1, qint64(20 + i));
        insert.bind(2, rows[i].first);
        if (i == 1)
            insert.bindUtf8(3, rows[i].second.toUtf8());
        else
            insert.bind(3, rows[i].second);
        insert.bind(4, qint64(i));
        ASSERT_TRUE(insert.run()) << db.errorMessage().toStdString();
    }
    auto stored = db.select("SELECT parentPath, name, itemType FROM files WHERE id >= 20 ORDER BY id");
    ASSERT_TRUE(stored);
    for (int i = 0; i < rows.size(); ++i, stored->moveNext()) {
        EXPECT_EQ(stored->columnAt(0).toString(), rows[i].first);
        EXPECT_EQ(stored->columnAt(1).toString(), rows[i].second);
        EXPECT_EQ(stored->columnAt(2).toInt64(), i);
    }
    EXPECT_EQ(count("SELECT count(*) FROM files WHERE name = '' AND typeof(name) = 'text'"), 1);

    insert.bind(1, qint64(20));
    EXPECT_FALSE(insert.run());
    EXPECT_TRUE(db.errorMessage().contains("UNIQUE")) << db.errorMessage().toStdString();
    SQLiteStatement broken(db, "INSERT INTO nowhere VALUES (?)");
    EXPECT_FALSE(broken.isValid());
    EXPECT_EQ(db.errorMessage(), "no such table: nowhere");
    EXPECT_FALSE(broken.run());
}

// A query read row by row gives each row's texts as UTF-8 (NULL as empty),
// ends ready for its next values, and tells a failure from its end by the
// database's error.
TEST_F(SQLiteDatabaseTest, QueriesReadRowByRowAndEndReadyForTheNextValues)
{
    ASSERT_TRUE(db.execute("INSERT INTO files (id, parentPath, name, itemType) VALUES (10, ?, ?, 7), (11, 'C/', NULL, 7)",
                           {"Contents/Fran\u00e7ais.lproj/", "\u65e5\U0001F600.txt"}));
    SQLiteStatement query(db, "SELECT parentPath, name FROM files WHERE itemType = ? ORDER BY id");
    ASSERT_TRUE(query.isValid());
    for (const qint64 type : {7, 3, 7}) {
        SCOPED_TRACE(type);
        query.bind(1, type);
        QList<QByteArray> read;
        while (query.next())
            read << query.text(0).toByteArray() + '|' + query.text(1).toByteArray();
        EXPECT_FALSE(db.hasError());
        if (type == 7)
            EXPECT_EQ(read, QList<QByteArray>({"Contents/Fran\xc3\xa7" "ais.lproj/|\xe6\x97\xa5\xf0\x9f\x98\x80.txt", "C/|"}));
        else
            EXPECT_EQ(read, QList<QByteArray>({"X.app/Contents/|item 2"}));
    }

    SQLiteStatement broken(db, "SELECT name FROM nowhere");
    EXPECT_FALSE(broken.next());
    EXPECT_EQ(db.errorMessage(), "no such table: nowhere");
}

// Texts bound in place are stored as the bytes they view when the statement
// runs, the buffer then reused for the next run; an empty view, with bytes or
// none, is an empty text and only bindNull gives NULL.
TEST_F(SQLiteDatabaseTest, TextsBoundInPlaceAreStoredAsViewedAndEmptyIsNotNull)
{
    SQLiteStatement insert(db, "INSERT INTO files (id, parentPath, name, itemType) VALUES (?, ?, ?, ?)");
    ASSERT_TRUE(insert.isValid());
    struct Case {
        QByteArray parent; // viewed whole
        QByteArray name;   // viewed from its second byte on, one byte short of its end
        bool nullName;
        const char* storedName; // quote() of the stored name
    };
    const Case cases[] = {
        {"Contents/Resources/", "[plain.txt]", false, "'plain.txt'"},
        {"Contents/Fran\xc3\xa7" "ais.lproj/", "[\xe6\x97\xa5\xf0\x9f\x98\x80]", false, "'\xe6\x97\xa5\xf0\x9f\x98\x80'"},
        {"", "[]", false, "''"},
        {"C/", "", true, "NULL"},
    };
    QByteArray buffer;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case& c = cases[i];
        buffer = c.parent + c.name; // one buffer, refilled for each run
        insert.bind(1, qint64(30 + i));
        insert.bindText(2, QByteArrayView(buffer).first(c.parent.size()));
        if (c.nullName)
            insert.bindNull(3);
        else
            insert.bindText(3, QByteArrayView(buffer).sliced(c.parent.size() + 1, c.name.size() - 2));
        insert.bind(4, qint64(i));
        ASSERT_TRUE(insert.run()) << db.errorMessage().toStdString();
    }
    insert.bind(1, qint64(40));
    insert.bindText(2, QByteArrayView());
    ASSERT_TRUE(insert.run());

    auto stored = db.select("SELECT quote(parentPath), quote(name) FROM files WHERE id >= 30 ORDER BY id");
    ASSERT_TRUE(stored);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedName);
        ASSERT_FALSE(stored->atEnd());
        EXPECT_EQ(stored->columnAt(0).toString(), "'" + QString::fromUtf8(c.parent) + "'");
        EXPECT_EQ(stored->columnAt(1).toString(), QString::fromUtf8(c.storedName));
        stored->moveNext();
    }
    ASSERT_FALSE(stored->atEnd());
    EXPECT_EQ(stored->columnAt(0).toString(), "''") << "an empty view without bytes is still a text";
    EXPECT_EQ(stored->columnAt(1).toString(), "NULL") << "values left unbound after a run are NULL";
}

// The whole database as bytes, for a dump written beneath a held folder,
// reads back as itself: in the database tool and in memory again.
TEST_F(SQLiteDatabaseTest, TheWholeDatabaseAsBytesReadsBackAsItself)
{
    const QByteArray bytes = db.serialized();
    const QString dump = sandbox().path("serialized.sqlite");
    QFile out(dump);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(bytes), bytes.size());
    out.close();
    const auto cli = kxtest::runProgram("sqlite3", {dump, "SELECT group_concat(name, '|') FROM files ORDER BY id"});
    ASSERT_TRUE(cli.ok()) << cli;
    EXPECT_EQ(cli.outText().trimmed(), "item 1|item 2|item 3");

    SQLiteDatabase copy;
    ASSERT_TRUE(copy.openFromBytes(bytes));
    EXPECT_EQ(copy.select("SELECT count(*) FROM files")->columnAt(0).toInt(), 3);
}

} // namespace
} // namespace kx
