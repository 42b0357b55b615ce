#include "platform/ui/interaction/Interaction.h"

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
    if (!installed())
        installed() = std::make_shared<WidgetInteraction>();
    return installed();
}

void Interaction::install(std::shared_ptr<Interaction> service)
{
    installed() = std::move(service);
}

} // namespace kx::ui
