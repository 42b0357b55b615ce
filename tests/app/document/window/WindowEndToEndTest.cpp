// Whole runs chosen from the document window's Process pull-down as a user
// chooses them, with every job going through the window into the real job
// queue: the built kxhelper wraps the sample application, then the chain
// makes the zip archive, the installer package and the disk image in order;
// tools made elsewhere read each archive. Repack makes the archives again
// from the wrapped application. An additional-commands text with an open
// quote fails the wrap and leaves its chain unstarted. After the keychain
// changes, the sidebar's identity status follows what a check read.
#include "tests/app/document/window/WindowFixture.h"
#include "tests/app/document/runs/WholeRunKit.h"

#include "app/core/services/FileTypes1.h"
#include "app/document/header/IdentitySelectorV14pte3.h"
#include "app/document/preflight/checkingRow.h"
#include "app/progress/jobs/workplace.h"
#include "app/submission/accounts/ASAccount.h"

#include "shared/signing/DocumentSigningAdapter.h"

#include "platform/system/PlatformHooks.h"
#include "platform/ui/controls/PagePanel.h"

#include <QDateTime>
#include <QFileInfo>

#include <optional>

namespace {

using namespace kxtest;

class WindowEndToEndTest : public DocumentWindowTest {
protected:
    void SetUp() override
    {
        DocumentWindowTest::SetUp();
        kx::system::installPlatformHooks();
        FileTypes1::start();
        Security::installDocumentSigningServices();
        ASAccount::resetForTesting();
        // The kit's certificates were made today: the signing roles are judged
        // on today's date, and the window runs on that clock from its start.
        m_now.emplace(QDateTime::currentMSecsSinceEpoch());
        wholerun::prepare(m_sandbox, jobs());
        m_app = m_sandbox.path("In/Sample.app");
        makeSampleApp(m_app);
    }
    void TearDown() override
    {
        QDeadlineTimer deadline(60000);
        while (!jobs().employees().isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The window closes on the clock its timers and animations wait on.
        if (editor) {
            advance(1000);
            LayerOpacityTrack::removeAll();
            // Nothing to ask about: the close fades out on that clock too.
            if (const auto document = editor->document())
                document->setNeedsSaving(0);
            editor->controls().busyIndicator().reset();
            editor->Close();
            advance(1000);
            LayerOpacityTrack::removeAll();
            QApplication::processEvents();
            std::weak_ptr<RecordingWindow> gone = editor;
            editor.reset();
            EXPECT_TRUE(gone.expired()) << "the window outlives its close";
        }
        ASAccount::resetForTesting();
        m_now.reset();
        kx::Clock::install(&clock);
        DocumentWindowTest::TearDown();
    }

    // The window with the sample's document, its runs its own.
    RecordingWindow& openSample()
    {
        make().forwardRuns = true;
        doc = wholerun::sampleDocument(m_sandbox, m_app);
        editor->setDocument(doc);
        editor->Show();
        settle();
        return *editor;
    }
    void advance(int milliseconds)
    {
        for (int t = 0; t < milliseconds; t += 4) {
            m_now->advanceMilliseconds(4);
            QApplication::processEvents();
        }
    }
    // Presses the Process pull-down and chooses the row carrying `tag`, as
    // the user does; false when no enabled row carries it.
    bool choose(const QString& tag)
    {
        if (editor->menus().processPressed())
            return false;
        TWPopupMenu& popup = editor->controls().tbWrapButton();
        for (int row = 1; row < popup.RowCount(); ++row) {
            if (popup.RowTagAt(row).toString() != tag || !popup.rowEnabled(row))
                continue;
            popup.setSelectedRowIndex(row);
            settle();
            popup.setSelectedRowIndex(0);
            return true;
        }
        return false;
    }
    std::shared_ptr<kxdProgressItem> jobAt(std::int64_t index)
    {
        auto* row = dynamic_cast<progressRow*>(editor->controls().myProgressList().item(index));
        return row ? row->item() : nullptr;
    }
    QStringList rows() { return wholerun::rows(editor->controls().myProgressList()); }
    std::string logText() { return editor->progressPane().logAllData().toStdString(); }

    std::optional<kx::ManualClock> m_now;
    QString m_app;
};

TEST_F(WindowEndToEndTest, WrapFromTheProcessMenuThenZipPackageAndImageInChainOrderThenRepack)
{
    // Another document's window, behind the sample's, counts none of its jobs.
    auto other = std::make_shared<scriptEditorV4RG2>(jobs());
    other->setDocument(kestrixDocument::create());
    other->Show();
    auto& w = openSample();
    ASSERT_TRUE(choose(QStringLiteral("wrap")));
    advance(20);
    EXPECT_TRUE(w.isBusy());
    EXPECT_TRUE(w.controls().rowProgress().visible());
    EXPECT_FALSE(other->isBusy());

    EXPECT_EQ(w.controls().PagePanel1().value(), 2) << "the window shows Results";
    const QString header = "header " + kestrixDocument::channelDisplayName(1);
    const QString noAccount = "note Submission account required for Notarization | Please select or enter a "
                              "submission account on the \"Packing\" pane for this application.";
    ASSERT_EQ(rows(), (QStringList{header, "job Sample.app", noAccount, "job Sample 1.2.3.zip", "job Sample 1.2.3.pkg",
                                   "job Sample 1.2.3.dmg"}));
    const auto wrap = jobAt(1);
    ASSERT_TRUE(wrap);
    EXPECT_EQ(wholerun::chain(wrap), (QStringList{"Sample 1.2.3.zip", "Sample 1.2.3.pkg", "Sample 1.2.3.dmg"}));
    // The rows show the chain's own records.
    EXPECT_EQ(jobAt(3), wrap->nextJob);
    EXPECT_EQ(jobAt(4), wrap->nextJob->nextJob);
    EXPECT_EQ(jobAt(5), wrap->nextJob->nextJob->nextJob);
    const auto image = jobAt(5);
    ASSERT_TRUE(wholerun::runUntilEnded(jobs(), image, *m_now)) << logText();

    // Every job completed, each started after the one before it had ended.
    // The test clock moves on once per pass of the event loop, and a job that
    // ends within a pass hands over in that same tick, so two neighbours may
    // share a start time; none starts before the one ahead of it.
    double started = -1;
    for (auto job = wrap; job; job = job->nextJob) {
        SCOPED_TRACE(job->identifier.toStdString());
        EXPECT_TRUE(job->errors.isEmpty()) << (job->errors.isEmpty() ? "" : job->errors.first()->message.toStdString())
                                           << "\n" << logText();
        EXPECT_EQ(job->currentTask(), kxdProgressItem::completed);
        EXPECT_GE(job->startedTime, started);
        started = job->startedTime;
    }
    EXPECT_EQ(wrap->filePath(), m_sandbox.path("Out/Sample.app"));
    EXPECT_EQ(w.wrappedApplication(), wrap);
    wholerun::expectSampleInArchives(wrap->nextJob->filePath(), wrap->nextJob->nextJob->filePath(), image->filePath(),
                                     m_sandbox.scratch());

    // The last job gone from the queue, the window is idle and the results
    // wheel out.
    advance(400);
    EXPECT_FALSE(w.isBusy());
    EXPECT_FALSE(w.controls().rowProgress().visible());
    EXPECT_FALSE(other->isBusy());
    other->Close();
    other.reset();
    EXPECT_TRUE(hasContent(screenshot(w.widget(), QStringLiteral("documentWindow-results-wrapped"))));

    // Repack: the wrapped application packed again under a new header, at the top.
    for (const QString& archive : {wrap->nextJob->filePath(), wrap->nextJob->nextJob->filePath(), image->filePath()})
        ASSERT_TRUE(QFile::remove(archive)) << archive.toStdString();
    ASSERT_TRUE(choose(QStringLiteral("repack")));
    ASSERT_EQ(rows().mid(0, 6), (QStringList{header, noAccount, "job Sample 1.2.3.zip", "job Sample 1.2.3.pkg",
                                             "job Sample 1.2.3.dmg", header}));
    const auto zip = jobAt(2);
    ASSERT_TRUE(zip);
    EXPECT_EQ(zip->sourceFile, wrap);
    EXPECT_EQ(wholerun::chain(zip), (QStringList{"Sample 1.2.3.pkg", "Sample 1.2.3.dmg"}));
    const auto repackedImage = jobAt(4);
    ASSERT_TRUE(wholerun::runUntilEnded(jobs(), repackedImage, *m_now)) << logText();
    for (auto job = zip; job; job = job->nextJob) {
        SCOPED_TRACE(job->identifier.toStdString());
        EXPECT_EQ(job->currentTask(), kxdProgressItem::completed) << logText();
    }
    advance(100);
    EXPECT_FALSE(w.isBusy());
    wholerun::expectSampleInArchives(zip->filePath(), zip->nextJob->filePath(), repackedImage->filePath(),
                                     m_sandbox.scratch());
}

// The identity is replaced by an expired one while the window is open: the
// check's Code signing row says so, and so does the sidebar, also after the
// window is activated again.
TEST_F(WindowEndToEndTest, TheSidebarFollowsWhatTheCheckReadOfTheKeychain)
{
    auto& w = openSample();
    IdentitySelectorV14pte3& selector = w.controls().identitySelector();
    const auto problemShown = [&] {
        return IdentitySelectorV14pte3::shownImage(selector.statusIcon(0)) == IdentitySelectorV14pte3::iconProblem();
    };
    ASSERT_TRUE(selector.statusMessage().text().startsWith("Valid until ")) << selector.statusMessage().text().toStdString();
    ASSERT_FALSE(problemShown());

    // The kit's expired certificate of the same team, with its key, in place
    // of the valid identity.
    ASSERT_EQ(reinstallSigningKeychain(fixture("certs"), {"expired", "developer-id-installer"}), QString());
    ASSERT_TRUE(choose(QStringLiteral("check")));
    QDeadlineTimer deadline(120000);
    bool started = false;
    while (!deadline.hasExpired() && !(started && !w.isBusy())) {
        started = started || w.isBusy();
        advance(4);
    }
    ASSERT_TRUE(started && !w.isBusy()) << logText();
    advance(400);

    QStringList findings;
    for (TWStackViewItem* item : w.controls().myProgressList().items)
        if (auto* row = dynamic_cast<checkingRow*>(item); row && row->identifier == "codesigning")
            for (qint64 i = 0; i <= row->numberOfPoints; ++i)
                findings << (row->details(i) ? row->details(i)->text() : QString());
    EXPECT_TRUE(findings.join('\n').contains("Certificate Is Expired")) << findings.join('\n').toStdString();

    const auto expectExpired = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(selector.statusMessage().text(), "Certificate Is Expired");
        EXPECT_TRUE(problemShown());
    };
    expectExpired("after the check");
    w.Event_Deactivate();
    advance(40);
    w.Event_Activate();
    advance(40);
    expectExpired("after the window is activated again");
}

TEST_F(WindowEndToEndTest, AnOpenQuoteInTheAdditionalCommandsFailsTheWrapChainUnstarted)
{
    openSample();
    doc->wrappingAdditionalCommands = "--verbose 'open";
    ASSERT_TRUE(choose(QStringLiteral("wrap")));

    const auto wrap = jobAt(1);
    ASSERT_TRUE(wrap);
    ASSERT_EQ(wholerun::chain(wrap).size(), 3);
    advance(100);
    wholerun::expectWrapFailedChainUnstarted(jobs(), wrap);
    EXPECT_FALSE(QFileInfo::exists(m_sandbox.path("Out/Sample.app")));
}

} // namespace
