#include "app/core/appkit/AppServices.h"

#include "app/core/appkit/GuiSigningAppearance.h"

namespace AppKit {

void AppServices::init()
{
    GuiServices::init();
    Security::setSigningAppearance(std::make_shared<GuiSigningAppearance>());
}

void registerAppServices()
{
    registerServices(std::make_shared<AppServices>());
}

} // namespace AppKit
