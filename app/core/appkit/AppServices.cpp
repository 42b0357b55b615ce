/*
 * Plugs the GUI program into the kit: the registered services object runs the base start-up first,
 * then supplies the signing appearance and the About panel method.
 */
#include "app/core/appkit/AppServices.h"

#include "app/core/appkit/GuiSigningAppearance.h"

#include "shared/kit/NativeApplication.h"

#include "platform/foundation/Runtime.h"
#include "platform/ui/appkit/AboutPanel.h"
#include "platform/ui/appkit/NSAttributedString.h"

namespace AppKit {

namespace {
kx::ns::Ref<kx::ns::Object> gHelpManager;
}

kx::ns::Object* AppServices::helpManager() const
{
    // A borrowed pointer: gHelpManager keeps the reference, and it is null until setHelpManager
    // has run.
    return gHelpManager.get();
}

void AppServices::setHelpManager(kx::ns::Ref<kx::ns::Object> manager)
{
    gHelpManager = std::move(manager);
}

void AppServices::init()
{
    GuiServices::init();
    Security::setSigningAppearance(std::make_shared<GuiSigningAppearance>());
    installStandardAboutPanel();
}

void installStandardAboutPanel()
{
    // The static's initialiser runs a single time, so repeated calls do not add the method again.
    static const bool installed = [] {
        Application::objectClass()->addMethod(
            QByteArrayLiteral("orderFrontStandardAboutPanelWithOptions:"),
            [](kx::ns::Handle, const QByteArray&, const QVariantList& arguments) -> QVariant {
                // value(0) yields an invalid QVariant for an empty argument list instead of
                // reading past its end.
                kx::ui::appkit::AboutPanel::orderFront(kx::ui::appkit::attributesFromValue(arguments.value(0)));
                return {};
            });
        return true;
    }();
    (void)installed;
}

void registerAppServices()
{
    registerServices(std::make_shared<AppServices>());
}

} // namespace AppKit
