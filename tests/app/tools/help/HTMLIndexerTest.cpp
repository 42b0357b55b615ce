// The site indexer on a small help book: which files are pages, the keyword
// table, the written index searched for every keyword, and the thread mode's
// events, driven by a hook that holds the worker inside its page pass.

#include "app/tools/help/HTMLIndexer.h"
#include "app/tools/help/TWLexiconReader.h"

#include "platform/core/ManualClock.h"

#include "tests/support/Sandbox.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <cerrno>
#include <map>

namespace {

// Recreates the tree under `to`, hidden entries and empty folders included. The part after `from`
// is cut off by length, so `from` must come without a trailing slash: with "/a/b", the source
// "/a/b/sub/x.html" leaves "/sub/x.html" to append to `to`.
void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + source.mid(from.size());
        // QFile::copy makes no parent folders, so each folder met on the walk is created in the
        // target.
        if (QFileInfo(source).isDir())
            QDir().mkpath(target);
        else
            QFile::copy(source, target);
    }
}

// Keeps the order of the list, so a comparison with the result also checks the walk order.
QStringList relativePaths(const HTMLIndexer::PageList& pages)
{
    QStringList paths;
    for (const auto& page : pages)
        paths.append(page->relativePath);
    return paths;
}

// Runs the event loop until `done` or a generous real deadline (a safety net
// for a broken build, not a wait the test relies on).
template <typename Done>
bool spinUntil(Done done)
{
    // This deadline runs on real time, so it still expires in tests that hold a ManualClock, which
    // moves only when told to.
    QDeadlineTimer deadline(20000);
    // Each turn handles pending events for at most 10 ms and then asks `done` again. Work handed
    // from the worker thread to the test's thread gets its chance to run here.
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more after the loop, so a condition met in the last turn before the deadline
    // still counts as success.
    return done();
}

class HTMLIndexerTest : public kxtest::SandboxTest {
protected:
    void TearDown() override
    {
        // The hook is set through a static call and outlives the test body, while some hooks
        // capture that body's semaphores by reference. Clearing it here, also after a failed
        // ASSERT, keeps it from running in a later test with references to locals that are gone.
        kx::FileItem::setFaultHook({});
        SandboxTest::TearDown();
    }

    // The fixture book under a root whose path holds non-ASCII letters.
    QString book()
    {
        // Each call copies the fixture into the sandbox, so a test can add links or block files
        // there without touching the fixture itself.
        const QString root = sandbox().path(QString::fromUtf8("Hilfe Büch/en.lproj"));
        copyTree(QStringLiteral(KX_HELP_BOOK_FIXTURE), root);
        return root;
    }
};

// Keyword → pages that list it, in walk order (names in name order, breadth first).
const std::map<QString, QStringList> kBookKeywords = {
    {QStringLiteral("Signing"), {QStringLiteral("Signing.HTML"), QStringLiteral("index.html")}},
    {QStringLiteral("sign"), {QStringLiteral("Signing.HTML"), QStringLiteral("index.html")}},
    {QStringLiteral("code signature"), {QStringLiteral("Signing.HTML")}},
    {QStringLiteral("hardened runtime"), {QStringLiteral("Signing.HTML")}},
    {QStringLiteral("getting started"), {QStringLiteral("index.html")}},
    {QStringLiteral("folder page"), {QStringLiteral("folder.html/inside.html")}},
    {QStringLiteral("notarization"), {QStringLiteral("sub/notarize.htm")}},
    {QStringLiteral("stapling"), {QStringLiteral("sub/notarize.htm"), QStringLiteral("sub/deeper/untitled.html")}},
    {QStringLiteral("ticket"), {QStringLiteral("sub/notarize.htm")}},
};

// Each word of a keyword with a blank → the pages filed under that keyword,
// once per page; none of these words is a keyword of its own.
const std::map<QString, QStringList> kBookWords = {
    {QStringLiteral("code"), {QStringLiteral("Signing.HTML")}},
    {QStringLiteral("signature"), {QStringLiteral("Signing.HTML")}},
    {QStringLiteral("hardened"), {QStringLiteral("Signing.HTML")}},
    {QStringLiteral("runtime"), {QStringLiteral("Signing.HTML")}},
    {QStringLiteral("getting"), {QStringLiteral("index.html")}},
    {QStringLiteral("started"), {QStringLiteral("index.html")}},
    {QStringLiteral("folder"), {QStringLiteral("folder.html/inside.html")}},
    {QStringLiteral("page"), {QStringLiteral("folder.html/inside.html")}},
};

TEST_F(HTMLIndexerTest, IndexesTheBookAndFindsEveryKeyword)
{
    HTMLIndexer indexer;
    // Counts every signal of the run. processSite works in the calling thread and has to stay
    // silent: no signal and no progress timer, unlike Start.
    int events = 0;
    for (auto signal : {&HTMLIndexer::scanStart, &HTMLIndexer::countCompleted, &HTMLIndexer::progressUpdate,
                        &HTMLIndexer::scanComplete})
        QObject::connect(&indexer, signal, [&] { ++events; });
    indexer.siteLocalFolder = kx::FileItem(book());
    indexer.processSite();
    EXPECT_EQ(events, 0);
    EXPECT_FALSE(indexer.hasProgressTimer());

    // The order is part of the contract. Upper case sorts before lower case, so Signing.HTML
    // precedes index.html, and sub/deeper comes last because the walk is breadth first. Extensions
    // match in any case and .htm counts too. The folder named folder.html is walked, not taken for
    // a page, and a page without keywords is still listed.
    EXPECT_EQ(relativePaths(indexer.HTMLFiles),
              QStringList({QStringLiteral("Signing.HTML"), QStringLiteral("index.html"),
                           QStringLiteral("folder.html/inside.html"), QStringLiteral("sub/nokeywords.html"),
                           QStringLiteral("sub/notarize.htm"), QStringLiteral("sub/deeper/untitled.html")}));
    // After a run the position equals the number of pages, here 6 of 6.
    EXPECT_EQ(indexer.localFilePosition.load(), 6);
    EXPECT_EQ(indexer.siteKeywords.size(), qsizetype(kBookKeywords.size()));
    // "Signing" and "signing" are one keyword; the page that lists "sign" and
    // "Signing" is one object in both lists.
    ASSERT_NE(indexer.siteKeywords.find(QStringLiteral("SIGNING")), nullptr);
    // Both lists start with Signing.HTML, and the comparison is of the page objects themselves,
    // not of their paths.
    EXPECT_EQ(indexer.siteKeywords.find(QStringLiteral("signing"))->first(),
              indexer.siteKeywords.find(QStringLiteral("sign"))->first());

    const QString indexPath = indexer.siteLocalFolder.nativePath() + QStringLiteral("/TWHelpViewer.tlex");
    QString error;
    ASSERT_TRUE(indexer.writeIndexAsTWLexicon(kx::FileItem(indexPath), error)) << error.toStdString();

    std::unique_ptr<TWLexiconReader> reader = TWLexiconReader::createReaderWithFile(kx::FileItem(indexPath), error);
    ASSERT_TRUE(reader) << error.toStdString();
    // The nine keywords plus the eight single words of the phrases make 17 entries. The words are
    // added only when the index is written: siteKeywords held nine above.
    EXPECT_EQ(reader->entryCount, quint32(kBookKeywords.size() + kBookWords.size()));
    // The members of a record as keys() lists them, order included. A record reached through one
    // word of a phrase has the kPartListing member in addition, which tells it apart from a record
    // filed under the whole keyword.
    const QStringList wholeMembers{QStringLiteral("desc"), QStringLiteral("rPth"), QStringLiteral("titl")};
    const QStringList partMembers = wholeMembers + QStringList{QString::fromLatin1(HTMLIndexer::kPartListing)};
    for (const auto* table : {&kBookKeywords, &kBookWords}) {
        for (const auto& [keyword, pages] : *table) {
            SCOPED_TRACE(keyword.toStdString());
            // Asked in upper case to show that the lookup ignores case: "SIGN" has to find what
            // was filed as "sign".
            const QString value = reader->value(keyword.toUpper());
            ASSERT_FALSE(value.isEmpty()) << reader->lastErrorMessage.toStdString();
            const kx::JSONItem records = kx::JSONItem::parse(value);
            ASSERT_TRUE(records.isArray());
            QStringList found;
            for (int i = 0; i < records.count(); ++i) {
                const kx::JSONItem record = records.childAt(i);
                EXPECT_EQ(record.keys(), table == &kBookWords ? partMembers : wholeMembers);
                found.append(record.value(QStringLiteral("rPth")).toString());
            }
            // Compares order as well as content, so the written index must keep the walk order and
            // hold a page once per entry: "stapling" gives sub/notarize.htm, then
            // sub/deeper/untitled.html.
            EXPECT_EQ(found, pages);
        }
    }

    // The first record under "signing" is Signing.HTML, the first page in the walk that lists it;
    // its title and description must have reached the index.
    const kx::JSONItem signing = kx::JSONItem::parse(reader->value(QStringLiteral("signing"))).childAt(0);
    EXPECT_EQ(signing.value(QStringLiteral("titl")).toString(), QStringLiteral("Signing"));
    EXPECT_EQ(signing.value(QStringLiteral("desc")).toString(), QStringLiteral("Signing nested code from the inside out."));
    // A lookup that finds nothing gives an empty string.
    for (const char* absent : {"backup", "xhtml", "not a keyword", "notes"}) {
        EXPECT_EQ(reader->value(QString::fromUtf8(absent)), QString()) << absent;
    }
}

TEST_F(HTMLIndexerTest, UnreadablePagesAndLinkedFoldersAreCountedButNotFiled)
{
    const QString root = book();
    // A link back to the root would make the walk endless if it were followed.
    ASSERT_TRUE(QFile::link(root, root + QStringLiteral("/sub/loop")));
    const QString locked = root + QStringLiteral("/sub/notarize.htm");
    // The hook's result is an errno value: EACCES makes the read of this one page fail, and 0 lets
    // every other operation go ahead.
    kx::FileItem::setFaultHook([locked](const QString& operation, const QString& path) {
        return operation == QStringLiteral("read") && path == locked ? EACCES : 0;
    });

    HTMLIndexer indexer;
    indexer.siteLocalFolder = kx::FileItem(root);
    indexer.processSite();
    // Still the six pages of the plain book: the link adds none, and the page that cannot be read
    // stays in the list and in the position count, because pages are collected before they are
    // read.
    EXPECT_EQ(indexer.HTMLFiles.size(), 6);
    EXPECT_EQ(indexer.localFilePosition.load(), 6);
    EXPECT_EQ(indexer.HTMLFiles.at(4)->relativePath, QStringLiteral("sub/notarize.htm"));
    // Only the locked page lists "ticket", so the keyword is absent altogether and find gives
    // null. "stapling" is also listed by untitled.html and survives with that page alone.
    EXPECT_EQ(indexer.siteKeywords.find(QStringLiteral("ticket")), nullptr);
    ASSERT_NE(indexer.siteKeywords.find(QStringLiteral("stapling")), nullptr);
    EXPECT_EQ(relativePaths(*indexer.siteKeywords.find(QStringLiteral("stapling"))),
              QStringList({QStringLiteral("sub/deeper/untitled.html")}));
}

TEST_F(HTMLIndexerTest, BookWithoutKeywordsGivesAnEmptyIndex)
{
    const QString root = sandbox().path(QStringLiteral("plain"));
    QDir().mkpath(root);
    QFile page(root + QStringLiteral("/page.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    // The keywords value is nothing but blanks, which must not be filed as a keyword.
    page.write("<head><title>Plain</title><meta name=keywords content=\"   \"></head>");
    page.close();

    // A folder that does not exist behaves like one without keywords. Both rounds write to the
    // same empty.tlex, so the second write has to cope with an existing file.
    for (const QString& folder : {root, sandbox().path(QStringLiteral("missing"))}) {
        HTMLIndexer indexer;
        indexer.siteLocalFolder = kx::FileItem(folder);
        indexer.processSite();
        EXPECT_EQ(indexer.siteKeywords.size(), 0);
        const QString indexPath = sandbox().path(QStringLiteral("empty.tlex"));
        QString error;
        ASSERT_TRUE(indexer.writeIndexAsTWLexicon(kx::FileItem(indexPath), error)) << error.toStdString();
        std::unique_ptr<TWLexiconReader> reader = TWLexiconReader::createReaderWithFile(kx::FileItem(indexPath), error);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->entryCount, 0u);
        // "Plain" is the page's title; titles are not searchable unless they are also keywords.
        EXPECT_EQ(reader->value(QStringLiteral("Plain")), QString());
        EXPECT_EQ(reader->lastErrorMessage, QStringLiteral("\"Plain\" was not found; no matching index 0"));
    }
}

TEST_F(HTMLIndexerTest, LongKeywordFailsTheWrite)
{
    const QString root = sandbox().path(QStringLiteral("long"));
    QDir().mkpath(root);
    QFile page(root + QStringLiteral("/page.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    // One keyword of 256 letters. processSite accepts it; the limit shows only when the index is
    // written, as a false result with an error text.
    page.write("<head><meta name=keywords content=\"" + QByteArray(256, 'k') + "\"></head>");
    page.close();

    HTMLIndexer indexer;
    indexer.siteLocalFolder = kx::FileItem(root);
    indexer.processSite();
    QString error;
    EXPECT_FALSE(indexer.writeIndexAsTWLexicon(kx::FileItem(root + QStringLiteral("/TWHelpViewer.tlex")), error));
    EXPECT_EQ(error, QStringLiteral("Generating the data failed."));
}

TEST_F(HTMLIndexerTest, ThreadModeReportsInOrderWithProgressTicks)
{
    // Declared before the indexer, as are the semaphores, so that they are destroyed after it: its
    // timer and its worker use them.
    kx::ManualClock clock;
    const QString root = book();
    // Holds the worker at its first page until the test lets it go on.
    QSemaphore entered;
    QSemaphore release;
    const QString first = root + QStringLiteral("/Signing.HTML");
    // Runs in the worker thread. Signing.HTML is the first page in walk order, so the worker stops
    // before any page is done, with the count already complete.
    kx::FileItem::setFaultHook([&](const QString& operation, const QString& path) {
        if (operation == QStringLiteral("read") && path == first) {
            entered.release();
            release.acquire();
        }
        return 0;
    });

    auto indexer = std::make_unique<HTMLIndexer>();
    QStringList events;
    // These lambdas have no receiver object, so Qt calls them directly in the thread that emits
    // the signal.
    QObject::connect(indexer.get(), &HTMLIndexer::scanStart, [&] { events.append(QStringLiteral("start")); });
    QObject::connect(indexer.get(), &HTMLIndexer::countCompleted, [&] {
        events.append(QStringLiteral("count %1").arg(indexer->HTMLFiles.size()));
    });
    QObject::connect(indexer.get(), &HTMLIndexer::progressUpdate, [&] {
        events.append(QStringLiteral("progress %1").arg(qint64(indexer->localFilePosition)));
    });
    QObject::connect(indexer.get(), &HTMLIndexer::scanComplete, [&] { events.append(QStringLiteral("complete")); });

    indexer->siteLocalFolder = kx::FileItem(root);
    ASSERT_TRUE(indexer->Start());
    // scanStart is emitted before Start returns; the other events need the event loop to turn.
    EXPECT_EQ(events, QStringList({QStringLiteral("start")}));
    ASSERT_TRUE(spinUntil([&] { return indexer->hasProgressTimer(); }));
    // Waits until the worker is really inside the hook, so the position is sure to be 0 for the
    // ticks that follow.
    entered.acquire();

    // Time passes only through this call, so the number of progress events by now is exact: two,
    // both at 0 because the worker is held.
    clock.advanceMilliseconds(250);
    EXPECT_EQ(events, QStringList({QStringLiteral("start"), QStringLiteral("count 6"), QStringLiteral("progress 0"),
                                   QStringLiteral("progress 0")}));

    release.release();
    ASSERT_TRUE(spinUntil([&] { return events.last() == QStringLiteral("complete"); }));
    // Skips the four events checked above. The clock has not moved since, so "progress 6" is no
    // timer tick but the closing report that precedes completion.
    EXPECT_EQ(events.mid(4), QStringList({QStringLiteral("progress 6"), QStringLiteral("complete")}));
    EXPECT_FALSE(indexer->hasProgressTimer());
    EXPECT_EQ(clock.pendingAlarms(), 0);
    EXPECT_EQ(indexer->siteKeywords.size(), qsizetype(kBookKeywords.size()));

    // A second run, once the first thread has ended, starts from nothing and
    // ends the same way.
    kx::FileItem::setFaultHook({});
    // scanComplete can arrive while the thread is still winding down, so the second Start waits
    // for its end. The hook is cleared first, or the new run would block in it again.
    ASSERT_TRUE(spinUntil([&] { return !indexer->isRunning(); }));
    events.clear();
    ASSERT_TRUE(indexer->Start());
    ASSERT_TRUE(spinUntil([&] { return !events.isEmpty() && events.last() == QStringLiteral("complete"); }));
    EXPECT_EQ(events.first(), QStringLiteral("start"));
    // Six again, not twelve: the page list of the first run was dropped.
    EXPECT_EQ(events.at(1), QStringLiteral("count 6"));
    EXPECT_EQ(indexer->siteKeywords.size(), qsizetype(kBookKeywords.size()));
}

TEST_F(HTMLIndexerTest, ThreadModeOnAnEmptyFolder)
{
    kx::ManualClock clock;
    const QString root = sandbox().path(QStringLiteral("empty"));
    QDir().mkpath(root);
    HTMLIndexer indexer;
    QStringList events;
    QObject::connect(&indexer, &HTMLIndexer::scanStart, [&] { events.append(QStringLiteral("start")); });
    QObject::connect(&indexer, &HTMLIndexer::countCompleted, [&] { events.append(QStringLiteral("count")); });
    QObject::connect(&indexer, &HTMLIndexer::progressUpdate, [&] { events.append(QStringLiteral("progress")); });
    QObject::connect(&indexer, &HTMLIndexer::scanComplete, [&] { events.append(QStringLiteral("complete")); });
    indexer.siteLocalFolder = kx::FileItem(root);
    ASSERT_TRUE(indexer.Start());
    ASSERT_TRUE(spinUntil([&] { return !events.isEmpty() && events.last() == QStringLiteral("complete"); }));
    // The clock is never advanced, so the single progress event is the closing report, sent even
    // when there are no pages.
    EXPECT_EQ(events, QStringList({QStringLiteral("start"), QStringLiteral("count"), QStringLiteral("progress"),
                                   QStringLiteral("complete")}));
    EXPECT_EQ(indexer.localFilePosition.load(), 0);
    EXPECT_EQ(clock.pendingAlarms(), 0);
}

TEST_F(HTMLIndexerTest, DestroyingTheIndexerStopsItsTimerAndItsWalk)
{
    kx::ManualClock clock;
    const QString root = book();
    QSemaphore entered;
    QSemaphore release;
    const QString first = root + QStringLiteral("/Signing.HTML");
    kx::FileItem::setFaultHook([&](const QString& operation, const QString& path) {
        if (operation == QStringLiteral("read") && path == first) {
            entered.release();
            release.acquire();
        }
        return 0;
    });
    auto indexer = std::make_unique<HTMLIndexer>();
    indexer->siteLocalFolder = kx::FileItem(root);
    ASSERT_TRUE(indexer->Start());
    ASSERT_TRUE(spinUntil([&] { return indexer->hasProgressTimer(); }));
    entered.acquire();
    // The one alarm is the progress timer, pending while the worker is held.
    EXPECT_EQ(clock.pendingAlarms(), 1);
    // The worker must be let go before the indexer is destroyed, since a thread blocked in the
    // hook could not end. No events are processed after this, so the destructor itself has to
    // remove the alarm.
    release.release();
    indexer.reset();
    EXPECT_EQ(clock.pendingAlarms(), 0);
}

} // namespace
