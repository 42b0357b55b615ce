// A copy a run kept to go on from is removed at a later start only when a
// record sealed with this user's key proves it that run's, the run is over
// and the folder at the recorded place is still the one recorded: a record
// forged or sealed with another user's key, a run still holding its record,
// a copy a resumed run goes on from, and a link or another folder put in the
// copy's place are all left, with what they lead to.

#include "platform/system/KeptCopyRecord.h"
#include "platform/system/StateRoot.h"

#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace kx::system {
namespace {

void write(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class KeptCopyRecordTest : public kxtest::SandboxTest {
protected:
    QString records() const { return StateRoot::pathOf(StateRoot::Place::RunRecords, QStringLiteral("kept-copies")); }
    QStringList recordNames() const { return QDir(records()).entryList(QDir::Files); }
    // A kept copy in the temporary folder: an application of two files.
    QString makeCopy(const QString& name = QStringLiteral("Sample.app (kept by Kestrix)-A1b2C3"))
    {
        // Only ever inside the sandbox: a temporary folder gone would make
        // the path relative to wherever the test runs.
        const QString temporary = QDir::tempPath();
        EXPECT_TRUE(temporary.startsWith(QFileInfo(sandbox().scratch()).path() + u'/')) << temporary.toStdString();
        const QString copy = (temporary.startsWith(QFileInfo(sandbox().scratch()).path() + u'/') ? temporary : sandbox().path("tmp"))
                             + u'/' + name;
        write(copy + "/Sample.app/Contents/MacOS/Sample", QByteArray(1500, 'x'));
        write(copy + "/Sample.zip", "zipped");
        return copy;
    }
};

TEST_F(KeptCopyRecordTest, TheCopyOfARunThatEndedWithoutSettlingIsRemovedAndSaid)
{
    const QString copy = makeCopy();
    {
        auto held = KeptCopyRecord::hold(copy);
        ASSERT_TRUE(held) << held.error().toStdString();
        ASSERT_EQ(recordNames().size(), 1);
        const AbandonedCopies whileRunning = removeAbandonedKeptCopies();
        EXPECT_EQ(whileRunning.removed, 0) << "its run still holds the record";
        EXPECT_TRUE(QFileInfo::exists(copy + "/Sample.zip"));
    } // the run ends without settling, as a kill ends it
    const AbandonedCopies swept = removeAbandonedKeptCopies();
    EXPECT_EQ(swept.removed, 1) << swept.left.join('\n').toStdString();
    EXPECT_EQ(swept.bytes, 1506);
    EXPECT_EQ(swept.freedLine(), "Removed 1 copy that a run which ended before its clean-up kept, freeing 1,506 bytes.");
    EXPECT_TRUE(swept.left.isEmpty()) << swept.left.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(recordNames().isEmpty()) << "the record goes with its copy";
    EXPECT_TRUE(removeAbandonedKeptCopies().freedLine().isEmpty()) << "nothing is said when nothing went";
}

// A run that settled hands its copy to the person, who was told where it
// stays; and a copy a resumed run goes on from is that run's.
TEST_F(KeptCopyRecordTest, ASettledOrResumedRunsCopyStays)
{
    const QString settled = makeCopy(QStringLiteral("Sample.app (kept by Kestrix)-S1s2S3"));
    const QString resumed = makeCopy(QStringLiteral("Sample.app (kept by Kestrix)-R1r2R3"));
    {
        auto first = KeptCopyRecord::hold(settled);
        auto second = KeptCopyRecord::hold(resumed);
        ASSERT_TRUE(first && second);
        (*first)->forget();
    }
    const AbandonedCopies swept = removeAbandonedKeptCopies({resumed + u'/'});
    EXPECT_EQ(swept.removed, 0);
    EXPECT_EQ(read(settled + "/Sample.zip"), "zipped");
    EXPECT_EQ(read(resumed + "/Sample.zip"), "zipped");
    EXPECT_TRUE(recordNames().isEmpty()) << "the resumed run's old record is dealt with";
}

// Each case changes the record or the copy's place after the run ended; the
// copy (or what stands in its place, or what a link there leads to) stays
// as it is, and the record is named when it is the record that fails.
TEST_F(KeptCopyRecordTest, WhatCannotBeProvenTheRunsIsLeft)
{
    const QString victim = sandbox().path("victim");
    ASSERT_TRUE(QDir::tempPath().startsWith(QFileInfo(sandbox().scratch()).path() + u'/')) << QDir::tempPath().toStdString();
    struct Case {
        const char* name;
        std::function<void(const QString& copy, const QString& record)> change;
        const char* said;   // in the line that names what was left
        QString stays;      // a file that must still read "zipped" afterwards
    };
    const QList<Case> cases = {
        {"a record changed after its seal",
         [](const QString&, const QString& record) {
             QByteArray bytes = read(record);
             bytes.replace("A1b2C3", "A1b2C4");
             write(record, bytes);
         },
         "its seal does not hold", "/Sample.zip"},
        {"a record sealed with another user's key",
         [this](const QString& copy, const QString& record) {
             QByteArray theirs;
             {
                 kxtest::Sandbox other;
                 auto held = KeptCopyRecord::hold(copy);
                 ASSERT_TRUE(held) << held.error().toStdString();
                 const QStringList names =
                     QDir(StateRoot::pathOf(StateRoot::Place::RunRecords, QStringLiteral("kept-copies"))).entryList(QDir::Files);
                 ASSERT_EQ(names.size(), 1);
                 theirs = read(StateRoot::pathOf(StateRoot::Place::RunRecords, QStringLiteral("kept-copies/")) + names.first());
             }
             QFile::remove(record);
             write(QFileInfo(record).path() + "/0123456789abcdef0123456789abcdef", theirs);
             ::chmod(QFile::encodeName(QFileInfo(record).path() + "/0123456789abcdef0123456789abcdef").constData(), 0600);
         },
         "its seal does not hold", "/Sample.zip"},
        {"a link planted in the copy's place",
         [&](const QString& copy, const QString&) {
             QDir().rename(copy, copy + " moved");
             write(victim + "/Sample.zip", "zipped");
             QFile::link(victim, copy);
         },
         "is a link", "victim"},
        {"another folder at the copy's name",
         [](const QString& copy, const QString&) {
             QDir().rename(copy, copy + " moved");
             write(copy + "/Sample.zip", "zipped");
         },
         "another folder stands at its name", "/Sample.zip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied, never removed: the temporary folder must stay the sandbox's.
        for (const QFileInfo& entry : QDir(QDir::tempPath()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
            entry.isSymLink() || !entry.isDir() ? (void)QFile::remove(entry.filePath())
                                                : (void)QDir(entry.filePath()).removeRecursively();
        QDir(victim).removeRecursively();
        QDir(records()).removeRecursively();
        const QString copy = makeCopy();
        {
            auto held = KeptCopyRecord::hold(copy);
            ASSERT_TRUE(held) << held.error().toStdString();
        }
        ASSERT_EQ(recordNames().size(), 1);
        c.change(copy, records() + u'/' + recordNames().first());
        const AbandonedCopies swept = removeAbandonedKeptCopies();
        EXPECT_EQ(swept.removed, 0);
        EXPECT_TRUE(swept.freedLine().isEmpty());
        ASSERT_EQ(swept.left.size(), 1) << swept.left.join('\n').toStdString();
        EXPECT_TRUE(swept.left.first().contains(QLatin1String(c.said))) << swept.left.first().toStdString();
        const QString kept = c.stays == QLatin1String("victim") ? victim + "/Sample.zip" : copy + c.stays;
        EXPECT_EQ(read(kept), "zipped");
        if (c.stays == QLatin1String("victim")) {
            EXPECT_EQ(read(copy + " moved/Sample.zip"), "zipped");
        }
    }
}

} // namespace
} // namespace kx::system
