#include "platform/system/StateRoot.h"
#include "platform/system/HeldFolder.h"
#include "platform/system/HeldMove.h"
#include "platform/system/Trash.h"
#include "platform/system/Volume.h"

#include "tests/support/Program.h"
#include "tests/support/Sandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include <sys/stat.h>
#include <unistd.h>

namespace kx::system {
namespace {

using Place = StateRoot::Place;

// Every planted link leads to a victim inside the scratch folder; cleanup
// goes through QDir::removeRecursively, which never follows a link.
class StateRootTest : public kxtest::SandboxTest {
protected:
    void SetUp() override
    {
        SandboxTest::SetUp();
        StateRoot::setFaultReporter([this](const QString& line) { said.append(line); });
        // The sandbox makes ~/Library; each row starts from none.
        QDir(sandbox().home() + "/Library").removeRecursively();
        victim = sandbox().path("victim/deep/er");
        QDir().mkpath(victim);
        writeFile(victim + "/thesis.txt", "my thesis\n");
    }
    void TearDown() override
    {
        StateRoot::setFaultReporter({});
        SandboxTest::TearDown();
    }
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QStringList victimListing() const
    {
        return QDir(victim).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    static mode_t modeOf(const QString& path)
    {
        struct stat status {};
        return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
    }

    QString victim;
    QStringList said;
};

TEST_F(StateRootTest, MissingPlacesAreMadeClosedBeneathTheHome)
{
    for (const Place place : {Place::RunRecords, Place::TemporaryItems, Place::EntitlementsCache, Place::DataFolder,
                              Place::Aliases, Place::HandBack}) {
        const auto fd = StateRoot::open(place);
        ASSERT_TRUE(fd) << fd.error().line.toStdString();
        EXPECT_EQ(modeOf(StateRoot::pathOf(place)), 0700u) << StateRoot::pathOf(place).toStdString();
    }
    EXPECT_EQ(modeOf(sandbox().home() + "/Library"), 0700u);
    EXPECT_EQ(StateRoot::pathOf(Place::EntitlementsCache), sandbox().home() + "/Library/Caches/com.tarnwell.kestrix");
    EXPECT_EQ(StateRoot::pathOf(Place::Aliases),
              sandbox().home() + "/Library/Application Support/com.tarnwell.kestrix4RG2/Kestrix 4 Data/Aliases");
    QStringList kept;
    for (const StateRoot::Kept& place : StateRoot::placesKept())
        kept.append(place.folder);
    EXPECT_TRUE(kept.contains(StateRoot::pathOf(Place::ProgramSupport)));
    EXPECT_TRUE(kept.contains(StateRoot::pathOf(Place::EntitlementsCache)));
    EXPECT_TRUE(kept.contains(sandbox().home() + "/.Trash"));
    EXPECT_TRUE(said.isEmpty()) << said.join('\n').toStdString();
}

// Every row of the table, walked: a folder place is made 0700 and handed
// out held at its path; one open to others' writes is refused, closed or
// not (never closed again); one others may enter is refused when closed (or
// closed again where its row says so); a link at its name is refused and
// nothing is made through it; and the walk over the kept places keeps it,
// or lets it through, as its row says.
TEST_F(StateRootTest, EveryRowIsMadeRefusedAndKeptAsItSays)
{
    const auto fresh = [&] {
        // A link at a place's own name in the home goes as the link, never into it.
        for (const QString& inHome : {sandbox().home() + "/Library", sandbox().home() + "/.Trash"})
            if (!QFile::remove(inHome))
                QDir(inHome).removeRecursively();
        said.clear();
    };
    const auto keptByTable = [](const StatePlaceRow& row) {
        for (const StatePlaceRow* at = &row;; at = &statePlaceRow(at->parent)) {
            if (at->kept)
                return true;
            if (at->parent == at->place)
                return false;
        }
    };
    const auto refusedAs = [&](Place place, const QString& line) {
        said.clear();
        const auto held = StateRoot::open(place);
        EXPECT_FALSE(held);
        if (held)
            return;
        EXPECT_EQ(held.error().kind, StateRoot::Fault::Kind::Refused) << held.error().line.toStdString();
        ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
        EXPECT_TRUE(said.first().startsWith(line)) << said.first().toStdString() << " / " << line.toStdString();
    };
    for (const StatePlaceRow& row : kStatePlaces) {
        const QString path = StateRoot::pathOf(row.place);
        SCOPED_TRACE(path.toStdString());
        fresh();
        if (row.file) {
            // Kept by its name; never held as a folder, never made.
            const auto held = StateRoot::open(row.place);
            EXPECT_FALSE(held);
            EXPECT_FALSE(QFileInfo::exists(path));
        } else {
            {
                const auto held = StateRoot::open(row.place);
                ASSERT_TRUE(held) << held.error().line.toStdString();
                EXPECT_EQ(held->path(), path);
                EXPECT_EQ(modeOf(path), 0700u);
                struct stat status {};
                ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
                EXPECT_EQ(held->identity(), (HeldFolder::Identity{status.st_dev, status.st_ino}));
                EXPECT_TRUE(held->stillInPlace());
            }
            const QByteArray native = QFile::encodeName(path);
            for (const char* mode : {"0777", "0770", "0707"}) {
                ::chmod(native.constData(), mode_t(QByteArray(mode).toUInt(nullptr, 8)));
                refusedAs(row.place, '"' + path + "\" may be written by others (mode " + mode + ')');
            }
            ::chmod(native.constData(), 0755);
            if (row.closed && !row.closedAgain) {
                refusedAs(row.place, '"' + path + "\" is open to others (mode 0755)");
            } else {
                EXPECT_TRUE(StateRoot::open(row.place));
                EXPECT_EQ(modeOf(path), row.closed ? 0700u : 0755u);
            }
            ::chmod(native.constData(), 0700);

            fresh();
            if (row.parent != row.place) {
                ASSERT_TRUE(StateRoot::open(row.parent));
            }
            ASSERT_TRUE(QFile::link(victim, path));
            refusedAs(row.place, '"' + path + "\" is a link");
            EXPECT_EQ(victimListing(), QStringList{"thesis.txt"});
        }

        fresh();
        bool kept = false;
        for (const StateRoot::Kept& place : StateRoot::placesKept()) {
            const QString at = place.name.isEmpty() ? place.folder : place.folder + '/' + place.name;
            kept = kept || path == at || path.startsWith(at + '/');
        }
        EXPECT_EQ(kept, keptByTable(row));
        if (row.file || row.leftAlone) {
            EXPECT_FALSE(QFileInfo::exists(path)) << "kept by its name, not made";
        }
    }
    EXPECT_EQ(victimListing(), QStringList{"thesis.txt"});
}

// A folder on the way that is a link, open to others' writes or (for a
// closed place) to their reading is never used: nothing is made through it,
// and the refusal names it, once a run.
TEST_F(StateRootTest, AFolderOnTheWayThatFailsItsChecksIsRefusedByName)
{
    struct Case {
        const char* name;
        const char* folder;   // beneath the home
        const char* fault;    // "link", or an octal mode
        Place opened;
        const char* said;
    } cases[] = {
        {"a linked Library", "Library", "link", Place::RunRecords, "is a link"},
        {"a linked Caches", "Library/Caches", "link", Place::EntitlementsCache, "is a link"},
        {"a linked entitlements cache", "Library/Caches/com.tarnwell.kestrix", "link", Place::EntitlementsCache, "is a link"},
        {"a linked program folder", "Library/Application Support/com.tarnwell.kestrix4RG2", "link", Place::Aliases, "is a link"},
        {"a linked hand-back folder", "Library/Application Support/com.tarnwell.kestrix4RG2/HandBack", "link", Place::HandBack,
         "is a link"},
        {"a Library others may write", "Library", "0777", Place::RunRecords, "may be written by others (mode 0777)"},
        {"Caches others may write", "Library/Caches", "0777", Place::EntitlementsCache, "may be written by others (mode 0777)"},
        {"an entitlements cache others may write", "Library/Caches/com.tarnwell.kestrix", "0775", Place::EntitlementsCache,
         "may be written by others (mode 0775)"},
        {"run records others may enter", "Library/Caches/RunRecords", "0755", Place::RunRecords, "is open to others (mode 0755)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(sandbox().home() + "/Library").removeRecursively();
        QFile::remove(sandbox().home() + "/Library");
        said.clear();
        const QString folder = sandbox().home() + '/' + c.folder;
        QDir().mkpath(QFileInfo(folder).path());
        if (QByteArray(c.fault) == "link") {
            ASSERT_TRUE(QFile::link(victim, folder));
        } else {
            ASSERT_TRUE(QDir().mkpath(folder));
            ::chmod(QFile::encodeName(folder).constData(), mode_t(QByteArray(c.fault).toUInt(nullptr, 8)));
        }
        EXPECT_FALSE(StateRoot::open(c.opened));
        const QString line = '"' + folder + "\" " + c.said;
        ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
        EXPECT_TRUE(said.first().startsWith(line)) << said.first().toStdString();
        // Said once a run, however often the place is asked for.
        EXPECT_FALSE(StateRoot::open(c.opened));
        EXPECT_EQ(said.size(), 1);
        EXPECT_EQ(victimListing(), QStringList{"thesis.txt"});
        QFile::remove(folder);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
}

TEST_F(StateRootTest, AnotherUsersFolderOnTheWayIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a folder to another user";
    const QString caches = sandbox().home() + "/Library/Caches";
    ASSERT_TRUE(QDir().mkpath(caches));
    ::chmod(QFile::encodeName(sandbox().home() + "/Library").constData(), 0700);
    ASSERT_EQ(::chown(QFile::encodeName(caches).constData(), 65534, 65534), 0);
    EXPECT_FALSE(StateRoot::open(Place::EntitlementsCache));
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said.first().startsWith('"' + caches + "\" is not your own folder")) << said.first().toStdString();
    EXPECT_FALSE(QFileInfo::exists(caches + "/com.tarnwell.kestrix"));
}

// An archive unpacked into the home put the Trash and its record folder as
// links: the Trash is not used, and nothing is written through either link.
TEST_F(StateRootTest, ATrashThatIsALinkOrOpenToOthersIsNotUsed)
{
    const QString item = sandbox().home() + "/Out/Sample.app";
    ASSERT_TRUE(QDir().mkpath(item));
    const QString pack = sandbox().path("victim/deep/er/pack");
    ASSERT_TRUE(QDir().mkpath(pack + "/t/.kx-trashinfo"));
    ASSERT_TRUE(QFile::link(victim + "/thesis.txt", pack + "/t/.kx-trashinfo/Sample.app.json"));
    ASSERT_TRUE(QFile::link(pack + "/t", sandbox().home() + "/.Trash"));

    const Expected<QString> trashed = Trash::moveToTrash(item);
    ASSERT_FALSE(trashed);
    EXPECT_TRUE(trashed.error().contains(sandbox().home() + "/.Trash")) << trashed.error().toStdString();
    EXPECT_TRUE(QFileInfo(item).isDir());
    QFile thesis(victim + "/thesis.txt");
    ASSERT_TRUE(thesis.open(QIODevice::ReadOnly));
    EXPECT_EQ(thesis.readAll(), "my thesis\n");
    EXPECT_EQ(QDir(pack + "/t").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{".kx-trashinfo"});

    // A Trash of the user's own that others may write, or only enter, is
    // not used either.
    QFile::remove(sandbox().home() + "/.Trash");
    ASSERT_TRUE(QDir().mkpath(sandbox().home() + "/.Trash"));
    for (const mode_t mode : {0777, 0755}) {
        ::chmod(QFile::encodeName(sandbox().home() + "/.Trash").constData(), mode);
        EXPECT_FALSE(Trash::moveToTrash(item)) << std::oct << mode;
        EXPECT_TRUE(QFileInfo(item).isDir());
    }
}

// An item on another volume (a folder of the scratch folder standing as
// one) goes to that volume's shared ".Trashes" only when nobody else could
// swap the user's folder in it: a shared folder of another user's, one
// others may write that is not sticky, a link or no folder is refused, said
// once, and the item stays where it was.
TEST_F(StateRootTest, AVolumesSharedTrashesIsUsedOnlyWhenNobodyElseCouldSwapItsFolders)
{
    const QString volume = sandbox().path("Volume");
    Volume::setStandInMountPoint(volume);
    const auto noStandIn = qScopeGuard([] { Volume::setStandInMountPoint({}); });
    const QString shared = volume + "/.Trashes";
    const QString own = shared + '/' + QString::number(::geteuid());
    const QString item = volume + "/Out/Archive.zip";
    const auto clear = [&] {
        // The shared folder lets its owner in but not list it.
        ::chmod(QFile::encodeName(shared).constData(), 0700);
        if (!QFile::remove(shared))
            QDir(shared).removeRecursively();
    };
    const auto sharedFolder = [&](mode_t mode) {
        return QDir().mkpath(shared) && ::chmod(QFile::encodeName(shared).constData(), mode) == 0;
    };
    struct Row {
        const char* what;
        std::function<bool()> plant; // false: this user cannot make the case
        QString said;                // empty: the item is trashed
    };
    const QList<Row> rows = {
        {"none yet: made shared and sticky", [] { return true; }, {}},
        {"root's or the user's, sticky", [&] { return sharedFolder(01777); }, {}},
        {"another user's",
         [&] {
             return sharedFolder(01333) && ::geteuid() == 0 && ::chown(QFile::encodeName(shared).constData(), 65534, 65534) == 0;
         },
         "belongs to another user"},
        {"others may write it, not sticky", [&] { return sharedFolder(0777); },
         "may be written by others and is not sticky (mode 0777)"},
        {"others of its group may write it, not sticky", [&] { return sharedFolder(0730); },
         "may be written by others and is not sticky (mode 0730)"},
        {"a link", [&] { return QFile::link(victim, shared); }, "is a link or no folder"},
        {"a file", [&] { writeFile(shared, "not a folder"); return true; }, "is a link or no folder"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        clear();
        writeFile(item, "zip");
        StateRoot::setFaultReporter([this](const QString& line) { said.append(line); });
        said.clear();
        if (!row.plant()) {
            ASSERT_NE(::geteuid(), 0u);
            std::cout << "[ skipped ] " << row.what << ": only root can give a folder to another user\n";
            continue;
        }
        const Expected<QString> trashed = Trash::moveToTrash(item);
        if (row.said.isEmpty()) {
            ASSERT_TRUE(trashed) << trashed.error().toStdString();
            EXPECT_EQ(*trashed, own + "/Archive.zip");
            EXPECT_FALSE(QFileInfo::exists(item));
            EXPECT_EQ(Trash::record(*trashed)->originalPath, item);
            EXPECT_EQ(Trash::folderFor(QFileInfo(item).path()).value(), own);
            EXPECT_TRUE(modeOf(shared) & S_ISVTX) << std::oct << modeOf(shared);
            EXPECT_EQ(modeOf(own), 0700u);
            EXPECT_TRUE(said.isEmpty()) << said.join('\n').toStdString();
        } else {
            const QString line = '"' + shared + "\" " + row.said;
            ASSERT_FALSE(trashed);
            EXPECT_TRUE(trashed.error().contains(line)) << trashed.error().toStdString();
            EXPECT_TRUE(QFileInfo(item).isFile());
            EXPECT_FALSE(Trash::moveToTrash(item));
            ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
            EXPECT_TRUE(said.first().startsWith(line)) << said.first().toStdString();
            EXPECT_FALSE(QFileInfo::exists(own));
        }
        EXPECT_EQ(victimListing(), QStringList{"thesis.txt"});
    }
    clear();
}

// In a sound Trash, a link at the record's name is replaced as itself; a
// record folder that is a link (to a folder of the user's own, which would
// pass the owner check) or another user's is not written into: the item is
// trashed all the same, with no record.
TEST_F(StateRootTest, TheTrashRecordIsANewFileNeverWrittenThroughALink)
{
    const QString trash = sandbox().home() + "/.Trash";
    const QString records = trash + "/.kx-trashinfo";
    const QString item = sandbox().home() + "/Out/Sample.app";
    struct Row {
        const char* what;
        std::function<bool()> plant; // false: this user cannot make the case
        bool recorded;
    };
    const QList<Row> rows = {
        {"a link at the record's name",
         [&] { return QDir().mkpath(records) && QFile::link(victim + "/thesis.txt", records + "/Sample.app.json"); }, true},
        {"a link at the record folder",
         [&] {
             writeFile(victim + "/Sample.app.json", "{\"path\": \"/my/own\"}");
             return QFile::link(victim, records);
         },
         false},
        {"another user's record folder",
         [&] {
             return QDir().mkpath(records) && ::chmod(QFile::encodeName(records).constData(), 0777) == 0 && ::geteuid() == 0
                    && ::chown(QFile::encodeName(records).constData(), 65534, 65534) == 0;
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        QDir(trash).removeRecursively();
        QFile::remove(victim + "/Sample.app.json");
        ASSERT_TRUE(QDir().mkpath(trash));
        ::chmod(QFile::encodeName(trash).constData(), 0700);
        ASSERT_TRUE(QDir().mkpath(item));
        if (!row.plant()) {
            ASSERT_NE(::geteuid(), 0u);
            std::cout << "[ skipped ] " << row.what << ": only root can give a folder to another user\n";
            continue;
        }
        const QStringList planted = victimListing();

        const Expected<QString> trashed = Trash::moveToTrash(item);
        ASSERT_TRUE(trashed) << trashed.error().toStdString();
        EXPECT_EQ(*trashed, trash + "/Sample.app");
        EXPECT_TRUE(QFileInfo(*trashed).isDir());
        QFile thesis(victim + "/thesis.txt");
        ASSERT_TRUE(thesis.open(QIODevice::ReadOnly));
        EXPECT_EQ(thesis.readAll(), "my thesis\n");
        EXPECT_EQ(victimListing(), planted);
        const std::optional<TrashRecord> record = Trash::record(*trashed);
        if (row.recorded) {
            EXPECT_FALSE(QFileInfo(records + "/Sample.app.json").isSymLink());
            ASSERT_TRUE(record);
            EXPECT_EQ(record->originalPath, item);
        } else {
            EXPECT_FALSE(record) << record->originalPath.toStdString();
            if (!QFileInfo(records).isSymLink()) {
                EXPECT_FALSE(QFileInfo::exists(records + "/Sample.app.json"));
            }
        }
        if (planted.contains("Sample.app.json")) {
            QFile mine(victim + "/Sample.app.json");
            ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
            EXPECT_EQ(mine.readAll(), "{\"path\": \"/my/own\"}");
        }
    }
}

// A release replaced while the Trash cannot be used stays beside its
// successor under a kept name, and the move says where; an earlier one kept
// so stays too (only the person removes one); a renewed release folder
// keeps the earlier one beside it the same way.
TEST_F(StateRootTest, WhatTheTrashCannotTakeStaysBesideTheNewRelease)
{
    ASSERT_TRUE(QFile::link(victim, sandbox().home() + "/.Trash"));
    const QString out = sandbox().home() + "/Out";
    const QString staging = sandbox().home() + "/staging";
    writeFile(out + "/Sample.app/old.txt", "old");
    writeFile(staging + "/Sample.app/new.txt", "new");
    Expected<HeldFolder> from = HeldFolder::open(staging);
    Expected<HeldFolder> to = HeldFolder::open(out);
    ASSERT_TRUE(from && to);
    QString kept;
    QString trashError;
    ASSERT_TRUE(moveInto(*from, "Sample.app", *to, &kept, &trashError));
    EXPECT_EQ(kept, out + "/Sample (replaced).app");
    EXPECT_TRUE(trashError.endsWith("What the new release replaced stays beside it, at \"" + kept + "\".")) << trashError.toStdString();
    EXPECT_TRUE(QFileInfo::exists(out + "/Sample.app/new.txt"));
    EXPECT_TRUE(QFileInfo::exists(kept + "/old.txt"));
    EXPECT_EQ(victimListing(), QStringList{"thesis.txt"});

    // The next release keeps the one it replaced beside under the next
    // free name; the one kept before is not deleted.
    writeFile(staging + "/Sample.app/newer.txt", "newer");
    ASSERT_TRUE(moveInto(*from, "Sample.app", *to, &kept, &trashError));
    EXPECT_EQ(kept, out + "/Sample (replaced 2).app");
    EXPECT_TRUE(trashError.endsWith("What the new release replaced stays beside it, at \"" + kept + "\".")) << trashError.toStdString();
    EXPECT_TRUE(QFileInfo::exists(kept + "/new.txt"));
    EXPECT_TRUE(QFileInfo::exists(out + "/Sample (replaced).app/old.txt"));
    QStringList listed = QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"Sample (replaced 2).app", "Sample (replaced).app", "Sample.app"}));
    EXPECT_TRUE(QDir(staging).isEmpty());
    EXPECT_EQ(victimListing(), QStringList{"thesis.txt"});

    // The folder above renews its release folder "Out".
    Expected<HeldFolder> above = HeldFolder::open(sandbox().home());
    Expected<HeldFolder> release = HeldFolder::openSubFolder(*above, "Out");
    ASSERT_TRUE(above && release);
    QString stayed;
    QStringList keptBeside;
    ASSERT_TRUE(renewReleaseFolder(*above, *release, *from, stayed, &keptBeside));
    EXPECT_EQ(keptBeside, QStringList{sandbox().home() + "/Out (replaced)"});
    EXPECT_TRUE(QFileInfo::exists(sandbox().home() + "/Out (replaced)/Sample.app/newer.txt"));
    EXPECT_TRUE(QDir(out).isEmpty());
    EXPECT_EQ(victimListing(), QStringList{"thesis.txt"});
}

// Run by the test below under the shim that takes the exchange away, with a
// Trash that is a link: each release the next one replaces is kept beside
// under a name nothing has yet, "(replaced)" and then "(replaced 2)", so the
// one kept first is never written over; a single file as well as a bundle.
TEST_F(StateRootTest, DISABLED_WithoutAnExchangeEachReplacedReleaseKeepsANameOfItsOwn)
{
    ASSERT_TRUE(QFile::link(victim, sandbox().home() + "/.Trash"));
    const QString out = sandbox().home() + "/Out";
    const QString staging = sandbox().home() + "/staging";
    struct Case {
        const char* name;
        QString item;
        QString contentOf; // the file that holds a release's words: the item itself or one inside it
    };
    for (const Case& c : {Case{"a single file", "Sample.zip", ""}, Case{"a bundle", "Sample.app", "/words.txt"}}) {
        SCOPED_TRACE(c.name);
        QDir(out).removeRecursively();
        QDir(staging).removeRecursively();
        const QString base = QFileInfo(c.item).completeBaseName();
        const QString extension = "." + QFileInfo(c.item).suffix();
        writeFile(out + "/" + c.item + c.contentOf, "first");
        writeFile(staging + "/" + c.item + c.contentOf, "second");
        Expected<HeldFolder> from = HeldFolder::open(staging);
        Expected<HeldFolder> to = HeldFolder::open(out);
        ASSERT_TRUE(from && to);
        QString kept;
        QString trashError;
        ASSERT_TRUE(moveInto(*from, c.item, *to, &kept, &trashError));
        EXPECT_EQ(kept, out + "/" + base + " (replaced)" + extension) << trashError.toStdString();
        writeFile(staging + "/" + c.item + c.contentOf, "third");
        ASSERT_TRUE(moveInto(*from, c.item, *to, &kept, &trashError));
        EXPECT_EQ(kept, out + "/" + base + " (replaced 2)" + extension) << trashError.toStdString();
        QFile first(out + "/" + base + " (replaced)" + extension + c.contentOf);
        ASSERT_TRUE(first.open(QIODevice::ReadOnly));
        EXPECT_EQ(first.readAll(), "first") << "the release kept first is not written over";
        QFile second(kept + c.contentOf);
        ASSERT_TRUE(second.open(QIODevice::ReadOnly));
        EXPECT_EQ(second.readAll(), "second");
        EXPECT_EQ(victimListing(), QStringList{"thesis.txt"});
    }
}

TEST_F(StateRootTest, WithoutAnExchangeEachReplacedReleaseKeepsANameOfItsOwn)
{
    kxtest::RunOptions options;
    options.environment = {"LD_PRELOAD=" KXTEST_FAILING_RENAME, "KXTEST_NO_EXCHANGE=1"};
    const auto run = kxtest::runDisabledCase("StateRootTest.DISABLED_WithoutAnExchangeEachReplacedReleaseKeepsANameOfItsOwn", options);
    EXPECT_TRUE(run.ok()) << run;
    EXPECT_TRUE(run.outText().contains("[  PASSED  ] 1 test.")) << run;
}

// A release folder renewed in place (the new release waits inside it, as no
// other place on its volume was private) sends its other items to the Trash
// but passes over what an earlier run kept beside as "(replaced)": that one
// stays where the run said it stays.
TEST_F(StateRootTest, ARenewalInPlacePassesOverWhatAnEarlierRunKeptBeside)
{
    const QString out = sandbox().home() + "/Out";
    writeFile(out + "/Sample.app/old.txt", "old");
    writeFile(out + "/Sample (replaced).app/older.txt", "older");
    writeFile(out + "/staging/Sample.app/new.txt", "new");
    ASSERT_TRUE(QDir().mkpath(sandbox().home() + "/.Trash"));
    ::chmod(QFile::encodeName(sandbox().home() + "/.Trash").constData(), 0700);
    Expected<HeldFolder> above = HeldFolder::open(sandbox().home());
    Expected<HeldFolder> release = HeldFolder::openSubFolder(*above, "Out");
    ASSERT_TRUE(above && release);
    Expected<HeldFolder> waiting = HeldFolder::openSubFolder(*release, "staging");
    ASSERT_TRUE(waiting);
    QString stayed;
    QStringList keptBeside;
    ASSERT_TRUE(renewReleaseFolder(*above, *release, *waiting, stayed, &keptBeside)) << stayed.toStdString();
    EXPECT_EQ(keptBeside, QStringList{});
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"Sample (replaced).app", "staging"}));
    EXPECT_TRUE(QFileInfo::exists(out + "/Sample (replaced).app/older.txt"));
    EXPECT_TRUE(QFileInfo::exists(sandbox().home() + "/.Trash/Sample.app/old.txt"));
}

} // namespace
} // namespace kx::system
