// What the next start tells about a Save As or a Move To that a kill cut
// short, for each moment it could stop at, and the one thing it changes: an
// original the move had set aside goes back in its place, and only when
// this user's own step that is over recorded it.
#include "shared/kit/PackageCopyJournal.h"

#include "platform/system/ExclusiveRename.h"
#include "platform/system/RecordSeal.h"

#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <iostream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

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
    QString journal() const { return PackageCopyJournal::defaultFolder(); }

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
        const QString file = PackageCopyJournal::begin(journal(), record, error);
        ASSERT_FALSE(file.isEmpty()) << error.toStdString();
        PackageCopyJournal::leave(file); // a kill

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

    // A record that cannot be written where it is kept safe stops the step
    // before it begins: in a folder others may enter, or anywhere else.
    const QByteArray records = QFile::encodeName(QFileInfo(journal()).path());
    ASSERT_EQ(::chmod(records.constData(), 0755), 0);
    EXPECT_TRUE(PackageCopyJournal::begin(journal(), record, error).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("open to others"))) << error.toStdString();
    ASSERT_EQ(::chmod(records.constData(), 0700), 0);
    error.clear();
    EXPECT_TRUE(PackageCopyJournal::begin(path(QStringLiteral("Unfinished Copies")), record, error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QDir(journal()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Every file and folder under `root`, hidden ones too, as paths relative to
// it: what the user has, to see that nothing moved.
QStringList everythingUnder(const QString& root, const QString& except)
{
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        if (!entry.startsWith(except))
            found << QDir(root).relativeFilePath(entry);
    }
    found.sort();
    return found;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Records the start finds but must not act on: written by no run of this
// user's (the old version's unsealed form, another user's key), naming what
// no Move To of a document makes, naming a set-aside that is no document
// package of the user's own, or held by a step still running. Each leaves
// every file where it was and the record as it is, named in one sentence
// (the live step's in none); beside them, a step of the user's own that a
// kill cut short is put back.
TEST_F(PackageCopyJournalTest, OnlyTheUsersOwnEndedMoveToPutsAnOriginalBack)
{
    const QString home = m_sandbox.home();
    const QString shared = path(QStringLiteral("Shared"));
    const QString thesisPackage = home + QStringLiteral("/Documents/Thesis.kx4");
    const QString to = path(QStringLiteral("Elsewhere/Thesis.kx4"));
    const QString book = home + QStringLiteral("/Projects/Book.kx4");
    const QString draft = home + QStringLiteral("/Documents/Draft.kx4");

    enum class Written { Sealed, Unsealed, Former, OtherKey, Renamed, OthersFile, LiveStep };
    struct Row {
        const char* what;
        Written written;
        QString from;
        QString setAside;          // besides it, the copy's name beside `to`
        std::function<void()> make; // what lies at the places
        bool asRoot = false;
        QString copying = {};      // the copy's name when not the one beside `to`
        bool recovers = false;
        QString to = {};           // the new place when not the one with the document's extension
    };
    const auto whole = [this](const QString& where) { return [this, where] { package(where, true); }; };
    const QString thesisAside = PackageCopyJournal::setAsideNameFor(thesisPackage);
    const QString notes = home + QStringLiteral("/Documents/notes.txt");
    const QList<Row> rows = {
        {"a step of the user's own that a kill cut short", Written::Sealed, thesisPackage, thesisAside, whole(thesisAside),
         false, {}, true},
        {"a step of the user's own to a name the user gave another extension", Written::Sealed, thesisPackage,
         thesisAside, whole(thesisAside), false, {}, true, path(QStringLiteral("Elsewhere/Thesis.draft"))},
        {"unsealed, as the old version wrote it", Written::Unsealed, thesisPackage, thesisAside, whole(thesisAside)},
        {"unsealed, in the old version's folder", Written::Former, thesisPackage, thesisAside, whole(thesisAside)},
        {"sealed under another home's key", Written::OtherKey, thesisPackage, thesisAside, whole(thesisAside)},
        {"sealed, but under another record's name", Written::Renamed, thesisPackage, thesisAside, whole(thesisAside)},
        {"the set-aside is another package, not the hidden name beside the original", Written::Sealed, thesisPackage,
         draft, whole(draft)},
        {"the copy is not the hidden name beside the new place", Written::Sealed, thesisPackage, thesisAside,
         whole(thesisAside), false, home + QStringLiteral("/Projects")},
        {"as reported: the user's thesis.txt taken to a shared folder", Written::Sealed,
         shared + QStringLiteral("/thesis.txt"), home + QStringLiteral("/Documents/thesis.txt"),
         [&] { writeFile(home + QStringLiteral("/Documents/thesis.txt"), "chapter one"); }},
        {"as reported: the user's ~/Projects taken to a shared folder", Written::Sealed,
         shared + QStringLiteral("/Projects"), home + QStringLiteral("/Projects"), whole(book)},
        {"the places are no document packages, though the names match", Written::Sealed, notes,
         PackageCopyJournal::setAsideNameFor(notes), whole(PackageCopyJournal::setAsideNameFor(notes))},
        {"the set-aside is a plain file", Written::Sealed, thesisPackage, thesisAside,
         [&] { writeFile(thesisAside, "chapter one"); }},
        {"the set-aside holds no settings", Written::Sealed, thesisPackage, thesisAside,
         [&] { package(thesisAside, false); }},
        {"the set-aside is a link to a package", Written::Sealed, thesisPackage, thesisAside,
         [&] {
             package(book, true);
             ASSERT_TRUE(QFile::link(book, thesisAside));
         }},
        {"the set-aside is another user's package", Written::Sealed, thesisPackage, thesisAside,
         [&] {
             package(thesisAside, true);
             for (const QString& item : {thesisAside, thesisAside + QStringLiteral("/mainData.plist")})
                 ASSERT_EQ(::lchown(QFile::encodeName(item).constData(), 65534, 65534), 0);
         },
         true},
        {"the record is another user's file", Written::OthersFile, thesisPackage, thesisAside, whole(thesisAside), true},
        {"a live step holds the record", Written::LiveStep, thesisPackage, thesisAside, whole(thesisAside)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.asRoot && ::geteuid() != 0)
            continue; // only root can give a file to another user
        for (const QString& folder : {home + QStringLiteral("/Documents"), home + QStringLiteral("/Projects"), shared,
                                      journal(), PackageCopyJournal::formerFolder()})
            QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(shared));
        ::chmod(QFile::encodeName(shared).constData(), 0777);
        ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Documents")));
        row.make();

        Record record;
        record.step = Step::MoveTo;
        record.from = row.from;
        record.to = row.to.isEmpty() ? to : row.to;
        record.copying = row.copying.isEmpty() ? PackageCopyJournal::copyingNameFor(record.to) : row.copying;
        record.setAside = row.setAside;
        QString error;
        QString file;
        const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".record");
        const QJsonObject unsealed{{"step", "Move To"}, {"from", record.from}, {"to", record.to},
                                   {"copying", record.copying}, {"setAside", record.setAside}};
        switch (row.written) {
        case Written::Sealed:
        case Written::Renamed:
        case Written::OthersFile:
        case Written::LiveStep:
            file = PackageCopyJournal::begin(journal(), record, error);
            ASSERT_FALSE(file.isEmpty()) << error.toStdString();
            if (row.written != Written::LiveStep)
                PackageCopyJournal::leave(file);
            if (row.written == Written::Renamed) {
                const QString renamed = journal() + u'/' + name;
                ASSERT_TRUE(QFile::rename(file, renamed));
                file = renamed;
            }
            if (row.written == Written::OthersFile) {
                ASSERT_EQ(::lchown(QFile::encodeName(file).constData(), 65534, 65534), 0);
            }
            break;
        case Written::Unsealed: {
            file = journal() + u'/' + name;
            const kx::Expected<int> made = kx::system::openRecordFolder(QFileInfo(journal()).fileName());
            ASSERT_TRUE(made.has_value()) << made.error().toStdString();
            ::close(*made);
            writeFile(file, QJsonDocument(unsealed).toJson());
            break;
        }
        case Written::Former:
            file = PackageCopyJournal::formerFolder() + u'/' + name.section(u'.', 0, 0) + QStringLiteral(".json");
            writeFile(file, QJsonDocument(unsealed).toJson());
            break;
        case Written::OtherKey: {
            QByteArray bytes;
            const QString ours = journal();
            {
                kxtest::Sandbox other;
                const QString theirs = PackageCopyJournal::begin(PackageCopyJournal::defaultFolder(), record, error);
                ASSERT_FALSE(theirs.isEmpty()) << error.toStdString();
                PackageCopyJournal::leave(theirs);
                bytes = readAll(theirs);
                file = ours + u'/' + QFileInfo(theirs).fileName();
            }
            const kx::Expected<int> made = kx::system::openRecordFolder(QFileInfo(journal()).fileName());
            ASSERT_TRUE(made.has_value()) << made.error().toStdString();
            ::close(*made);
            writeFile(file, bytes);
            ::chmod(QFile::encodeName(file).constData(), 0600);
            break;
        }
        }
        const QString records = home + QStringLiteral("/Library");
        const QStringList before = everythingUnder(home, records) + everythingUnder(shared, records);
        const QByteArray recordBytes = readAll(file);

        const QStringList told = PackageCopyJournal::sweep(journal()) + PackageCopyJournal::formerRecords();

        const QStringList after = everythingUnder(home, records) + everythingUnder(shared, records);
        if (row.recovers) {
            EXPECT_TRUE(QFileInfo::exists(row.from + QStringLiteral("/mainData.plist")));
            EXPECT_FALSE(QFileInfo::exists(row.setAside));
            EXPECT_EQ(told, QStringList{QStringLiteral("A Move To that did not finish had set \"%1\" aside; it is back "
                                                       "in its place.").arg(row.from)});
            EXPECT_FALSE(QFileInfo::exists(file)) << "a record acted on goes";
            continue;
        }
        EXPECT_EQ(after, before) << "nothing is moved";
        EXPECT_EQ(readAll(file), recordBytes) << "the record is left as it is";
        if (row.written == Written::LiveStep) {
            EXPECT_TRUE(told.isEmpty()) << told.join('\n').toStdString();
            PackageCopyJournal::end(file);
            continue;
        }
        EXPECT_EQ(told.size(), 1) << told.join('\n').toStdString();
        if (told.size() != 1)
            continue;
        EXPECT_TRUE(told.first().startsWith(QStringLiteral("The record \"%1\" ").arg(file))) << told.first().toStdString();
        EXPECT_TRUE(told.first().endsWith(QStringLiteral(": it is left as it is, and nothing it names is touched.")))
            << told.first().toStdString();
        EXPECT_EQ(PackageCopyJournal::sweep(journal()) + PackageCopyJournal::formerRecords(), told)
            << "named again at the next start, and still never acted on";
    }
}

// A sealed record of the user's own step is read only from the closed folder
// of the user's own where the program keeps it: the same record in a folder
// another user may write into, owns, or reaches through a link could have
// been put there by that user, so the start names the folder in one sentence
// and moves nothing.
TEST_F(PackageCopyJournalTest, RecordsInAFolderOthersCouldWriteAreNotLookedAt)
{
    const QString from = path(QStringLiteral("Here/Sample.kx4"));
    const QString to = path(QStringLiteral("There/Sample.kx4"));
    const QString setAside = PackageCopyJournal::setAsideNameFor(from);
    const QString records = QFileInfo(journal()).path();
    const QByteArray folder = QFile::encodeName(journal());
    struct Row {
        const char* what;
        std::function<void()> spoil;
        std::function<void()> mend;
        bool asRoot = false;
    };
    const QString moved = records + QStringLiteral("/elsewhere");
    const QList<Row> rows = {
        {"the records' folder is open to others", [&] { ASSERT_EQ(::chmod(folder.constData(), 0777), 0); },
         [&] { ASSERT_EQ(::chmod(folder.constData(), 0700), 0); }},
        {"the folder above it is open to others",
         [&] { ASSERT_EQ(::chmod(QFile::encodeName(records).constData(), 0755), 0); },
         [&] { ASSERT_EQ(::chmod(QFile::encodeName(records).constData(), 0700), 0); }},
        {"the records' folder is a link to one elsewhere",
         [&] {
             ASSERT_TRUE(QFile::rename(journal(), moved));
             ASSERT_TRUE(QFile::link(moved, journal()));
         },
         [&] {
             ASSERT_TRUE(QFile::remove(journal()));
             ASSERT_TRUE(QFile::rename(moved, journal()));
         }},
        {"the records' folder is another user's", [&] { ASSERT_EQ(::chown(folder.constData(), 65534, 65534), 0); },
         [&] { ASSERT_EQ(::chown(folder.constData(), 0, 0), 0); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.asRoot && ::geteuid() != 0)
            continue; // only root can give a folder to another user
        QDir(from).removeRecursively();
        package(setAside, true);
        Record record;
        record.step = Step::MoveTo;
        record.from = from;
        record.to = to;
        record.copying = PackageCopyJournal::copyingNameFor(to);
        record.setAside = setAside;
        QString error;
        const QString file = PackageCopyJournal::begin(journal(), record, error);
        ASSERT_FALSE(file.isEmpty()) << error.toStdString();
        PackageCopyJournal::leave(file);

        row.spoil();
        const QStringList told = PackageCopyJournal::sweep(journal());
        ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
        EXPECT_TRUE(told.first().startsWith(
            QStringLiteral("The records of unfinished copies in \"%1\" are not looked at: ").arg(journal())))
            << told.first().toStdString();
        EXPECT_FALSE(QFileInfo::exists(from)) << "nothing is moved";
        EXPECT_TRUE(QFileInfo::exists(setAside + QStringLiteral("/mainData.plist")));
        EXPECT_TRUE(QFileInfo::exists(file));

        // Once the folder is the user's own and closed again, the same record
        // is this user's step and is acted on.
        row.mend();
        EXPECT_EQ(PackageCopyJournal::sweep(journal()),
                  QStringList{QStringLiteral("A Move To that did not finish had set \"%1\" aside; it is back in its "
                                             "place.").arg(from)});
        EXPECT_TRUE(QFileInfo::exists(from + QStringLiteral("/mainData.plist")));
        EXPECT_FALSE(QFileInfo::exists(file));
    }
}

// The folder earlier versions kept their records in is listed only beneath
// the program's own support folder: a link planted at its name is refused and
// named, and what it leads to is neither listed nor changed.
TEST_F(PackageCopyJournalTest, AFormerRecordsFolderThatIsALinkIsNotListed)
{
    const QString victim = path(QStringLiteral("victim"));
    ASSERT_TRUE(QDir().mkpath(victim));
    QFile planted(victim + QStringLiteral("/Theirs.json"));
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.write("{}");
    planted.close();
    const QString former = PackageCopyJournal::formerFolder();
    QDir(former).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(former).path()));
    ASSERT_TRUE(QFile::link(victim, former));

    const QStringList told = PackageCopyJournal::formerRecords();
    ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
    EXPECT_TRUE(told.first().contains(QStringLiteral("\"%1\" is a link").arg(former))) << told.first().toStdString();
    EXPECT_FALSE(told.first().contains(QStringLiteral("Theirs.json")));
    EXPECT_EQ(QDir(victim).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"Theirs.json"});
    ASSERT_TRUE(QFile::remove(former));
}

// Stands in for a Move To to another volume that the end of its run cuts
// short: records the step, sets the original aside and waits to be killed.
TEST(PackageCopyJournalChild, DISABLED_SetsAnOriginalAsideUntilKilled)
{
    Record record;
    record.step = Step::MoveTo;
    record.from = qEnvironmentVariable("KXTEST_MOVE_FROM");
    record.to = qEnvironmentVariable("KXTEST_MOVE_TO");
    record.copying = PackageCopyJournal::copyingNameFor(record.to);
    record.setAside = PackageCopyJournal::setAsideNameFor(record.from);
    QString error;
    const QString file = PackageCopyJournal::begin(PackageCopyJournal::defaultFolder(), record, error);
    ASSERT_FALSE(file.isEmpty()) << error.toStdString();
    ASSERT_EQ(kx::system::renameWithoutReplacing(record.from, record.setAside), 0);
    std::cout << "recorded: " << file.toStdString() << std::endl;
    std::string line;
    std::getline(std::cin, line);
}

// A Move To of another run of the user's: while that run lives, its step is
// its own and the start passes over it; once a kill ends it part-way, the
// next start puts the set-aside original back and the record goes. As root
// and as an ordinary user.
TEST_F(PackageCopyJournalTest, AMoveToKilledPartWayIsPutBackOnlyOnceItsRunHasEnded)
{
    const QString from = path(QStringLiteral("Here/Sample.kx4"));
    const QString to = path(QStringLiteral("There/Sample.kx4"));
    const QString setAside = PackageCopyJournal::setAsideNameFor(from);
    package(from, true);
    kxtest::RunOptions options;
    options.environment = {QStringLiteral("KXTEST_MOVE_FROM=") + from, QStringLiteral("KXTEST_MOVE_TO=") + to};
    kxtest::RunningProgram child(QCoreApplication::applicationFilePath(),
                                 {QStringLiteral("--gtest_also_run_disabled_tests"),
                                  QStringLiteral("--gtest_filter=PackageCopyJournalChild.DISABLED_SetsAnOriginalAsideUntilKilled")},
                                 options);
    ASSERT_TRUE(child.started());
    QString file;
    while (const auto line = child.readLine(30000)) {
        if (line->startsWith("recorded: ")) {
            file = QString::fromUtf8(line->mid(10));
            break;
        }
    }
    ASSERT_FALSE(file.isEmpty()) << "the child never said where its record is";
    ASSERT_TRUE(QFileInfo::exists(setAside + QStringLiteral("/mainData.plist")));

    EXPECT_TRUE(PackageCopyJournal::sweep(journal()).isEmpty()) << "a live run's step is its own";
    EXPECT_FALSE(QFileInfo::exists(from));
    EXPECT_TRUE(QFileInfo::exists(file));

    ASSERT_EQ(::kill(pid_t(child.processId()), SIGKILL), 0);
    EXPECT_TRUE(child.finish(30000).crashed);
    EXPECT_EQ(PackageCopyJournal::sweep(journal()),
              QStringList{QStringLiteral("A Move To that did not finish had set \"%1\" aside; it is back in its place.")
                              .arg(from)});
    EXPECT_TRUE(QFileInfo::exists(from + QStringLiteral("/mainData.plist")));
    EXPECT_FALSE(QFileInfo::exists(setAside));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(PackageCopyJournal::sweep(journal()).isEmpty()) << "told once";
    kxtest::ranAgainAsNobody();
}

} // namespace
