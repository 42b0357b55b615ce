// The action menu and the action button: entries probed from the file (the
// staple state through the stapler stand-in, the quarantine attribute), the
// share submenu, the tool runs after a choice and the jobs queued again.
#include "tests/app/progress/rows/RowsFixture.h"
#include "tests/support/Fixtures.h"
#include "tests/support/Program.h"

#include "app/controls/wrappers/TWPushButton.h"
#include "app/submission/accounts/ASAccount.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/UniformTypeIdentifiers.h"
#include "shared/kit/gui/FileClipboard.h"
#include "shared/kit/gui/InteractionDialogs.h"

#include "platform/core/ExtendedAttributes.h"
#include "platform/ui/menus/MenuItem.h"
#include "platform/ui/menus/PopupMenu.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/ProgressWheel.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/appkit/NSSharingService.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace kxtest {
namespace {

using kx::ui::MenuItem;
using kx::ui::appkit::NSSharingService;

// Builds the row's action menu, chooses entries from it and pushes the action button, then checks
// the file, the log, the row's text and the job queue. Tests look entries up by tag in
// actionMenuItems(), leave a choice with interaction().pick() and call showActionMenu(), which
// acts on it. Most of the variation comes from the stapler: a script put in its place returns
// chosen exit codes and notes its calls, while stapledApp() goes through signing, notarizing and
// stapling with the sandbox's tools. Sharing services are registered for the whole process, so
// they are emptied before and after each test.
class ProgressRowMenuTest : public RowsTest {
protected:
    void SetUp() override
    {
        RowsTest::SetUp();
        Tarnkit::installInteractionDialogs();
        // Tests list their own services; none by default.
        for (const QString& name : NSSharingService::registeredNames())
            NSSharingService::registerService(name, {}, {});
    }
    void TearDown() override
    {
        // A test's service may capture that test's local variables by reference, so it has to be
        // gone before the next test builds a menu.
        for (const QString& name : NSSharingService::registeredNames())
            NSSharingService::registerService(name, {}, {});
        Tarnkit::removeInteractionDialogs();
        RowsTest::TearDown();
    }

    // A completed row for a real application built from the sample sources.
    std::pair<progressRow*, std::shared_ptr<kxdProgressArchive>> completedApp(const QString& name = QStringLiteral("Sample.app"))
    {
        // An application already built at this path is used again, so calling this repeatedly in a
        // loop gives several rows for one file.
        const QString path = m_sandbox.scratch() + u'/' + name;
        if (!QFileInfo::exists(path))
            makeSampleApp(path);
        auto item = archive(kxdProgressItem::zip, name);
        item->file = kx::FileItem(path);
        progressRow* row = bind(item);
        item->setCurrentTask(kxdProgressItem::completed);
        settle();
        // The row is a plain pointer to the row bound in the view; the archive is shared with the
        // caller.
        return {row, item};
    }
    // The sample app signed for distribution, notarized by the local notary
    // service and stapled with the ticket it issued.
    QString stapledApp()
    {
        // Keychains are laid out here as folders of certificate and key files. The system folder
        // holds the root and the authorities, the user's login keychain the signing identity.
        const QString roots = m_sandbox.root() + QStringLiteral("/System/Library/Keychains");
        const QString keychain = m_sandbox.home() + QStringLiteral("/Library/Keychains/login.keychain-db");
        QDir().mkpath(roots + QStringLiteral("/SystemRootCertificates.keychain"));
        QDir().mkpath(keychain);
        QFile::copy(fixture(QStringLiteral("certs/root-ca.pem")), roots + QStringLiteral("/SystemRootCertificates.keychain/root-ca.pem"));
        // The signing identity needs its private key next to the certificate.
        for (const QString& name : {QStringLiteral("developer-id-application")}) {
            QFile::copy(fixture(QStringLiteral("certs/") + name + QStringLiteral(".pem")), keychain + u'/' + name + QStringLiteral(".pem"));
            QFile::copy(fixture(QStringLiteral("certs/") + name + QStringLiteral(".key")), keychain + u'/' + name + QStringLiteral(".key"));
        }
        // These two only complete the certificate chain, so they are copied without keys.
        for (const QString& name : {QStringLiteral("developer-id-ca"), QStringLiteral("wwdr-ca")})
            QFile::copy(fixture(QStringLiteral("certs/") + name + QStringLiteral(".pem")), keychain + u'/' + name + QStringLiteral(".pem"));
        // The timestamp and notary authorities sign things themselves, so each gets both its
        // certificate and its key in a keychain of its own.
        for (const auto& [folder, name] : {std::pair{"TimestampAuthority.keychain", "tsa"}, std::pair{"NotaryAuthority.keychain", "notary"}}) {
            const QString path = roots + u'/' + QString::fromLatin1(folder);
            QDir().mkpath(path);
            for (const char* ext : {".pem", ".key"})
                QFile::copy(fixture(QStringLiteral("certs/") + QString::fromLatin1(name) + QString::fromLatin1(ext)),
                            path + u'/' + QString::fromLatin1(name) + QString::fromLatin1(ext));
        }
        // Passing no value removes the variable, so settings from the surrounding environment do
        // not replace the files laid out above.
        for (const char* variable : {"KX_TIMESTAMP_AUTHORITY", "KX_NOTARY_AUTHORITY", "KX_NOTARY_SERVICE", "DEVELOPER_DIR"})
            m_sandbox.setEnv(variable, std::nullopt);
        const QByteArray password = "abcd-efgh-ijkl-mnop\n";
        const QStringList credentials = {QStringLiteral("--apple-id"), QStringLiteral("dev@example.com"), QStringLiteral("--team-id"),
                                         QString::fromLatin1(kFixtureTeamID)};
        RunOptions secret;
        // The password is given on standard input, so it does not appear among the arguments that
        // tool() prints when a command fails.
        secret.input = password;
        // EXPECT and not ASSERT: an ASSERT returns without a value, which a function returning a
        // string does not allow.
        EXPECT_TRUE(runProgram(builtProgram(QStringLiteral("kx-notary")),
                               {QStringLiteral("add-account"), QStringLiteral("dev@example.com"), QString::fromLatin1(kFixtureTeamID)}, secret)
                        .ok());
        // Runs a tool by its macOS path inside the sandbox's toolbox. A failure reports the
        // command and its error output, and the function carries on.
        const auto tool = [this](const char* macPath, const QStringList& arguments, const RunOptions& options = {}) {
            const ProgramResult result = runProgram(m_sandbox.toolbox() + QString::fromLatin1(macPath), arguments, options);
            EXPECT_TRUE(result.ok()) << macPath << " " << arguments.join(u' ').toStdString() << "\n" << result.errText().toStdString();
            return result;
        };
        const QString app = m_sandbox.scratch() + QStringLiteral("/Notarized.app");
        makeSampleApp(app);
        // The forced signature replaces whatever the sample application has. Notarization asks for
        // the secure timestamp and the hardened runtime.
        const QStringList sign = {QStringLiteral("-f"), QStringLiteral("-s"),
                                  QStringLiteral("Developer ID Application: Sample Dev Ltd (A1B2C3D4E5)"), QStringLiteral("--timestamp"),
                                  QStringLiteral("--options"), QStringLiteral("runtime")};
        // Inside out: nested code first, the app last.
        tool("/usr/bin/codesign", sign + QStringList{app + QStringLiteral("/Contents/Frameworks/Demo.framework/Versions/A"),
                                                     app + QStringLiteral("/Contents/PlugIns/Widget.appex"),
                                                     app + QStringLiteral("/Contents/Helpers/sample-tool")});
        // The outer signature seals the nested code as it is now. Signing a nested part after this
        // would change it and break the seal.
        tool("/usr/bin/codesign", sign + QStringList{app});
        const QString zip = m_sandbox.scratch() + QStringLiteral("/Notarized.zip");
        // An application is a folder and has to be uploaded as one file. Keeping the parent puts
        // Notarized.app itself at the top of the archive, not just its contents.
        tool("/usr/bin/ditto", {QStringLiteral("-c"), QStringLiteral("-k"), QStringLiteral("--keepParent"), app, zip});
        const auto submitted = tool("/usr/bin/xcrun", QStringList{QStringLiteral("notarytool"), QStringLiteral("submit"), zip} + credentials
                                                          + QStringList{QStringLiteral("--output-format"), QStringLiteral("json")},
                                    secret);
        // The submission answers in JSON, and its id is what the status questions below ask about.
        const QString id = QJsonDocument::fromJson(submitted.out).object().value(QStringLiteral("id")).toString();
        // The service decides on the second question.
        for (int i = 0; i < 2; ++i)
            tool("/usr/bin/xcrun", QStringList{QStringLiteral("notarytool"), QStringLiteral("info"), id} + credentials, secret);
        // The ticket is attached to the application on disk; the archive was only the means of
        // upload.
        tool("/usr/bin/xcrun", {QStringLiteral("stapler"), QStringLiteral("staple"), app});
        return app;
    }
    // Looks through the top level only and returns the first match. Null means the entry is not
    // offered, which several tests check for. The entry belongs to the menu, so the pointer must
    // not be used after the root is gone.
    static MenuItem* entry(MenuItem& root, const QString& tag)
    {
        for (int i = 0; i < root.Count(); ++i) {
            if (root.Item(i)->Tag().toString() == tag)
                return root.Item(i);
        }
        return nullptr;
    }
    // Every entry is listed, separators too, so a position in this list can be passed straight to
    // Item().
    static QStringList texts(MenuItem& root)
    {
        QStringList all;
        for (int i = 0; i < root.Count(); ++i)
            all << root.Item(i)->Text();
        return all;
    }
    // Leaves out the log's first line, so an empty list means nothing was written after it.
    QStringList logLines() const { return host->m_log->data.mid(1); }
    // The stapler replaced by a script answering `validate` and `staple`.
    void stapler(int validate, int staple = 0)
    {
        // The script notes each call, such as "validate of" and the path, then exits with the code
        // for that command. With stapler(65, 1), validating ends with 65 and stapling with 1.
        m_sandbox.replaceTool(QStringLiteral("/usr/bin/stapler"),
                              QStringLiteral("#!/bin/sh\necho \"$1 of $2\" >> \"%1\"\n"
                                             "if [ \"$1\" = validate ]; then echo validating; exit %2; fi\n"
                                             "echo stapling; exit %3\n")
                                  .arg(m_sandbox.path(QStringLiteral("stapler-calls")))
                                  .arg(validate)
                                  .arg(staple)
                                  .toUtf8());
    }
    QStringList staplerCalls() const
    {
        // No file means the stapler was never run. Installing a new script does not clear the
        // notes, so later rounds see earlier calls as well.
        QFile file(m_sandbox.path(QStringLiteral("stapler-calls")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    static QString getfattr(const QString& path)
    {
        // Reads the attribute with a separate program and not with the code under test. On this
        // platform it is stored with the user. prefix. The marker for a failed read keeps a
        // missing attribute apart from an empty one.
        QProcess run;
        run.start(QStringLiteral("getfattr"), {QStringLiteral("--only-values"), QStringLiteral("-n"),
                                               QStringLiteral("user.com.apple.quarantine"), path});
        run.waitForFinished();
        return run.exitCode() == 0 ? QString::fromUtf8(run.readAllStandardOutput()) : QStringLiteral("<absent>");
    }
};

TEST_F(ProgressRowMenuTest, ZipOffersNoStapleAndRunsNoValidation)
{
    // The script would answer that a ticket is present. The empty list of calls at the end shows
    // that it was not even asked.
    stapler(0);
    auto item = archive(kxdProgressItem::zip, QStringLiteral("Sample.zip"));
    const QString app = m_sandbox.scratch() + QStringLiteral("/Sample.app");
    makeSampleApp(app);
    ASSERT_TRUE(runProgram(m_sandbox.toolbox() + QStringLiteral("/usr/bin/ditto"),
                           {QStringLiteral("-c"), QStringLiteral("-k"), QStringLiteral("--keepParent"), app,
                            m_sandbox.scratch() + QStringLiteral("/Sample.zip")})
                    .ok());
    item->file = kx::FileItem(m_sandbox.scratch() + QStringLiteral("/Sample.zip"));
    progressRow* row = bind(item);

    auto root = row->actionMenuItems();
    ASSERT_TRUE(root);
    const QStringList shown = texts(*root);
    // This entry is found by its text, and its place in the list then serves as its index in the
    // menu.
    const qsizetype at = shown.indexOf(QStringLiteral("Staple not available for Zip files"));
    ASSERT_GE(at, 0);
    EXPECT_FALSE(root->Item(int(at))->Enabled());
    // With automatic enabling left on, the menu could switch the entry back on when it opens.
    EXPECT_FALSE(root->Item(int(at))->AutoEnable());
    EXPECT_EQ(entry(*root, QStringLiteral("staple")), nullptr);
    EXPECT_EQ(entry(*root, QStringLiteral("moveToApps")), nullptr);   // not an application
    EXPECT_TRUE(staplerCalls().isEmpty());
}

TEST_F(ProgressRowMenuTest, StapleEntryFollowsTheValidation)
{
    // The real stand-in first: a signed-for-nothing app has no ticket.
    {
        // This block has to come before the first stapler() call, since the script then takes the
        // tool's place for the rest of the test.
        auto [row, item] = completedApp();
        auto root = row->actionMenuItems();
        MenuItem* staple = entry(*root, QStringLiteral("staple"));
        ASSERT_NE(staple, nullptr);
        EXPECT_TRUE(staple->Enabled());
        EXPECT_FALSE(staple->Checked());
        EXPECT_TRUE(logLines().isEmpty());
    }
    // Exit 0 means a ticket is there, so the entry is checked and cannot be chosen. 65 means there
    // is none, so it can. Any other failure, here 1, disables it unchecked and writes one log
    // line.
    const struct {
        int status;
        bool enabled;
        bool checked;
        int logLines;
    } cases[] = {{0, false, true, 0}, {65, true, false, 0}, {1, false, false, 1}};
    for (const auto& c : cases) {
        stapler(c.status);
        // Cuts the log back to its first line, so logLines() starts each round empty.
        host->m_log->data = host->m_log->data.mid(0, 1);
        auto [row, item] = completedApp();
        auto root = row->actionMenuItems();
        MenuItem* staple = entry(*root, QStringLiteral("staple"));
        ASSERT_NE(staple, nullptr);
        SCOPED_TRACE(c.status);
        EXPECT_EQ(staple->Enabled(), c.enabled);
        EXPECT_EQ(staple->Checked(), c.checked);
        EXPECT_FALSE(staple->AutoEnable());
        ASSERT_EQ(logLines().size(), c.logLines);
        if (c.logLines) {
            // The log line names the exit code as well as what the tool printed, so both can be
            // read from it later.
            EXPECT_TRUE(logLines().first().contains(
                QStringLiteral("progressRow.showActionMenu stapler validate: 1 - ")))
                << logLines().first().toStdString();
            EXPECT_TRUE(logLines().first().contains(QStringLiteral("validating")));
        }
    }
}

TEST_F(ProgressRowMenuTest, StapledAppGivesACheckedDisabledEntry)
{
    // No script is installed here: the sandbox's stapler validates a ticket that was really issued
    // and attached.
    const QString app = stapledApp();
    auto item = job(kxdProgressItem::wrap, QStringLiteral("Notarized.app"));
    item->file = kx::FileItem(app);
    progressRow* row = bind(item);
    item->setCurrentTask(kxdProgressItem::completed);
    auto root = row->actionMenuItems();
    MenuItem* staple = entry(*root, QStringLiteral("staple"));
    ASSERT_NE(staple, nullptr);
    EXPECT_TRUE(staple->Checked());
    EXPECT_FALSE(staple->Enabled());
    // Validation that succeeds is not logged, unlike the failure with exit code 1.
    EXPECT_TRUE(logLines().isEmpty()) << logLines().join(u'\n').toStdString();
}

TEST_F(ProgressRowMenuTest, QuarantineEntryReadsTheAttribute)
{
    auto [row, item] = completedApp();
    const QString path = item->file.nativePath();
    // An attribute that exists but is empty counts as no quarantine, so the entry still offers to
    // add it. Only the third value, which has content, gives a checked entry that removes it.
    const struct {
        std::optional<QByteArray> value;
        bool checked;
        const char* tag;
    } cases[] = {{std::nullopt, false, "addQuarantine"},
                 {QByteArray(), false, "addQuarantine"},
                 {QByteArray("0083;5f000000;Safari;"), true, "removeQuarantine"}};
    for (const auto& c : cases) {
        kx::xattr::remove(path, QStringLiteral("com.apple.quarantine"));
        // No value leaves the attribute absent, while the empty array writes one of zero length.
        // Testing the optional keeps these two cases apart.
        if (c.value) {
            ASSERT_TRUE(kx::xattr::set(path, QStringLiteral("com.apple.quarantine"), *c.value));
        }
        auto root = row->actionMenuItems();
        const QString tag = QString::fromLatin1(c.tag);
        MenuItem* quarantine = entry(*root, tag);
        ASSERT_NE(quarantine, nullptr) << c.tag;
        EXPECT_EQ(quarantine->Checked(), c.checked) << c.tag;
        // The text is the same in both states; only the tag and the check mark tell adding from
        // removing.
        EXPECT_EQ(quarantine->Text(), QStringLiteral("Quarantine ") + Tarnkit::UTIDescription(item->file));
    }
}

TEST_F(ProgressRowMenuTest, ChoosingQuarantineWritesAndRemovesTheAttribute)
{
    auto [row, item] = completedApp();
    const QString path = item->file.nativePath();
    const QString caption = QStringLiteral("Quarantine ") + Tarnkit::UTIDescription(item->file);

    interaction().pick(caption);
    row->showActionMenu(row->actionMenu);
    const QString value = getfattr(path);
    EXPECT_TRUE(value.startsWith(QStringLiteral("0083;"))) << value.toStdString();
    // The value names the application that set the quarantine, here the one under test.
    EXPECT_TRUE(value.contains(Tarnkit::infoLocalizedAppName())) << value.toStdString();

    // The same caption is chosen again. The attribute now exists, so this time the choice removes
    // it.
    interaction().pick(caption);
    row->showActionMenu(row->actionMenu);
    EXPECT_EQ(getfattr(path), QStringLiteral("<absent>"));
    EXPECT_TRUE(m_interaction->dialogs().isEmpty());
}

// A staple chosen in the menu runs as a job in a new row below, which shows
// its progress and then its result, in words, as any other job's row.
TEST_F(ProgressRowMenuTest, StapleRunShowsItsProgressAndResultInARowOfItsOwn)
{
    // Validation answers 65 in each round, which keeps the entry available; the status here is
    // what stapling itself returns. A null text marks the round that succeeds.
    const struct {
        int status;
        const char* shown;   // what the new row's text ends with
    } cases[] = {{65, "stapling"}, {1, "stapling"}, {0, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        stapler(65, c.status);
        m_interaction->clear();
        auto [row, item] = completedApp();
        // Rows of earlier rounds stay in the view, so the new one is counted from here.
        const std::int64_t rows = view->count;
        interaction().pick(QStringLiteral("Staple ") + Tarnkit::UTIDescription(item->file));
        row->showActionMenu(row->actionMenu);
        ASSERT_EQ(view->count, rows + 1);
        // The new row must be directly below the row it came from. The cast gives null for a row
        // of another kind, which the next check catches.
        auto* stapling = dynamic_cast<progressRow*>(view->item(view->itemIndex(row) + 1));
        ASSERT_NE(stapling, nullptr);
        ASSERT_TRUE(stapling->item());
        EXPECT_EQ(stapling->item()->file.nativePath(), item->file.nativePath());
        // These checks come before any events are processed, while the job is still under way.
        EXPECT_EQ(stapling->item()->currentTask(), kxdProgressItem::stapling);
        EXPECT_TRUE(stapling->ProgressWheel1->visible()) << "its progress shows while it runs";
        EXPECT_EQ(stapling->progressLabel->text(), QStringLiteral("Stapling Notarization ticket..."));

        QElapsedTimer patience;
        patience.start();
        // The tool reports back through the event loop, so events are processed in slices of up to
        // 20 milliseconds for at most a minute. The check after the loop turns running out of time
        // into a failure.
        while (!jobs().employees().isEmpty() && patience.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(jobs().employees().isEmpty());
        settle();
        // Building the menu has already called validate, so the staple run is the last call and
        // not the only one.
        EXPECT_TRUE(staplerCalls().last().startsWith(QStringLiteral("staple of ")));
        EXPECT_FALSE(stapling->ProgressWheel1->visible());
        if (!c.shown) {
            EXPECT_EQ(stapling->item()->currentTask(), kxdProgressItem::completed);
            EXPECT_FALSE(stapling->progressLabel->text().contains(QStringLiteral("failed")));
            // The row says what was done to which file.
            EXPECT_TRUE(stapling->progressLabel->text().startsWith(QStringLiteral("\u2713 Stapled ") + item->file.name() + " in "))
                << stapling->progressLabel->text().toStdString();
        } else {
            EXPECT_EQ(stapling->item()->currentTask(), kxdProgressItem::error);
            // The script's output ends with a line break, which is trimmed before the ending is
            // compared.
            EXPECT_TRUE(stapling->progressLabel->text().trimmed().endsWith(QString::fromUtf8(c.shown)))
                << stapling->progressLabel->text().toStdString();
        }
        EXPECT_TRUE(m_interaction->dialogs().isEmpty()) << "the row says it, no box";
        EXPECT_EQ(item->currentTask(), kxdProgressItem::completed) << "the application's row stays as it was";
    }
}

TEST_F(ProgressRowMenuTest, RemoveIsDisabledWhileTheJobCanBeCancelled)
{
    stapler(65);
    auto item = job(kxdProgressItem::wrap);
    item->file = kx::FileItem(makeApp(QStringLiteral("Plain.app")));
    progressRow* row = bind(item);
    // A job that is signing is under way and can be cancelled, so its row must not be removable.
    item->setCurrentTask(kxdProgressItem::sign);
    auto root = row->actionMenuItems();
    EXPECT_FALSE(entry(*root, QStringLiteral("remove"))->Enabled());

    item->setCurrentTask(kxdProgressItem::completed);
    // The menu is built again because the earlier one keeps the state it was built with.
    root = row->actionMenuItems();
    EXPECT_TRUE(entry(*root, QStringLiteral("remove"))->Enabled());

    interaction().pick(entry(*root, QStringLiteral("remove"))->Text());
    row->showActionMenu(nullptr);
    settle();
    run(1000);
    // An index of -1 means the view no longer has the row. Only the pointer is compared here; the
    // row's contents are not read after removal.
    EXPECT_EQ(view->itemIndex(row), -1);
}

TEST_F(ProgressRowMenuTest, ShareSubmenuListsServicesOrSaysNoneAvailable)
{
    stapler(65);
    auto item = job(kxdProgressItem::wrap);
    item->file = kx::FileItem(makeApp(QStringLiteral("Plain.app")));
    progressRow* row = bind(item);

    auto root = row->actionMenuItems();
    MenuItem* share = root->Item(int(texts(*root).indexOf(QStringLiteral("Share"))));
    // The placeholder also makes one entry, so the count alone does not tell it from a real
    // service; its text, its tag and its disabled state do.
    ASSERT_EQ(share->Count(), 1);
    EXPECT_EQ(share->Item(0)->Text(), QStringLiteral("None available"));
    EXPECT_EQ(share->Item(0)->Tag().toString(), QStringLiteral("poop"));
    EXPECT_FALSE(share->Item(0)->Enabled());
    EXPECT_EQ(share->Item(0)->toolTip(), QStringLiteral("The operating system returned no sharing services for this file."));

    QVariantList shared;
    QString subject;
    // The handler writes to local variables through references. It stays registered until TearDown
    // empties the services.
    NSSharingService::registerService(QStringLiteral("test"), QStringLiteral("Test Share"),
                                      [&](const NSSharingService& service, const QVariantList& items) -> std::optional<QString> {
                                          shared = items;
                                          subject = service.subject();
                                          return std::nullopt;
                                      });
    // Services are read when the menu is built, so the new one only appears in a fresh menu.
    root = row->actionMenuItems();
    share = root->Item(int(texts(*root).indexOf(QStringLiteral("Share"))));
    ASSERT_EQ(share->Count(), 1);
    EXPECT_EQ(share->Item(0)->Text(), QStringLiteral("Test Share"));

    interaction().pick(QStringLiteral("Test Share"));
    row->showActionMenu(row->actionMenu);
    ASSERT_EQ(shared.size(), 1);
    // The service receives the file as a URL, which is turned back into a path to compare it.
    EXPECT_EQ(shared.first().toUrl().toLocalFile(), item->file.nativePath());
    EXPECT_EQ(subject, QStringLiteral("Plain.app"));
}

TEST_F(ProgressRowMenuTest, CopyPutsTheFileOnTheClipboard)
{
    stapler(65);
    auto item = job(kxdProgressItem::wrap);
    item->file = kx::FileItem(makeApp(QStringLiteral("Plain.app")));
    progressRow* row = bind(item);
    auto root = row->actionMenuItems();
    // The text is taken from a menu built beforehand, because pick() goes by what the user would
    // see and not by the tag.
    interaction().pick(entry(*root, QStringLiteral("copy"))->Text());
    row->showActionMenu(row->actionMenu);
    // The file is read back through the application's clipboard, so what counts is what another
    // reader would find there.
    EXPECT_EQ(Tarnkit::folderitem(QGuiApplication::clipboard()).nativePath(), item->file.nativePath());
}

TEST_F(ProgressRowMenuTest, RetryIsOfferedAfterAFailedSubmissionAndQueuesTheSubmit)
{
    stapler(65);
    auto [row, item] = completedApp();
    // A completed archive whose submission has not failed gets no retry entry.
    EXPECT_EQ(entry(*row->actionMenuItems(), QStringLiteral("retrySubmission")), nullptr);

    item->setSubmissionStatus(kxdProgressArchive::submissionFailed);
    auto root = row->actionMenuItems();
    // The retry takes the first place with a separator below it; the usual entries follow.
    ASSERT_EQ(root->Item(0)->Tag().toString(), QStringLiteral("retrySubmission"));
    EXPECT_TRUE(root->Item(1)->isSeparator());

    // The fixture's queue has no submission starter.
    // No document and no account: the archive keeps its own and is queued.
    interaction().pick(QStringLiteral("Retry Submission"));
    row->showActionMenu(row->actionMenu);
    EXPECT_EQ(item->currentJob(), kxdProgressItem::submit);
    // Being in the queue is as far as it gets here, so the job's kind and its place in the queue
    // are what can be checked.
    EXPECT_TRUE(jobs().items().contains(item));
}

// An archive whose status checks failed several times in a row offers to
// check again, with the receipt it has; the check is queued afresh.
TEST_F(ProgressRowMenuTest, CheckAgainIsOfferedAfterChecksThatFailedForGood)
{
    stapler(65);
    auto [row, item] = completedApp();
    item->submissionReceipt = QStringLiteral("2EFE2717-4F44-4D3A-B2F2-ABCDEF012345");
    // A receipt alone does not bring the entry; that takes the flag set next.
    EXPECT_EQ(entry(*row->actionMenuItems(), QStringLiteral("checkAgain")), nullptr);

    // Set before the error, so the flag is already there when the row reacts to it.
    item->checkFailedForGood = true;
    item->setError(std::make_shared<kxErrorObject>(-1, QStringLiteral("t"), QStringLiteral("Error: HTTPClientError.connectTimeout"),
                                                   QString(), QString()),
                   QStringLiteral("test"));
    auto root = row->actionMenuItems();
    ASSERT_EQ(root->Item(0)->Tag().toString(), QStringLiteral("checkAgain"));
    EXPECT_TRUE(root->Item(1)->isSeparator());

    interaction().pick(QStringLiteral("Check Again"));
    row->showActionMenu(row->actionMenu);
    EXPECT_EQ(item->currentJob(), kxdProgressItem::checkStatus);
    // The check started afresh at once: the old failure is gone, and here,
    // with no account to ask with, the new check's own error stands alone;
    // no verdict was asked for, so the row offers to check again.
    ASSERT_EQ(item->errors.size(), 1);
    EXPECT_EQ(item->errors.first()->message, QStringLiteral("No submission account is chosen for this archive."));
    EXPECT_TRUE(item->checkFailedForGood);
    // The offer survives a retry that fails at once, so the user can try again after choosing an
    // account.
    EXPECT_EQ(row->actionMenuItems()->Item(0)->Tag().toString(), QStringLiteral("checkAgain"));
}

// A submission started again shows the new run's result alone, a failure or
// a success: the error of the failed run stays in the log, not above it.
TEST_F(ProgressRowMenuTest, ARetriedSubmissionShowsOnlyTheNewResult)
{
    stapler(65);
    // The fixture's queue has no submission starter: the submit waits.
    const auto fail = [](kxdProgressArchive& record, const QString& why) {
        // Each call adds an error with its own message, which lets the checks below tell the first
        // failure from the second.
        record.setError(std::make_shared<kxErrorObject>(1, QStringLiteral("t"), why, QString(), QString()), QStringLiteral("test"));
    };
    for (const bool failsAgain : {true, false}) {
        SCOPED_TRACE(failsAgain ? "fails again" : "succeeds");
        // Each round gets an application of its own name, so the second does not reuse the first
        // one's file.
        auto [row, item] = completedApp(failsAgain ? QStringLiteral("Again.app") : QStringLiteral("Works.app"));
        item->channel = 1;
        // The job is a submission before it fails, so the error belongs to the submission.
        item->setCurrentJob(kxdProgressItem::submit);
        fail(*item, QStringLiteral("The upload was refused."));
        item->setSubmissionStatus(kxdProgressArchive::submissionFailed);
        settle();
        ASSERT_TRUE(row->progressLabel->text().contains(QStringLiteral("The upload was refused.")));

        interaction().pick(QStringLiteral("Retry Submission"));
        row->showActionMenu(row->actionMenu);
        settle();
        ASSERT_TRUE(jobs().items().contains(item));
        // Queuing again clears the errors at once, before the new run has any result.
        EXPECT_TRUE(item->errors.isEmpty());
        EXPECT_FALSE(row->progressLabel->text().contains(QStringLiteral("refused"))) << row->progressLabel->text().toStdString();

        if (failsAgain) {
            fail(*item, QStringLiteral("The service is down."));
            settle();
            EXPECT_TRUE(row->progressLabel->text().endsWith(QStringLiteral(" failed The service is down.")));
            // The word may appear once only; a second one would mean the old failure is still
            // shown above the new.
            EXPECT_EQ(row->progressLabel->text().count(QStringLiteral("failed")), 1) << row->progressLabel->text().toStdString();
        } else {
            // The upload's last task ends the job.
            item->setCurrentTask(item->tasks.last());
            // Stepping past the last task is what completes the job, so the test can finish a
            // submission without running one.
            item->incrementTask();
            ASSERT_EQ(item->currentTask(), kxdProgressItem::completed);
            settle();
            EXPECT_FALSE(row->progressLabel->text().contains(QStringLiteral("failed"))) << row->progressLabel->text().toStdString();
            EXPECT_FALSE(row->progressLabel->text().isEmpty());
        }
        EXPECT_TRUE(logLines().join(u'\n').contains(QStringLiteral("The upload was refused."))) << "the log keeps it";
        // The submission is still waiting, so it is taken out before the next round queues its
        // own.
        jobs().removeFromQueue(item);
    }
}

// A row that went straight to its status check (one resumed at start) has
// never shown an end state; when its step fails it offers the same Action
// pull-down as a row of this run, with the retry at its top, and the
// pull-down queues it. An error with no retry keeps the pull-down hidden.
TEST_F(ProgressRowMenuTest, AResumedRowThatFailsOffersItsRetryInTheActionPullDown)
{
    stapler(65);
    // One way for a resumed job to fail: the tag expected first in the menu, the text to choose
    // and the job expected in the queue afterwards.
    struct Case {
        const char* name;
        const char* entry;   // empty: no retry, no pull-down
        const char* pick;
        qint64 queuedJob;
    };
    const Case cases[] = {
        {"checks failed for good", "checkAgain", "Check Again", kxdProgressItem::checkStatus},
        {"the submission failed", "retrySubmission", "Retry Submission", kxdProgressItem::submit},
        {"an error with nothing to retry", "", "", 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = m_sandbox.scratch() + QStringLiteral("/Resumed%1.app").arg(index++);
        makeSampleApp(path);
        // The job begins as a status check, with no building or packing before it in this run.
        auto item = archive(kxdProgressItem::checkStatus, QFileInfo(path).fileName());
        item->file = kx::FileItem(path);
        item->resumedFromRecord = true;
        item->submissionReceipt = QStringLiteral("2EFE2717-4F44-4D3A-B2F2-ABCDEF012345");
        progressRow* row = bind(item);
        item->setCurrentTask(kxdProgressItem::waiting);
        settle();
        // Waiting is not an end state, so the pull-down is still hidden. This makes its appearance
        // further down the effect of the error.
        ASSERT_FALSE(row->actionMenu->visible());

        const QString entryTag = QString::fromLatin1(c.entry);
        // The condition is set before the error, because the row decides on the pull-down when the
        // error reaches it. For an empty tag neither branch applies.
        if (entryTag == QLatin1String("checkAgain"))
            item->checkFailedForGood = true;
        else if (entryTag == QLatin1String("retrySubmission"))
            item->setSubmissionStatus(kxdProgressArchive::submissionFailed);
        item->setError(std::make_shared<kxErrorObject>(-1, QStringLiteral("t"), QStringLiteral("HTTP status code: 403"),
                                                       QString(), QString()),
                       QStringLiteral("test"));
        settle();
        EXPECT_EQ(row->actionMenu->visible(), !entryTag.isEmpty());
        // Without a retry there is nothing to choose, so the round ends here and its job value is
        // not used.
        if (entryTag.isEmpty())
            continue;
        // The pull-down sits at 9 and the button at 29, 20 points lower, so the two do not share a
        // place.
        EXPECT_EQ(row->actionMenu->top(), 9);
        EXPECT_EQ(row->actionButton->top(), 29) << "Help stays below it";
        ASSERT_EQ(row->actionMenuItems()->Item(0)->Tag().toString(), entryTag);

        interaction().pick(QString::fromLatin1(c.pick));
        row->showActionMenu(row->actionMenu);
        EXPECT_EQ(item->currentJob(), c.queuedJob);
        // Started afresh: the failure it was retried from is gone (here,
        // with no account, a check ends at once in an error of its own).
        for (const auto& error : item->errors)
            EXPECT_NE(error->message, QStringLiteral("HTTP status code: 403"));
        // The retried job is removed from the queue so that it does not carry over into the next
        // round.
        jobs().removeFromQueue(item);
    }
}

TEST_F(ProgressRowMenuTest, ActionButtonCodesQueueTheRightJob)
{
    // Nothing runs: the fixture's queue has no submission starter, so a
    // submit waits in it.
    // Check (16): queued again with the same job, button hidden.
    auto checked = archive(kxdProgressItem::submit);
    checked->autoSubmit = true;
    checked->channel = 1;
    progressRow* row = bind(checked);
    checked->setCurrentTask(kxdProgressItem::readyToCheck);
    ASSERT_TRUE(row->actionButton->visible());
    row->actionButton->Push();
    // The job was a submission before the push and still is; what changes is that it now stands in
    // the queue.
    EXPECT_EQ(checked->currentJob(), kxdProgressItem::submit);
    EXPECT_TRUE(jobs().items().contains(checked));
    // Hiding the button keeps a second push from queuing the same archive again.
    EXPECT_FALSE(row->actionButton->visible());

    // Notarize (1) without an account: only the log's clock restarts.
    auto ready = archive(kxdProgressItem::zip);
    ready->channel = 1;
    progressRow* other = bind(ready);
    ready->setCurrentTask(kxdProgressItem::readyToSubmit);
    ASSERT_EQ(other->actionButton->tag.toInt64(), 1);
    other->actionButton->Push();
    // Without an account the archive keeps its zip job, and the button stays so that the user can
    // try again.
    EXPECT_EQ(ready->currentJob(), kxdProgressItem::zip);
    EXPECT_TRUE(other->actionButton->visible());

    // With an account: the submission is queued and the button hidden.
    ready->submissionAccount = ASAccount::newBlank();
    other->actionButton->Push();
    // The same button on the same archive now turns the job from zip into a submission; the
    // account is the only difference.
    EXPECT_EQ(ready->currentJob(), kxdProgressItem::submit);
    EXPECT_TRUE(jobs().items().contains(ready));
    EXPECT_FALSE(other->actionButton->visible());

    // A button that never got a code does nothing.
    auto plain = job(kxdProgressItem::wrap);
    progressRow* third = bind(plain);
    // No task was set after binding, so the button has no code. Pushing it must leave the job as
    // it was.
    third->actionButton->Push();
    EXPECT_EQ(plain->currentJob(), kxdProgressItem::wrap);
}

} // namespace
} // namespace kxtest
