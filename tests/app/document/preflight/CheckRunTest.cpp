// The checking thread without a window: the records its posting operations
// make, the run's walk over the rows (order, unknown identifiers, no rows),
// the packing row's notes and the disk-image check before the installer
// check, the App Store and notarization flags per channel, a check that
// fails, a stop while the run waits, and the copy of the document that the
// run reads while the window edits its own.
#include "tests/app/pages/PageStackFixture.h"

#include "app/document/preflight/checkingRow.h"
#include "app/document/preflight/kx4CheckingThread.h"

#include "shared/document/kestrixDocument.h"
#include "shared/document/kxdPacking.h"

#include "platform/core/EventBoundary.h"
#include "platform/core/ManualClock.h"
#include "platform/core/RuntimeException.h"
#include "platform/core/SystemLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <functional>
#include <mutex>

namespace kxtest {
namespace {

// A record as text: its keys in order with their values, the time left out
// ("time" is checked apart).
QString describe(const kx::Dictionary& record)
{
    // Key order is part of the text, so a comparison also pins the order in which a record was
    // filled. A nil value leaves the bare key, as in "finished", while a start value of 1 gives
    // "start=1".
    QStringList parts;
    for (const kx::Variant& key : record.keys()) {
        const QString name = key.toString();
        if (name == "time")
            continue;
        const kx::Variant value = record.value(key);
        // A select record carries the row object itself, so its identifier is printed instead. An
        // empty identifier gives "select " with the trailing space, and a value that is no
        // checkingRow gives "select ?".
        if (name == "select")
            parts << "select " + (value.toObject<checkingRow>() ? value.toObject<checkingRow>()->identifier : "?");
        else if (value.isNil())
            parts << name;
        else
            parts << name + "=" + value.toString();
    }
    return parts.join(" ");
}

// A thread whose checks record their calls (on the checking thread) and do
// what the test asks of them.
class RecordingThread : public kx4CheckingThread {
public:
    // Called on the checking thread when a run makes the check, so set it before start(). Whatever
    // it captures must outlive the run, and the test should read plain captured values only after
    // wait() has returned.
    std::function<void(RecordingThread&, const QString& check)> onCheck;

    QStringList calls() const
    {
        // The list grows on the checking thread while a test may ask for it, so the copy is made
        // under the lock.
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    using kx4CheckingThread::suspendUntilResumed;

protected:
    // These overrides replace the real checks, so a run here shows only its dispatching. A check's
    // own records come solely from what onCheck posts, and a flag such as codesignPKGSeemsOkay
    // keeps the value the run gave it.
    void checkTools() override { called("Tools"); }
    void checkDestDisk() override { called("DestDisk"); }
    void checkDestFolder() override { called("DestFolder"); }
    void checkBundleStructure() override { called("BundleStructure"); }
    void checkInfoPlist() override { called("InfoPlist"); }
    void checkCodesigning() override { called("Codesigning"); }
    void checkProvisionProfile() override { called("ProvisionProfile"); }
    void checkEntitlements() override { called("Entitlements"); }
    void checkIcon() override { called("Icon"); }
    void checkExecutables() override { called("Executables"); }
    void checkSymlinks() override { called("Symlinks"); }
    void checkPackingDMG() override { called("PackingDMG"); }
    void checkPackingPKG() override { called("PackingPKG"); }
    void checkSubmission() override { called("Submission"); }

private:
    void called(const QString& check)
    {
        {
            // The call is noted before onCheck, so a check that throws or never resumes still
            // appears in calls(). The inner block releases the lock first: onCheck may suspend the
            // thread for long, and calls() would block the test meanwhile.
            std::lock_guard lock(m_mutex);
            m_calls << check;
        }
        if (onCheck)
            onCheck(*this, check);
    }
    // Mutable because calls() is const and still has to lock it.
    mutable std::mutex m_mutex;
    QStringList m_calls;
};

// The kit and the clock of the GUI tests; no window takes part.
class CheckRunTest : public PageStackTest {
protected:
    void SetUp() override
    {
        PageStackTest::SetUp();
        kx::SystemLog::setSink([this](const QString& line) { systemLog << line; });
    }
    void TearDown() override
    {
        // The sink captures this fixture, so it is taken away before the fixture is destroyed.
        kx::SystemLog::setSink({});
        // A test may have installed a boundary that captures its own locals by reference. Those
        // are gone by now, so the application's usual boundary is put back, whether or not it was
        // changed.
        kx::setEventBoundary([](const std::function<void()>& call) { kx::ui::Application::atBoundary(call); });
        // The fixture owns the rows and the threads only list them. The tests' local threads are
        // already released at this point, so none is left walking the list. Describing a select
        // record after this would read a deleted row.
        for (checkingRow* row : rows)
            delete row;
        PageStackTest::TearDown();
    }

    // A thread over rows with these identifiers, for a document of the channel.
    std::shared_ptr<RecordingThread> makeThread(const QStringList& identifiers, quint64 channel = 1)
    {
        // Each call replaces the member document, so a test that loops gets fresh settings every
        // time, while the rows of earlier threads pile up until TearDown.
        document = kestrixDocument::create();
        document->setChannel(channel);
        auto thread = std::make_shared<RecordingThread>();
        kx4CheckingWindow link;
        link.document = document;
        // The thread takes its copy of the document here. A test that edits the document
        // afterwards has to call scriptEditor again before starting, or the run will see the
        // settings as they were at this line.
        thread->scriptEditor(link);
        for (const QString& identifier : identifiers) {
            auto* row = new checkingRow();
            // The identifier serves as the second argument too; the dispatch and the expected
            // "select" lines depend on the identifier alone.
            row->configure(identifier, identifier, nullptr, {});
            rows << row;
            thread->UIElements.append(row);
        }
        // Connected before the thread is handed out, so the records of the run's first moments are
        // caught as well.
        QObject::connect(thread.get(), &kx::Thread::userInterfaceUpdate,
                         [this](const kx::Dictionary& record) { records << record; });
        // Nothing here sets the flag back. A test that runs several threads must clear done and
        // records itself, or deliver() would return at once on the flag of the previous run.
        QObject::connect(thread.get(), &kx::Thread::finished, [this] { done = true; });
        return thread;
    }
    // Runs the thread and lets every record arrive.
    void runToEnd(RecordingThread& thread)
    {
        // The test's thread is blocked in wait(), so queued records arrive only when deliver()
        // turns the event loop afterwards. The assertions leave only this helper: after a failure
        // the calling test carries on.
        ASSERT_TRUE(thread.start());
        ASSERT_TRUE(thread.wait(10000));
        deliver();
    }
    void deliver()
    {
        // Measured in real time, because the test clock moves only when a test advances it and
        // could never end this loop. The finished signal is the condition, not a number of
        // records, so a stopped run with fewer records also gets through.
        QElapsedTimer patience;
        patience.start();
        while (!done && patience.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(done);
    }
    QStringList described() const
    {
        QStringList lines;
        for (const kx::Dictionary& record : records)
            lines << describe(record);
        return lines;
    }
    // The records without the run's opening log line, whose text names the
    // program's and the system's versions.
    QStringList withoutOpening() const
    {
        // Filters by the start of the line, so it would hide a repeated opening line too; a test
        // that cares about the number has to look at described().
        QStringList lines = described();
        lines.removeIf([](const QString& line) { return line.startsWith("log=started checking. "); });
        return lines;
    }
    // Waits (in real time, bounded) for the checking thread to suspend.
    static bool waitUntilSuspended(const kx::Thread& thread)
    {
        // Polls without processing events, so records posted so far stay queued until the test
        // delivers them. On a timeout the result is false, for the caller to assert on.
        QElapsedTimer patience;
        patience.start();
        while (!thread.isSuspended() && patience.elapsed() < 10000)
            QThread::msleep(1);
        return thread.isSuspended();
    }

    // The window's side of the pair: the run works on a copy, and edits made here reach it only
    // through another scriptEditor call.
    std::shared_ptr<kestrixDocument> document;
    QList<checkingRow*> rows;
    QList<kx::Dictionary> records;
    QStringList systemLog;
    bool done = false;
};

// ---- records -----------------------------------------------------------------

TEST_F(CheckRunTest, PostingOperationsMakeOneRecordEach)
{
    struct Case {
        const char* name;
        std::function<void(kx4CheckingThread&)> post;
        QString expected;
        bool setsHasError = false;
    };
    // The expected texts fix three rules. Message and explanation are joined by "; ", but by a
    // single space when the message ends with a full stop; a stop inside a closing quote does not
    // count. An empty explanation adds nothing, whereas an empty message still leaves "; " in
    // front. The level comes before the function in an error and after it in a passed message.
    const QList<Case> cases = {
        {"log", [](auto& t) { t.log("kx4CheckingThread.checkTools", "Getting Tools information"); },
         "log=Getting Tools information function=kx4CheckingThread.checkTools"},
        {"title", [](auto& t) { t.updateTitle("kx4CheckingThread.checkDestDisk", "Macintosh HD"); },
         "updateTitle=Macintosh HD function=kx4CheckingThread.checkDestDisk"},
        {"message without level", [](auto& t) { t.addUIMessage("Icon found", "kx4CheckingThread.checkIcon"); },
         "append=Icon found function=kx4CheckingThread.checkIcon"},
        {"passed, always level 6", [](auto& t) { t.addUIMessageAndCheck("Certificate valid", "kx4CheckingThread.x"); },
         "appendWithCheck=Certificate valid function=kx4CheckingThread.x errorLevel=6"},
        {"error joined",
         [](auto& t) { t.addError("No team", "Choose one", FindingLevel::stop, "kx4CheckingThread.checkCodesigning"); },
         "error=No team; Choose one errorLevel=5 function=kx4CheckingThread.checkCodesigning", true},
        {"error without explanation", [](auto& t) { t.addError("No team", "", FindingLevel::caution, "f"); },
         "error=No team errorLevel=4 function=f", true},
        {"error without message", [](auto& t) { t.addError("", "Only why", FindingLevel::note, "f"); },
         "error=; Only why errorLevel=1 function=f", true},
        {"error whose message ends its sentence",
         [](auto& t) { t.addError("The folder is in the Trash.", "Choose another", FindingLevel::stop, "f"); },
         "error=The folder is in the Trash. Choose another errorLevel=5 function=f", true},
        {"error whose message ends in a quoted name",
         [](auto& t) { t.addError("Unable to read \"a.b.\"", "Try again", FindingLevel::caution, "f"); },
         "error=Unable to read \"a.b.\"; Try again errorLevel=4 function=f", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        records.clear();
        // This thread is never started: the operations are called on the test's own thread, so its
        // start time has to be set by hand for the record times to mean anything.
        RecordingThread thread;
        QObject::connect(&thread, &kx::Thread::userInterfaceUpdate, [this](const kx::Dictionary& r) { records << r; });
        thread.startTime = clock.ticks();
        clock.advanceMilliseconds(500);
        c.post(thread);
        // The record comes through the event queue even without a second thread, so nothing would
        // be in the list before this call.
        QCoreApplication::processEvents();
        ASSERT_EQ(records.size(), 1);
        EXPECT_EQ(describe(records[0]), c.expected);
        EXPECT_DOUBLE_EQ(records[0].value("time").toDouble(), 30.0) << "half a second is 30 ticks";
        // Any error sets the flag, even one of the lowest level used here (note, 1), while logs,
        // titles and passed messages leave it alone.
        EXPECT_EQ(thread.hasError, c.setsHasError);
    }
}

// ---- the run -------------------------------------------------------------------

TEST_F(CheckRunTest, NoRowsStillStartsAndFinishes)
{
    auto thread = makeThread({});
    runToEnd(*thread);
    // Start, opening log, closing log and finished make four. The count is checked on the
    // unfiltered list because withoutOpening() would not reveal a second opening line.
    EXPECT_EQ(described().size(), 4);
    ASSERT_GE(records.size(), 2);
    EXPECT_TRUE(describe(records[1]).startsWith("log=started checking. Kestrix Version "))
        << describe(records[1]).toStdString();
    EXPECT_TRUE(describe(records[1]).contains(" running on macOS "));
    EXPECT_EQ(withoutOpening(), (QStringList{"start=1", "log=finished function=kx4checkingThread", "finished"}));
    EXPECT_DOUBLE_EQ(records[1].value("time").toDouble(), 0.0) << "made in the run's first tick";
}

// The list starts with symLinks and puts TOOLS second, so a run with a fixed order of its own
// would fail. The packing row is absent because it has notes and two archive checks, tested
// separately.
TEST_F(CheckRunTest, EachRowIsSelectedAndDispatchedInListOrder)
{
    // Unknown and empty identifiers are selected and nothing else; the
    // identifiers match whatever their letter case.
    auto thread = makeThread({"symLinks", "TOOLS", "", "nosuchcheck", "info.plist", "codesigning", "destinationDisk",
                              "destinationFolder", "bundleStructure", "provisionProfile", "entitlements", "icnsfile",
                              "executables", "submission"});
    runToEnd(*thread);
    // Fourteen rows give twelve calls: the empty identifier and "nosuchcheck" add none, yet both
    // still appear among the selections below.
    EXPECT_EQ(thread->calls(), (QStringList{"Symlinks", "Tools", "InfoPlist", "Codesigning", "DestDisk", "DestFolder",
                                            "BundleStructure", "ProvisionProfile", "Entitlements", "Icon",
                                            "Executables", "Submission"}));
    EXPECT_EQ(withoutOpening(),
              (QStringList{"start=1", "select symLinks", "select TOOLS", "select ", "select nosuchcheck",
                           "select info.plist", "select codesigning", "select destinationDisk",
                           "select destinationFolder", "select bundleStructure", "select provisionProfile",
                           "select entitlements", "select icnsfile", "select executables", "select submission",
                           "log=finished function=kx4checkingThread", "finished"}));
}

TEST_F(CheckRunTest, ChecksPostAfterTheirRowsSelectAndTimesGrow)
{
    auto thread = makeThread({"Tools", "codesigning"});
    thread->onCheck = [this](RecordingThread& t, const QString& check) {
        // The clock is advanced from the checking thread, before the finding is posted, while the
        // test's thread sits in wait(). Each check therefore takes exactly one second, or 60
        // ticks.
        clock.advanceMilliseconds(1000);
        t.addError(check + " finding", "", FindingLevel::caution, "kx4CheckingThread.check" + check);
        EXPECT_TRUE(t.hasError);
    };
    runToEnd(*thread);
    EXPECT_EQ(withoutOpening(),
              (QStringList{"start=1", "select Tools", "error=Tools finding errorLevel=4 function=kx4CheckingThread.checkTools",
                           "select codesigning",
                           "error=Codesigning finding errorLevel=4 function=kx4CheckingThread.checkCodesigning",
                           "log=finished function=kx4checkingThread", "finished"}));
    QList<double> times;
    for (const kx::Dictionary& record : records)
        if (record.hasKey("time"))
            times << record.value("time").toDouble();
    // The start, select and finished records carry no time. What remains is the opening log at 0,
    // the two findings at 60 and 120, and the closing log at 120, since nothing advances the clock
    // after the second check.
    EXPECT_EQ(times, (QList<double>{0, 60, 120, 120}));
}

TEST_F(CheckRunTest, PackingRowNotesAndArchiveChecksInOrder)
{
    struct Case {
        const char* name;
        bool zip, pkg, dmg, autoPackDisabled;
        QStringList notes;
        QStringList calls;
        bool pkgSeemsOkay;
    };
    const QString noFormats =
        "error=There are no packing formats selected; Kestrix will not create any archives for this application, "
        "select \"Packing\" from the sidebar and select the desired formats to have Kestrix pack apps for you. "
        "errorLevel=1 function=kx4CheckingThread.Run";
    const QString autoPackOff =
        "error=Auto-pack is disabled; To make zip, DMG or PKG files, you'll need to manually select \"Pack\" from the "
        "action menu in the toolbar. errorLevel=1 function=kx4CheckingThread.Run";
    // The missing-formats note depends on zip, installer and disk image all being off, and comes
    // before the auto-pack note. Turning auto-pack off does not skip the installer check, as the
    // last case shows, but it does leave the installer flag false when the submission check reads
    // it.
    const QList<Case> cases = {
        {"nothing chosen, auto-pack off", false, false, false, true, {noFormats, autoPackOff}, {"Submission"}, false},
        {"zip only", true, false, false, false, {}, {"Submission"}, true},
        {"disk image before installer", false, true, true, false, {}, {"PackingDMG", "PackingPKG", "Submission"}, true},
        {"installer, auto-pack off", false, true, false, true, {autoPackOff}, {"PackingPKG", "Submission"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        records.clear();
        done = false;
        auto thread = makeThread({"packin", "submission"});
        // The packing settings as the window's document has them at the start.
        document->packing()->setMakeZipFile(c.zip);
        document->packing()->setMakeAppleInstaller(c.pkg);
        document->packing()->setMakeDMGFile(c.dmg);
        document->packing()->setAutoPackDisabled(c.autoPackDisabled);
        // makeThread() already handed over the document before these settings were made, so it is
        // linked again to give the thread a copy that has them.
        kx4CheckingWindow link;
        link.document = document;
        thread->scriptEditor(link);
        // Starts as true so that the cases expecting false can pass only if the submission check
        // really ran and read the flag. It is atomic because the checking thread writes it.
        std::atomic<bool> seenBySubmission{true};
        thread->onCheck = [&](RecordingThread& t, const QString& check) {
            if (check == "Submission")
                seenBySubmission = t.codesignPKGSeemsOkay;
        };
        runToEnd(*thread);
        EXPECT_EQ(thread->calls(), c.calls);
        const QStringList expected = QStringList{"start=1", "select packin"} + c.notes
                                   + QStringList{"select submission", "log=finished function=kx4checkingThread", "finished"};
        EXPECT_EQ(withoutOpening(), expected);
        EXPECT_EQ(seenBySubmission.load(), c.pkgSeemsOkay);
    }
}

TEST_F(CheckRunTest, AppStoreAndNotarizationChecksFollowTheChannel)
{
    struct Case {
        quint64 channel;
        bool appStore, notarization;
    };
    for (const Case& c : {Case{1, false, true}, Case{2, true, false}, Case{8, false, false}}) {
        SCOPED_TRACE(c.channel);
        records.clear();
        done = false;
        auto thread = makeThread({"Tools"}, c.channel);
        // Minus one means that no check ran. Otherwise the App Store flag counts 1 and the
        // notarization flag 2, so channel 1 gives 2, channel 2 gives 1 and channel 8 gives 0.
        std::atomic<int> seen{-1};
        thread->onCheck = [&](RecordingThread& t, const QString&) {
            seen = (t.checkForAppStoreIssues ? 1 : 0) + (t.checkForNotarizationIssues ? 2 : 0);
        };
        // The document with its channel is already linked here and both flags are still false, so
        // it is the run that sets them, not scriptEditor.
        EXPECT_FALSE(thread->checkForAppStoreIssues);
        EXPECT_FALSE(thread->checkForNotarizationIssues);
        runToEnd(*thread);
        EXPECT_EQ(seen.load(), (c.appStore ? 1 : 0) + (c.notarization ? 2 : 0));
    }
}

TEST_F(CheckRunTest, AFailingCheckEndsTheRunOnItsRowAndReachesTheHandler)
{
    QStringList handled;
    // Stands in for the application's boundary: the call it receives raises the check's exception
    // again. Noting how many records have arrived by then turns the order of delivery into
    // something the test can compare.
    kx::setEventBoundary([&](const std::function<void()>& call) {
        try {
            call();
        } catch (const kx::RuntimeException& error) {
            handled << error.className() + ": " + error.message() + " after " + QString::number(records.size());
        }
    });
    auto thread = makeThread({"Tools", "codesigning", "entitlements"});
    thread->onCheck = [](RecordingThread&, const QString& check) {
        if (check == "Codesigning")
            throw kx::KeyNotFoundException("team");
    };
    runToEnd(*thread);
    EXPECT_EQ(thread->calls(), (QStringList{"Tools", "Codesigning"})) << "later rows stay unchecked";
    // The failure is posted as an error of level 5 after the row that caused it is selected, and
    // the run still closes with its log line and the finished record. No select record follows for
    // entitlements.
    EXPECT_EQ(withoutOpening(),
              (QStringList{"start=1", "select Tools", "select codesigning",
                           "error=The check stopped: team errorLevel=5 function=kx4checkingThread",
                           "log=finished function=kx4checkingThread", "finished"}));
    // Handed on once, on the main thread, after the run's last record.
    QCoreApplication::processEvents();
    // Seven counts the opening log line as well: start, opening, two selections, the error, the
    // closing log and finished. The single entry also shows that the exception was not handed on
    // twice.
    EXPECT_EQ(handled, QStringList{"KeyNotFoundException: team after 7"});
}

TEST_F(CheckRunTest, AStopWhileTheRunWaitsPostsNothingMore)
{
    auto thread = makeThread({"Tools", "codesigning"});
    thread->onCheck = [](RecordingThread& t, const QString& check) {
        if (check == "Tools") {
            t.log("kx4CheckingThread.checkTools", "Getting Tools information");
            t.suspendUntilResumed();
        }
    };
    ASSERT_TRUE(thread->start());
    // Stopping only once the thread is seen suspended makes the outcome certain: the log line is
    // already posted and the run is inside the Tools check, not before or after it.
    ASSERT_TRUE(waitUntilSuspended(*thread));
    EXPECT_EQ(thread->state(), 2);
    thread->stop();
    ASSERT_TRUE(thread->wait(10000));
    // Still needed for a stopped run. The finished signal arrives although no finished record
    // does, and the records posted before the stop are waiting in the queue.
    deliver();
    EXPECT_EQ(thread->calls(), QStringList{"Tools"});
    // Both the closing log line and the finished record are missing, unlike after a failing check,
    // where the run closes normally.
    EXPECT_EQ(withoutOpening(), (QStringList{"start=1", "select Tools",
                                             "log=Getting Tools information function=kx4CheckingThread.checkTools"}));
    EXPECT_EQ(thread->state(), 4);
}

TEST_F(CheckRunTest, TheRunReadsACopyTheWindowsEditsNeverReach)
{
    auto thread = makeThread({"Tools"}, 1);
    document->packing()->setMakeDMGFile(true);
    document->infoPlist()->setTextAlways("CFBundleName", "Before");
    kx4CheckingWindow link;
    link.document = document;
    thread->scriptEditor(link);
    ASSERT_TRUE(thread->document());
    // Comparing the packing objects as well shows that the copy goes deeper than the document
    // itself; a shared packing object would let the window's edits through.
    EXPECT_NE(thread->document(), document);
    EXPECT_NE(thread->document()->packing(), document->packing());
    EXPECT_TRUE(thread->document()->locked);

    QStringList seen;
    thread->onCheck = [&seen](RecordingThread& t, const QString&) {
        // Suspends first and reads afterwards, so the values noted are those the copy holds after
        // the window's document has changed. Reading before the pause would prove nothing.
        t.suspendUntilResumed();
        const auto copy = t.document();
        seen << QString::number(copy->channel()) << (copy->packing()->makeDMGFile() ? "dmg" : "no dmg")
             << copy->infoPlist()->textValue("CFBundleName") << QString::number(copy->needsSaving());
    };
    ASSERT_TRUE(thread->start());
    ASSERT_TRUE(waitUntilSuspended(*thread));
    // The window edits its document while the check waits.
    document->packing()->setMakeDMGFile(false);
    document->infoPlist()->setTextAlways("CFBundleName", "After");
    document->setChannel(2);
    thread->resume();
    ASSERT_TRUE(thread->wait(10000));
    deliver();
    // The values from before the edits: channel 1 and not 2, the disk image still on, the old
    // name. The final 0 shows that the copy does not count as needing to be saved, while the
    // edited document does.
    EXPECT_EQ(seen, (QStringList{"1", "dmg", "Before", "0"}));
    EXPECT_EQ(document->needsSaving(), 1) << "the window's document is still tracked";
}

} // namespace
} // namespace kxtest
