#include "app/shell/App.h"

#include "platform/core/Clock.h"
#include "platform/core/QuitSignals.h"
#include "platform/core/Timer.h"

#include "app/shell/AppURLScheme.h"
#include "app/shell/URLDeliveryServer.h"
#include "app/core/services/MainMenuBar.h"
#include "app/core/services/ShellSettings.h"

#include "app/core/appkit/macOSThemeColors.h"
#include "app/core/kit/WindowRegistry.h"
#include "app/core/services/NotificationCenter.h"
#include "app/core/services/TWWindowRestoration.h"
#include "app/progress/jobs/workplace.h"

#include "platform/system/URLDelivery.h"
#include "platform/ui/art/Graphics.h"
#include "platform/ui/kernel/InputState.h"
#include "platform/ui/art/Theme.h"
#include "platform/ui/windows/Window.h"
#include "shared/kit/HandBackTokens.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

namespace {

App* g_app = nullptr;

void invalidateTree(QWidget* widget)
{
    if (!widget)
        return;
    widget->update();
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->update();
}

} // namespace

App::App()
{
    g_app = this;
    // The one menu bar, before the open event.
    setMenuBar(MainMenuBar::instance());
    registerMenuCommands();
}

App::~App()
{
    if (g_app == this)
        g_app = nullptr;
}

void App::setJobs(std::unique_ptr<workplace::JobQueue> jobs)
{
    m_jobs = std::move(jobs);
}

App* App::instance()
{
    return g_app;
}

void App::setURLScheme(std::unique_ptr<AppURLScheme> scheme)
{
    m_urlScheme = std::move(scheme);
}

bool App::listenForDeliveries(const QStringList& arguments)
{
    m_delivery = std::make_unique<URLDeliveryServer>([this](const QStringList& delivered) {
        // A second launch without arguments brings up the start window, as a
        // first launch does: the user asked for the program and sees it.
        kx::ui::Application::atBoundary([&] { handleArguments(delivered); });
    });
    if (m_delivery->listen()) {
        // Tokens of hand-backs that never came are past their use once their
        // lifetime is over: they go, with the logs they carry.
        if (const int removed = HandBackTokens::removeExpired(kx::Clock::current()))
            Tarnkit::log(QStringLiteral("App.Open removed %1 hand-back token files past their lifetime").arg(removed));
        // Where `open` finds this program for a kx4: URL when it is not running.
        const QString executable = Tarnkit::application().executableFile.nativePath();
        kx::system::delivery::recordHandler(QStringLiteral("kx4"),
                                            QDir::cleanPath(QFileInfo(executable).absolutePath() + QStringLiteral("/../..")));
        return true;
    }
    m_delivery.reset();
    switch (kx::system::delivery::deliverOnce(arguments)) {
    case kx::system::delivery::Delivery::Delivered:
        return false;
    case kx::system::delivery::Delivery::NotAnswered:
        // The running program has them and takes them when it gets to
        // them: handled here too, they would be handled twice.
        Tarnkit::log(QStringLiteral("App.Open handed the arguments to the running Kestrix, which did not answer "
                                    "within 10 s; it takes them when it can, and this one ends"));
        return false;
    case kx::system::delivery::Delivery::NobodyListens:
        break;
    }
    // Nobody took them (the socket could not be made, or the running program
    // refused): this launch handles its arguments itself.
    Tarnkit::log(QStringLiteral("App.Open could not hand the arguments to a running Kestrix; this one goes on"));
    return true;
}

bool App::logSigningCommands()
{
    return workplace::logSigningCommands();
}

void App::setLogSigningCommands(bool value)
{
    workplace::setLogSigningCommands(value);
}

bool App::dontClearProgress()
{
    return workplace::dontClearProgress();
}

void App::setDontClearProgress(bool value)
{
    workplace::setDontClearProgress(value);
}

void App::Event_AppearanceChanged()
{
    macOSThemeColors::needsUpdating = true;
    for (kx::ui::Window* window : kx::ui::Window::windowsFrontToBack())
        invalidateTree(window->contentWidget());
    twNotificationCenter::send(QStringLiteral("app.appearanceChanged"));
    kx::ui::Application::Event_AppearanceChanged();
}

void App::Event_NewDocument()
{
    if (ShellSlots::instance().newDocument)
        ShellSlots::instance().newDocument();
    else
        Tarnkit::log(QStringLiteral("App.NewDocument no document window is available"));
}

void App::Event_OpenDocument(const kx::FileItem& file)
{
    if (ShellSlots::instance().openDocument)
        ShellSlots::instance().openDocument(file);
    else
        Tarnkit::log(QStringLiteral("App.OpenDocument no document opener is available for \"") + file.nativePath()
                     + QStringLiteral("\""));
}

void App::handleArguments(const QStringList& arguments)
{
    QStringList files;
    QStringList urls;
    bool namesAFile = false;
    for (const QString& argument : arguments) {
        if (argument.startsWith(QStringLiteral("kx4:"), Qt::CaseInsensitive)) {
            urls.append(argument);
        } else {
            files.append(argument);
            // Options (a process serial number) are passed on but name nothing.
            namesAFile = namesAFile || (!argument.isEmpty() && !argument.startsWith(QLatin1Char('-')));
        }
    }
    // Files first, then the addresses. The new-document event comes only
    // when nothing at all was asked for: a URL (a hand-back, a help link, a
    // log line) brings up its own window, and an empty document beside it
    // would come back with every restoration.
    if (urls.isEmpty() || namesAFile)
        kx::ui::Application::handleArguments(files);
    for (const QString& url : urls) {
        kx::ui::Application::atBoundary([&] {
            if (m_urlScheme)
                m_urlScheme->handleURL(url.toUtf8());
            else
                Tarnkit::log(QStringLiteral("App.HandleAppleEvent no URL handler for ") + url);
        });
    }
}

void App::Event_Deactivate()
{
    // An alert of start-up leaves the list found for the windows it opens later.
    if (m_startupFinished)
        TWWindowRestoration::AutoSave();
    kx::ui::Application::Event_Deactivate();
}

bool App::Event_UnhandledException(const kx::RuntimeException& error)
{
    // After the quit sequence ended the detector there is no reference point:
    // the report is still made, with an empty one.
    const QString reference = diagnostics ? diagnostics->checkPointWithMethodName() : QString();
    if (const auto& report = WindowRegistry::instance().exceptionReporter.report)
        report(error, shell::settings::kPublisherName, shell::settings::kSupportAddress, reference);
    else
        Tarnkit::log(QStringLiteral("App.UnhandledException ") + error.message() + QStringLiteral(" at ") + reference);
    kx::ui::Application::Event_UnhandledException(error);
    return true;
}

void App::Event_EnableMenuItems()
{
    if (auto bar = menuBar()) {
        if (kx::ui::MenuItem* item = bar->findByName(QStringLiteral("HelpStartDetailedLogging"))) {
            const bool capturing = Tarnkit::log_shouldCaptureToFile();
            item->setVisible(kx::ui::InputState::optionKey() || capturing);
            item->setText(capturing ? QStringLiteral("Stop detailed logging")
                                    : QStringLiteral("Start detailed logging..."));
        }
    }
    kx::ui::Application::Event_EnableMenuItems();
}

double App::windowBackgroundOpacity(const QString& appearanceName)
{
    return appearanceName.contains(QStringLiteral("Dark")) ? 5.0 / 255.0 : 85.0 / 255.0;
}

QList<double> App::windowBackgroundLines(double height)
{
    QList<double> lines;
    for (double y = 0; y <= height; y += 4)
        lines.append(y);
    return lines;
}

void App::windowBackgroundDraw(kx::ui::Window* window, kx::ui::Graphics& g)
{
    // The window's effective appearance (the system's without a window).
    const QString appearance = kx::ui::Theme::instance().effectiveAppearance(window ? window->widget() : nullptr);
    const int alpha = qRound(windowBackgroundOpacity(appearance) * 255);
    g.setDrawingColor(kx::Color{255, 255, 255, quint8(255 - alpha)});
    g.setPenSize(2);
    const double width = g.Width();
    for (double y : windowBackgroundLines(g.Height()))
        g.DrawLine(0, y, width, y);
}
