/*
 * Keeps a table of window factories by class identifier, which the launch run consults through
 * windowByClassIdentifier; since the base constructor does that run, an identifier registered
 * after construction comes too late for it.
 */
#include "app/core/services/appKitWindowRestora.h"

#include "platform/ui/windows/Window.h"

#include <QHash>

namespace {

QHash<QString, appKitWindowRestora::WindowFactory>& factories()
{
    // Made at first use, so even a registration during static initialisation finds it.
    static QHash<QString, appKitWindowRestora::WindowFactory> table;
    return table;
}

} // namespace

appKitWindowRestora::appKitWindowRestora() : TWWindowRestoration(&appKitWindowRestora::windowByClassIdentifier) {}

void appKitWindowRestora::registerWindowClass(const QString& classIdentifier, WindowFactory factory)
{
    if (factory)
        factories().insert(classIdentifier, std::move(factory));
    else
        factories().remove(classIdentifier);
}

std::shared_ptr<kx::ui::Window> appKitWindowRestora::windowByClassIdentifier(const QString& classIdentifier)
{
    const auto it = factories().constFind(classIdentifier);
    return it == factories().constEnd() ? nullptr : (*it)();
}
