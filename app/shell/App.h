// The GUI program's application object. Making it installs the menu bar and
// the application's menu commands; the program's wiring list (ProgramWiring.cpp)
// then installs everything else, its URL scheme among it. Its Open event is
// the whole start-up, in a fixed order (AppStartup.cpp). It also answers the
// application-level events that need no window (appearance, deactivation,
// unhandled exceptions, menu enabling), the quit sequence (AppQuit.cpp), the
// application's own menu commands (AppMenuCommands.cpp) and draws the striped
// window background two windows use.
#pragma once

#include "app/shell/ShellServices.h"
#include "app/shell/quickToolCheck.h"

#include "platform/core/FileItem.h"
#include "platform/core/JSONItem.h"
#include "platform/ui/kernel/Application.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace kx::ui {
class Graphics;
class Window;
} // namespace kx::ui

class AppURLScheme;
class URLDeliveryServer;

namespace kx {
class QuitSignals;
class Timer;
}

namespace workplace {
class JobQueue;
}

class App : public kx::ui::Application {
public:
    App();
    ~App() override;

    // The one instance, or nullptr.
    static App* instance();

    // Listens for the arguments of later launches and kx4: URLs (and records
    // this bundle as the kx4 handler). False when another running program took
    // `arguments`: this launch then quits.
    bool listenForDeliveries(const QStringList& arguments);
    // From now on SIGTERM, SIGHUP and SIGINT (a logout, a `kill`, Ctrl+C in
    // the terminal) end the program as Kestrix > Quit does: the quit sequence
    // with its questions, each window's close, and the crash detector's
    // record ended. A second SIGINT while that quit waits (on a question, a
    // run, an alert) ends the program at once, as terminal programs do.
    void quitOnSignals();
    // What acts on kx4: URLs (arguments, later launches, `open`); while there
    // is none a URL is logged and dropped.
    void setURLScheme(std::unique_ptr<AppURLScheme> scheme);
    // The program's job queue, which the wiring makes and hands to the
    // document windows; start-up gives it the helper it finds. None before
    // the wiring.
    void setJobs(std::unique_ptr<workplace::JobQueue> jobs);
    workplace::JobQueue* jobs() const { return m_jobs.get(); }

    // ---- settings read and written at every access ----
    static bool logSigningCommands();
    static void setLogSigningCommands(bool value);
    static bool dontClearProgress();
    static void setDontClearProgress(bool value);

    // ---- set by start-up ----
    // The link in /Users/Shared, not resolved; none when the bundle has no helper.
    kx::FileItem helperAlias;
    std::unique_ptr<quickToolCheck> quickCheck;
    std::unique_ptr<shell::AppDiagnostics> diagnostics;
    // The steps of start-up by name as they began (what a report of a failed
    // start shows, and what tests compare).
    const QStringList& startupSteps() const { return m_startupSteps; }

    // Stripes of the window background: white lines 2 points wide every 4
    // points from the top, faint in a dark appearance.
    static void windowBackgroundDraw(kx::ui::Window* window, kx::ui::Graphics& g);
    // The y of each line for a context of that height (0, 4, 8, … up to and
    // including the height).
    static QList<double> windowBackgroundLines(double height);
    static double windowBackgroundOpacity(const QString& appearanceName);

    // ---- menu commands the application handles ----
    void generateSupportEmail();
    // Starts or stops capturing the windows' log lines to a file.
    void helpStartDetailedLogging();

    // ---- events ----
    void Event_Open() override;
    void Event_AppearanceChanged() override;
    void Event_NewDocument() override;
    void Event_OpenDocument(const kx::FileItem& file) override;
    bool Event_CancelClose() override;
    void Event_QuitFinished() override;
    void Event_QuitStopped() override;
    void Event_Deactivate() override;
    bool Event_UnhandledException(const kx::RuntimeException& error) override;
    void Event_EnableMenuItems() override;
    // kx4: arguments go to the URL handler after the files are opened.
    void handleArguments(const QStringList& arguments) override;

private:
    // Marks the start of a start-up step; a program that a signal ended
    // meanwhile (under an alert of an earlier step) takes no further step.
    void step(const QString& name);
    // A SIGTERM, SIGHUP or SIGINT, on the event loop: Quit now, or once the
    // open alert has gone when a window's close would ask something.
    void quitForSignal();
    // The second SIGINT: the windows stored (as a quit stores them), the
    // work under way stopped, the socket removed and the crash detector's
    // record ended; the program then ends by the signal.
    [[noreturn]] void endAtOnce();
    // Whether a quit is under way or waits for an alert to go.
    bool quitWaits() const;
    // Whether any open window would ask something in a quit now.
    bool quitWouldAsk() const;
    void startupSteps1to9();
    void startupSteps10to19();
    void makeHelperLink(const kx::FileItem& helper);
    // Opens the documents of the submissions still waiting for a verdict
    // that no restored window resumed; their windows resume them.
    void resumeWaitingSubmissions();
    void registerMenuCommands();
    void findAction(int tag);

    QStringList m_startupSteps;
    std::unique_ptr<AppURLScheme> m_urlScheme;
    std::unique_ptr<URLDeliveryServer> m_delivery;
    bool m_inCancelClose = false;
    // The windows as the quit sequence found them, before they closed;
    // stored only once the quit has closed them all.
    std::optional<kx::JSONItem> m_quitWindows;
    QList<std::weak_ptr<kx::ui::Window>> m_quitWindowList;
    std::unique_ptr<workplace::JobQueue> m_jobs;
    std::unique_ptr<kx::QuitSignals> m_quitSignals;
    // A signal's quit waiting for the open alert to go.
    std::unique_ptr<kx::Timer> m_quitAfterAlert;
    // A signal's quit ran over an open alert and closed every window.
    bool m_endedUnderAlert = false;
    // A SIGINT asked for the quit under way (or waiting for an alert).
    bool m_interruptedQuit = false;
    // Start-up (the open event) is over. Before, the stored window list is
    // the one the start found, whatever ends the program: it opened none of
    // those windows yet.
    bool m_startupFinished = false;
};
