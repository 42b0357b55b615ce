// The menu commands the application answers whatever window is in front, or
// with none: preferences, find, the diagnostics report, the support mail, the
// maker's web pages, the share window and detailed logging.
#include "app/shell/App.h"

#include "app/shell/AppOpening.h"
#include "app/core/services/ShellSettings.h"

#include "app/core/kit/WindowRegistry.h"

#include "platform/core/DateTime.h"
#include "platform/core/Pair.h"
#include "platform/system/Workspace.h"
#include "platform/ui/interaction/Interaction.h"
#include "platform/ui/menus/MenuBar.h"
#include "platform/ui/controls/StyledText.h"
#include "platform/ui/controls/TextView.h"
#include "shared/kit/ApplicationInfo.h"
#include "shared/kit/Log.h"
#include "shared/kit/MessageBoxError.h"
#include "shared/kit/SupportReports.h"
#include "shared/kit/TextReplacement.h"

#include <QApplication>
#include <QWidget>

namespace {

// The text of the focused view, or of its nearest text-view ancestor.
kx::ui::StyledText* focusedText()
{
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (!dynamic_cast<kx::ui::TextView*>(widget))
            continue;
        for (QObject* child : widget->children()) {
            if (auto* text = dynamic_cast<kx::ui::StyledText*>(child))
                return text;
        }
    }
    return nullptr;
}

bool openWebPage(const QString& address)
{
    if (auto opened = kx::system::workspace::open(address); !opened)
        Tarnkit::log(QStringLiteral("App unable to open ") + address);
    return true;
}

QString recordingLine(const QString& what)
{
    return QStringLiteral("**************** ") + what + QStringLiteral(" \"") + Tarnkit::infoLocalizedAppName()
           + QStringLiteral("\" ") + Tarnkit::infoVersionString() + QStringLiteral("****************");
}

} // namespace

void App::registerMenuCommands()
{
    auto& handlers = menuHandlers();
    handlers.add(QStringLiteral("FileNew"), [](kx::ui::MenuItem&) { return AppOpening::FileNew(); });
    handlers.add(QStringLiteral("FileOpen"), [](kx::ui::MenuItem&) { return AppOpening::FileOpen(); });
    // The platform's quit: the quit sequence, then each window's own close.
    handlers.add(QStringLiteral("FileQuit"), [this](kx::ui::MenuItem&) {
        quit();
        return true;
    });
    handlers.add(QStringLiteral("EditPreferences"), [](kx::ui::MenuItem&) {
        if (const auto& show = WindowRegistry::instance().preferences.show)
            show();
        else
            Tarnkit::log(QStringLiteral("App.EditPreferences no preferences window is available"));
        return true;
    });
    handlers.add(QStringLiteral("EditFind"), [this](kx::ui::MenuItem&) {
        findAction(1);
        return true;
    });
    handlers.add(QStringLiteral("EditFindNext"), [this](kx::ui::MenuItem&) {
        findAction(2);
        return true;
    });
    handlers.add(QStringLiteral("HelpCodesigningDiagnostics"), [](kx::ui::MenuItem&) {
        const auto& showLog = WindowRegistry::instance().log.show;
        if (!showLog || !ShellSlots::instance().codesigningDiagnostics) {
            Tarnkit::log(QStringLiteral("App.HelpCodesigningDiagnostics no log window is available"));
            return true;
        }
        // The report is complete before the window shows.
        const QString report = ShellSlots::instance().codesigningDiagnostics();
        showLog(QStringLiteral("Code Signing Diagnostics"), report);
        return true;
    });
    handlers.add(QStringLiteral("HelpContactTarnwellforsupportorFeedback"), [this](kx::ui::MenuItem&) {
        generateSupportEmail();
        return true;
    });
    handlers.add(QStringLiteral("HelpWriteareviewofKestrix"),
                 [](kx::ui::MenuItem&) { return openWebPage(shell::settings::kReviewPage); });
    handlers.add(QStringLiteral("HelpVisittheTarnwellWebsite"),
                 [](kx::ui::MenuItem&) { return openWebPage(shell::settings::webPage(QStringLiteral("/"))); });
    handlers.add(QStringLiteral("HelpTryaPrereleaseversionofKestrix"), [](kx::ui::MenuItem&) {
        return openWebPage(shell::settings::webPage(QStringLiteral("/kestrix/prerelease.html")));
    });
    handlers.add(QStringLiteral("HelpJointheTarnwellmailinglist"),
                 [](kx::ui::MenuItem&) { return openWebPage(shell::settings::webPage(QStringLiteral("/uptodate/"))); });
    handlers.add(QStringLiteral("HelpFollowTarnwellonSocialMedia"),
                 [](kx::ui::MenuItem&) { return openWebPage(shell::settings::kSocialMediaPage); });
    handlers.add(QStringLiteral("HelpSpreadthewordaboutKestrix"), [](kx::ui::MenuItem&) {
        if (const auto& show = WindowRegistry::instance().share.show)
            show();
        else
            Tarnkit::log(QStringLiteral("App.HelpSpreadthewordaboutKestrix no share window is available"));
        return true;
    });
    handlers.add(QStringLiteral("HelpStartDetailedLogging"), [this](kx::ui::MenuItem&) {
        helpStartDetailedLogging();
        return true;
    });
}

void App::findAction(int tag)
{
    // Find Next also goes through Find's item: the view reads the action
    // from the sender's tag, which keeps the last value set.
    kx::ui::MenuItem* find = menuBar() ? menuBar()->findByName(QStringLiteral("EditFind")) : nullptr;
    if (find)
        find->setTag(kx::Variant(tag));
    if (kx::ui::StyledText* text = focusedText())
        text->performTextFinderAction(tag);
}

void App::generateSupportEmail()
{
    const QString subject = Tarnkit::infoLocalizedAppName() + QStringLiteral(" Feedback");
    const QString body = QStringLiteral("Please enter your message below:\n");
    Tarnkit::createEmailToVendor(subject, body, shell::settings::kSupportAddress, true, true);
}

void App::helpStartDetailedLogging()
{
    if (Tarnkit::log_shouldCaptureToFile()) {
        Tarnkit::log_writeDirectlyToLogFile(recordingLine(QStringLiteral("stopped recording")));
        QString ignored;
        Tarnkit::log_setFile(kx::FileItem(), ignored);
        return;
    }

    const QString name = Tarnkit::replaceMultiple(Tarnkit::infoLocalizedAppName(),
                                                  {{kx::Variant(QStringLiteral(":")), kx::Variant(QStringLiteral("-"))},
                                                   {kx::Variant(QStringLiteral(" ")), kx::Variant(QStringLiteral("_"))}})
                         + QStringLiteral("_")
                         + kx::DateTime::now().sqlDateTime().replace(QLatin1Char(':'), QLatin1Char('-'))
                         + QStringLiteral(".log");
    kx::ui::SavePanel panel;
    panel.allowedFileTypes = {QStringLiteral("log")};
    panel.nameFieldStringValue = name;
    const kx::ui::PanelResult answer = kx::ui::Interaction::current()->runSavePanel(panel, nullptr);
    if (answer.response != kx::ui::ModalResponse::OK || answer.paths.isEmpty())
        return;

    const kx::FileItem file(answer.paths.first());
    QString error;
    if (Tarnkit::log_setFile(file, error)) {
        Tarnkit::log_writeDirectlyToLogFile(recordingLine(QStringLiteral("started recording")));
        return;
    }
    Tarnkit::msgBoxError(QStringLiteral("There was a problem capturing log data to the file \"") + file.name()
                             + QStringLiteral("\"."),
                         error, QStringLiteral("App.helpstartDetailedLogging"));
}
