/*
 * Holds the installed interaction service in one shared slot, filled with the widget service when
 * first needed, and offers shortcuts that run a panel and reduce its answer to one path.
 */
#include "platform/ui/interaction/Interaction.h"

#include "platform/foundation/AppleScript.h"

#include "platform/ui/interaction/WidgetInteraction.h"

namespace kx::ui {

namespace {

std::shared_ptr<Interaction>& installed()
{
    static std::shared_ptr<Interaction> service;
    return service;
}

} // namespace

std::shared_ptr<Interaction> Interaction::current()
{
    // After install(nullptr) the slot is empty, so the next call makes a new widget service.
    if (!installed())
        installed() = std::make_shared<WidgetInteraction>();
    return installed();
}

std::optional<QString> Interaction::openPathChosen(const OpenPanel& panel, QWidget* parent)
{
    const PanelResult answer = current()->runOpenPanel(panel, parent);
    if (answer.response != ModalResponse::OK || answer.paths.isEmpty())
        return std::nullopt;
    return answer.paths.first();
}

std::optional<QString> Interaction::savePathChosen(const SavePanel& panel, QWidget* parent)
{
    const PanelResult answer = current()->runSavePanel(panel, parent);
    if (answer.response != ModalResponse::OK || answer.paths.isEmpty())
        return std::nullopt;
    return answer.paths.first();
}

void Interaction::install(std::shared_ptr<Interaction> service)
{
    installed() = std::move(service);
}

AuthorizationResult Interaction::requestAuthorization(const QString&, QWidget*)
{
    // The default result has granted false, so a service that does not override this refuses.
    return {};
}

void Interaction::installAuthorizationPrompt()
{
    // The hook looks the service up at each prompt, so one installed later is the one asked. Only
    // the grant is passed on, not the name.
    kx::ns::AppleScript::setAuthorizationHook(
        [](const QString& prompt) { return Interaction::current()->requestAuthorization(prompt, nullptr).granted; });
}

} // namespace kx::ui
