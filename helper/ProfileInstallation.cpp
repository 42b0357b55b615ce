#include "helper/ProfileInstallation.h"

#include "helper/MessageLog.h"

#include "shared/kit/IOExceptionMessage.h"

#include <cstdio>

namespace kxhelper {

kxdProvisionProfiles::profileInstallationResult installProfileForChannelIntoApplication(
    kxdProvisionProfiles& profiles, qint64 channel, const kx::FileItem& application, QString& error)
{
    const kxdProvisionProfiles::profileInstallationResult result =
        profiles.installProfileForChannelIntoApplication(channel, application, error);
    // Only a profile that is really in place is announced.
    if (result == kxdProvisionProfiles::installed) {
        QString ignored;
        const kx::FileItem stored = profiles.profileForChannel(channel, ignored);
        printMessage(QStringLiteral("profiles"),
                     QStringLiteral("Installed \"") + stored.name() + QStringLiteral("\" into the application."));
    }
    return result;
}

void installProfileFailureReporting(std::function<void(const QString& line)> printLine)
{
    if (!printLine)
        printLine = [](const QString& line) {
            const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
            std::fflush(stdout);
        };
    kxdProvisionProfiles::setIOFailureHandler(
        [printLine](const kx::IOException& failure, const kx::FileItem& file, const QString&, const QString&) {
            printLine(QStringLiteral("Error: ") + Tarnkit::IOExceptionMessageMake(failure, file));
        });
}

} // namespace kxhelper
