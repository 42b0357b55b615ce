// The launch-time probe of the developer tools: runs "lipo -archs" on the
// program's own executable in the background and, when that fails with
// status 1 and Xcode is not installed, offers to download Xcode or the
// command-line tools. Also holds whether notarytool was found, which start-up
// sets and the submission reads to choose between notarytool and altool.
#pragma once

#include "platform/core/Shell.h"

#include <QString>

class quickToolCheck : public kx::Shell {
public:
    enum notaryToolStatusValue { notYetProbed = 0, missing = 1, found = 2 };

    quickToolCheck();

    // The user default "quickToolCheck.ignore": true skips the check at start.
    // Setting false removes the key.
    static bool ignore();
    static void setIgnore(bool value);
    // The job queue's own value (the submission reads it there): one value,
    // however it is reached.
    static int& notaryToolStatus;
    // 2 for exit status 0, 1 for any other.
    static int notaryToolStatusForExitCode(int exitCode);

    // Starts the probe and returns at once.
    virtual void check();
    // The probe ended: its exit status decides.
    virtual void Event_Completed();

    // The alert's message for the application's name.
    static QString alertMessage(const QString& applicationName);
    // Xcode's page in the store (the host is a setting).
    static QString storeAddress();
    // The executable the probe reads; the running program's unless a test sets it.
    static void setExecutableOverride(const QString& path);
    static QString executablePath();
};
