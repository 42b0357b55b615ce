// The exception reporter: an exception thrown in a handler reaching the
// window through the real event boundary, the report file, the folders and
// the write failure, the lines the window hides, the three buttons (Quit Now
// in a child process), the height cap and passwords masked everywhere.
#include "app/tools/diagnostics/TarnkitExceptionReporter.h"

#include "app/tools/diagnostics/TarnkitAppDiagnostics.h"

#include "tests/app/tools/diagnostics/DiagnosticsTestSupport.h"

#include "app/core/appkit/AppServices.h"
#include "app/submission/accounts/ASAccount.h"
#include "shared/bridge/gui/UserNotifications.h"
#include "shared/kit/AppKit.h"
#include "shared/kit/ApplicationInfo.h"

#include "platform/core/ManualClock.h"
#include "platform/core/SystemLog.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/appkit/AppKitRuntime.h"
#include "platform/ui/controls/PushButton.h"
#include "platform/ui/controls/TextArea.h"
#include "platform/ui/kernel/Application.h"
#include "platform/ui/kernel/InputState.h"

#include "tests/support/GuiFixture.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScreen>

// Named frames of the program's own, for the stack (exported: the test links
// with its names, as the program does). The work after the inner call keeps
// it from being a tail call, which an optimised build would turn into a loop
// of one frame.
__attribute__((noinline)) void kxReporterTestSaveDocument(int depth)
{
    if (depth > 0) {
        kxReporterTestSaveDocument(depth - 1);
        asm volatile("" ::: "memory");
        return;
    }
    throw kx::IOException(QStringLiteral("disk gone"), 5);
}

namespace kxtest {
namespace {

// A frame the program does not export (its name has internal linkage), as
// static functions, lambdas and an optimised build's clones are.
__attribute__((noinline)) void unexportedSaveStep()
{
    kxReporterTestSaveDocument(0);
    asm volatile("" ::: "memory");
}

// An application whose unhandled exceptions go to the reporter, as the shell's does.
class ReportingApplication : public kx::ui::Application {
public:
    QString reference;
    bool Event_UnhandledException(const kx::RuntimeException& error) override
    {
        TarnkitExceptionReporter::reportException(error, QStringLiteral("Tarnwell"),
                                                  QStringLiteral("support@tarnwell.invalid"), reference);
        return true;
    }
};

class ExceptionReporterTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        kx::ui::appkit::install();
        AppKit::registerAppServices();
        // The shared workspace the reveal goes through, as start-up sets it.
        AppKit::consoleInit();
        kx::SystemLog::setSink([this](const QString& line) { m_log << line; });
        m_saved = Tarnkit::application().executableFile;
        Tarnkit::application().executableFile = kx::FileItem(QStringLiteral("/Applications/Kestrix.app/Contents/MacOS/Kestrix"));
        m_record = m_sandbox.path(QStringLiteral("workspace.jsonl"));
        m_sandbox.setEnv("KX_WORKSPACE_RECORD", m_record.toUtf8());
        // A mail link opens only where a mail program takes it.
        m_sandbox.installMailApplication();
        m_sandbox.setEnv("KX_COMPUTER_NAME", QByteArray("Build Mac"));
        QDir().mkpath(logs());
        m_app = std::make_unique<ReportingApplication>();
        m_app->reference = QStringLiteral("Doc.build.Saving");
    }
    void TearDown() override
    {
        kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, false);
        kx::FileItem::setFaultHook({});
        ASAccount::resetForTesting();
        for (TarnkitExceptionReporter* window : TarnkitExceptionReporter::openReporters())
            window->Close();
        m_app.reset();
        Tarnkit::application().executableFile = m_saved;
        kx::SystemLog::setSink({});
        GuiTest::TearDown();
    }
    QString logs() const { return m_sandbox.home() + QStringLiteral("/Library/Logs"); }
    QString reports() const { return logs() + QStringLiteral("/DiagnosticReports"); }
    QStringList reportFiles() const { return QDir(reports()).entryList(QDir::Files); }
    // An exception thrown in a handler, reaching the reporter through the boundary.
    TarnkitExceptionReporter* thrown()
    {
        const qsizetype before = TarnkitExceptionReporter::openReporters().size();
        kx::ui::Application::atBoundary([] { kxReporterTestSaveDocument(3); });
        const auto open = TarnkitExceptionReporter::openReporters();
        EXPECT_EQ(open.size(), before + 1);
        return open.isEmpty() ? nullptr : open.last();
    }
    static QString shown(TarnkitExceptionReporter& window) { return window.explanation()->text(); }

    QStringList m_log;
    QString m_record;
    kx::FileItem m_saved;
    std::unique_ptr<ReportingApplication> m_app;
};

TEST_F(ExceptionReporterTest, AnExceptionInAHandlerIsWrittenAndShown)
{
    TarnkitExceptionReporter* window = thrown();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->visible());
    EXPECT_EQ(window->title(), Tarnkit::infoLocalizedAppName());

    // The report: reference, exception line, every frame.
    const QStringList lines = window->errorReport.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("Doc.build.Saving"));
    EXPECT_EQ(lines[1], QStringLiteral("IOException: 5 message:disk gone"));
    EXPECT_EQ(lines.count(QStringLiteral("kxReporterTestSaveDocument(int)")), 4) << window->errorReport.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("main")));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith("kx::ui::Application::atBoundary"); }));

    // The file: one, named after the program, the moment and the computer.
    const QStringList files = reportFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Kestrix_\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d_Build Mac\\.error$"))
                    .match(files[0]).hasMatch()) << files[0].toStdString();
    EXPECT_EQ(window->currentReportFile.nativePath(), reports() + QLatin1Char('/') + files[0]);
    QFile file(reports() + QLatin1Char('/') + files[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList written = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    ASSERT_GE(written.size(), lines.size() + 9);
    EXPECT_EQ(written[0], QString(58, QLatin1Char('/')));
    const QString stamp = files[0].mid(8, 19);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^/// Error Report written @ ") + stamp.left(10) + QLatin1Char(' ')
                                   + stamp.mid(11).replace(QLatin1Char('-'), QLatin1Char(':'))
                                   + QStringLiteral(" \\([+-]\\d+\\)$")).match(written[1]).hasMatch())
        << written[1].toStdString();
    EXPECT_EQ(written[2], QString(58, QLatin1Char('/')));
    EXPECT_EQ(written[3], QString());
    EXPECT_EQ(written.mid(4, lines.size()), lines);
    EXPECT_EQ(written[4 + lines.size()], QString());
    EXPECT_EQ(written.size(), 4 + lines.size() + 5);   // three report lines and the last line end
    EXPECT_TRUE(m_log.contains(QStringLiteral("TarnkitExceptionReporter.reportException writing report data to ")
                               + window->currentReportFile.nativePath()));

    // The window: the message, the kept lines, the version line.
    const QString text = shown(*window);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Sorry, ") + Tarnkit::infoLocalizedAppName()
                                + QStringLiteral(" has encountered a problem. Please click \"Send Report\" to share this "
                                                 "report with Tarnwell.\n\nDoc.build.Saving\nIOException: 5 message:disk gone\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("kxReporterTestSaveDocument(int)")));
    EXPECT_FALSE(text.contains(QStringLiteral("kx::ui::Application::atBoundary")));
    EXPECT_FALSE(text.contains(QStringLiteral("\nmain\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("std::"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral(" - macOS ") + Tarnkit::infoOSVersion().remove(QStringLiteral("Version "), Qt::CaseInsensitive)))
        << text.right(80).toStdString();
    // The window grew with its text; the buttons keep 20 points to the bottom.
    EXPECT_EQ(window->height(), window->explanation()->top() + window->explanation()->height() + 73);
    EXPECT_EQ(window->actionButton()->top() + window->actionButton()->height() + 20, window->height());
    EXPECT_TRUE(hasContent(screenshot(window->widget(), QStringLiteral("exception-report"))));
}

// A frame with no exported name is named from the program's own symbol
// table, not left as the module and an offset.
TEST_F(ExceptionReporterTest, FramesThatAreNotExportedAreNamedToo)
{
    const qsizetype before = TarnkitExceptionReporter::openReporters().size();
    kx::ui::Application::atBoundary([] { unexportedSaveStep(); });
    const auto open = TarnkitExceptionReporter::openReporters();
    ASSERT_EQ(open.size(), before + 1);
    const QStringList lines = open.last()->errorReport.split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("kxtest::(anonymous namespace)::unexportedSaveStep()")))
        << open.last()->errorReport.toStdString();
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.startsWith(program + "+"); }))
        << open.last()->errorReport.toStdString();
}

TEST_F(ExceptionReporterTest, TwoReportsInOneSecondShareTheirFile)
{
    kx::ManualClock clock;
    TarnkitExceptionReporter* first = thrown();
    TarnkitExceptionReporter* second = thrown();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(reportFiles().size(), 1);
    EXPECT_EQ(first->currentReportFile, second->currentReportFile);
    QFile file(first->currentReportFile.nativePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()).count(QStringLiteral("/// Error Report written @ ")), 2);
}

TEST_F(ExceptionReporterTest, FolderAndWriteFailuresStillShowTheWindow)
{
    // No Logs folder: none is made and nothing written.
    QDir(logs()).removeRecursively();
    TarnkitExceptionReporter* window = thrown();
    ASSERT_TRUE(window);
    EXPECT_FALSE(QFileInfo::exists(logs()));
    EXPECT_TRUE(window->currentReportFile.isNull());
    EXPECT_TRUE(m_log.contains(QStringLiteral("TarnkitExceptionReporter.reportException report not written because we "
                                              "can't access the \"Logs/DiagnosticReports\" folder.")));
    // Send with Option does nothing then; Cancel deletes nothing.
    kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, true);
    window->actionButton_Action();
    EXPECT_TRUE(window->visible());
    EXPECT_TRUE(diagnostics::recordedActions(m_record).isEmpty());
    kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, false);
    window->cancelButton_Action();

    // DiagnosticReports a file: the second message.
    QDir().mkpath(logs());
    QFile(reports()).open(QIODevice::WriteOnly);
    m_log.clear();
    window = thrown();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->currentReportFile.isNull());
    EXPECT_TRUE(m_log.contains(QStringLiteral("TarnkitExceptionReporter.reportException report not written because we "
                                              "can't access the \"DiagnosticReports\" folder.")));
    QFile::remove(reports());

    // A write that fails: both lines, the window with the file it meant.
    kx::FileItem::setFaultHook([this](const QString& operation, const QString& path) {
        return operation == QStringLiteral("write") && path.startsWith(reports() + QLatin1Char('/')) ? ENOSPC : 0;
    });
    m_log.clear();
    window = thrown();
    ASSERT_TRUE(window);
    EXPECT_FALSE(window->currentReportFile.isNull());
    ASSERT_GE(m_log.size(), 3);
    EXPECT_TRUE(m_log[m_log.size() - 2].startsWith(QStringLiteral(
        "TarnkitExceptionReporter.reportException Unable to write the error report to disk, because of a IOException ")));
    EXPECT_EQ(m_log.last(), QStringLiteral("TarnkitExceptionReporter.reportException ") + window->errorReport);
}

// The report is the program's own file: a link at its name is passed over
// for the next free name, and what it leads to stays as it was; a link put at
// the reports' folder's name once the report is written leads its removal
// nowhere else.
TEST_F(ExceptionReporterTest, LinksAtTheReportOrItsFolderAreNotFollowed)
{
    kx::ManualClock clock;
    const QString victim = m_sandbox.path(QStringLiteral("victim"));
    ASSERT_TRUE(QDir().mkpath(victim));
    const QString name = TarnkitExceptionReporter::reportFileName(kx::DateTime::now());
    QFile theirs(victim + QLatin1Char('/') + name);
    ASSERT_TRUE(theirs.open(QIODevice::WriteOnly));
    theirs.write("theirs");
    theirs.close();

    // A link at the report's name.
    QDir().mkpath(reports());
    ASSERT_TRUE(QFile::link(theirs.fileName(), reports() + QLatin1Char('/') + name));
    TarnkitExceptionReporter* window = thrown();
    ASSERT_TRUE(window);
    EXPECT_NE(window->currentReportFile.name(), name);
    QFile written(window->currentReportFile.nativePath());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(written.readAll().contains("/// Error Report written @ "));
    ASSERT_TRUE(theirs.open(QIODevice::ReadOnly));
    EXPECT_EQ(theirs.readAll(), "theirs");
    theirs.close();
    window->cancelButton_Action();
    ASSERT_TRUE(QDir(reports()).removeRecursively());

    // A link at the folder's name, put there after the report was written.
    window = thrown();
    ASSERT_TRUE(window);
    ASSERT_EQ(window->currentReportFile.name(), name);
    ASSERT_TRUE(QDir().rename(reports(), reports() + QStringLiteral(".moved")));
    ASSERT_TRUE(QFile::link(victim, reports()));
    window->cancelButton_Action();
    ASSERT_TRUE(theirs.open(QIODevice::ReadOnly));
    EXPECT_EQ(theirs.readAll(), "theirs");
    ASSERT_TRUE(QFile::remove(reports()));
}

TEST_F(ExceptionReporterTest, TheWindowHidesTheFrameworksLines)
{
    const struct {
        const char* line;
        bool hidden;
    } cases[] = {
        {"kxReporterTestSaveDocument(int)", false},
        {"scriptEditorV4RG2::buildNow()", false},
        {"QuitLogWindow::write()", false},
        {"Doc.build.Saving", false},
        {"IOException: 5 message:disk gone", false},
        {"app_tools_diagnostics_test+0x4260cc", false},
        {"", true},
        {"   ", true},
        {"kx::IOException::RuntimeException(QString, int)", true},
        {"kx::RuntimeException::RuntimeException(QString, int)", true},
        {"kx::ui::Application::atBoundary(std::function<void ()> const&)", true},
        {"kx::atEventBoundary(std::function<void ()> const&)", true},
        {"QWidget::event(QEvent*)", true},
        {"QtPrivate::QSlotObjectBase::call()", true},
        {"QApplicationPrivate::notify_helper(QObject*, QEvent*)", true},
        {"libQt6Core.so.6+0x1234", true},
        {"std::function<void ()>::operator()() const", true},
        {"void std::__invoke_impl<void, Doc::save()::{lambda()#1}&>(std::__invoke_other, Doc::save()::{lambda()#1}&)", true},
        {"void Doc::keep(std::vector<int> const&)", false},
        {"libc.so.6+0x29d90", true},
        {"_ZN2kx3fooEv", true},
        {"-[NSApplication run]", true},
        {"main", true},
        {"MAIN", true},
        {"_start", true},
        {"__libc_start_main", true},
        {"mainWindow::open()", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TarnkitExceptionReporter::hiddenLine(QString::fromUtf8(c.line)), c.hidden) << c.line;
    EXPECT_EQ(TarnkitExceptionReporter::displayedReport(QStringLiteral("Ref\nmain\nQObject::event()\nmine()")),
              QStringLiteral("Ref\nmine()"));
}

TEST_F(ExceptionReporterTest, SendRevealCancel)
{
    TarnkitExceptionReporter* window = thrown();
    ASSERT_TRUE(window);
    const QString path = window->currentReportFile.nativePath();

    // Option held: revealed, nothing else.
    kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, true);
    window->actionButton_Action();
    kx::ui::InputState::scriptKey(kx::ui::InputState::Key::Option, false);
    EXPECT_EQ(diagnostics::recordedActions(m_record), QStringList{QStringLiteral("reveal ") + path});
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(window->visible());
    QFile::remove(m_record);

    // Send: the mail, the file gone, the window closed.
    const QString report = window->errorReport;
    window->actionButton_Action();
    const QStringList opened = diagnostics::openedAddresses(m_record);
    ASSERT_EQ(opened.size(), 1);
    const QJsonObject mail = diagnostics::decodedAddress(opened[0]);
    EXPECT_EQ(mail.value(QStringLiteral("path")).toString(), QStringLiteral("support@tarnwell.invalid"));
    const QJsonObject values = mail.value(QStringLiteral("values")).toObject();
    EXPECT_TRUE(values.value(QStringLiteral("subject")).toString().startsWith(Tarnkit::infoLocalizedAppName() + QStringLiteral(" Error Report")));
    EXPECT_TRUE(values.value(QStringLiteral("body")).toString().startsWith(
        QStringLiteral("\n\nError ID: ") + diagnostics::md5sum(report.toUtf8()) + QLatin1Char('\n') + report + QStringLiteral("\n\n")));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(m_log.contains(QStringLiteral("TarnkitExceptionReporter.actionButton.Action removed report file at ") + path));
    EXPECT_TRUE(TarnkitExceptionReporter::openReporters().isEmpty());

    // Cancel: the file gone, the window closed, no mail.
    window = thrown();
    ASSERT_TRUE(window);
    const QString other = window->currentReportFile.nativePath();
    QFile::remove(m_record);
    window->cancelButton_Action();
    EXPECT_FALSE(QFileInfo::exists(other));
    EXPECT_TRUE(m_log.contains(QStringLiteral("TarnkitExceptionReporter.cancelButton.Action removed report file at ") + other));
    EXPECT_TRUE(diagnostics::recordedActions(m_record).isEmpty());
    EXPECT_TRUE(TarnkitExceptionReporter::openReporters().isEmpty());
}

TEST_F(ExceptionReporterTest, QuitNowEndsAtOnceWithoutTheRecord)
{
    // Forked, so the child works in this test's sandbox.
    GTEST_FLAG_SET(death_test_style, "fast");
    auto detector = TarnkitAppDiagnostics::make<NodwellCrashDetector>();
    ASSERT_TRUE(kx::ns::UserDefaults::standard().dictionaryForKey(TarnkitAppDiagnostics::kRecordKey));
    EXPECT_EXIT(
        {
            TarnkitExceptionReporter* window = thrown();
            if (window)
                window->quitButton_Action();
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "");
    kx::ns::UserDefaults::standard().synchronize();
    EXPECT_FALSE(kx::ns::UserDefaults::standard().dictionaryForKey(TarnkitAppDiagnostics::kRecordKey));
    EXPECT_TRUE(reportFiles().isEmpty());
    // The next start reports nothing.
    const qsizetype before = userNotifications::deliveredNotifications().size();
    auto next = TarnkitAppDiagnostics::make<NodwellCrashDetector>();
    EXPECT_EQ(userNotifications::deliveredNotifications().size(), before);
}

TEST_F(ExceptionReporterTest, ALongReportScrollsInsideTheScreenAndPasswordsAreMasked)
{
    auto account = ASAccount::newBlank();
    account->appleIDPassword = QStringLiteral("abcd-efgh-ijkl-mnop");
    ASAccount::allAccounts = {account};
    QString reference = QStringLiteral("Doc.notarize.password abcd-efgh-ijkl-mnop");
    for (int i = 0; i < 80; ++i)
        reference += QStringLiteral("\nstep %1").arg(i);
    m_app->reference = reference;
    TarnkitExceptionReporter* window = thrown();
    ASSERT_TRUE(window);

    // Capped at the screen's visible height; the buttons stay inside.
    const int most = QGuiApplication::primaryScreen()->availableGeometry().height() - int(window->titleBarHeight());
    EXPECT_LE(window->height(), most);
    EXPECT_GE(window->height(), most - 1);
    EXPECT_TRUE(window->explanation()->scrollbarVertical());
    EXPECT_EQ(window->actionButton()->top() + window->actionButton()->height() + 20, window->height());
    EXPECT_LE(window->explanation()->top() + window->explanation()->height() + 73, window->height());
    // It opens on its message, not on the end of its stack.
    EXPECT_LT(window->explanation()->verticalScrollFraction(), 1.0);
    EXPECT_EQ(window->explanation()->verticalScrollFraction(), 0.0);
    screenshot(window->widget(), QStringLiteral("exception-report-long"));

    // Masked in the report, the window, the file and the mail.
    EXPECT_FALSE(window->errorReport.contains(QStringLiteral("abcd-efgh-ijkl-mnop")));
    EXPECT_TRUE(window->errorReport.startsWith(QStringLiteral("Doc.notarize.password XXXX-XXXX-XXXX-XXXX\n")));
    EXPECT_FALSE(shown(*window).contains(QStringLiteral("abcd-efgh-ijkl-mnop")));
    QFile file(window->currentReportFile.nativePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("abcd-efgh-ijkl-mnop"));
    window->actionButton_Action();
    const QStringList opened = diagnostics::openedAddresses(m_record);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_FALSE(opened[0].contains(QStringLiteral("abcd")));
}

} // namespace
} // namespace kxtest
