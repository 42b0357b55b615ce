// The quit sequence on window doubles: unsaved editors close first (one the
// user keeps open stops the quit, asked once), logs are written once and
// only when needed, failures are logged and the walk goes on; only a quit
// that closed every window ends the crash detector and stores the windows.
#include "tests/app/shell/AppFixture.h"

#include "app/core/kit/QuitLogWindow.h"
#include "app/core/kit/QuitQuestions.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/core/services/TWRestorableWindow.h"
#include "app/core/services/TWWindowRestoration.h"

#include "platform/system/URLDelivery.h"
#include "platform/ui/windows/Window.h"
#include "shared/bridge/Bundle.h"
#include "tests/support/FreedWindow.h"
#include "tests/support/Program.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <csignal>
#include <functional>
#include <iostream>

namespace kxtest {
namespace {

class EditorDouble : public kx::ui::Window, public shell::QuitEditorWindow {
public:
    explicit EditorDouble(QStringList& calls) : m_calls(calls) {}
    bool Event_CancelClose(bool) override
    {
        m_calls << "editor asks";
        return keepOpen;
    }
    QStringList& m_calls;
    // The user's Cancel.
    bool keepOpen = false;
};

// An editor whose save question runs a loop, in which `during` acts.
class QuestionEditor : public kx::ui::Window, public shell::QuitEditorWindow {
public:
    QuestionEditor(QStringList& calls, std::function<void()> during) : m_calls(calls), m_during(std::move(during)) {}
    bool Event_CancelClose(bool) override
    {
        m_calls << "editor asks";
        m_during();
        return cancel;
    }
    QStringList& m_calls;
    std::function<void()> m_during;
    // The user's Cancel.
    bool cancel = false;
};

// A window that takes part in restoration and answers its close as told.
class RestorableDouble : public kx::ui::Window, public TWRestorableWindow {
public:
    explicit RestorableDouble(const QString& name) { setTitle(name); }
    kx::JSONItem storeData() override { return kx::JSONItem(nullptr); }
    QString classIdentifier() override { return QStringLiteral("double"); }
    void restoreData(const kx::JSONItem&, bool&) override {}
    bool doNotRestore() override { return false; }
    bool Event_CancelClose(bool) override { return keepOpen; }
    bool keepOpen = false;
};


// A document window's log as the quit sequence keeps it.
class DocumentLog : public shell::QuitLog {
public:
    DocumentLog(QStringList& calls, QString name, kx::FileItem logFile, QString log)
        : m_calls(calls), m_name(std::move(name)), m_file(std::move(logFile)), m_log(std::move(log))
    {
    }
    bool lastLogNeedsSaving() const override { return needs; }
    void setLastLogNeedsSaving(bool value) override { needs = value; }
    bool hasDocument() const override { return document; }
    kx::FileItem logFilePreviousSession() override
    {
        m_calls << "log file of " + m_name;
        return m_file;
    }
    QString logAllData() const override { return m_log; }

    bool needs = true;
    bool document = true;
    QStringList& m_calls;
    QString m_name;
    kx::FileItem m_file;
    QString m_log;
};

// A document window: its log is a part, which the registry hands the quit
// sequence.
class DocumentDouble : public kx::ui::Window {
public:
    DocumentDouble(QStringList& calls, QString name, kx::FileItem logFile, QString log)
        : quitLog(calls, std::move(name), std::move(logFile), std::move(log))
    {
    }
    DocumentLog quitLog;
};

void registerDocumentLogs()
{
    WindowRegistry::instance().document.quitLogOf = [](kx::ui::Window& window) -> shell::QuitLog* {
        auto* document = dynamic_cast<DocumentDouble*>(&window);
        return document ? &document->quitLog : nullptr;
    };
}

QString contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<none>");
}

// The titles the state file holds, front to back.
QStringList storedTitles()
{
    QString error;
    const kx::FileItem file = TWWindowRestoration::windowDataFile(error);
    EXPECT_TRUE(file.exists()) << error.toStdString();
    const QJsonObject root = QJsonDocument::fromJson(contents(file.nativePath()).toUtf8()).object();
    QStringList titles;
    for (int i = 0; i < root.size(); ++i)
        titles << root.value(QString::number(i)).toObject().value(QStringLiteral("title")).toString();
    return titles;
}

using QuitTest = AppShellTest;

TEST_F(QuitTest, EditorsFirstThenLogsThenDetectorAndRestoration)
{
    registerDocumentLogs();
    makeApp();
    open();
    calls.clear();
    const QString oldLog = m_sandbox.path("a.log");
    writeFile(oldLog, "an earlier run's log\nwith two lines\n");

    auto unsaved = std::make_shared<EditorDouble>(calls);
    unsaved->setContentsChanged(true);
    auto saved = std::make_shared<EditorDouble>(calls);
    auto a = std::make_shared<DocumentDouble>(calls, "a", kx::FileItem(oldLog), "1\tfirst\n2\tsecond");
    auto b = std::make_shared<DocumentDouble>(calls, "b", kx::FileItem(m_sandbox.path("b.log")), "b's log");
    b->quitLog.needs = false;
    auto c = std::make_shared<DocumentDouble>(calls, "c", kx::FileItem(), "lost");
    auto d = std::make_shared<DocumentDouble>(calls, "d", kx::FileItem(m_sandbox.path("d.log")), "d's log");
    d->quitLog.document = false;
    auto e = std::make_shared<DocumentDouble>(calls, "e", kx::FileItem(m_sandbox.path("e.log")), "e's log");
    // The window list goes front to back: the last shown is first.
    for (kx::ui::Window* window : std::initializer_list<kx::ui::Window*>{e.get(), d.get(), c.get(), b.get(), a.get(),
                                                                         saved.get(), unsaved.get()})
        window->Show();

    EXPECT_FALSE(app->Event_CancelClose());
    // The unsaved editor closed (asking its question) before any log was
    // written; the saved one stays; each window was examined once.
    EXPECT_EQ(calls, QStringList({"editor asks", "log file of a", "log file of c", "log file of e"}));
    EXPECT_TRUE(unsaved->isClosed());
    EXPECT_FALSE(saved->isClosed());
    EXPECT_EQ(contents(oldLog), "1\tfirst\n2\tsecond");
    EXPECT_FALSE(a->quitLog.needs);
    EXPECT_EQ(contents(m_sandbox.path("b.log")), "<none>");
    EXPECT_TRUE(c->quitLog.needs);
    EXPECT_EQ(logLines("App.CancelClose unable to write the log, because we couldn't get a log file.").size(), 1);
    EXPECT_EQ(contents(m_sandbox.path("d.log")), "<none>");
    EXPECT_EQ(contents(m_sandbox.path("e.log")), "e's log");
    EXPECT_TRUE(app->diagnostics) << "the run record ends only with a quit that closed every window";

    // A second quit in the same run writes only what needs it then.
    calls.clear();
    a->quitLog.needs = true;
    EXPECT_FALSE(app->Event_CancelClose());
    EXPECT_EQ(calls, QStringList({"log file of a", "log file of c"}));
    for (auto* window : {static_cast<kx::ui::Window*>(saved.get()), static_cast<kx::ui::Window*>(a.get()),
                         static_cast<kx::ui::Window*>(b.get()), static_cast<kx::ui::Window*>(c.get()),
                         static_cast<kx::ui::Window*>(d.get()), static_cast<kx::ui::Window*>(e.get())})
        window->Close();
}

// An editor's save question runs a loop of its own, in which a document
// window may close and go, or close and stay held: the walk passes over
// each and goes on to the next.
TEST_F(QuitTest, WindowsThatWentDuringAnEditorsQuestionArePassedOver)
{
    registerDocumentLogs();
    makeApp();
    std::shared_ptr<DocumentDouble> gone(
        new FreedWindow<DocumentDouble>(calls, "gone", kx::FileItem(m_sandbox.path("gone.log")), "gone's log"));
    const std::weak_ptr<DocumentDouble> watched = gone;
    auto closed = std::make_shared<DocumentDouble>(calls, "closed", kx::FileItem(m_sandbox.path("closed.log")), "closed's log");
    auto last = std::make_shared<DocumentDouble>(calls, "last", kx::FileItem(m_sandbox.path("last.log")), "last's log");
    auto editor = std::make_shared<QuestionEditor>(calls, [&] {
        closed->Close();
        gone->Close();
        gone.reset();
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
    });
    editor->setContentsChanged(true);
    last->Show();
    gone->Show();
    closed->Show();
    editor->Show();

    EXPECT_FALSE(app->Event_CancelClose());
    EXPECT_TRUE(watched.expired()) << "the document window went inside the question's loop";
    EXPECT_TRUE(closed->isClosed());
    EXPECT_EQ(calls, QStringList({"editor asks", "log file of last"}));
    EXPECT_EQ(contents(m_sandbox.path("gone.log")), "<none>");
    EXPECT_EQ(contents(m_sandbox.path("closed.log")), "<none>");
    EXPECT_EQ(contents(m_sandbox.path("last.log")), "last's log");
    last->Close();
}

TEST_F(QuitTest, UnwritableLogIsLoggedAndTheFlagStays)
{
    registerDocumentLogs();
    makeApp();
    // A folder where the file should be: creating it fails.
    const QString folder = m_sandbox.path("taken.log");
    QDir().mkpath(folder);
    auto window = std::make_shared<DocumentDouble>(calls, "x", kx::FileItem(folder), "text");
    window->Show();
    EXPECT_FALSE(app->Event_CancelClose());
    EXPECT_TRUE(window->quitLog.needs);
    EXPECT_EQ(logLines("App.CancelClose unable to write log data: ").size(), 1);
    window->Close();
}

// The log is written as a fresh file: a link someone put at its name, or a
// second name of another file, is replaced, and what it led to stays as it was.
TEST_F(QuitTest, ALinkOrSecondNameAtTheLogsNameIsNeverWrittenThrough)
{
    registerDocumentLogs();
    makeApp();
    const QString victim = m_sandbox.path("victim/thesis.txt");
    writeFile(victim, "the thesis");
    const struct {
        const char* what;
        std::function<bool(const QString&)> plant;
    } rows[] = {
        {"a link", [&](const QString& at) { return QFile::link(victim, at); }},
        {"a second name", [&](const QString& at) { return ::link(QFile::encodeName(victim), QFile::encodeName(at)) == 0; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString log = m_sandbox.path("logs/x.log");
        QDir().mkpath(m_sandbox.path("logs"));
        QFile::remove(log);
        ASSERT_TRUE(row.plant(log));
        auto window = std::make_shared<DocumentDouble>(calls, "x", kx::FileItem(log), "the session");
        window->Show();
        EXPECT_FALSE(app->Event_CancelClose());
        window->Close();
        EXPECT_EQ(contents(victim), "the thesis");
        EXPECT_EQ(contents(log), "the session");
        EXPECT_FALSE(QFileInfo(log).isSymLink());
    }
}

TEST_F(QuitTest, NoWindowsStillEndsTheDetector)
{
    makeApp();
    open();
    ASSERT_TRUE(app->diagnostics);
    EXPECT_TRUE(app->quit());
    EXPECT_FALSE(app->diagnostics);
    EXPECT_TRUE(app->isQuitting());
}

// A quit the user stops is over: the run record goes on, and the state file
// holds the windows still open, not one the stopped quit closed (which would
// come back at the next start). A quit that closes every window ends the
// record and stores the windows as they were before they closed.
TEST_F(QuitTest, OnlyAQuitThatClosedEveryWindowEndsTheRecordAndStoresThem)
{
    // The state file's folder is named after the bundle identifier.
    writeFile(bundle() + "/Contents/Info.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>CFBundleIdentifier</key><string>com.example.quit</string></dict></plist>\n");
    Foundation::Bundle::setMainExecutablePath(bundle() + "/Contents/MacOS/Kestrix");
    QDir().mkpath(m_sandbox.home() + "/Library/Application Support");
    makeApp();
    open();
    ASSERT_TRUE(app->diagnostics);
    auto stopping = std::make_shared<RestorableDouble>("Stopping");
    auto dropped = std::make_shared<RestorableDouble>("Dropped");
    auto editor = std::make_shared<EditorDouble>(calls);
    stopping->Show();
    dropped->Show();
    editor->Show();
    editor->setContentsChanged(true);
    calls.clear();

    // The editor's Cancel: asked once, and nothing else happens.
    editor->keepOpen = true;
    EXPECT_FALSE(app->quit());
    EXPECT_EQ(calls, QStringList{"editor asks"}) << "a kept editor is not asked a second time";
    EXPECT_FALSE(app->isQuitting());
    EXPECT_TRUE(app->diagnostics);
    EXPECT_TRUE(dropped->isOpen());

    // The editor closes, "Dropped" closes (Don't Save), "Stopping" stops it.
    editor->keepOpen = false;
    stopping->keepOpen = true;
    EXPECT_FALSE(app->quit());
    EXPECT_TRUE(editor->isClosed());
    EXPECT_TRUE(dropped->isClosed());
    EXPECT_FALSE(app->isQuitting());
    EXPECT_TRUE(app->diagnostics) << "a stopped quit keeps crash detection";
    EXPECT_EQ(storedTitles(), QStringList{"Stopping"}) << "what the stopped quit closed stays closed";

    stopping->keepOpen = false;
    EXPECT_TRUE(app->quit());
    EXPECT_TRUE(stopping->isClosed());
    EXPECT_FALSE(app->diagnostics);
    EXPECT_EQ(storedTitles(), QStringList{"Stopping"}) << "the windows as they were before the quit closed them";
}

// A window with work under way: its close asks the busy question (which
// the user answers Cancel), and `during` acts while it is up.
class BusyDouble : public kx::ui::Window {
public:
    BusyDouble(QStringList& calls, std::function<void()> during = {}) : m_calls(calls), m_during(std::move(during)) {}
    bool Event_CancelClose(bool) override
    {
        m_calls << "busy asks";
        if (m_during)
            m_during();
        return keepOpen;
    }
    QStringList& m_calls;
    std::function<void()> m_during;
    bool keepOpen = true;
    shell::QuitQuestions questions{*this, [this] { return keepOpen; }};
};

// Whether the signal has a handler of this process's own (a regression
// would otherwise end the test program itself).
bool handled(int signal)
{
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    return now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN;
}

// Runs the event loop until `done`, at most ten seconds.
bool pumpUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

class QuitSignalTest : public AppShellTest {
protected:
    // The state file's folder is named after the bundle identifier.
    void useStateFile()
    {
        writeFile(bundle() + "/Contents/Info.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                  "<key>CFBundleIdentifier</key><string>com.example.quit</string></dict></plist>\n");
        Foundation::Bundle::setMainExecutablePath(bundle() + "/Contents/MacOS/Kestrix");
        QDir().mkpath(m_sandbox.home() + "/Library/Application Support");
    }
};

// SIGTERM (a logout), SIGHUP (a closed session) and SIGINT (Ctrl+C in the
// terminal) each take the quit's path: an unsaved editor asks its question,
// a window with work under way asks the busy one, and the user's Cancel
// stops the quit with the run record going on.
TEST_F(QuitSignalTest, EachQuitSignalAsksWhatTheQuitAsks)
{
    makeApp();
    open();
    app->quitOnSignals();
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        for (const bool unsavedEdit : {true, false}) {
            SCOPED_TRACE(QStringLiteral("signal %1, %2").arg(signal).arg(unsavedEdit ? "an unsaved edit" : "a run under way").toStdString());
            ASSERT_TRUE(handled(signal));
            calls.clear();
            auto editor = std::make_shared<EditorDouble>(calls);
            auto busy = std::make_shared<BusyDouble>(calls);
            if (unsavedEdit) {
                editor->setContentsChanged(true);
                editor->keepOpen = true;
                editor->Show();
            } else {
                busy->Show();
            }
            ::raise(signal);
            EXPECT_TRUE(pumpUntil([&] { return !calls.isEmpty(); }));
            EXPECT_EQ(calls, QStringList{unsavedEdit ? "editor asks" : "busy asks"});
            EXPECT_FALSE(app->isQuitting()) << "the Cancel stopped the quit";
            EXPECT_TRUE(app->diagnostics);
            editor->keepOpen = false;
            busy->keepOpen = false;
            editor->Close();
            busy->Close();
        }
    }
}

// Run by the test below in a child, which the second SIGINT ends: a stored
// window, a window whose busy question is left up (the second Ctrl+C comes
// while it waits), the delivery socket and a run record that notes its end.
TEST_F(QuitSignalTest, DISABLED_ChildEndsAtTheSecondInterrupt)
{
    useStateFile();
    const QString ended = m_sandbox.path("record-ended");
    shell::services().makeCrashDetector = [ended]() -> std::unique_ptr<shell::AppDiagnostics> {
        struct Detector : shell::AppDiagnostics {
            explicit Detector(QString file) : file(std::move(file)) {}
            ~Detector() override
            {
                QFile note(file);
                (void)note.open(QIODevice::WriteOnly);
            }
            QString checkPointWithMethodName() const override { return {}; }
            QString file;
        };
        return std::make_unique<Detector>(ended);
    };
    makeApp();
    open();
    ASSERT_TRUE(app->listenForDeliveries({}));
    app->quitOnSignals();
    ASSERT_TRUE(handled(SIGINT));
    auto kept = std::make_shared<RestorableDouble>("Kept");
    kept->Show();
    auto busy = std::make_shared<BusyDouble>(calls, [] {
        ::raise(SIGINT);
        QEventLoop loop;
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    });
    busy->Show();
    QString error;
    std::cout << "socket: " << kx::system::delivery::socketPath().toStdString() << "\n"
              << "state: " << TWWindowRestoration::windowDataFile(error).nativePath().toStdString() << "\n"
              << "ended: " << ended.toStdString() << std::endl;
    ::raise(SIGINT);
    pumpUntil([] { return false; });
    std::cout << "still running" << std::endl;
    busy->keepOpen = false;
}

// A second SIGINT while the quit waits (its busy question up) ends the
// program at once, by the signal, as terminal programs end: the socket is
// gone, the windows are stored as the quit found them, and the run record
// is ended (the next start reports no crash).
TEST_F(QuitSignalTest, ASecondInterruptWhileTheQuitWaitsEndsAtOnce)
{
    const ProgramResult result = runDisabledCase(QStringLiteral("QuitSignalTest.DISABLED_ChildEndsAtTheSecondInterrupt"));
    ASSERT_TRUE(result.started);
    EXPECT_TRUE(result.crashed) << result;
    EXPECT_EQ(result.exitCode, SIGINT) << result;
    EXPECT_FALSE(result.outText().contains("still running")) << result;
    QHash<QString, QString> said;
    for (const QString& line : result.outLines())
        if (const qsizetype colon = line.indexOf(QStringLiteral(": ")); colon > 0)
            said.insert(line.left(colon), line.mid(colon + 2));
    ASSERT_FALSE(said.value("socket").isEmpty()) << result;
    EXPECT_FALSE(QFileInfo::exists(said.value("socket"))) << "the socket stayed";
    EXPECT_TRUE(QFileInfo::exists(said.value("ended"))) << "the run record was not ended";
    const QJsonObject stored = QJsonDocument::fromJson(contents(said.value("state")).toUtf8()).object();
    EXPECT_EQ(stored.size(), 1) << contents(said.value("state")).toStdString();
    EXPECT_EQ(stored.value("0").toObject().value("title").toString(), "Kept");
}

// Run by the test below in a child: a Ctrl+C whose quit the person
// stopped (Cancel at the editor's question) is forgotten. After an edit, a
// quit chosen from the menu asks again, and a Ctrl+C while that question is
// up is the first of this quit, not the second: the program goes on.
TEST_F(QuitSignalTest, DISABLED_ChildForgetsAStoppedQuitsInterrupt)
{
    makeApp();
    open();
    app->quitOnSignals();
    ASSERT_TRUE(handled(SIGINT));
    int asked = 0;
    auto editor = std::make_shared<QuestionEditor>(calls, [&] {
        // Cancel, both times; the second time with a Ctrl+C while it asks,
        // the signal taken in as the question's own loop would take it.
        if (++asked == 2) {
            ::raise(SIGINT);
            for (int turn = 0; turn < 20; ++turn)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    });
    editor->cancel = true;
    editor->setContentsChanged(true);
    editor->Show();
    ::raise(SIGINT);
    ASSERT_TRUE(pumpUntil([&] { return asked == 1; }));
    std::cout << "asked: " << asked << std::endl;
    editor->setContentsChanged(true);   // an edit after the stopped quit
    app->quit();
    std::cout << "asked: " << asked << std::endl;
    std::cout << "still running" << std::endl;
}

TEST_F(QuitSignalTest, AStoppedQuitForgetsItsInterrupt)
{
    const ProgramResult result = runDisabledCase(QStringLiteral("QuitSignalTest.DISABLED_ChildForgetsAStoppedQuitsInterrupt"));
    ASSERT_TRUE(result.started);
    EXPECT_FALSE(result.crashed) << result;
    EXPECT_TRUE(result.outLines().contains("asked: 2")) << result;
    EXPECT_TRUE(result.outText().contains("still running")) << result;
}

// A quit that comes before start-up was over (a SIGTERM under one of its
// alerts) stores nothing: the list the start found stays for the next one.
TEST_F(QuitSignalTest, AQuitBeforeStartUpWasOverKeepsTheWindowsItFound)
{
    useStateFile();
    TWWindowRestoration::writeState(kx::JSONItem::parse(QStringLiteral(
        R"({"0": {"dimensions": "0 0 300 200", "title": "Found", "classIdentifier": "double", "contents": null}})")));
    ASSERT_EQ(storedTitles(), QStringList{"Found"});
    shell::services().restoreWindows = [this] {
        ::raise(SIGTERM);
        EXPECT_TRUE(pumpUntil([this] { return app->isQuitting(); }));
    };
    makeApp();
    app->quitOnSignals();
    ASSERT_TRUE(handled(SIGTERM));
    open();
    EXPECT_TRUE(app->isQuitting());
    EXPECT_EQ(storedTitles(), QStringList{"Found"});
}

} // namespace
} // namespace kxtest
