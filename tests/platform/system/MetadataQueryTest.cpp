// The metadata query over the emulated Mac: the one predicate shape it reads,
// what the first gathering finds (and skips), stable handles, and the live
// updates on the clock: an added copy, a deleted one, a renamed one and a
// touched Info.plist; updates held while disabled.
#include "platform/system/MetadataQuery.h"

#include "platform/core/ManualClock.h"
#include "platform/core/RuntimeException.h"
#include "platform/system/StandardFolders.h"

#include "tests/support/Sandbox.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <utime.h>

namespace kx::system {
namespace {

// Compared with the parsed content type in the parsing test. The query texts in the later tests
// spell the same value out, so a change here has to be made there as well.
constexpr const char* kBundleType = "com.apple.application-bundle";

class MetadataQueryTest : public kxtest::SandboxTest {
protected:
    // Makes the smallest bundle these tests need: the folders and an Info.plist, with no
    // executable inside. The path comes back exactly as given, sandbox root included, so callers
    // can use it for later file operations.
    QString bundle(const QString& path)
    {
        QDir().mkpath(path + "/Contents/MacOS");
        QFile info(path + "/Contents/Info.plist");
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this method
        // must return a QString.
        EXPECT_TRUE(info.open(QIODevice::WriteOnly));
        info.write("<plist version=\"1.0\"><dict/></plist>\n");
        return path;
    }
    // Runs the first gathering to its end.
    void gatherFirst(MetadataQuery& query)
    {
        query.start();
        // The limit runs on real time, not on the manual clock, so a gathering that never ends
        // fails after ten seconds instead of hanging the test. The loop processes events because
        // the gathering needs them to go on.
        QDeadlineTimer deadline(10000);
        while (query.isGathering() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // A fatal failure leaves only this helper; the calling test carries on after it.
        ASSERT_FALSE(query.isGathering());
    }
    static QStringList paths(const QList<MetadataItem>& items)
    {
        QStringList list;
        for (const MetadataItem& item : items)
            list << item.path;
        return list;
    }
    // Keeps the query's own order, which no test relies on: callers sort the list before comparing
    // it.
    QStringList results(const MetadataQuery& query)
    {
        QList<MetadataItem> items;
        for (int i = 0; i < query.resultCount(); ++i)
            items << query.result(i);
        return paths(items);
    }
};

TEST_F(MetadataQueryTest, ReadsOnlyANameAndAContentTypeEquality)
{
    // A raw string, so the backslashes reach the parser as written: \"Hi\" is read as "Hi" in
    // quotes, and the doubled backslash as a single one.
    const auto predicate = MetadataQuery::parse(
        R"(kMDItemFSName == "Say \"Hi\" \\ Now.app" && kMDItemContentType == "com.apple.application-bundle")");
    EXPECT_EQ(predicate.name, R"(Say "Hi" \ Now.app)");
    EXPECT_EQ(predicate.contentType, kBundleType);
    // The name clause may stand alone; the content type clause is optional.
    EXPECT_EQ(MetadataQuery::parse(R"(kMDItemFSName == "")").name, QString());
    // Among the refused texts are an unquoted value, another attribute, an "or", an inequality,
    // text after the closing quote, a quote left open and an "and" with nothing behind it.
    for (const char* text : {"", "kMDItemFSName == Sample.app", R"(kMDItemDisplayName == "Sample")",
                             R"(kMDItemFSName == "a" || kMDItemFSName == "b")", R"(kMDItemFSName != "a")",
                             R"(kMDItemFSName == "a"cd)", R"(kMDItemFSName == "open)", R"(kMDItemFSName == "a" &&)"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(MetadataQuery::parse(QString::fromUtf8(text)), kx::UnsupportedFormatException);
    }
    MetadataQuery query;
    // Setting an unreadable text does not throw. The text is refused at start, which leaves the
    // query not started.
    query.setQueryText("kMDItemFSName = \"x\"");
    EXPECT_THROW(query.start(), kx::UnsupportedFormatException);
    EXPECT_FALSE(query.isStarted());
}

TEST_F(MetadataQueryTest, FirstGatheringFindsBundlesOnTheStartupVolumeOnly)
{
    const QString root = sandbox().root();
    const QString home = sandbox().home();
    bundle(root + "/Applications/Sample.app");
    bundle(home + "/Desktop/Old/Sample.app");
    bundle(root + "/Volumes/Backup/Sample.app");
    bundle(home + "/.Trash/Sample.app");
    bundle(root + "/Applications/Other.app");
    QDir().mkpath(root + "/Users/Shared/Files");
    QFile plain(root + "/Users/Shared/Files/Sample.app"); // a file, not a bundle
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // Were the link followed, the copy in Applications would turn up again under Desktop/Link and
    // make four results instead of three.
    QFile::link(root + "/Applications", home + "/Desktop/Link");    // not followed

    MetadataQuery query;
    QList<QStringList> batches;
    int completed = 0;
    query.changed = [&](const QList<MetadataItem>& added, const QList<MetadataItem>& changed, const QList<MetadataItem>& removed) {
        EXPECT_TRUE(changed.isEmpty());
        EXPECT_TRUE(removed.isEmpty());
        batches << paths(added);
    };
    query.completed = [&] { ++completed; };
    query.setQueryText(R"(kMDItemFSName == "Sample.app" && kMDItemContentType == "com.apple.application-bundle")");
    gatherFirst(query);
    EXPECT_EQ(completed, 1);
    QStringList found = results(query);
    found.sort();
    // Paths under the sandbox root are reported without it, while those in the home folder keep
    // their full form. The copy under Volumes counts; the one in the Trash does not.
    QStringList expected = {"/Applications/Sample.app", "/Volumes/Backup/Sample.app", home + "/Desktop/Old/Sample.app"};
    expected.sort();
    EXPECT_EQ(found, expected);
    // The whole first gathering arrives in a single call, not one call per item.
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches[0].size(), 3);
    for (int i = 0; i < query.resultCount(); ++i)
        EXPECT_EQ(folders::macPath(query.result(i).item.nativePath()), query.result(i).path);
    // Three results have the indexes 0 to 2, so 3 is the first one out of bounds.
    EXPECT_THROW(query.result(3), kx::OutOfBoundsException);
}

TEST_F(MetadataQueryTest, LiveUpdatesReportChangesByIdentityOnTheClock)
{
    // The query is never handed this clock, yet advancing it drives the updates. Declared first,
    // it is destroyed after the query.
    kx::ManualClock clock;
    const QString root = sandbox().root();
    const QString home = sandbox().home();
    const QString kept = bundle(root + "/Applications/Sample.app");
    const QString gone = bundle(home + "/Desktop/Old/Sample.app");
    const QString renamed = bundle(home + "/Desktop/A/Sample.app");
    MetadataQuery query;
    struct Batch {
        QStringList added, changed, removed;
    };
    QList<Batch> batches;
    query.changed = [&](const QList<MetadataItem>& a, const QList<MetadataItem>& c, const QList<MetadataItem>& r) {
        batches << Batch{paths(a), paths(c), paths(r)};
    };
    query.setQueryText(R"(kMDItemFSName == "Sample.app" && kMDItemContentType == "com.apple.application-bundle")");
    gatherFirst(query);
    // Drops the batch of the first gathering, so the counts below cover live updates alone.
    batches.clear();
    QHash<QString, std::int64_t> handles;
    for (int i = 0; i < query.resultCount(); ++i)
        handles.insert(query.result(i).path, query.result(i).handle);
    // Iterating a QHash yields its values, so two items sharing a handle would shrink the set
    // below 3.
    EXPECT_EQ(QSet<std::int64_t>(handles.begin(), handles.end()).size(), 3);

    clock.advanceMilliseconds(MetadataQuery::kUpdateIntervalMilliseconds);
    EXPECT_TRUE(batches.isEmpty()); // nothing changed

    const QString added = bundle(root + "/Users/Shared/New/Sample.app");
    ASSERT_TRUE(QDir(gone).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(home + "/Desktop/B"));
    // The bundle keeps its name and so still matches. It must be reported as one changed item, not
    // as one removed and one added.
    ASSERT_TRUE(QDir().rename(home + "/Desktop/A/Sample.app", home + "/Desktop/B/Sample.app"));
    // Sets access and modification time outright; a plain rewrite so soon after creation might
    // leave the time looking the same.
    struct utimbuf later {2000000000, 2000000000};
    ASSERT_EQ(::utime(QFile::encodeName(kept + "/Contents/Info.plist").constData(), &later), 0);

    // Held while disabled; the next tick after enabling reports it all.
    query.disableUpdates();
    clock.advanceMilliseconds(MetadataQuery::kUpdateIntervalMilliseconds);
    EXPECT_TRUE(batches.isEmpty());
    query.enableUpdates();
    clock.advanceMilliseconds(MetadataQuery::kUpdateIntervalMilliseconds);
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches[0].added, QStringList({"/Users/Shared/New/Sample.app"}));
    EXPECT_EQ(batches[0].removed, QStringList({gone}));
    QStringList changed = batches[0].changed;
    changed.sort();
    // This list is not sorted here, so it must be written in sorted order, with the path in
    // Applications first.
    EXPECT_EQ(changed, QStringList({"/Applications/Sample.app", home + "/Desktop/B/Sample.app"}));
    // The same items keep their handles.
    for (int i = 0; i < query.resultCount(); ++i) {
        const MetadataItem item = query.result(i);
        if (item.path == "/Applications/Sample.app") {
            EXPECT_EQ(item.handle, handles.value("/Applications/Sample.app"));
        }
        if (item.path.endsWith("/Desktop/B/Sample.app")) {
            // Looked up by the path the bundle had before the move, since the handles were stored
            // then.
            EXPECT_EQ(item.handle, handles.value(renamed));
        }
    }

    // Moved into the Trash counts as gone.
    batches.clear();
    // A rename does not create the target's parent folder.
    QDir().mkpath(home + "/.Trash");
    ASSERT_TRUE(QDir().rename(added, home + "/.Trash/Sample.app"));
    clock.advanceMilliseconds(MetadataQuery::kUpdateIntervalMilliseconds);
    ASSERT_EQ(batches.size(), 1);
    EXPECT_EQ(batches[0].removed, QStringList({"/Users/Shared/New/Sample.app"}));

    query.stop();
    batches.clear();
    bundle(root + "/Applications/Again/Sample.app");
    clock.advanceMilliseconds(MetadataQuery::kUpdateIntervalMilliseconds * 2);
    EXPECT_TRUE(batches.isEmpty());
}

TEST(MacPath, IsTheInverseOfSystemPathOutsideTheHomeFolder)
{
    kxtest::Sandbox sandbox;
    const QString root = sandbox.root();
    EXPECT_EQ(folders::macPath(root + "/Volumes/Backup/Sample.app"), "/Volumes/Backup/Sample.app");
    // The root itself becomes a single slash, not an empty path.
    EXPECT_EQ(folders::macPath(root), "/");
    // The root must end at a path separator to be stripped; a sibling whose name merely begins
    // with the same text stays as it is.
    EXPECT_EQ(folders::macPath(root + "x/y"), root + "x/y");
    EXPECT_EQ(folders::macPath(sandbox.home() + "/Desktop/Sample.app"), sandbox.home() + "/Desktop/Sample.app");
    EXPECT_EQ(folders::systemPath(folders::macPath(root + "/Applications/A.app")), root + "/Applications/A.app");
    EXPECT_EQ(folders::macPath("relative/path"), "relative/path");
}

} // namespace
} // namespace kx::system
