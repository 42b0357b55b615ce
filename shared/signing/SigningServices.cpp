/*
 * Holds the process-wide hooks through which a program supplies images and colours. The setters
 * and getters share one mutex, and the getters return shared pointers, so an object in use
 * outlives its replacement.
 */
#include "shared/signing/SigningServices.h"

#include "shared/signing/SecurityLookups.h"

#include <QHash>
#include <QMutex>

namespace Security {

namespace {

QMutex servicesLock;
SecurityInterfaceBundleLoader bundleLoader;
std::shared_ptr<SecurityInterfaceBundle> loadedBundle;
std::shared_ptr<SigningAppearance> appearance;

} // namespace

kx::Color SigningAppearance::systemColor(const QString& name)
{
    static const QHash<QString, kx::Color> colors = {
        {QStringLiteral("systemGreenColor"), {52, 199, 89, 0}},
        {QStringLiteral("systemOrangeColor"), {255, 149, 0, 0}},
        {QStringLiteral("systemRedColor"), {255, 59, 48, 0}},
    };
    // A name outside the table gives a default-constructed colour.
    return colors.value(name);
}

void setSecurityInterfaceBundleLoader(SecurityInterfaceBundleLoader loader)
{
    QMutexLocker locker(&servicesLock);
    bundleLoader = std::move(loader);
    // Dropping the loaded bundle makes the next read ask the new loader.
    loadedBundle.reset();
}

std::shared_ptr<SecurityInterfaceBundle> securityInterfaceBundle()
{
    QMutexLocker locker(&servicesLock);
    // The loader runs with servicesLock held, so it must not call the functions here that take the
    // same lock.
    if (!loadedBundle && bundleLoader)
        loadedBundle = bundleLoader();
    return loadedBundle;
}

void setSigningAppearance(std::shared_ptr<SigningAppearance> replacement)
{
    QMutexLocker locker(&servicesLock);
    appearance = std::move(replacement);
}

std::shared_ptr<SigningAppearance> signingAppearance()
{
    static const auto defaults = std::make_shared<SigningAppearance>();
    QMutexLocker locker(&servicesLock);
    return appearance ? appearance : defaults;
}

} // namespace Security
