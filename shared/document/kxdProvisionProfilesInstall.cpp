// Installing a channel's profile into an application as
// Contents/embedded.provisionprofile, and predicting the outcome from the
// document alone. The tools run with argument lists; the application is
// outside input, so a link in its Contents is replaced, never followed.
#include "shared/document/kxdProvisionProfiles.h"

#include "shared/kit/BitMasks.h"
#include "shared/kit/FileOperations.h"
#include "shared/kit/IOExceptionMessage.h"

#include "platform/core/Shell.h"

// Here the result installed means that an install can go ahead: the channel asks for a profile and
// its copy is present. Read error only after failed, because a channel that names no profile
// leaves text in it and still returns notRequired.
kxdProvisionProfiles::profileInstallationResult kxdProvisionProfiles::willInstallProfileForChannel(qint64 channel,
                                                                                                   QString& error)
{
    if (!Tarnkit::hasBitSet(quint64(useProfilesWithChannels), quint64(channel)))
        return notRequired;
    const kx::FileItem stored = profileForChannel(channel, error);
    if (!stored.isNull()) {
        if (stored.exists())
            return installed;
        error = QStringLiteral("Profile file is missing from the Kestrix document.");
        return failed;
    }
    // profileForChannel tells its failures apart only by their text, so both sides must come from
    // kErrorNoProfileSpecified. A missing profiles folder or a missing copy gives failed.
    return error == kErrorNoProfileSpecified() ? notRequired : failed;
}

kxdProvisionProfiles::profileInstallationResult
kxdProvisionProfiles::installProfileForChannelIntoApplication(qint64 channel, const kx::FileItem& application,
                                                              QString& error)
{
    const profileInstallationResult predicted = willInstallProfileForChannel(channel, error);
    if (predicted != installed)
        return predicted;
    // The prediction yields only a result, so the copy is looked up again to get the file itself.
    const kx::FileItem stored = profileForChannel(channel, error);
    if (application.isNull()) {
        error = QStringLiteral("No application was given to install the profile into.");
        return failed;
    }

    const kx::FileItem contents = application.child(QStringLiteral("Contents"));
    if (!contents.exists()) {
        error = QStringLiteral("Application is missing it's \"Contents\" folder.");
        return failed;
    }
    if (!contents.isFolder()) {
        error = QStringLiteral("Application/Contents/ should be a folder, but it is not.");
        return failed;
    }
    const kx::FileItem target = contents.child(QStringLiteral("embedded.provisionprofile"));

    try {
        // Removal comes first so that ditto creates a new file instead of writing onto the old
        // entry. A failure after this point leaves the application without its former profile.
        if (target.exists()) {
            QString deletionError;
            if (!Tarnkit::deleteViaNSWorkspace(target, deletionError)) {
                error = QStringLiteral("Failed to remove the existing profile: ") + deletionError;
                return failed;
            }
        }
        kx::Shell shell;
        // The four options leave out resource forks, access control lists, quarantine marks and
        // extended attributes, so none of these travel from the stored copy into the bundle.
        const kx::ShellResult ditto =
            shell.run(QStringLiteral("/usr/bin/ditto"),
                      {QStringLiteral("--norsrc"), QStringLiteral("--noacl"), QStringLiteral("--noqtn"),
                       QStringLiteral("--noextattr"), stored.nativePath(), target.nativePath()});
        if (ditto.exitCode != 0) {
            error = QStringLiteral("Import into the bundle failed: ") + ditto.output;
            return failed;
        }
        // ditto carries over the mode of the stored copy: one kept as 600 would be unreadable for
        // other users, and 644 lets them read it.
        const kx::ShellResult chmod = shell.run(QStringLiteral("/bin/chmod"), {QStringLiteral("644"), target.nativePath()});
        if (chmod.exitCode != 0) {
            error = QStringLiteral("Updating permissions failed: ") + chmod.output;
            return failed;
        }
        // Two exit codes of 0 are not taken as proof; the file itself must be there.
        if (target.exists())
            return installed;
        error = QStringLiteral("Failed to copy profile into application: No error given by the OS.");
        return failed;
    } catch (const kx::IOException& failure) {
        error = QStringLiteral("Failed to copy profile into application: ") +
                Tarnkit::IOExceptionMessageMake(failure, stored);
        return failed;
    }
}
