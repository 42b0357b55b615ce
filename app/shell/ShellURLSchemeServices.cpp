/*
 * Carries out what a kx4: address asks for through the window registry's slots, looked up at each
 * call. Help and log requests with an empty slot leave a line in the program's log, and a support
 * request falls back on the application object. Hand-backs go straight to HelperHandBack.
 */
#include "app/shell/ShellURLSchemeServices.h"

#include "app/shell/App.h"
#include "app/shell/HelperHandBack.h"

#include "app/core/kit/WindowRegistry.h"

#include "shared/kit/Log.h"

void ShellURLSchemeServices::showHelpPage(const QString& page)
{
    if (const auto& showPage = WindowRegistry::instance().helpViewer.showPage)
        showPage(page);
    else
        Tarnkit::log(QStringLiteral("App.HandleAppleEvent no help viewer for ") + page);
}

void ShellURLSchemeServices::openSupportRequest()
{
    // With neither a support window nor an application object, the request is dropped without a
    // log line.
    if (const auto& open = WindowRegistry::instance().supportRequest.open)
        open();
    else if (App* app = App::instance())
        app->generateSupportEmail();
}

void ShellURLSchemeServices::appendToLogWindow(const QString& title, const QString& text)
{
    if (const auto& append = WindowRegistry::instance().log.append)
        append(title, text);
    else
        Tarnkit::log(QStringLiteral("App.HandleAppleEvent no log window for \"") + title + QStringLiteral("\""));
}

bool ShellURLSchemeServices::continueProcessingFromHelper(const URLValueTable& values, QString& errorText,
                                                          bool fromHelperRun)
{
    // A plain false is passed on as unvouched, never as a helper run.
    return HelperHandBack::continueProcessingFromHelper(
        values, errorText, fromHelperRun ? HelperHandBack::Origin::helperRun : HelperHandBack::Origin::unvouched);
}

HandBackPlan ShellURLSchemeServices::handBackPlan(const URLValueTable& values)
{
    return HelperHandBack::planForHandBack(values);
}
