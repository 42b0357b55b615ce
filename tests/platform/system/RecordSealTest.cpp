#include "platform/system/RecordSeal.h"
#include "platform/core/CLocale.h"
#include "platform/system/StandardFolders.h"

#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::system {
namespace {

class RecordSealing : public kxtest::SandboxTest {
protected:
    // Of whichever sandbox is the latest: some cases make one of their own.
    static QString records() { return folders::home() + QStringLiteral("/Library/Caches/RunRecords"); }
    static QString keyPath() { return records() + QStringLiteral("/seal-key"); }
    RecordSeal seal()
    {
        Expected<RecordSeal> opened = RecordSeal::open();
        EXPECT_TRUE(opened.has_value()) << (opened ? std::string() : opened.error().toStdString());
        return *opened;
    }
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static void write(const QString& path, const QByteArray& bytes, mode_t mode)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        ::chmod(QFile::encodeName(path).constData(), mode);
    }
};

// The key is made once, private, and read back by every later run; a record
// passes only as it was sealed, of its own kind, under this user's key.
TEST_F(RecordSealing, ARecordOpensOnlyAsItWasSealed)
{
    const RecordSeal first = seal();
    struct stat status {};
    ASSERT_EQ(::lstat(QFile::encodeName(keyPath()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(status.st_size, 32);
    ASSERT_EQ(::lstat(QFile::encodeName(records()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    const QList<StateRoot::Kept> kept = stateFolders();
    EXPECT_TRUE(std::any_of(kept.begin(), kept.end(),
                            [&](const StateRoot::Kept& place) { return place.folder == records() && place.name.isEmpty(); }));

    const QByteArray body = "12 34\nmove a b\n";
    const QByteArray record = first.sealed("staging", body);
    ASSERT_EQ(seal().opened("staging", record).value_or("<refused>"), body) << "a later run reads it with the same key";

    QByteArray flipped = record;
    flipped[3] = flipped[3] ^ 1;
    QByteArray unsealed = record;
    unsealed.chop(10);
    const struct {
        const char* what;
        QByteArray kind;
        QByteArray record;
    } refused[] = {
        {"a byte changed", "staging", flipped},
        {"read as another kind", "submission", record},
        {"its seal cut short", "staging", unsealed},
        {"no seal at all", "staging", body},
        {"a line added after the seal", "staging", record + "remove ~\n"},
        {"a line added before the seal", "staging", "remove ~\n" + record},
    };
    for (const auto& row : refused)
        EXPECT_FALSE(first.opened(row.kind, row.record).has_value()) << row.what;

    // Another user's key (another home) never opens this user's records.
    kxtest::Sandbox other;
    EXPECT_FALSE(seal().opened("staging", record).has_value());
}

// A journal's lines are sealed each over all before it: a line changed,
// dropped, moved or taken from another journal ends what is read there, and a
// line a kill cut short is left out.
TEST_F(RecordSealing, AJournalIsReadUpToItsFirstLineThatFails)
{
    const RecordSeal s = seal();
    auto journal = [&](const QList<QByteArray>& lines) {
        QByteArray chain;
        QList<QByteArray> sealedLines;
        for (const QByteArray& line : lines)
            sealedLines.append(s.sealedLine("extraction", chain, line));
        return sealedLines;
    };
    const QList<QByteArray> mine = journal({"12 34", "take a\tb", "take c", "put d"});
    const QList<QByteArray> theirs = journal({"56 78", "take x", "take y"});
    auto joined = [](const QList<QByteArray>& lines) { return lines.join(); };

    QByteArray changed = mine[1];
    changed.replace("take a", "take z");
    const struct {
        const char* what;
        QByteArray record;
        QList<QByteArray> lines;
        bool whole;
        bool cutShort;
    } rows[] = {
        {"as written", joined(mine), {"12 34", "take a\tb", "take c", "put d"}, true, false},
        {"a line changed", joined({mine[0], changed, mine[2], mine[3]}), {"12 34"}, false, false},
        {"a line dropped", joined({mine[0], mine[2], mine[3]}), {"12 34"}, false, false},
        {"two lines swapped", joined({mine[0], mine[2], mine[1], mine[3]}), {"12 34"}, false, false},
        {"a line of another journal", joined({mine[0], theirs[1]}), {"12 34"}, false, false},
        {"the last line cut short", joined(mine).chopped(5), {"12 34", "take a\tb", "take c"}, true, true},
        {"a line without its seal", joined(mine) + "remove ~\n", {"12 34", "take a\tb", "take c", "put d"}, false, false},
    };
    for (const auto& row : rows) {
        const RecordSeal::Lines read = s.openedLines("extraction", row.record);
        EXPECT_EQ(read.lines, row.lines) << row.what;
        EXPECT_EQ(read.whole, row.whole) << row.what;
        EXPECT_EQ(read.cutShort, row.cutShort) << row.what;
    }
    const RecordSeal::Lines asInstall = s.openedLines("install", joined(mine));
    EXPECT_TRUE(asInstall.lines.isEmpty());
    EXPECT_FALSE(asInstall.whole);
}

// A key file anyone else could have written or read, or one reached through
// a link, is never used and never replaced: the records stay unopened until
// the user looks, and the run says why once, however often it asks.
TEST_F(RecordSealing, AKeyThatMayNotBeTheUsersOwnIsRefusedAndKept)
{
    const QByteArray planted(32, 'k');
    const QString elsewhere = sandbox().path("planted-key");
    const struct {
        const char* what;
        std::function<bool(const QString& key)> plant; // false: skip (needs root)
        QString said;                                    // why, as the line says it
    } rows[] = {
        {"readable by others", [&](const QString& key) { write(key, planted, 0644); return true; },
         "others may read or write it (mode 0644)"},
        {"a link to a private file",
         [&](const QString& key) {
             write(elsewhere, planted, 0600);
             return QFile::link(elsewhere, key);
         },
         kx::systemErrorText(ELOOP)},
        {"a second name of a file elsewhere",
         [&](const QString& key) {
             write(elsewhere, planted, 0600);
             return ::link(QFile::encodeName(elsewhere).constData(), QFile::encodeName(key).constData()) == 0;
         },
         "it has other names (2 links)"},
        {"of another size", [&](const QString& key) { write(key, planted + "x", 0600); return true; }, "33 bytes, not 32"},
        {"a folder", [&](const QString& key) { return QDir().mkdir(key); }, "not a file"},
        {"another user's",
         [&](const QString& key) {
             write(key, planted, 0600);
             return ::geteuid() == 0 && ::chown(QFile::encodeName(key).constData(), 65534, 65534) == 0;
         },
         "not this user's own"},
    };
    for (const auto& row : rows) {
        kxtest::Sandbox own;
        QDir().mkpath(records());
        ::chmod(QFile::encodeName(records()).constData(), 0700);
        QFile::remove(elsewhere);
        if (!row.plant(keyPath())) {
            ASSERT_NE(::geteuid(), 0u) << row.what;
            continue;
        }
        QStringList said;
        StateRoot::setFaultReporter([&said](const QString& line) { said.append(line); });
        const auto noReporter = qScopeGuard([] { StateRoot::setFaultReporter({}); });
        const QByteArray before = read(keyPath());
        EXPECT_FALSE(RecordSeal::open().has_value()) << row.what;
        EXPECT_FALSE(RecordSeal::open().has_value()) << row.what;
        EXPECT_EQ(read(keyPath()), before) << row.what << ": the file is kept as it was";
        EXPECT_EQ(said, QStringList{keyPath() + ": " + row.said + ": no record of a run is written or read back"}) << row.what;
    }
}

// The key is only as private as the folders above it.
TEST_F(RecordSealing, TheKeysFolderMustBeClosedAndTheUsersOwn)
{
    auto caches = [] { return folders::home() + QStringLiteral("/Library/Caches"); };
    const QString elsewhere = sandbox().path("elsewhere");
    const struct {
        const char* what;
        std::function<void()> make;
    } rows[] = {
        {"the records' folder open to others",
         [&] {
             QDir().mkpath(records());
             ::chmod(QFile::encodeName(records()).constData(), 0755);
         }},
        {"the records' folder a link",
         [&] {
             QDir().mkpath(caches());
             QDir().mkpath(elsewhere);
             ::chmod(QFile::encodeName(elsewhere).constData(), 0700);
             QFile::link(elsewhere, records());
         }},
        {"Caches a link",
         [&] {
             QDir().mkpath(elsewhere + QStringLiteral("/RunRecords"));
             ::chmod(QFile::encodeName(elsewhere + QStringLiteral("/RunRecords")).constData(), 0700);
             QDir(caches()).removeRecursively();
             QFile::link(elsewhere, caches());
         }},
    };
    for (const auto& row : rows) {
        kxtest::Sandbox own;
        QDir(elsewhere).removeRecursively();
        row.make();
        EXPECT_FALSE(RecordSeal::open().has_value()) << row.what;
        EXPECT_FALSE(QFileInfo::exists(elsewhere + QStringLiteral("/seal-key"))) << row.what;
        EXPECT_FALSE(QFileInfo::exists(elsewhere + QStringLiteral("/RunRecords/seal-key"))) << row.what;
    }
}

} // namespace
} // namespace kx::system
