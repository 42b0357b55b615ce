// What the next start tells about a Save As or a Move To that a kill cut
// short, for each moment it could stop at, and the one thing it changes: an
// original the move had set aside goes back in its place.
#include "shared/kit/PackageCopyJournal.h"

#include "tests/support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using PackageCopyJournal::Record;
using PackageCopyJournal::Step;

class PackageCopyJournalTest : public ::testing::Test {
protected:
    QString path(const QString& relative) const { return m_sandbox.path(relative); }
    // A package; whole when it holds its settings.
    void package(const QString& where, bool whole) const
    {
        ASSERT_TRUE(QDir().mkpath(where + QStringLiteral("/profiles")));
        if (!whole)
            return;
        QFile settings(where + QStringLiteral("/mainData.plist"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("<plist/>");
    }
    QString journal() const { return path(QStringLiteral("Support/Unfinished Copies")); }

    kxtest::Sandbox m_sandbox;
};

TEST_F(PackageCopyJournalTest, EachMomentAMoveOrASaveCouldStopAtIsToldAsWhatItLeft)
{
    const QString from = path(QStringLiteral("Here/Sample.kx4"));
    const QString to = path(QStringLiteral("There/Sample.kx4"));
    const QString copying = PackageCopyJournal::copyingNameFor(to);
    const QString setAside = PackageCopyJournal::setAsideNameFor(from);
    EXPECT_EQ(copying, path(QStringLiteral("There/.Sample.kx4-copying")));
    EXPECT_EQ(setAside, path(QStringLiteral("Here/.Sample.kx4-set-aside")));

    struct Case {
        const char* moment;
        Step step;
        QStringList made;   // "from", "to", "copying", "setAside": whole packages; a "-" before: no settings
        QString from;       // the record's original; empty for a first save
        QStringList told;
        QStringList after;  // what is there once the start has looked
    };
    const QString q = QStringLiteral("\"%1\"");
    const QList<Case> cases = {
        {"Save As: recorded, nothing made yet", Step::SaveAs, {"from"}, from, {}, {"from"}},
        {"Save As: the folder without its settings", Step::SaveAs, {"from", "-to"}, from,
         {QStringLiteral("A Save As that did not finish left %1 without its settings: it is no document. "
                         "The document is still at %2.").arg(q.arg(to), q.arg(from))},
         {"from", "to"}},
        {"a first save: the folder without its settings", Step::SaveAs, {"-to"}, QString(),
         {QStringLiteral("A Save As that did not finish left %1 without its settings: it is no document.").arg(q.arg(to))},
         {"to"}},
        {"Save As: the settings written", Step::SaveAs, {"from", "to"}, from, {}, {"from", "to"}},
        {"Move To: copying", Step::MoveTo, {"from", "-copying"}, from,
         {QStringLiteral("A Move To that did not finish left an unfinished copy at %1: it is no document. "
                         "The document is at %2.").arg(q.arg(copying), q.arg(from))},
         {"from", "copying"}},
        {"Move To: the original set aside, the copy not yet named", Step::MoveTo, {"setAside", "copying"}, from,
         {QStringLiteral("A Move To that did not finish had set %1 aside; it is back in its place.").arg(q.arg(from)),
          QStringLiteral("A Move To that did not finish left an unfinished copy at %1: it is no document. "
                         "The document is at %2.").arg(q.arg(copying), q.arg(from))},
         {"from", "copying"}},
        {"Move To: the copy named, the original partly removed", Step::MoveTo, {"-setAside", "to"}, from,
         {QStringLiteral("A Move To that did not finish left what remains of the original at %1. "
                         "The document is at %2.").arg(q.arg(setAside), q.arg(to))},
         {"setAside", "to"}},
        {"Move To: done, the record not yet gone", Step::MoveTo, {"to"}, from, {}, {"to"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moment);
        for (const QString& place : {from, to, copying, setAside})
            QDir(place).removeRecursively();
        const QMap<QString, QString> places = {
            {"from", from}, {"to", to}, {"copying", copying}, {"setAside", setAside}};
        for (QString made : c.made) {
            const bool whole = !made.startsWith(QLatin1Char('-'));
            package(places.value(made.remove(QLatin1Char('-'))), whole);
        }
        Record record;
        record.step = c.step;
        record.from = c.from;
        record.to = to;
        if (c.step == Step::MoveTo) {
            record.copying = copying;
            record.setAside = setAside;
        }
        QString error;
        ASSERT_FALSE(PackageCopyJournal::begin(journal(), record, error).isEmpty()) << error.toStdString();

        EXPECT_EQ(PackageCopyJournal::sweep(journal()), c.told);
        QStringList there;
        for (auto place = places.cbegin(); place != places.cend(); ++place)
            if (QFileInfo::exists(place.value()))
                there << place.key();
        QStringList after = c.after;
        after.sort();
        there.sort();
        EXPECT_EQ(there, after) << "only a set-aside original is moved";
        EXPECT_TRUE(QDir(journal()).entryList(QDir::Files).isEmpty()) << "each record is looked at once";
    }
}

// A step that ended takes its record with it; the start then tells nothing,
// whatever lies at the places the record named.
TEST_F(PackageCopyJournalTest, AnEndedStepIsNotToldAbout)
{
    const QString to = path(QStringLiteral("There/Sample.kx4"));
    package(to, false);
    Record record;
    record.to = to;
    QString error;
    const QString file = PackageCopyJournal::begin(journal(), record, error);
    ASSERT_TRUE(QFileInfo::exists(file));
    PackageCopyJournal::end(file);
    EXPECT_TRUE(PackageCopyJournal::sweep(journal()).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(to));
    EXPECT_TRUE(PackageCopyJournal::sweep(path(QStringLiteral("Nowhere"))).isEmpty());

    // A record that cannot be written stops the step before it begins.
    const QString plainFile = path(QStringLiteral("plain"));
    QFile plain(plainFile);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_TRUE(PackageCopyJournal::begin(plainFile + QStringLiteral("/Unfinished Copies"), record, error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
