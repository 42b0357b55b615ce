#include "helper/ProfileInstallation.h"

#include "helper/HelperOutput.h"
#include "helper/run/MessageLog.h"

#include "shared/kit/IOExceptionMessage.h"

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
    // Standard output carries the GUI's protocol: the line goes through its
    // one writer, with the explanation escaped so that a file name in it can
    // never start a line of its own.
    if (!printLine)
        printLine = [](const QString& line) { writeLine(escapeLineValue(line)); };
    kxdProvisionProfiles::setIOFailureHandler(
        [printLine](const kx::IOException& failure, const kx::FileItem& file, const QString&, const QString&) {
            printLine(QStringLiteral("Error: ") + Tarnkit::IOExceptionMessageMake(failure, file));
        });
}

} // namespace kxhelper
